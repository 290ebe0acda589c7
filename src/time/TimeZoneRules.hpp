// What a time zone's source answers: the period of constant offset holding an instant. The
// system database and VTIMEZONE components each give an implementation; everything else a zone
// does is computed from it.
#pragma once

#include <morvik/LXICalendarTimeZone.hpp>

namespace morvik::detail {

class TimeZoneRules {
public:
    virtual ~TimeZoneRules() = default;
    // Holds the instant: begin <= instant < end.
    virtual LXICalendarTimeZonePeriod periodAt(std::chrono::sys_seconds instant) const = 0;
};

} // namespace morvik::detail
