// The rule of a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"), as a zone file keeps it in its
// footer for the instants after its last transition. Reads the RFC 8536 extensions too: rule
// times from -167 to 167 hours, and a daylight time that lasts the whole year.
#pragma once

#include <morvik/LXICalendarTimeZone.hpp>

#include <string_view>

namespace morvik::detail {

class PosixTimeZoneRule {
public:
    // The rule of the text; absent when the text is not a TZ string (it never throws). An empty
    // text, which a zone file writes when no rule follows its transitions, is absent too.
    static std::optional<PosixTimeZoneRule> fromString(std::string_view text);

    // The period holding the instant. A rule without daylight time gives one endless period.
    LXICalendarTimeZonePeriod periodAt(std::chrono::sys_seconds instant) const;

    // One day of the year and a time of day, in local wall-clock time before the change.
    struct Change {
        enum class Kind { julianNoLeapDay, zeroBasedDay, monthWeekDay } kind = Kind::monthWeekDay;
        int day = 0; // J: 1 to 365; n: 0 to 365; M: weekday 0 (Sunday) to 6
        int month = 0;
        int week = 0; // 1 to 5, 5 being the last
        std::chrono::seconds time{7200};
    };

private:
    std::chrono::sys_seconds changeInstant(const Change& change, int year,
                                           std::chrono::seconds offsetBefore) const;

    std::string standardName_;
    std::string daylightName_;
    std::chrono::seconds standardOffset_{0};
    std::chrono::seconds daylightOffset_{0};
    bool hasDaylight_ = false;
    Change daylightStart_;
    Change daylightEnd_;
};

} // namespace morvik::detail
