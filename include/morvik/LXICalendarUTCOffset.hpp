// A UTC-OFFSET value (RFC 5545 3.3.14): the difference of a local time from UTC, +hhmm[ss] or
// -hhmm[ss].
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class LXICalendarUTCOffset {
public:
    // +0000.
    LXICalendarUTCOffset() = default;

    // Absent unless the offset is less than 24 hours either way.
    static std::optional<LXICalendarUTCOffset> withSeconds(std::chrono::seconds offset);

    // A sign, hours 00-23, minutes 00-59 and optional seconds 00-59. A negative zero (-0000,
    // -000000) is a fault: RFC 5545 does not allow it.
    static std::optional<LXICalendarUTCOffset> withString(std::string_view text,
                                                          LXICalendarFault* fault = nullptr);
    // The sign, hours and minutes, and the seconds only when they are not zero.
    std::string description() const;
    void appendDescription(std::string& out) const;

    // Local time minus UTC: +0100 is 3600 s.
    std::chrono::seconds offset() const { return offset_; }

    bool operator==(const LXICalendarUTCOffset&) const = default;

private:
    std::chrono::seconds offset_{0};
};
