// Day numbers (days since 1970-01-01) of the proleptic Gregorian calendar and the fields the
// recurrence engine matches on: month, day of month, day of year, weekday and week number.
#pragma once

#include <chrono>
#include <cstdint>

namespace morvik::detail {

constexpr std::int64_t secondsPerDay = 86400;

// The Gregorian calendar repeats every 400 years: 4800 months, 20871 weeks, 146097 days. A search
// that finds nothing for a whole cycle finds nothing ever after.
constexpr std::int64_t yearsPerCycle = 400;
constexpr std::int64_t monthsPerCycle = 12 * yearsPerCycle;
constexpr std::int64_t daysPerCycle = 146097;
constexpr std::int64_t weeksPerCycle = daysPerCycle / 7;

// The last year a date can be written with, and the first second after its end, in seconds
// since 1970-01-01 (of wall-clock time or of UTC alike).
constexpr std::int64_t lastYear = 9999;
constexpr std::int64_t endOfLastYear = 253402300800;
constexpr std::int64_t lastDayNumber = endOfLastYear / secondsPerDay - 1;

// Far enough beyond years 1 and 9999 for every instant a zone's offset gives from them, and far
// from overflowing 64-bit seconds: the bounds of a search over all time.
constexpr std::chrono::sys_seconds farPast{
    std::chrono::sys_days{std::chrono::year{-30000} / std::chrono::January / 1}};
constexpr std::chrono::sys_seconds farFuture{
    std::chrono::sys_days{std::chrono::year{30000} / std::chrono::January / 1}};

constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t ceilDivide(std::int64_t a, std::int64_t b) {
    return -floorDivide(-a, b);
}
constexpr std::int64_t floorModulo(std::int64_t a, std::int64_t b) {
    return a - floorDivide(a, b) * b;
}

constexpr bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}
constexpr int daysInYear(std::int64_t year) {
    return isLeapYear(year) ? 366 : 365;
}

inline std::int64_t dayNumber(std::int64_t year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{static_cast<int>(year)} / std::chrono::month{month} /
                    std::chrono::day{day}}
        .time_since_epoch()
        .count();
}

// Weekday of a day number in std::chrono::weekday's encoding (0 is Sunday).
constexpr unsigned weekdayOfDay(std::int64_t day) {
    return static_cast<unsigned>(floorModulo(day + 4, 7));
}

// The first day of the week (starting on `weekStart`) that holds `day`.
constexpr std::int64_t weekStartOfDay(std::int64_t day, unsigned weekStart) {
    return day - static_cast<std::int64_t>((weekdayOfDay(day) + 7 - weekStart) % 7);
}

struct DayFields {
    std::int64_t year;
    unsigned month;         // 1-12
    unsigned monthDay;      // 1-31
    unsigned monthLength;   // days in the month
    int yearDay;            // 1-366
    int yearLength;         // 365 or 366
    unsigned weekday;       // 0 is Sunday
    bool leapMonth = false; // a leap month of a calendar that has them (never Gregorian)
};

inline DayFields fieldsOfDay(std::int64_t day) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day}}};
    DayFields fields;
    fields.year = static_cast<int>(date.year());
    fields.month = static_cast<unsigned>(date.month());
    fields.monthDay = static_cast<unsigned>(date.day());
    fields.monthLength = daysInMonth(fields.year, fields.month);
    fields.yearDay = static_cast<int>(day - dayNumber(fields.year, 1, 1)) + 1;
    fields.yearLength = daysInYear(fields.year);
    fields.weekday = weekdayOfDay(day);
    return fields;
}

// ISO 8601 week numbering with weeks starting on `weekStart`: week 1 is the week holding
// January 4th (the first week with at least four days in the year); a day belongs to the week
// year of its week's fourth day.
struct WeekNumber {
    int week;      // 1-53
    int weekCount; // weeks of that week year, 52 or 53
};

inline std::int64_t firstWeekStart(std::int64_t year, unsigned weekStart) {
    return weekStartOfDay(dayNumber(year, 1, 4), weekStart);
}

inline WeekNumber weekNumberOfDay(std::int64_t day, unsigned weekStart) {
    const std::int64_t start = weekStartOfDay(day, weekStart);
    using namespace std::chrono;
    const std::int64_t weekYear =
        static_cast<int>(year_month_day{sys_days{days{start + 3}}}.year());
    const std::int64_t first = firstWeekStart(weekYear, weekStart);
    const std::int64_t next = firstWeekStart(weekYear + 1, weekStart);
    return {static_cast<int>((start - first) / 7) + 1, static_cast<int>((next - first) / 7)};
}

} // namespace morvik::detail
