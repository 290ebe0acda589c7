// A PERIOD value (RFC 5545 3.3.9): a start date-time and either an end date-time or a
// duration after the start.
#pragma once

#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarDuration.hpp>

class LXICalendarPeriod {
public:
    // Absent when either time is a date, or (same form) the end is before the start.
    static std::optional<LXICalendarPeriod> withEnd(const LXICalendarDateTime& start,
                                                    const LXICalendarDateTime& end);
    // Absent when the start is a date or the duration is negative.
    static std::optional<LXICalendarPeriod> withDuration(const LXICalendarDateTime& start,
                                                         const LXICalendarDuration& duration);

    // START/END or START/DURATION, each time a floating or UTC DATE-TIME.
    static std::optional<LXICalendarPeriod> withString(std::string_view text,
                                                       LXICalendarFault* fault = nullptr);
    std::string description() const;
    void appendDescription(std::string& out) const;

    const LXICalendarDateTime& start() const { return start_; }
    // Exactly one of the two is present.
    const std::optional<LXICalendarDateTime>& end() const { return end_; }
    const std::optional<LXICalendarDuration>& duration() const { return duration_; }

    bool operator==(const LXICalendarPeriod&) const = default;

private:
    LXICalendarPeriod() = default;

    LXICalendarDateTime start_;
    std::optional<LXICalendarDateTime> end_;
    std::optional<LXICalendarDuration> duration_;
};
