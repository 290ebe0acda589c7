#include "recurrence/ScaleCalendar.hpp"

#include <string>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace morvik::detail {

namespace {

// Day numbers are days since 1970-01-01; ICU's julian day of that date.
constexpr std::int32_t julianDayOfEpoch = 2440588;
constexpr double millisecondsPerDay = 86400000.0;

} // namespace

const ScaleMonth* ScaleYear::month(unsigned number, bool leap) const {
    for (std::uint32_t i = 0; i < monthCount; ++i)
        if (months[i].number == number && months[i].leap == leap) return &months[i];
    return nullptr;
}

std::unique_ptr<ScaleCalendar> ScaleCalendar::make(std::string_view scale) {
    std::string keyword;
    for (const char c : scale)
        keyword += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(("@calendar=" + keyword).c_str());
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    // ICU falls back to the Gregorian calendar for a name it does not know.
    if (U_FAILURE(status) || !calendar || keyword != calendar->getType()) return nullptr;
    const bool hebrew = keyword == "hebrew";
    return std::make_unique<ScaleCalendar>(std::move(calendar), hebrew);
}

ScaleCalendar::ScaleCalendar(std::unique_ptr<icu::Calendar> calendar, bool hebrew)
    : calendar_(std::move(calendar)), hebrew_(hebrew) {}

ScaleCalendar::ScaleCalendar(const ScaleCalendar& other)
    : calendar_(other.calendar_->clone()), hebrew_(other.hebrew_), years_(other.years_),
      loaded_(other.loaded_), complete_(other.complete_), pending_(other.pending_),
      older_(other.older_), lastFirst_(other.lastFirst_), lastCount_(other.lastCount_),
      lastMonth_(other.lastMonth_) {}

ScaleCalendar::~ScaleCalendar() = default;

// Noon of `day`, so that no offset can move the date.
void ScaleCalendar::setDay(std::int64_t day) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(static_cast<double>(day) * millisecondsPerDay + millisecondsPerDay / 2,
                       status);
}

std::int64_t ScaleCalendar::currentDay() {
    UErrorCode status = U_ZERO_ERROR;
    return calendar_->get(UCAL_JULIAN_DAY, status) - julianDayOfEpoch;
}

// The month holding the calendar's current day: its number and where it starts (its length
// is left for nextMonth).
ScaleMonth ScaleCalendar::currentMonth() {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t icuMonth = calendar_->get(UCAL_MONTH, status);
    const bool leap = calendar_->get(UCAL_IS_LEAP_MONTH, status) != 0;
    const std::int32_t date = calendar_->get(UCAL_DATE, status);
    ScaleMonth month;
    month.first = currentDay() - date + 1;
    if (hebrew_) {
        // Tishri to Shevat are 1-5, Adar I the leap month 5L, Adar to Elul 6-12.
        month.number = static_cast<std::uint8_t>(icuMonth < 5 ? icuMonth + 1 : icuMonth);
        month.leap = icuMonth == 5;
    } else {
        month.number = static_cast<std::uint8_t>(icuMonth + 1);
        month.leap = leap;
    }
    return month;
}

// The month after `month`, whose length it fills in. Each question costs ICU a full reckoning
// of the calendar's fields (for the Chinese calendar, tens of microseconds), so one day is
// asked: the day 30 days after the first lies in the next month (at its 1st or 2nd day after a
// lunar month of 30 or 29 days, further on after a month of 5 or 6), unless the month has 31.
ScaleMonth ScaleCalendar::nextMonth(ScaleMonth& month) {
    UErrorCode status = U_ZERO_ERROR;
    setDay(month.first + 30);
    if (calendar_->get(UCAL_DATE, status) == 31) setDay(month.first + 31);
    ScaleMonth next = currentMonth();
    month.length = static_cast<std::int32_t>(next.first - month.first);
    return next;
}

// Starts year `year` in `slot`: its first day and first month, not yet its length.
void ScaleCalendar::start(unsigned slot, std::int64_t year) {
    calendar_->clear();
    calendar_->set(UCAL_EXTENDED_YEAR, static_cast<std::int32_t>(year));
    calendar_->set(UCAL_MONTH, 0);
    calendar_->set(UCAL_DATE, 1);
    const ScaleMonth first = currentMonth();
    ScaleYear& into = years_[slot];
    into.year = year;
    into.first = first.first;
    into.length = 0;
    into.monthCount = 0;
    pending_[slot] = first;
    complete_[slot] = false;
    loaded_[slot] = true;
}

