/*
 * Makes, reads and writes DATE and DATE-TIME values, each held as a wall-clock time and a form:
 * date, floating, UTC or zoned. Date-time text goes first to a quick reader that takes only
 * well-formed input; what it turns down is read again field by field, so that the fault can give a
 * reason and a position. Times handed in as numbers are checked to lie in years 0 to 9999, a range
 * that four digits of text cannot leave. Text never yields a zoned value, because the zone's name
 * has to be passed in separately.
 */
#include <morvik/LXICalendarDateTime.hpp>

#include "values/CivilCalendar.hpp"
#include "values/ValueText.hpp"

namespace {

using namespace std::chrono;
using morvik::detail::refuse;

constexpr std::size_t dateLength = 8;      // YYYYMMDD
constexpr std::size_t dateTimeLength = 15; // YYYYMMDDTHHMMSS

bool yearInRange(year y) {
    return y >= year{0} && y <= year{9999};
}

// The days of years 0 to 9999, for a range test without taking the day apart.
constexpr local_days firstDayInRange = local_days{year{0} / January / 1};
// Compared with a time already floored to its day, so 23:59:59 on this last day is still in range.
constexpr local_days lastDayInRange = local_days{year{9999} / December / 31};

// Reads YYYYMMDD at the start of the text.
std::optional<year_month_day> readDate(std::string_view text, LXICalendarFault* error) {
    using morvik::detail::fixedDigits;
    // All three fields are read before a range is tested, so "2024130x" is refused for its last
    // digit and not for month 13.
    const auto y = fixedDigits(text, 0, 4);
    if (y.badAt != std::string_view::npos)
        return refuse(error, "a digit of the year was expected", y.badAt);
    const auto m = fixedDigits(text, 4, 2);
    if (m.badAt != std::string_view::npos)
        return refuse(error, "a digit of the month was expected", m.badAt);
    const auto d = fixedDigits(text, 6, 2);
    if (d.badAt != std::string_view::npos)
        return refuse(error, "a digit of the day was expected", d.badAt);
    if (m.value < 1 || m.value > 12) return refuse(error, "the month is out of range", 4);
    const year_month_day day{year{y.value}, month{static_cast<unsigned>(m.value)},
                             std::chrono::day{static_cast<unsigned>(d.value)}};
    // Catches day 00 as well as days past the month's end: 20230229 is refused, 20240229 is read.
    if (!day.ok()) return refuse(error, "the day does not exist in that month", 6);
    return day;
}

// Reads HHMMSS at `at`.
std::optional<seconds> readTime(std::string_view text, std::size_t at, LXICalendarFault* error) {
    using morvik::detail::fixedDigits;
    const auto h = fixedDigits(text, at, 2);
    if (h.badAt != std::string_view::npos)
        return refuse(error, "a digit of the hour was expected", h.badAt);
    const auto m = fixedDigits(text, at + 2, 2);
    if (m.badAt != std::string_view::npos)
        return refuse(error, "a digit of the minute was expected", m.badAt);
    const auto s = fixedDigits(text, at + 4, 2);
    if (s.badAt != std::string_view::npos)
        return refuse(error, "a digit of the second was expected", s.badAt);
    // Hour 24 is refused here, whereas dateWithICalendarString reads it as 00 of the same day.
    if (h.value > 23) return refuse(error, "the hour is out of range", at);
    if (m.value > 59) return refuse(error, "the minute is out of range", at + 2);
    // Tested before the general range, which would otherwise report 60 as merely out of range.
    if (s.value == 60) return refuse(error, "a leap second cannot be held", at + 4);
    if (s.value > 59) return refuse(error, "the second is out of range", at + 4);
    return hours{h.value} + minutes{m.value} + seconds{s.value};
}

// True when the `count` characters at `at` are all digits.
bool allDigits(const char* at, std::size_t count) {
    unsigned notDigit = 0;
    // One comparison covers both ends: a character below '0' wraps to a large unsigned value, as
    // '/' gives 255. The loop has no early exit, so all `count` characters must exist.
    for (std::size_t i = 0; i < count; ++i)
        notDigit |= static_cast<unsigned char>(at[i] - '0') > 9;
    return notDigit == 0;
}

// Both characters must already be known to be digits.
int digitPair(const char* at) {
    return (at[0] - '0') * 10 + (at[1] - '0');
}

// The well-formed DATE-TIME in one pass, without the checks that name a fault: nullopt for
// anything else, which the careful reader then reads to say why.
std::optional<local_seconds> wellFormedDateTime(std::string_view text, bool& utc) {
    // The two lengths let in here make every fixed index below valid; the one at 15 is read only
    // when there are 16 characters.
    if (text.size() != dateTimeLength && text.size() != dateTimeLength + 1) return std::nullopt;
    const char* at = text.data();
    if (!allDigits(at, dateLength) || !morvik::detail::isLetter(at[dateLength], 'T') ||
        !allDigits(at + dateLength + 1, 6))
        return std::nullopt;
    // Set before the last checks, so the caller may use it only when a value is returned.
    utc = text.size() > dateTimeLength;
    if (utc && !morvik::detail::isLetter(at[dateTimeLength], 'Z')) return std::nullopt;
    const int y = digitPair(at) * 100 + digitPair(at + 2);
    const int m = digitPair(at + 4), d = digitPair(at + 6);
    const int h = digitPair(at + 9), min = digitPair(at + 11), sec = digitPair(at + 13);
    // The month has to be checked before daysInMonth, which uses it as an index into a table of
    // twelve.
    if (m < 1 || m > 12 || d < 1 || h > 23 || min > 59 || sec > 59) return std::nullopt;
    if (static_cast<unsigned>(d) > morvik::detail::daysInMonth(y, static_cast<unsigned>(m)))
        return std::nullopt;
    const local_days day{year{y} / month{static_cast<unsigned>(m)} /
                         std::chrono::day{static_cast<unsigned>(d)}};
    // For 13:45:01 this adds 46800 + 2700 + 1 = 49501 seconds to the start of the day.
    return day + seconds{h * 3600 + min * 60 + sec};
}

} // namespace

