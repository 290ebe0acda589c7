// One time zone: the offsets from UTC of a place over time, from the system's time-zone database
// (IANA names such as Europe/Berlin) or from a VTIMEZONE component. A zone is immutable and may
// be shared between threads.
#pragma once

#include <morvik/LXICalendarFault.hpp>
#include <morvik/LXICalendarTypes.hpp>

class LXICalendarComponent;

namespace morvik::detail {
class TimeZoneRules;
class DeferredTransitionTable;
} // namespace morvik::detail

// A stretch of time with one offset. The first period of a zone begins at sys_seconds::min(),
// the last one ends at sys_seconds::max().
struct LXICalendarTimeZonePeriod {
    std::chrono::sys_seconds begin;
    std::chrono::sys_seconds end;
    std::chrono::seconds offset{0}; // local wall-clock time = UTC + offset
    bool daylight = false;
    std::string abbreviation; // "" when the source names none
};

// How a wall-clock time of a zone maps to instants.
enum class LXICalendarLocalTimeKind {
    unique,   // one instant
    skipped,  // in a gap: the clocks jumped over it
    repeated, // in an overlap: the clocks showed it twice
};

class LXICalendarTimeZone {
public:
    // A zone answers the years most calendars use from a quick table of its changes, which it
    // makes after answering `questionsBeforeQuickTable` questions from its rules (0: at once).
    LXICalendarTimeZone(std::string name,
                        std::shared_ptr<const morvik::detail::TimeZoneRules> rules,
                        unsigned questionsBeforeQuickTable = 0);

    // The zone of the system's database (/usr/share/zoneinfo) with that name or alias
    // ("Europe/Berlin", "US/Eastern", "UTC"); nullptr when the database has no such zone or is
    // missing. The database is read once per process; each zone is built once and shared.
    static std::shared_ptr<const LXICalendarTimeZone> timeZoneWithName(const LXText& name);
    // The zone a VTIMEZONE component defines, named by its TZID; nullptr, with its fault in
    // `fault` when given, when the component is not a VTIMEZONE, has no TZID, no STANDARD or
    // DAYLIGHT observance, or an observance whose DTSTART, TZOFFSETFROM, TZOFFSETTO, RDATE or
    // RRULE does not read. A property's fault names it first in its reason ("TZOFFSETTO: ..."),
    // with the property when there is one and the observance as its component. Before its
    // first observance starts, the zone keeps that observance's TZOFFSETFROM.
    static std::shared_ptr<const LXICalendarTimeZone>
    timeZoneWithComponent(const std::shared_ptr<const LXICalendarComponent>& component,
                          LXICalendarFault* fault = nullptr);
    // Every zone name of the system's database, sorted; empty when it is missing.
    static std::vector<std::string> systemTimeZoneNames();

    // The zone as a VTIMEZONE for the instants from `from` up to `to`, TZID its name: the
    // changes in the span (and the one starting the period that holds `from`) as STANDARD and
    // DAYLIGHT observances with TZOFFSETFROM, TZOFFSETTO and TZNAME. The last changes of each
    // kind that one yearly rule gives to the end of the span and on (to 2200 at least) are an
    // RRULE without UNTIL; the others are RDATEs. Read back, it gives this zone's offset at
    // every instant of the span. The span is held within years 1 to 9999;
    // nullptr when it is empty or holds more than 100,000 changes.
    std::shared_ptr<LXICalendarComponent> timeZoneComponent(std::chrono::sys_seconds from,
                                                            std::chrono::sys_seconds to) const;

    // The IANA name, or the TZID of the VTIMEZONE the zone was read from.
    const std::string& name() const { return name_; }

    // Instants are taken as they are from year 1 to 9999; further out they are held at the
    // bounds of years -30000 and 30000.
    LXICalendarTimeZonePeriod periodAt(std::chrono::sys_seconds instant) const;
    std::chrono::seconds offsetAt(std::chrono::sys_seconds instant) const;
    std::string abbreviationAt(std::chrono::sys_seconds instant) const;
    std::chrono::local_seconds localTimeOfInstant(std::chrono::sys_seconds instant) const;

    // The instant of a wall-clock time by RFC 5545 section 3.3.5: a time in a gap takes the
    // offset before the gap (02:30 on the day Europe/Berlin springs forward is 01:30 UTC, which
    // the zone shows as 03:30); a repeated time takes its first occurrence.
    std::chrono::sys_seconds instantOfLocalTime(std::chrono::local_seconds local) const;
    LXICalendarLocalTimeKind kindOfLocalTime(std::chrono::local_seconds local) const;
    // The last instant a repeated wall-clock time names (02:30 on the night Europe/Berlin falls
    // back is 01:30 UTC, an hour after the 00:30 UTC of instantOfLocalTime); any other time's
    // instant is instantOfLocalTime's.
    std::chrono::sys_seconds laterInstantOfLocalTime(std::chrono::local_seconds local) const;

private:
    struct LocalTimeMapping {
        std::chrono::sys_seconds instant;
        LXICalendarLocalTimeKind kind;
    };
    LocalTimeMapping mapLocalTime(std::chrono::local_seconds local) const;

    std::string name_;
    std::shared_ptr<const morvik::detail::TimeZoneRules> rules_;
    // The offsets of the years most calendars use, for quick answers.
    std::shared_ptr<const morvik::detail::DeferredTransitionTable> table_;
};
