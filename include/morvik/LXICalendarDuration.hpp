// A DURATION value (RFC 5545 3.3.6): a sign, weeks or days, and hours, minutes and seconds.
// Weeks and days are nominal (a day is the same wall-clock time on the next date, whatever
// daylight saving does); hours, minutes and seconds are exact time.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LXICalendarDuration {
public:
    // The largest length, in seconds, a duration may have: adding it to any date of the years
    // 0000..9999 stays far inside 64-bit seconds.
    static constexpr std::int64_t longestSeconds = std::int64_t{1} << 61;

    // Zero (PT0S).
    LXICalendarDuration() = default;

    // The fields as given, all >= 0; absent when one is negative or the whole is longer than
    // longestSeconds.
    static std::optional<LXICalendarDuration> withParts(bool negative, std::int64_t weeks,
                                                        std::int64_t days, std::int64_t hours,
                                                        std::int64_t minutes, std::int64_t seconds);
    // Exact time only (written as hours, minutes and seconds) / nominal days only.
    static std::optional<LXICalendarDuration> withExactTime(std::chrono::seconds time);
    static std::optional<LXICalendarDuration> withNominalDays(std::chrono::days count);

    // [+|-]P then nW, or nD with an optional time part, or the time part alone: T then nH, nM, nS
    // in that order, each optional but at least one, with no gap (an hour and a second need the
    // minute between). Letters in either case.
    static std::optional<LXICalendarDuration> withString(std::string_view text,
                                                         LXICalendarFault* fault = nullptr);
    // The shortest text of the same length: weeks alone when only weeks are set, otherwise days
    // (weeks counted in) and the time part; zero is PT0S; "-" for a negative duration.
    std::string description() const;
    void appendDescription(std::string& out) const;

    bool isNegative() const { return negative_; }
    std::int64_t weeks() const { return weeks_; }
    std::int64_t days() const { return days_; }
    std::int64_t hours() const { return hours_; }
    std::int64_t minutes() const { return minutes_; }
    std::int64_t seconds() const { return seconds_; }

    // Weeks and days as a signed count of days.
    std::chrono::days nominalDays() const;
    // Hours, minutes and seconds as signed exact time.
    std::chrono::seconds exactTime() const;
    // The nominal part added to a wall-clock time: a zoned time then becomes an instant in its
    // zone, and exactTime() is added to that instant.
    std::chrono::local_seconds addNominalTo(std::chrono::local_seconds time) const;
    // The whole duration added to a floating wall-clock time, or to a UTC instant (where every
    // day has 24 hours).
    std::chrono::local_seconds addedTo(std::chrono::local_seconds time) const;
    std::chrono::sys_seconds addedTo(std::chrono::sys_seconds time) const;

    // Same signed nominal days and same signed exact time (P1W equals P7D, PT1H equals PT60M).
    bool operator==(const LXICalendarDuration& other) const {
        return nominalDays() == other.nominalDays() && exactTime() == other.exactTime();
    }

private:
    bool negative_ = false;
    std::int64_t weeks_ = 0, days_ = 0, hours_ = 0, minutes_ = 0, seconds_ = 0;
};
