// A component's time as typed values: its start, due and end, and the length of its instances,
// read from DTSTART, DUE, DTEND and DURATION. The rules of which property ends a component,
// which wins when two are given and what the defaults are live here alone; the time zones turn
// these values into instants.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include <optional>
#include <string>

namespace morvik::detail {

// DTSTART and DUE; absent, with the reason in error, when missing or not read.
std::optional<LXICalendarDateTime> startOf(const LXICalendarComponent& component,
                                           LXICalendarFault* error);
std::optional<LXICalendarDateTime> dueOf(const LXICalendarComponent& component,
                                         LXICalendarFault* error);

// The property that ends the time a component's instances take: DUE for a to-do, DTEND for
// any other.
std::string endPropertyName(const LXICalendarComponent& component);

// P1D after a date, PT0S after a date-time.
LXICalendarDuration defaultLengthAfter(const LXICalendarDateTime& start);

// The DURATION, or the default without one. Absent, with the reason in error, when a DURATION
// is there but does not read.
std::optional<LXICalendarDuration> durationAfterStart(const LXICalendarComponent& component,
                                                      const LXICalendarDateTime& start,
                                                      LXICalendarFault* error);

// The end of an instance that starts at `start`: the `endName` property when the component has
// one (it wins over a DURATION beside it; a floating one beside a zoned start is read in its
// zone, see inZoneOf), otherwise `start` with the DURATION or the default. Absent, with the reason
// in error, when the property it rests on does not read.
std::optional<LXICalendarEnd> endAfter(const LXICalendarComponent& component,
                                       const std::string& endName, const LXICalendarDateTime& start,
                                       LXICalendarFault* error);

// The component's end (LXICalendarComponent::end): DTEND, or DTSTART with its length.
std::optional<LXICalendarEnd> endOf(const LXICalendarComponent& component, LXICalendarFault* error);

// An end as a value (LXICalendarComponent::endDateTime): the start moved by the duration where
// that needs no time zone.
std::optional<LXICalendarDateTime> endValueOf(const LXICalendarEnd& end, LXICalendarFault* error);

// A floating date-time read beside one that is zoned or in UTC (a DTEND beside DTSTART and the
// reverse, an RDATE, EXDATE or RECURRENCE-ID in a series): it is read in the other's zone, as
// calendar servers and recurring-ical-events read it, and so takes the other's form and TZID.
// Any other value is returned as it is.
LXICalendarDateTime inZoneOf(const LXICalendarDateTime& value, const LXICalendarDateTime& other);

// DTSTART as the component's instants are read: a floating one in the zone of a zoned or UTC end
// (DTEND, DUE for a to-do; see inZoneOf). Absent, with the reason in error, as startOf.
std::optional<LXICalendarDateTime> startBesideEndOf(const LXICalendarComponent& component,
                                                    LXICalendarFault* error);
// The same of a DTSTART already read.
LXICalendarDateTime startBesideEnd(const LXICalendarComponent& component,
                                   const LXICalendarDateTime& start);

// The instant that `duration` after `start` ends at: its nominal days on the start's wall clock,
// then its exact time on the instant (RFC 5545 3.3.6: hours, minutes and seconds are exact time,
// across a change of offset too). `instantOf` turns a wall-clock time of the start's zone into an
// instant; `addExact` adds exact time to what it gives.
template <class InstantOf, class AddExact>
auto endAfterDuration(std::chrono::local_seconds start, const LXICalendarDuration& duration,
                      const InstantOf& instantOf, const AddExact& addExact) {
    return addExact(instantOf(duration.addNominalTo(start)), duration.exactTime());
}
template <class InstantOf>
std::chrono::sys_seconds endAfterDuration(std::chrono::local_seconds start,
                                          const LXICalendarDuration& duration,
                                          const InstantOf& instantOf) {
    return endAfterDuration(start, duration, instantOf,
                            [](std::chrono::sys_seconds instant, std::chrono::seconds exact) {
                                return instant + exact;
                            });
}

// The length from a start to an end: whole days between two dates, wall-clock time between two
// floating times, and otherwise exact time between the instants that `instantOf` gives each.
// Absent when it is too long to hold.
template <class InstantOf>
std::optional<LXICalendarDuration> lengthBetween(const LXICalendarDateTime& start,
                                                 const LXICalendarDateTime& end,
                                                 const InstantOf& instantOf) {
    if (start.isDate() && end.isDate())
        return LXICalendarDuration::withNominalDays(
            std::chrono::floor<std::chrono::days>(end.localTime() - start.localTime()));
    if (start.isFloating() && end.isFloating())
        return LXICalendarDuration::withExactTime(end.localTime() - start.localTime());
    return LXICalendarDuration::withExactTime(instantOf(end) - instantOf(start));
}

} // namespace morvik::detail
