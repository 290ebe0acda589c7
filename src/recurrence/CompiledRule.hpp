// A recurrence rule read once for a DTSTART into masks and lists for quick matching. It is made
// when an iterator is made and only read after: the expanders, the counter and the seek all
// take it by const reference.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "values/CivilCalendar.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace morvik::detail {

// The day parts, as masks for quick tests.
struct DayFilter {
    std::uint32_t months = 0;          // bit m for month m
    std::uint64_t monthDays = 0;       // bit d for day d, bit 32 + d for day -d
    std::bitset<734> yearDays;         // bit d for day d, bit 367 + d for day -d
    std::uint64_t weekNumbers[2] = {}; // [0] bit w for week w, [1] bit w for week -w
    std::uint32_t weekdays = 0;        // bit w (0 is Sunday): every such weekday
    std::uint32_t weekdaysAny = 0;     // weekdays and those of numberedWeekdays
    std::vector<LXICalendarWeekdayNumber> numberedWeekdays; // with an ordinal
    bool hasMonths = false, hasMonthDays = false, hasYearDays = false, hasWeekNumbers = false,
         hasWeekdays = false;

    // True when only weekdays without an ordinal limit the days (or nothing does).
    bool limitsByWeekdayAlone() const {
        return !hasMonths && !hasMonthDays && !hasYearDays && !hasWeekNumbers &&
               numberedWeekdays.empty();
    }
};

// The periods of `frequency` (INTERVAL aside) in one calendar cycle; DAILY and finer: its days.
constexpr std::int64_t periodsPerCalendarCycle(LXICalendarFrequency frequency) {
    switch (frequency) {
    case LXICalendarFrequency::Yearly:
        return yearsPerCycle;
    case LXICalendarFrequency::Monthly:
        return monthsPerCycle;
    case LXICalendarFrequency::Weekly:
        return weeksPerCycle;
    default:
        return daysPerCycle;
    }
}

struct CompiledRule {
    // `startTime` is DTSTART's wall-clock time in seconds since 1970-01-01.
    CompiledRule(const LXICalendarRecurrenceRule& rule, std::int64_t startTime, bool isDate);

    bool isFinerThanDaily() const { return frequency < LXICalendarFrequency::Daily; }
    // Whether `day` passes the day parts.
    bool dayMatches(std::int64_t day) const;
    // Whether the HOURLY-or-finer period starting at `time` passes the limiting parts (its day,
    // and BYHOUR, BYMINUTE, BYSECOND as FREQ makes them limits). When it does not, `boundary` is
    // where to skip to: going forward, the start of the next day, hour, minute or second that
    // may pass; going back, the end of the last one before.
    bool finePeriodPasses(std::int64_t time, bool forward, std::int64_t& boundary) const;
    // The start of HOURLY-or-finer period `index`.
    std::int64_t fineTime(std::int64_t index) const {
        return (startUnit + index * interval) * unitSeconds;
    }
    // The period holding `time` (0 for any time before DTSTART's period).
    std::int64_t periodIndexOf(std::int64_t time) const;

    LXICalendarFrequency frequency;
    std::int64_t interval;
    std::optional<std::int64_t> count;
    DayFilter filter;
    bool hasDayFilter = false;
    std::vector<std::int32_t> monthDayValues, yearDayValues;
    std::uint32_t hourMask = 0;
    std::uint64_t minuteMask = 0, secondMask = 0;
    std::array<std::uint8_t, 24> hourValues{};
    std::array<std::uint8_t, 60> minuteValues{};
    std::array<std::uint8_t, 60> secondValues{};
    std::uint32_t hourCount = 0, minuteCount = 0, secondCount = 0;
    std::vector<std::int32_t> setPositions;
    unsigned weekStart;
    bool limitedHours = false, limitedMinutes = false, limitedSeconds = false;

    // DTSTART.
    std::int64_t start;
    bool startIsDate;
    std::int64_t startDay = 0;
    std::int64_t startYear = 0;
    unsigned startMonth = 0;
    std::int64_t startUnit = 0; // HOURLY and finer: DTSTART in hours, minutes or seconds
    std::int64_t unitSeconds = 0;
    // The series is DTSTART alone: the rule can give nothing after it.
    bool onlyStart = false;

private:
    void compileDays(const LXICalendarRecurrenceRule& rule, unsigned startMonthDay,
                     unsigned startWeekday);
    void compileTimes(const LXICalendarRecurrenceRule& rule, unsigned startHour,
                      unsigned startMinute, unsigned startSecond);
    bool weekdayMatches(unsigned weekday, unsigned monthDay, unsigned monthLength, int yearDay,
                        int yearLength) const;
    std::int64_t largestPeriodSize() const;
    bool provesEmpty() const;
};

} // namespace morvik::detail
