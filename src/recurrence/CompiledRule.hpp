// A recurrence rule read once for a DTSTART into masks and lists for quick matching. It is made
// when an iterator is made and only read after: the expanders, the counter and the seek all
// take it by const reference.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "recurrence/ScaleCalendar.hpp"
#include "values/CivilCalendar.hpp"

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <vector>

namespace morvik::detail {

// The most days a year of any calendar has (a leap year of the Hebrew and Chinese calendars).
inline constexpr int longestYearDays = 385;
// Where the bits of the days counted back from a year's end begin.
inline constexpr std::size_t yearDaysFromEnd = longestYearDays + 1;

// The day parts, as masks for quick tests.
struct DayFilter {
    std::uint32_t months = 0;                  // bit m for month m
    std::uint32_t leapMonths = 0;              // bit m for leap month m (mL)
    std::uint64_t monthDays = 0;               // bit d for day d, bit 32 + d for day -d
    std::bitset<2 * yearDaysFromEnd> yearDays; // bit d for day d, yearDaysFromEnd + d for -d
    std::uint64_t weekNumbers[2] = {};         // [0] bit w for week w, [1] bit w for week -w
    std::uint32_t weekdays = 0;                // bit w (0 is Sunday): every such weekday
    std::uint32_t weekdaysAny = 0;             // weekdays and those of numberedWeekdays
    std::vector<LXICalendarWeekdayNumber> numberedWeekdays; // with an ordinal
    bool hasMonths = false, hasMonthDays = false, hasYearDays = false, hasWeekNumbers = false,
         hasWeekdays = false;

    // Whether a part other than BYMONTH and BYMONTHDAY limits the days.
    bool limitsBeyondMonths() const { return hasYearDays || hasWeekNumbers || hasWeekdays; }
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
    bool dayMatches(std::int64_t day) const { return dayPasses<true>(day); }
    // Whether a day a YEARLY or MONTHLY period expanded to passes the day parts other than
    // BYMONTH and BYMONTHDAY, which made it (and which a day SKIP moved no longer meets).
    bool expandedDayMatches(std::int64_t day) const { return dayPasses<false>(day); }
    // The fields of `day` in the rule's calendar.
    DayFields fieldsOf(std::int64_t day) const {
        return calendar ? calendar->fieldsOfDay(day) : fieldsOfDay(day);
    }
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

    // The members are ordered so that the engine fits the room LXICalendarRecurrence keeps.
    LXICalendarFrequency frequency;
    LXICalendarSkip skip;
    std::int64_t interval;
    std::optional<std::int64_t> count;
    DayFilter filter;
    bool hasDayFilter = false;
    bool limitedHours = false, limitedMinutes = false, limitedSeconds = false;
    // SKIP moves the days a YEARLY or MONTHLY period lacks: an instance may then lie in the
    // month beside its period's, and be one the next period gives too.
    bool movesDays = false;
    bool startIsDate; // DTSTART is a date
    // The series is DTSTART alone: the rule can give nothing after it.
    bool onlyStart = false;
    // DAILY in the Gregorian calendar with no day part, one time of day and no BYSETPOS: every
    // period is one day holding one instance.
    bool oneInstanceADay = false;
    std::vector<std::int32_t> monthDayValues, yearDayValues;
    std::uint32_t hourMask = 0, hourCount = 0;
    std::uint64_t minuteMask = 0, secondMask = 0;
    std::array<std::uint8_t, 24> hourValues{};
    std::array<std::uint8_t, 60> minuteValues{};
    std::array<std::uint8_t, 60> secondValues{};
    std::uint32_t minuteCount = 0, secondCount = 0;
    std::vector<std::int32_t> setPositions;
    unsigned weekStart;
    unsigned startMonth = 0; // DTSTART's month
    // A calendar other than the Gregorian (RSCALE); empty for the Gregorian one.
    ScaleCalendarHandle calendar;