std::optional<LXICalendarDateTime> LXICalendarDateTime::date(year_month_day day) {
    // ok() comes first because the conversion to days would turn 30 February into a day in March.
    if (!day.ok() || !yearInRange(day.year())) return std::nullopt;
    return LXICalendarDateTime(Form::date, local_days{day});
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::withForm(Form form, local_seconds time,
                                                                 std::string timeZoneID) {
    // Rounds down, not towards zero, so a time one second before 1970 falls on 31 December 1969.
    const local_days day = floor<days>(time);
    if (day < firstDayInRange || day > lastDayInRange) return std::nullopt;
    // Only a zoned value holds a name; the others are made without moving one (a listing makes
    // millions of them).
    if (form != Form::zoned) return LXICalendarDateTime(form, form == Form::date ? day : time);
    // A zoned value therefore always has a name.
    if (timeZoneID.empty()) return std::nullopt;
    return LXICalendarDateTime(form, time, std::move(timeZoneID));
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::floating(local_seconds time) {
    return withForm(Form::floating, time);
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::utc(sys_seconds time) {
    // The UTC count is stored unchanged as if it were local time; only the form tells them apart.
    return withForm(Form::utc, local_seconds{time.time_since_epoch()});
}

LXICalendarDateTime LXICalendarDateTime::inLaterPass() const {
    auto later = *this;
    // Only a zoned value can carry the mark; a copy of any other form has it false.
    later.laterPass_ = isZoned();
    return later;
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::zoned(local_seconds time,
                                                              std::string timeZoneID) {
    return withForm(Form::zoned, time, std::move(timeZoneID));
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::withString(std::string_view text,
                                                                   LXICalendarFault* error) {
    // Length alone decides: any text that is not eight characters long is read, and faulted, as a
    // date-time.
    if (text.size() == dateLength) return withDateString(text, error);
    return withDateTimeString(text, error);
}

std::optional<LXICalendarDateTime> LXICalendarDateTime::withDateString(std::string_view text,
                                                                       LXICalendarFault* error) {
    const auto day = readDate(text, error);
    if (!day) return std::nullopt;
    if (text.size() > dateLength)
        return refuse(error, "a date ends after its eight digits", dateLength);
    return LXICalendarDateTime(Form::date, local_days{*day}, {});
}

std::optional<LXICalendarDateTime>
LXICalendarDateTime::withDateTimeString(std::string_view text, LXICalendarFault* error) {
    bool utc = false;
    if (const auto local = wellFormedDateTime(text, utc))
        return LXICalendarDateTime(utc ? Form::utc : Form::floating, *local, {});
    // This path also ends by building a value, so it has the last word if the two readers ever
    // disagree.
    const auto day = readDate(text, error);
    if (!day) return std::nullopt;
    // Also keeps the index on the next test within the text.
    if (text.size() <= dateLength)
        return refuse(error, "a date-time needs a time after the date", text.size());
    if (!morvik::detail::isLetter(text[dateLength], 'T'))
        return refuse(error, "a T was expected between the date and the time", dateLength);
    const auto time = readTime(text, dateLength + 1, error);
    if (!time) return std::nullopt;
    Form form = Form::floating;
    if (text.size() > dateTimeLength) {
        if (!morvik::detail::isLetter(text[dateTimeLength], 'Z'))
            return refuse(error, "only a Z may follow the time", dateTimeLength);
        if (text.size() > dateTimeLength + 1)
            return refuse(error, "nothing may follow the Z", dateTimeLength + 1);
        form = Form::utc;
    }
    return LXICalendarDateTime(form, local_days{*day} + *time, {});
}

void LXICalendarDateTime::appendDescription(std::string& out) const {
    // Room for fifteen characters and a Z, with no terminator, which is why the append below
    // passes a length.
    char text[dateTimeLength + 1];
    auto length = morvik::detail::writeDateTimeDigits(text, local_, form_ != Form::date);
    if (form_ == Form::utc) text[length++] = 'Z';
    out.append(text, length);
}

std::string LXICalendarDateTime::description() const {
    std::string out;
    out.reserve(dateTimeLength + 1);
    appendDescription(out);
    return out;
}

year_month_day LXICalendarDateTime::day() const {
    return year_month_day{floor<days>(local_)};
}

seconds LXICalendarDateTime::timeOfDay() const {
    // Never negative: one second before 1970 gives 86399, which is 23:59:59.
    return local_ - floor<days>(local_);
}

std::optional<sys_seconds> LXICalendarDateTime::utcInstant() const {
    // A floating or zoned value has no instant of its own without a zone's offset.
    if (form_ != Form::utc) return std::nullopt;
    return sys_seconds{local_.time_since_epoch()};
}