// The slot holding year `year`, started when it is not kept yet (the oldest replaced).
unsigned ScaleCalendar::slotOf(std::int64_t year) {
    for (unsigned i = 0; i < keptYears; ++i)
        if (loaded_[i] && years_[i].year == year) return i;
    const unsigned slot = older_;
    older_ = (older_ + 1) % keptYears;
    start(slot, year);
    return slot;
}

bool ScaleCalendar::nextMonthOf(const ScaleYear& year) {
    const auto slot = static_cast<unsigned>(&year - years_.data());
    if (complete_[slot]) return false;
    ScaleYear& into = years_[slot];
    ScaleMonth& month = pending_[slot];
    const ScaleMonth next = nextMonth(month);
    UErrorCode status = U_ZERO_ERROR;
    const bool ends = U_FAILURE(status) || month.length <= 0 ||
                      calendar_->get(UCAL_EXTENDED_YEAR, status) != into.year;
    const bool found = month.length > 0;
    if (found) into.months[into.monthCount++] = month;
    if (ends || into.monthCount == into.months.size()) {
        complete_[slot] = true;
        into.length =
            static_cast<std::int32_t>(month.first + std::max(month.length, 0) - into.first);
        return found;
    }
    month = next;
    return true;
}

const ScaleYear& ScaleCalendar::partialYear(std::int64_t year) {
    const ScaleYear& found = years_[slotOf(year)];
    if (found.monthCount == 0) nextMonthOf(found);
    return found;
}

const ScaleYear& ScaleCalendar::year(std::int64_t year) {
    const ScaleYear& found = years_[slotOf(year)];
    while (nextMonthOf(found)) {
    }
    return found;
}

const ScaleYear& ScaleCalendar::yearOfDay(std::int64_t day) {
    for (unsigned i = 0; i < keptYears; ++i)
        if (loaded_[i] && complete_[i] && day >= years_[i].first &&
            day < years_[i].first + years_[i].length)
            return years_[i];
    setDay(day);
    UErrorCode status = U_ZERO_ERROR;
    return year(calendar_->get(UCAL_EXTENDED_YEAR, status));
}

DayFields ScaleCalendar::fieldsOfDay(std::int64_t day) {
    const ScaleYear& y = yearOfDay(day);
    DayFields fields{};
    fields.year = y.year;
    fields.yearDay = static_cast<int>(day - y.first) + 1;
    fields.yearLength = y.length;
    fields.weekday = weekdayOfDay(day);
    for (std::uint32_t i = 0; i < y.monthCount; ++i) {
        const ScaleMonth& month = y.months[i];
        if (day >= month.first + month.length) continue;
        fields.month = month.number;
        fields.leapMonth = month.leap;
        fields.monthDay = static_cast<unsigned>(day - month.first) + 1;
        fields.monthLength = static_cast<unsigned>(month.length);
        break;
    }
    return fields;
}

// The month `count` months after `from`, through the years' tables.
ScaleMonth ScaleCalendar::stepMonths(const ScaleMonth& from, std::int64_t count) {
    std::int64_t day = from.first;
    while (true) {
        const ScaleYear& y = yearOfDay(day);
        if (y.monthCount == 0) return {};
        std::uint32_t at = 0;
        while (at + 1 < y.monthCount && day >= y.months[at].first + y.months[at].length)
            ++at;
        if (at + count < y.monthCount) return y.months[at + count];
        count -= y.monthCount - at;
        day = y.first + y.length;
    }
}

ScaleMonth ScaleCalendar::monthAfter(std::int64_t first, std::int64_t count) {
    // A few months on from the last answer: through the tables of the years met.
    constexpr std::int64_t steppedMonths = 40;
    if (first == lastFirst_ && count >= lastCount_ && lastCount_ >= 0 &&
        count - lastCount_ <= steppedMonths) {
        lastMonth_ = stepMonths(lastMonth_, count - lastCount_);
    } else if (count <= steppedMonths) {
        lastMonth_ = stepMonths(ScaleMonth{first, 0, 0, false}, count);
    } else {
        setDay(first);
        UErrorCode status = U_ZERO_ERROR;
        calendar_->add(UCAL_MONTH, static_cast<std::int32_t>(count), status);
        lastMonth_ = currentMonth();
        nextMonth(lastMonth_);
    }
    lastFirst_ = first;
    lastCount_ = count;
    return lastMonth_;
}

std::int64_t ScaleCalendar::monthsBetween(std::int64_t first, std::int64_t day) {
    setDay(first);
    UErrorCode status = U_ZERO_ERROR;
    return calendar_->fieldDifference(
        static_cast<double>(day) * millisecondsPerDay + millisecondsPerDay / 2, UCAL_MONTH, status);
}

} // namespace morvik::detail
