// The busy time of calendars in a window (RFC 5545 3.6.4, RFC 4791 7.10), and the VFREEBUSY
// component that publishes it.
#pragma once

#include <morvik/LXICalendarOccurrences.hpp>

// The kinds of busy time (FBTYPE), strongest first.
enum class LXICalendarBusyType {
    busy,            // BUSY
    busyUnavailable, // BUSY-UNAVAILABLE
    busyTentative,   // BUSY-TENTATIVE
};

// The FBTYPE name of the kind: "BUSY", "BUSY-UNAVAILABLE" or "BUSY-TENTATIVE".
std::string_view LXICalendarBusyTypeName(LXICalendarBusyType type);

struct LXICalendarBusyPeriod {
    std::chrono::sys_seconds start;
    std::chrono::sys_seconds end;
    LXICalendarBusyType type = LXICalendarBusyType::busy;
    friend bool operator==(const LXICalendarBusyPeriod&, const LXICalendarBusyPeriod&) = default;
};

struct LXICalendarFreeBusy {
    // The busy time of the documents' calendar objects in the window:
    // - the occurrences of each VEVENT that is not TRANSP:TRANSPARENT and not STATUS:CANCELLED,
    //   BUSY-TENTATIVE for STATUS:TENTATIVE and BUSY otherwise (occurrences without length hold
    //   no time);
    // - the FREEBUSY periods of each VFREEBUSY, by their FBTYPE (BUSY when it is absent or one
    //   Morvik does not know, as RFC 5545 3.2.9 asks; FREE periods are free);
    // - each VAVAILABILITY (RFC 7953): the time of its DTSTART to DTEND (or without bounds) that
    //   none of its AVAILABLE components' occurrences covers, by its BUSYTYPE (BUSY-UNAVAILABLE
    //   when absent); PRIORITY is not weighed.
    // Periods are cut to the window and merged: of the time several kinds cover, the strongest
    // (BUSY, then BUSY-UNAVAILABLE, then BUSY-TENTATIVE) holds it. Sorted by start; no two
    // periods overlap or touch with the same kind. Times are read in the window's floating zone
    // and by its reading (strict: X-WR-TIMEZONE changes nothing). Faults of values that cannot
    // be read go to `faults`, as the occurrences give them.
    static std::vector<LXICalendarBusyPeriod>
    busyPeriods(const std::vector<const LXICalendar*>& documents,
                const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults = nullptr);

    // A VFREEBUSY with DTSTAMP (`stamp`), DTSTART and DTEND (the window) and, per kind, one
    // FREEBUSY line with its FBTYPE holding its periods in UTC, START/END.
    static std::shared_ptr<LXICalendarComponent>
    component(const std::vector<LXICalendarBusyPeriod>& periods,
              const LXICalendarOccurrenceWindow& window, std::chrono::sys_seconds stamp);
};
