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
// one (it wins over a DURATION beside it), otherwise `start` with the DURATION or the default.
// Absent, with the reason in error, when the property it rests on does not read.
std::optional<LXICalendarEnd> endAfter(const LXICalendarComponent& component,
                                       const std::string& endName, const LXICalendarDateTime& start,
                                       LXICalendarFault* error);

// The component's end (LXICalendarComponent::end): DTEND, or DTSTART with its length.
std::optional<LXICalendarEnd> endOf(const LXICalendarComponent& component, LXICalendarFault* error);

// An end as a value (LXICalendarComponent::endDateTime): the start moved by the duration where
// that needs no time zone.
std::optional<LXICalendarDateTime> endValueOf(const LXICalendarEnd& end, LXICalendarFault* error);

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
