// The repairs of faults that have one sound answer, made to a document in place, as
// `morvik repair` makes them.
#pragma once

#include <morvik/LXICalendar.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One repair made, or a fault of a kind repaired that was left as it was.
struct LXICalendarRepair {
    // What was done ("DTSTAMP added from LAST-MODIFIED"), or why it was not.
    std::string description;
    // The code of the check's finding it concerns ("missing-property", "date-without-value").
    std::string_view code;
    // The line, in the text read, of the property or of the component's BEGIN; 0 when the
    // lines given do not hold it (or for a component added).
    std::uint64_t line = 0;
    bool repaired = true;
};

struct LXICalendarRepairs {
    // Repairs every calendar object of the document, and gives what it did in the order done:
    //   - a VTIMEZONE with the TZID and text of one before it in its calendar object is removed
    //     (two that differ are left, and reported);
    //   - a VEVENT, VTODO, VJOURNAL or VFREEBUSY without UID gets one made from its text and its
    //     place in the document, so that the same document gets the same UIDs (an override,
    //     which has a RECURRENCE-ID, is left: its series cannot be told);
    //   - one without DTSTAMP gets LAST-MODIFIED's value, else CREATED's (each when it reads as
    //     a UTC date-time), else `now`;
    //   - a DTSTART, DTEND, DUE, RECURRENCE-ID, RDATE or EXDATE whose values are all dates,
    //     without a VALUE parameter, gets VALUE=DATE (outside the observances of a VTIMEZONE,
    //     whose times are date-times);
    //   - the floating UNTIL of an observance's RRULE is written in UTC, by its TZOFFSETFROM;
    //   - in an object whose X-WR-TIMEZONE names a zone, the VEVENTs' DTSTART, DTEND,
    //     RECURRENCE-ID, RDATE and EXDATE in UTC or floating are written as the shown reading
    //     reads them (LXICalendarReading::shown), as TZID wall-clock times, and a floating UNTIL
    //     beside a DTSTART so written in UTC; a UTC time in the second pass of a repeated hour,
    //     which no wall-clock time names, stays in UTC (as do the other UTC times of its line);
    //     a VEVENT whose instants that would move (a rule whose DTSTART is such a time, an
    //     all-day series with date-times in RDATE or EXDATE) is left and reported, as is a name
    //     that is no zone. X-WR-TIMEZONE is kept;
    //   - a TZID used in a calendar object without a VTIMEZONE of its own that names a zone of
    //     the system's database (by an IANA, vendor-prefixed or Windows name) gets that zone's
    //     VTIMEZONE, for the whole years from the earliest to the latest time given in it (and
    //     its rules' UNTILs), placed after the object's VTIMEZONEs.
    // Nothing else is changed. A second repair of a repaired document changes nothing. `lines`
    // are those of the reading of the document, for the lines of the repairs.
    static std::vector<LXICalendarRepair>
    repairDocument(LXICalendar& document, std::chrono::sys_seconds now,
                   const LXICalendarPropertyLines& lines = {});
};
