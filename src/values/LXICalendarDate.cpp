#include <morvik/LXICalendarDate.hpp>
#include <morvik/LXICalendarDateTime.hpp>

#include "values/ValueText.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

using namespace std::chrono;

// The bounds of the written forms: 0000-01-01 00:00:00 to 9999-12-31 23:59:59 UTC. Dates beyond
// them are written as the nearest bound, so that a written form always has its full width.
constexpr double earliestSecond = -62167219200.0;
constexpr double latestSecond = 253402300799.0;

struct Fields {
    int year, month, day, hour, minute, second;

    year_month_day date() const {
        return year_month_day{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    }
    std::chrono::seconds timeOfDay() const {
        return hours{hour} + minutes{minute} + seconds{second};
    }
};

// The date cut down to the start of its second, as whole seconds since 1970.
std::int64_t wholeSeconds(LXDate date) {
    const double seconds = date.time_since_epoch().count();
    if (std::isnan(seconds)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(seconds, earliestSecond, latestSecond)));
}

Fields utcFields(std::int64_t seconds) {
    const sys_seconds instant{std::chrono::seconds{seconds}};
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

using morvik::detail::fixedDigits;

// Checks the ranges: month, an existing day, hour 0 to 24 (24 read as 00 of the same day),
// minute and second 0 to 59.
bool fieldsInRange(Fields& fields) {
    if (!fields.date().ok() || fields.hour > 24 || fields.minute > 59 || fields.second > 59)
        return false;
    if (fields.hour == 24) fields.hour = 0;
    return true;
}

std::optional<Fields> readFields(std::string_view text, const char* separators) {
    // separators: between year-month, month-day, date-time, hour-minute, minute-second ('\0' for
    // none).
    std::size_t at = 0;
    Fields fields{};
    int* targets[] = {&fields.year, &fields.month,  &fields.day,
                      &fields.hour, &fields.minute, &fields.second};
    const std::size_t widths[] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && separators[i - 1] != '\0') {
            if (text[at] != separators[i - 1]) return std::nullopt;
            ++at;
        }
        const auto digits = fixedDigits(text, at, widths[i]);
        if (digits.badAt != std::string_view::npos) return std::nullopt;
        *targets[i] = digits.value;
        at += widths[i];
    }
    if (!fieldsInRange(fields)) return std::nullopt;
    return fields;
}

LXDate utcInstant(const Fields& fields) {
    const sys_days day{year{fields.year} / fields.month / fields.day};
    const sys_seconds instant =
        day + hours{fields.hour} + minutes{fields.minute} + seconds{fields.second};
    return LXDate{instant};
}

} // namespace

std::string descriptionICalendar(LXDate date) {
    // The bounds of the written forms lie within the years a UTC date-time holds.
    return LXICalendarDateTime::utc(sys_seconds{seconds{wholeSeconds(date)}})->description();
}

std::optional<LXDate> dateWithICalendarString(const LXText& text) {
    if (!text || text->size() != 16 || (*text)[15] != 'Z') return std::nullopt;
    const char separators[] = {'\0', '\0', 'T', '\0', '\0'};
    const auto fields = readFields(*text, separators);
    if (!fields) return std::nullopt;
    return utcInstant(*fields);
}

std::string descriptionISO8601(LXDate date) {
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds(date));
    ::tzset();
    std::tm local{};
    Fields fields{};
    if (::localtime_r(&seconds, &local)) {
        fields = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
    } else {
        fields = utcFields(seconds);
    }
    // A wall-clock time beyond the four-digit years (the last hours of 9999 in a zone ahead of
    // UTC) is written as the nearest bound, like the UTC form.
    if (fields.year > 9999) fields = {9999, 12, 31, 23, 59, 59};
    if (fields.year < 0) fields = {0, 1, 1, 0, 0, 0};
    std::string text;
    text.reserve(19);
    morvik::detail::appendDateDigits(text, fields.date(), '-');
    text.push_back(' ');
    morvik::detail::appendTimeDigits(text, fields.timeOfDay(), ':');
    return text;
}

std::optional<LXDate> dateWithICalendarISO8601(const LXText& text) {
    if (!text || text->size() != 19) return std::nullopt;
    const char separators[] = {'-', '-', ' ', ':', ':'};
    const auto fields = readFields(*text, separators);
    if (!fields) return std::nullopt;
    ::tzset();
    std::tm local{};
    local.tm_year = fields->year - 1900;
    local.tm_mon = fields->month - 1;
    local.tm_mday = fields->day;
    local.tm_hour = fields->hour;
    local.tm_min = fields->minute;
    local.tm_sec = fields->second;
    local.tm_isdst = -1;
    const std::tm asked = local;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        // -1 is also 1969-12-31 23:59:59 UTC: accept it only when it reads back as asked.
        std::tm check{};
        const std::time_t minusOne = -1;
        if (!::localtime_r(&minusOne, &check) || check.tm_year != asked.tm_year ||
            check.tm_mon != asked.tm_mon || check.tm_mday != asked.tm_mday ||
            check.tm_hour != asked.tm_hour || check.tm_min != asked.tm_min ||
            check.tm_sec != asked.tm_sec)
            return std::nullopt;
    }
    return LXDate{std::chrono::seconds{seconds}};
}