    // DTSTART.
    std::int64_t start;
    std::int64_t startDay = 0;
    std::int64_t startYear = 0;
    // The first day of DTSTART's month.
    std::int64_t startMonthFirst = 0;
    std::int64_t startUnit = 0; // HOURLY and finer: DTSTART in hours, minutes or seconds
    std::int64_t unitSeconds = 0;

private:
    void compileDays(const LXICalendarRecurrenceRule& rule, unsigned startMonthDay,
                     unsigned startWeekday, bool startInLeapMonth);
    void compileTimes(const LXICalendarRecurrenceRule& rule, unsigned startHour,
                      unsigned startMinute, unsigned startSecond);
    bool weekdayMatches(unsigned weekday, unsigned monthDay, unsigned monthLength, int yearDay,
                        int yearLength) const;
    template <bool withMonths> bool dayPasses(std::int64_t day) const;
    template <bool withMonths> bool fieldsPass(std::int64_t day, const DayFields& d) const;
    std::int64_t largestPeriodSize() const;
    bool provesEmpty() const;
};

// The matching tests run for every period: they are defined here so that the expander's loops
// inline them.

namespace ruleBits {

// The highest set bit of `mask` below `value`, or -1.
inline int previousBitBelow(std::uint64_t mask, unsigned value) {
    const std::uint64_t below = value == 0 ? 0 : mask & ((std::uint64_t{1} << value) - 1);
    return below == 0 ? -1 : 63 - std::countl_zero(below);
}

// The lowest set bit of `mask` above `value`, or -1.
inline int nextBitAbove(std::uint64_t mask, unsigned value) {
    const std::uint64_t above = value >= 63 ? 0 : mask & (~std::uint64_t{0} << (value + 1));
    return above == 0 ? -1 : std::countr_zero(above);
}

} // namespace ruleBits

inline bool CompiledRule::weekdayMatches(unsigned weekday, unsigned monthDay, unsigned monthLength,
                                         int yearDay, int yearLength) const {
    const auto& f = filter;
    if ((f.weekdays >> weekday) & 1) return true;
    const bool withinMonth = frequency == LXICalendarFrequency::Monthly || f.hasMonths;
    for (const auto& entry : f.numberedWeekdays) {
        if (entry.weekday.c_encoding() != weekday) continue;
        int ordinal;
        if (withinMonth)
            ordinal = entry.ordinal > 0 ? static_cast<int>(monthDay - 1) / 7 + 1
                                        : -(static_cast<int>(monthLength - monthDay) / 7 + 1);
        else
            ordinal = entry.ordinal > 0 ? (yearDay - 1) / 7 + 1 : -((yearLength - yearDay) / 7 + 1);
        if (ordinal == entry.ordinal) return true;
    }
    return false;
}

template <bool withMonths> inline bool CompiledRule::dayPasses(std::int64_t day) const {
    if (!hasDayFilter) return true;
    // Apart, so that the Gregorian fields are made inline and those no part asks for are not
    // made at all.
    if (calendar) [[unlikely]]
        return fieldsPass<withMonths>(day, calendar->fieldsOfDay(day));
    return fieldsPass<withMonths>(day, fieldsOfDay(day));
}

template <bool withMonths>
[[gnu::always_inline]] inline bool CompiledRule::fieldsPass(std::int64_t day,
                                                            const DayFields& d) const {
    const auto& f = filter;
    if (withMonths && f.hasMonths && !(((d.leapMonth ? f.leapMonths : f.months) >> d.month) & 1))
        return false;
    if (withMonths && f.hasMonthDays && !((f.monthDays >> d.monthDay) & 1) &&
        !((f.monthDays >> (32 + d.monthLength - d.monthDay + 1)) & 1))
        return false;
    if (f.hasYearDays && !f.yearDays.test(static_cast<std::size_t>(d.yearDay)) &&
        !f.yearDays.test(yearDaysFromEnd + static_cast<std::size_t>(d.yearLength - d.yearDay + 1)))
        return false;
    if (f.hasWeekNumbers) {
        const WeekNumber week = weekNumberOfDay(day, weekStart);
        if (!((f.weekNumbers[0] >> week.week) & 1) &&
            !((f.weekNumbers[1] >> (week.weekCount - week.week + 1)) & 1))
            return false;
    }
    if (f.hasWeekdays &&
        !weekdayMatches(d.weekday, d.monthDay, d.monthLength, d.yearDay, d.yearLength))
        return false;
    return true;
}

inline bool CompiledRule::finePeriodPasses(std::int64_t time, bool forward,
                                           std::int64_t& boundary) const {
    const std::int64_t day = floorDivide(time, secondsPerDay);
    const std::int64_t dayStart = day * secondsPerDay;
    if (!dayMatches(day)) {
        boundary = forward ? dayStart + secondsPerDay : dayStart;
        return false;
    }
    const auto timeOfDay = static_cast<unsigned>(time - dayStart);
    const unsigned hour = timeOfDay / 3600, minute = timeOfDay / 60 % 60, second = timeOfDay % 60;
    // The boundary within a unit of `length` seconds from `unitStart` holding values of
    // `length / step` seconds each, the allowed ones in `mask`.
    auto skip = [&](std::uint64_t mask, unsigned value, std::int64_t unitStart, std::int64_t length,
                    std::int64_t step) {
        if (forward) {
            const int next = ruleBits::nextBitAbove(mask, value);
            boundary = next < 0 ? unitStart + length : unitStart + next * step;
        } else {
            const int previous = ruleBits::previousBitBelow(mask, value);
            boundary = previous < 0 ? unitStart : unitStart + (previous + 1) * step;
        }
        return false;
    };
    if (limitedHours && !((hourMask >> hour) & 1))
        return skip(hourMask, hour, dayStart, secondsPerDay, 3600);
    const std::int64_t hourStart = dayStart + hour * 3600;
    if (limitedMinutes && !((minuteMask >> minute) & 1))
        return skip(minuteMask, minute, hourStart, 3600, 60);
    const std::int64_t minuteStart = hourStart + minute * 60;
    if (limitedSeconds && !((secondMask >> second) & 1))
        return skip(secondMask, second, minuteStart, 60, 1);
    return true;
}

} // namespace morvik::detail
