#include <morvik/LXICalendarRecurrence.hpp>

#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

namespace {

using namespace morvik::detail;

constexpr std::int64_t lastYear = 9999;
// The first second after the end of year 9999, in seconds since 1970-01-01.
constexpr std::int64_t endOfTime = 253402300800;
constexpr std::int64_t lastDay = endOfTime / secondsPerDay - 1;
// The Gregorian calendar repeats every 400 years: 4800 months, 20871 weeks, 146097 days. A
// period that finds nothing for a whole cycle finds nothing ever after.
constexpr std::int64_t daysPerCycle = 146097;

bool isFinerThanDaily(LXICalendarFrequency frequency) {
    return frequency < LXICalendarFrequency::Daily;
}

std::int64_t emptyPeriodsPerCycle(LXICalendarFrequency frequency) {
    switch (frequency) {
    case LXICalendarFrequency::Yearly:
        return 400;
    case LXICalendarFrequency::Monthly:
        return 4800;
    case LXICalendarFrequency::Weekly:
        return 20871;
    default:
        return daysPerCycle;
    }
}

std::int64_t unitSecondsOf(LXICalendarFrequency frequency) {
    switch (frequency) {
    case LXICalendarFrequency::Hourly:
        return 3600;
    case LXICalendarFrequency::Minutely:
        return 60;
    default:
        return 1;
    }
}

// The sorted values of `mask` below `limit` into `out`; their number.
template <std::size_t N>
std::uint32_t valuesOfMask(std::uint64_t mask, unsigned limit, std::array<std::uint8_t, N>& out) {
    std::uint32_t count = 0;
    if (limit < 64) mask &= (std::uint64_t{1} << limit) - 1;
    for (; mask != 0; mask &= mask - 1)
        out[count++] = static_cast<std::uint8_t>(std::countr_zero(mask));
    return count;
}

bool isSignedInRange(std::int32_t value, std::int32_t limit) {
    return value != 0 && value >= -limit && value <= limit;
}

std::vector<std::int32_t> distinctValues(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The highest set bit of `mask` below `value`, or -1.
int previousBitBelow(std::uint64_t mask, unsigned value) {
    const std::uint64_t below = value == 0 ? 0 : mask & ((std::uint64_t{1} << value) - 1);
    return below == 0 ? -1 : 63 - std::countl_zero(below);
}

// The lowest set bit of `mask` above `value`, or -1.
int nextBitAbove(std::uint64_t mask, unsigned value) {
    const std::uint64_t above = value >= 63 ? 0 : mask & (~std::uint64_t{0} << (value + 1));
    return above == 0 ? -1 : std::countr_zero(above);
}

} // namespace

LXICalendarRecurrence::LXICalendarRecurrence(const LXICalendarRecurrenceRule& rule,
                                             std::chrono::local_seconds start, bool startIsDate)
    : frequency_(rule.frequency), interval_(std::max<std::int64_t>(rule.interval, 1)),
      count_(rule.count), until_(rule.until),
      weekStart_(rule.weekStart.ok() ? rule.weekStart.c_encoding() : 1),
      start_(start.time_since_epoch().count()), startIsDate_(startIsDate) {
    prepare(rule);
    reset();
}

void LXICalendarRecurrence::setUntilOffset(std::chrono::seconds offset) {
    untilOffset_ = offset;
    instantOfLocalTime_ = nullptr;
}

void LXICalendarRecurrence::setInstantOfLocalTime(InstantOfLocalTime instant) {
    instantOfLocalTime_ = std::move(instant);
}

void LXICalendarRecurrence::prepare(const LXICalendarRecurrenceRule& rule) {
    startDay_ = floorDivide(start_, secondsPerDay);
    if (startIsDate_) start_ = startDay_ * secondsPerDay;
    const std::int64_t timeOfDay = start_ - startDay_ * secondsPerDay;
    const auto startHour = static_cast<unsigned>(timeOfDay / 3600);
    const auto startMinute = static_cast<unsigned>(timeOfDay / 60 % 60);
    const auto startSecond = static_cast<unsigned>(timeOfDay % 60);
    const DayFields startFields = fieldsOfDay(startDay_);
    startYear_ = startFields.year;
    startMonth_ = startFields.month;
    if (startYear_ < 1 || startYear_ > lastYear) onlyStart_ = true;
    if (startIsDate_ && isFinerThanDaily(frequency_)) onlyStart_ = true;
    // An interval longer than years 1 to 9999 in seconds leaves DTSTART alone (and keeps the
    // period arithmetic within 64 bits).
    if (interval_ > 400'000'000'000) onlyStart_ = true;

    prepareDays(rule, startFields.month, startFields.monthDay, startFields.weekday);
    prepareTimes(rule, startHour, startMinute, startSecond);
    setPositions_ = distinctValues(rule.bySetPos);
    selected_.resize(setPositions_.size());
    // The most candidate days a period collects: a year's, or twelve months of up to 62
    // distinct month days.
    if (frequency_ == LXICalendarFrequency::Yearly)
        days_.reserve(12 * 62);
    else if (frequency_ == LXICalendarFrequency::Monthly)
        days_.reserve(62);
    else if (frequency_ == LXICalendarFrequency::Weekly)
        days_.reserve(7);
    if (isFinerThanDaily(frequency_)) {
        unitSeconds_ = unitSecondsOf(frequency_);
        startUnit_ = floorDivide(start_, unitSeconds_);
    }
    if (!onlyStart_ && provesEmpty()) onlyStart_ = true;
}

// The day parts as masks, with what the rule leaves open taken from DTSTART's day.
void LXICalendarRecurrence::prepareDays(const LXICalendarRecurrenceRule& rule, unsigned startMonth,
                                        unsigned startMonthDay, unsigned startWeekday) {
    const bool yearly = frequency_ == LXICalendarFrequency::Yearly;
    const bool monthly = frequency_ == LXICalendarFrequency::Monthly;
    auto& f = filter_;
    // A value out of its range (the reader gives none, a caller's structure may) matches
    // nothing; a part with no value in range matches no day.
    for (const auto month : rule.byMonth)
        if (month >= 1 && month <= 12) f.months |= 1u << month;
    for (const auto day : rule.byMonthDay)
        if (isSignedInRange(day, 31)) f.monthDays |= std::uint64_t{1} << (day > 0 ? day : 32 - day);
    for (const auto day : rule.byYearDay)
        if (isSignedInRange(day, 366))
            f.yearDays.set(static_cast<std::size_t>(day > 0 ? day : 367 - day));
    for (const auto week : rule.byWeekNo)
        if (isSignedInRange(week, 53))
            f.weekNumbers[week < 0] |= std::uint64_t{1} << std::abs(week);
    std::bitset<107 * 7> numberedSeen; // ordinals -53 to 53 by weekday
    for (const auto& entry : rule.byDay) {
        if (!entry.weekday.ok() || entry.ordinal < -53 || entry.ordinal > 53) continue;
        if (entry.ordinal != 0 && (yearly || monthly)) {
            const auto key =
                static_cast<std::size_t>((entry.ordinal + 53) * 7) + entry.weekday.c_encoding();
            if (!numberedSeen.test(key)) f.numberedWeekdays.push_back(entry);
            numberedSeen.set(key);
        } else {
            f.weekdays |= 1u << entry.weekday.c_encoding();
        }
    }
    monthDayValues_ = distinctValues(rule.byMonthDay);
    yearDayValues_ = distinctValues(rule.byYearDay);
    f.hasMonths = !rule.byMonth.empty();
    f.hasMonthDays = !rule.byMonthDay.empty();
    f.hasYearDays = !rule.byYearDay.empty();
    f.hasWeekNumbers = !rule.byWeekNo.empty();
    f.hasWeekdays = !rule.byDay.empty();

    // What the rule leaves open comes from DTSTART.
    const bool namesDays = f.hasWeekNumbers || f.hasYearDays || f.hasMonthDays || f.hasWeekdays;
    auto useStartMonthDay = [&] {
        f.monthDays = std::uint64_t{1} << startMonthDay;
        monthDayValues_ = {static_cast<std::int32_t>(startMonthDay)};
        f.hasMonthDays = true;
    };
    auto useStartWeekday = [&] {
        f.weekdays = 1u << startWeekday;
        f.hasWeekdays = true;
    };
    if (yearly && !namesDays) {
        if (!f.hasMonths) f.months = 1u << startMonth;
        f.hasMonths = true;
        useStartMonthDay();
    } else if (yearly && f.hasWeekNumbers && !f.hasYearDays && !f.hasMonthDays && !f.hasWeekdays) {
        useStartWeekday();
    } else if (monthly && !namesDays) {
        useStartMonthDay();
    } else if (frequency_ == LXICalendarFrequency::Weekly && !namesDays) {
        useStartWeekday();
    }
    f.weekdaysAny = f.weekdays;
    for (const auto& entry : f.numberedWeekdays)
        f.weekdaysAny |= 1u << entry.weekday.c_encoding();
    hasDayFilter_ =
        f.hasMonths || f.hasMonthDays || f.hasYearDays || f.hasWeekNumbers || f.hasWeekdays;
}

// The times of day: the BY parts, or DTSTART's; for a date, 00:00 alone.
void LXICalendarRecurrence::prepareTimes(const LXICalendarRecurrenceRule& rule, unsigned startHour,
                                         unsigned startMinute, unsigned startSecond) {
    auto maskOf = [](const std::vector<std::int32_t>& values, unsigned limit, unsigned fallback) {
        std::uint64_t mask = 0;
        for (const auto value : values)
            if (static_cast<unsigned>(value) < limit) mask |= std::uint64_t{1} << value;
        return values.empty() ? std::uint64_t{1} << fallback : mask;
    };
    static const std::vector<std::int32_t> none;
    const bool ignoresTimes = startIsDate_;
    hourMask_ =
        static_cast<std::uint32_t>(maskOf(ignoresTimes ? none : rule.byHour, 24, startHour));
    minuteMask_ = maskOf(ignoresTimes ? none : rule.byMinute, 60, startMinute);
    secondMask_ = maskOf(ignoresTimes ? none : rule.bySecond, 60, startSecond);
    hourCount_ = valuesOfMask(hourMask_, 24, hours_);
    minuteCount_ = valuesOfMask(minuteMask_, 60, minutes_);
    secondCount_ = valuesOfMask(secondMask_, 60, seconds_);
    if (hourCount_ == 0 || minuteCount_ == 0 || secondCount_ == 0) onlyStart_ = true;
    limitedHours_ = frequency_ <= LXICalendarFrequency::Hourly && !rule.byHour.empty();
    limitedMinutes_ = frequency_ <= LXICalendarFrequency::Minutely && !rule.byMinute.empty();
    limitedSeconds_ = frequency_ == LXICalendarFrequency::Secondly && !rule.bySecond.empty();
}

// The most instances one period can hold: its most days times the times of day it expands to.
std::int64_t LXICalendarRecurrence::largestPeriodSize() const {
    switch (frequency_) {
    case LXICalendarFrequency::Yearly:
        return std::int64_t{366} * hourCount_ * minuteCount_ * secondCount_;
    case LXICalendarFrequency::Monthly:
        return std::int64_t{31} * hourCount_ * minuteCount_ * secondCount_;
    case LXICalendarFrequency::Weekly:
        return std::int64_t{7} * hourCount_ * minuteCount_ * secondCount_;
    case LXICalendarFrequency::Daily:
        return std::int64_t{hourCount_} * minuteCount_ * secondCount_;
    case LXICalendarFrequency::Hourly:
        return std::int64_t{minuteCount_} * secondCount_;
    case LXICalendarFrequency::Minutely:
        return secondCount_;
    default:
        return 1;
    }
}

// Rules whose days or times can never be met, found without walking the calendar.
bool LXICalendarRecurrence::provesEmpty() const {
    const auto& f = filter_;
    if (f.hasMonthDays) {
        bool someDay = false;
        for (unsigned month = 1; month <= 12 && !someDay; ++month) {
            if (f.hasMonths && !((f.months >> month) & 1)) continue;
            const unsigned longest = daysInMonth(2000, month); // February 29th at best
            for (unsigned day = 1; day <= longest && !someDay; ++day)
                someDay = ((f.monthDays >> day) & 1) || ((f.monthDays >> (32 + day)) & 1);
        }
        if (!someDay) return true;
    }
    // BYSETPOS must name a place that some period holds.
    if (!setPositions_.empty()) {
        const std::int64_t size = largestPeriodSize();
        if (std::none_of(setPositions_.begin(), setPositions_.end(),
                         [size](std::int64_t position) { return std::abs(position) <= size; }))
            return true;
    }
    if (!isFinerThanDaily(frequency_)) return false;
    // Finer than daily: the times of day the periods reach are those congruent to DTSTART's
    // modulo gcd(INTERVAL, units per day); one of them must pass BYHOUR, BYMINUTE, BYSECOND.
    const std::int64_t unitsPerDay = secondsPerDay / unitSeconds_;
    const std::int64_t step = std::gcd(interval_, unitsPerDay);
    const std::int64_t residue = floorModulo(startUnit_, step);
    const unsigned minuteLimit = frequency_ == LXICalendarFrequency::Hourly ? 1 : 60;
    const unsigned secondLimit = frequency_ == LXICalendarFrequency::Secondly ? 60 : 1;
    for (unsigned hour = 0; hour < 24; ++hour) {
        if (limitedHours_ && !((hourMask_ >> hour) & 1)) continue;
        for (unsigned minute = 0; minute < minuteLimit; ++minute) {
            if (limitedMinutes_ && !((minuteMask_ >> minute) & 1)) continue;
            for (unsigned second = 0; second < secondLimit; ++second) {
                if (limitedSeconds_ && !((secondMask_ >> second) & 1)) continue;
                const std::int64_t unit = (hour * 3600 + minute * 60 + second) / unitSeconds_;
                if (floorModulo(unit, step) == residue) return false;
            }
        }
    }
    return true;
}

bool LXICalendarRecurrence::weekdayMatches(unsigned weekday, unsigned monthDay,
                                           unsigned monthLength, int yearDay,
                                           int yearLength) const {
    const auto& f = filter_;
    if ((f.weekdays >> weekday) & 1) return true;
    const bool withinMonth = frequency_ == LXICalendarFrequency::Monthly || f.hasMonths;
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

bool LXICalendarRecurrence::dayMatches(std::int64_t day) const {
    if (!hasDayFilter_) return true;
    const auto& f = filter_;
    const DayFields d = fieldsOfDay(day);
    if (f.hasMonths && !((f.months >> d.month) & 1)) return false;
    if (f.hasMonthDays && !((f.monthDays >> d.monthDay) & 1) &&
        !((f.monthDays >> (32 + d.monthLength - d.monthDay + 1)) & 1))
        return false;
    if (f.hasYearDays && !f.yearDays.test(static_cast<std::size_t>(d.yearDay)) &&
        !f.yearDays.test(static_cast<std::size_t>(367 + d.yearLength - d.yearDay + 1)))
        return false;
    if (f.hasWeekNumbers) {
        const WeekNumber week = weekNumberOfDay(day, weekStart_);
        if (!((f.weekNumbers[0] >> week.week) & 1) &&
            !((f.weekNumbers[1] >> (week.weekCount - week.week + 1)) & 1))
            return false;
    }
    if (f.hasWeekdays &&
        !weekdayMatches(d.weekday, d.monthDay, d.monthLength, d.yearDay, d.yearLength))
        return false;
    return true;
}

// The days from `first` for `length` days that may match: those of a listed weekday, or all.
void LXICalendarRecurrence::collectDays(std::int64_t first, std::int64_t length) {
    const std::int64_t end = first + length;
    if (!filter_.hasWeekdays) {
        for (std::int64_t day = first; day < end; ++day)
            days_.push_back(day);
        return;
    }
    const unsigned firstWeekday = weekdayOfDay(first);
    for (unsigned weekday = 0; weekday < 7; ++weekday) {
        if (!((filter_.weekdaysAny >> weekday) & 1)) continue;
        for (std::int64_t day = first + (weekday + 7 - firstWeekday) % 7; day < end; day += 7)
            days_.push_back(day);
    }
}

// The days of a month that may match.
void LXICalendarRecurrence::collectMonth(std::int64_t year, unsigned month) {
    const std::int64_t first = dayNumber(year, month, 1);
    const auto length = static_cast<std::int32_t>(daysInMonth(year, month));
    if (!filter_.hasMonthDays) {
        collectDays(first, length);
        return;
    }
    for (const auto value : monthDayValues_) {
        const std::int32_t day = value > 0 ? value : length + 1 + value;
        if (day >= 1 && day <= length) days_.push_back(first + day - 1);
    }
}

LXICalendarRecurrence::PeriodState LXICalendarRecurrence::loadCoarsePeriod(std::int64_t index) {
    days_.clear();
    const auto& f = filter_;
    switch (frequency_) {
    case LXICalendarFrequency::Yearly: {
        const std::int64_t year = startYear_ + index * interval_;
        if (year > lastYear) return PeriodState::End;
        if (f.hasMonthDays || f.hasMonths) {
            for (unsigned month = 1; month <= 12; ++month)
                if (!f.hasMonths || ((f.months >> month) & 1)) collectMonth(year, month);
        } else if (f.hasYearDays) {
            const std::int64_t first = dayNumber(year, 1, 1);
            const int length = daysInYear(year);
            for (const auto value : yearDayValues_) {
                const int day = value > 0 ? value : length + 1 + value;
                if (day >= 1 && day <= length) days_.push_back(first + day - 1);
            }
        } else {
            collectDays(dayNumber(year, 1, 1), daysInYear(year));
        }
        break;
    }
    case LXICalendarFrequency::Monthly: {
        const std::int64_t months = startYear_ * 12 + (startMonth_ - 1) + index * interval_;
        const std::int64_t year = floorDivide(months, 12);
        const auto month = static_cast<unsigned>(floorModulo(months, 12) + 1);
        if (year > lastYear) return PeriodState::End;
        if (f.hasMonths && !((f.months >> month) & 1)) return PeriodState::Empty;
        collectMonth(year, month);
        break;
    }
    case LXICalendarFrequency::Weekly: {
        const std::int64_t first = weekStartOfDay(startDay_, weekStart_) + index * 7 * interval_;
        if (first > lastDay) return PeriodState::End;
        collectDays(first, 7);
        break;
    }
    default: {
        const std::int64_t day = startDay_ + index * interval_;
        if (day > lastDay) return PeriodState::End;
        if (!dayMatches(day)) return PeriodState::Empty;
        return loadOneDay(day);
    }
    }
    if (hasDayFilter_) {
        std::erase_if(days_, [this](std::int64_t day) { return !dayMatches(day); });
        if (days_.size() > 1) {
            std::sort(days_.begin(), days_.end());
            days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
        }
    }
    if (days_.empty()) return PeriodState::Empty;
    oneDay_ = false;
    periodHourCount_ = hourCount_;
    periodMinuteCount_ = minuteCount_;
    periodSecondCount_ = secondCount_;
    periodSize_ =
        static_cast<std::uint32_t>(days_.size()) * hourCount_ * minuteCount_ * secondCount_;
    selectPositions();
    return selectedCount_ == 0 ? PeriodState::Empty : PeriodState::Found;
}

// A DAILY period: one day at the rule's times.
LXICalendarRecurrence::PeriodState LXICalendarRecurrence::loadOneDay(std::int64_t day) {
    oneDay_ = true;
    day_ = day;
    periodHourCount_ = hourCount_;
    periodMinuteCount_ = minuteCount_;
    periodSecondCount_ = secondCount_;
    periodSize_ = hourCount_ * minuteCount_ * secondCount_;
    selectPositions();
    return selectedCount_ == 0 ? PeriodState::Empty : PeriodState::Found;
}

// Whether the HOURLY-or-finer period starting at `time` passes the limiting parts (its day,
// and BYHOUR, BYMINUTE, BYSECOND as FREQ makes them limits). When it does not, `boundary` is
// where to skip to: going forward, the start of the next day, hour, minute or second that may
// pass; going back, the end of the last one before.
bool LXICalendarRecurrence::finePeriodPasses(std::int64_t time, bool forward,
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
            const int next = nextBitAbove(mask, value);
            boundary = next < 0 ? unitStart + length : unitStart + next * step;
        } else {
            const int previous = previousBitBelow(mask, value);
            boundary = previous < 0 ? unitStart : unitStart + (previous + 1) * step;
        }
        return false;
    };
    if (limitedHours_ && !((hourMask_ >> hour) & 1))
        return skip(hourMask_, hour, dayStart, secondsPerDay, 3600);
    const std::int64_t hourStart = dayStart + hour * 3600;
    if (limitedMinutes_ && !((minuteMask_ >> minute) & 1))
        return skip(minuteMask_, minute, hourStart, 3600, 60);
    const std::int64_t minuteStart = hourStart + minute * 60;
    if (limitedSeconds_ && !((secondMask_ >> second) & 1))
        return skip(secondMask_, second, minuteStart, 60, 1);
    return true;
}

// Makes the HOURLY-or-finer period starting at `time` the current one: the times it expands to
// and which of them BYSETPOS keeps.
void LXICalendarRecurrence::setFinePeriod(std::int64_t index, std::int64_t time) {
    const std::int64_t day = floorDivide(time, secondsPerDay);
    const auto timeOfDay = static_cast<unsigned>(time - day * secondsPerDay);
    period_ = index;
    oneDay_ = true;
    day_ = day;
    periodHour_ = static_cast<std::uint8_t>(timeOfDay / 3600);
    periodMinute_ = static_cast<std::uint8_t>(timeOfDay / 60 % 60);
    periodSecond_ = static_cast<std::uint8_t>(timeOfDay % 60);
    periodHourCount_ = 1;
    periodMinuteCount_ = frequency_ == LXICalendarFrequency::Hourly ? minuteCount_ : 1;
    periodSecondCount_ = frequency_ == LXICalendarFrequency::Secondly ? 1 : secondCount_;
    periodSize_ = periodMinuteCount_ * periodSecondCount_;
    selectPositions();
}

std::int64_t LXICalendarRecurrence::fineTime(std::int64_t index) const {
    return (startUnit_ + index * interval_) * unitSeconds_;
}

// The first period at or after `index` (HOURLY and finer) that holds an instance, skipping
// whole days, hours and minutes that the limiting parts rule out.
bool LXICalendarRecurrence::loadFinePeriod(std::int64_t index) {
    while (true) {
        const std::int64_t time = fineTime(index);
        if (time >= endOfTime) return false;
        if (floorDivide(time, secondsPerDay) - lastFoundDay_ > daysPerCycle) return false;
        std::int64_t boundary = 0;
        if (!finePeriodPasses(time, true, boundary)) {
            index =
                std::max(index + 1, ceilDivide(boundary / unitSeconds_ - startUnit_, interval_));
            continue;
        }
        setFinePeriod(index, time);
        if (selectedCount_ > 0) {
            lastFoundDay_ = day_;
            return true;
        }
        ++index;
    }
}

void LXICalendarRecurrence::selectPositions() {
    if (setPositions_.empty()) {
        selectedCount_ = periodSize_;
        return;
    }
    std::uint32_t count = 0;
    const auto size = static_cast<std::int64_t>(periodSize_);
    for (const auto position : setPositions_) {
        const std::int64_t at = position > 0 ? position - 1 : size + position;
        if (at >= 0 && at < size) selected_[count++] = static_cast<std::uint32_t>(at);
    }
    std::sort(selected_.begin(), selected_.begin() + count);
    selectedCount_ = static_cast<std::uint32_t>(
        std::unique(selected_.begin(), selected_.begin() + count) - selected_.begin());
}

std::int64_t LXICalendarRecurrence::instanceAt(std::uint32_t position) const {
    if (!setPositions_.empty()) position = selected_[position];
    const std::uint32_t secondAt = position % periodSecondCount_;
    position /= periodSecondCount_;
    const std::uint32_t minuteAt = position % periodMinuteCount_;
    position /= periodMinuteCount_;
    const std::uint32_t hourAt = position % periodHourCount_;
    const std::uint32_t dayAt = position / periodHourCount_;
    const unsigned second =
        frequency_ == LXICalendarFrequency::Secondly ? periodSecond_ : seconds_[secondAt];
    const unsigned minute =
        frequency_ <= LXICalendarFrequency::Minutely ? periodMinute_ : minutes_[minuteAt];
    const unsigned hour = frequency_ <= LXICalendarFrequency::Hourly ? periodHour_ : hours_[hourAt];
    return (oneDay_ ? day_ : days_[dayAt]) * secondsPerDay + hour * 3600 + minute * 60 + second;
}

bool LXICalendarRecurrence::withinUntil(std::int64_t instance) const {
    if (!until_) return true;
    const std::int64_t until = until_->localTime().time_since_epoch().count();
    if (until_->isDate())
        return floorDivide(instance, secondsPerDay) <= floorDivide(until, secondsPerDay);
    if (!until_->isUTC()) return instance <= until;
    const std::int64_t instant =
        instantOfLocalTime_ ? instantOfLocalTime_(std::chrono::local_seconds{seconds{instance}})
                                  .time_since_epoch()
                                  .count()
                            : instance - untilOffset_.count();
    return instant <= until;
}

bool LXICalendarRecurrence::advance() {
    return loadPeriodFrom(period_ + 1);
}

// Makes the first period at or after `index` that holds an instance the current one; false when
// none is left (the end of time, or a whole calendar cycle without one).
bool LXICalendarRecurrence::loadPeriodFrom(std::int64_t index) {
    if (isFinerThanDaily(frequency_)) return loadFinePeriod(index);
    const std::int64_t budget = emptyPeriodsPerCycle(frequency_);
    for (std::int64_t empty = 0;; ++index) {
        switch (loadCoarsePeriod(index)) {
        case PeriodState::End:
            return false;
        case PeriodState::Found:
            period_ = index;
            return true;
        case PeriodState::Empty:
            if (++empty > budget) return false;
            break;
        }
    }
}

// Whether every period holds the same positions in the same number: no part makes one period
// differ from another.
bool LXICalendarRecurrence::periodsAreAlike() const {
    const auto& f = filter_;
    switch (frequency_) {
    case LXICalendarFrequency::Yearly:
    case LXICalendarFrequency::Monthly:
        return false;
    case LXICalendarFrequency::Weekly:
        return !f.hasMonths && !f.hasMonthDays && !f.hasYearDays && !f.hasWeekNumbers &&
               f.numberedWeekdays.empty();
    case LXICalendarFrequency::Daily:
        return !hasDayFilter_;
    default:
        return !hasDayFilter_ && !limitedHours_ && !limitedMinutes_ && !limitedSeconds_;
    }
}

// After how many periods the rule's periods meet the calendar as they did from period 0: the
// Gregorian calendar repeats every 400 years (146097 days, a whole number of weeks), the weekdays
// every week, and the times of day of a finer-than-daily rule without a day part every day.
std::int64_t LXICalendarRecurrence::periodsPerCycle() const {
    // Days limited by weekday alone repeat every week.
    const auto& f = filter_;
    const bool weekdaysOnly = !f.hasMonths && !f.hasMonthDays && !f.hasYearDays &&
                              !f.hasWeekNumbers && f.numberedWeekdays.empty();
    std::int64_t length = weekdaysOnly ? 7 : daysPerCycle;
    switch (frequency_) {
    case LXICalendarFrequency::Yearly:
        length = 400;
        break;
    case LXICalendarFrequency::Monthly:
        length = 4800;
        break;
    case LXICalendarFrequency::Weekly:
        length = daysPerCycle / 7;
        break;
    case LXICalendarFrequency::Daily:
        break;
    default:
        length = secondsPerDay / unitSeconds_ * (!hasDayFilter_ ? 1 : length);
        break;
    }
    return length / std::gcd(interval_, length);
}

// The positions (instances before COUNT, UNTIL and the skipping of those up to DTSTART) that
// the periods from `first` up to `end` hold, counted period by period.
std::int64_t LXICalendarRecurrence::positionsBetween(std::int64_t first, std::int64_t end) {
    std::int64_t total = 0;
    if (isFinerThanDaily(frequency_)) lastFoundDay_ = floorDivide(fineTime(first), secondsPerDay);
    for (std::int64_t index = first; index < end && loadPeriodFrom(index) && period_ < end;
         index = period_ + 1)
        total += selectedCount_;
    return total;
}

std::int64_t LXICalendarRecurrence::positionsPerCycle() {
    if (cyclePositions_ < 0) cyclePositions_ = positionsBetween(0, periodsPerCycle());
    return cyclePositions_;
}

// The most periods of one cycle counted one by one; a longer cycle (MINUTELY and SECONDLY with a
// day part other than weekdays) is not counted, and the periods are counted from DTSTART instead.
constexpr std::int64_t largestCountedCycle = 24 * daysPerCycle;

// Whether a finer-than-daily rule whose cycle is too long to count can be counted by days: when
// INTERVAL divides the day every day holds the same periods at the same times, so every day the
// day parts let through holds as many positions.
bool LXICalendarRecurrence::countsByDays() const {
    return isFinerThanDaily(frequency_) && hasDayFilter_ &&
           (secondsPerDay / unitSeconds_) % interval_ == 0;
}

// The first period on `day` (0 for DTSTART's day), for a rule that countsByDays.
std::int64_t LXICalendarRecurrence::firstPeriodOfDay(std::int64_t day) const {
    const std::int64_t phase = floorModulo(startUnit_, interval_);
    return std::max<std::int64_t>(0, (day * (secondsPerDay / unitSeconds_) + phase - startUnit_) /
                                         interval_);
}

// The days from `first` up to `end` that the day parts let through: whole 400-year cycles
// counted once per iterator, the rest one by one.
std::int64_t LXICalendarRecurrence::matchingDaysBetween(std::int64_t first, std::int64_t end) {
    const auto walk = [this](std::int64_t from, std::int64_t to) {
        std::int64_t days = 0;
        for (std::int64_t day = from; day < to; ++day)
            days += dayMatches(day) ? 1 : 0;
        return days;
    };
    const std::int64_t cycles = (end - first) / daysPerCycle;
    if (cycles > 0 && cycleDays_ < 0) cycleDays_ = walk(first, first + daysPerCycle);
    return (cycles > 0 ? cycles * cycleDays_ : 0) + walk(first + cycles * daysPerCycle, end);
}

// The positions of a whole day that the day parts let through, after DTSTART's day.
std::int64_t LXICalendarRecurrence::positionsPerMatchingDay() {
    if (dayPositions_ >= 0) return dayPositions_;
    dayPositions_ = 0;
    for (std::int64_t day = startDay_ + 1; day <= startDay_ + 1 + daysPerCycle; ++day) {
        if (!dayMatches(day)) continue;
        dayPositions_ = positionsBetween(firstPeriodOfDay(day), firstPeriodOfDay(day + 1));
        break;
    }
    return dayPositions_;
}

// The positions the periods before `end` hold.
std::int64_t LXICalendarRecurrence::positionsBefore(std::int64_t end) {
    if (end <= 0) return 0;
    if (periodsAreAlike()) return loadPeriodFrom(0) && period_ == 0 ? end * selectedCount_ : 0;
    const std::int64_t cycle = periodsPerCycle();
    if (cycle > largestCountedCycle) {
        if (!countsByDays()) return positionsBetween(0, end);
        // The rest of DTSTART's day, the whole days, and the periods of the last day.
        const std::int64_t firstWholeDay = startDay_ + 1;
        const std::int64_t endDay = floorDivide(fineTime(end), secondsPerDay);
        if (endDay <= firstWholeDay) return positionsBetween(0, end);
        const std::int64_t head = positionsBetween(0, firstPeriodOfDay(firstWholeDay));
        const std::int64_t whole =
            matchingDaysBetween(firstWholeDay, endDay) * positionsPerMatchingDay();
        return head + whole + positionsBetween(firstPeriodOfDay(endDay), end);
    }
    const std::int64_t cycles = end / cycle;
    const std::int64_t whole = cycles > 0 ? cycles * positionsPerCycle() : 0;
    return whole + positionsBetween(cycles * cycle, end);
}

// The positions of period 0 at or before DTSTART, which the series passes without counting.
std::int64_t LXICalendarRecurrence::positionsUpToStart() {
    lastFoundDay_ = startDay_;
    if (!loadPeriodFrom(0) || period_ != 0) return 0;
    std::uint32_t position = 0;
    while (position < selectedCount_ && instanceAt(position) <= start_)
        ++position;
    return position;
}

// How many instances the series gives before period `index`, DTSTART included.
std::int64_t LXICalendarRecurrence::instancesBefore(std::int64_t index) {
    if (index <= 0) return 1;
    return 1 + positionsBefore(index) - positionsUpToStart();
}

// The period holding the position numbered `position` (from 0, counting from period 0), which
// must exist.
std::int64_t LXICalendarRecurrence::periodOfPosition(std::int64_t position) {
    std::int64_t index = 0;
    if (periodsAreAlike()) {
        if (!loadPeriodFrom(0) || period_ != 0 || selectedCount_ == 0) return 0;
        return position / selectedCount_;
    }
    const std::int64_t cycle = periodsPerCycle();
    if (cycle > largestCountedCycle && countsByDays()) {
        // The first period whose end passes `position`, searched with the count by days.
        std::int64_t low = 0, high = periodIndexOf(endOfTime - 1) + 1;
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (positionsBefore(middle + 1) > position)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }
    if (cycle <= largestCountedCycle && positionsPerCycle() > 0) {
        const std::int64_t cycles = position / cyclePositions_;
        index = cycles * cycle;
        position -= cycles * cyclePositions_;
    }
    if (isFinerThanDaily(frequency_)) lastFoundDay_ = floorDivide(fineTime(index), secondsPerDay);
    while (loadPeriodFrom(index)) {
        if (position < selectedCount_) return period_;
        position -= selectedCount_;
        index = period_ + 1;
    }
    return index;
}

// Continues the series at period `index`, after `producedBefore` instances (DTSTART included).
void LXICalendarRecurrence::startAtPeriod(std::int64_t index, std::int64_t producedBefore) {
    reset();
    startGiven_ = true;
    produced_ = producedBefore;
    last_ = start_;
    period_ = index - 1;
    if (isFinerThanDaily(frequency_))
        lastFoundDay_ = floorDivide(fineTime(std::max<std::int64_t>(index, 0)), secondsPerDay);
}

// Makes period `index`, known to hold an instance, the current one again.
void LXICalendarRecurrence::reloadPeriod(std::int64_t index) {
    if (isFinerThanDaily(frequency_))
        setFinePeriod(index, fineTime(index));
    else
        loadCoarsePeriod(index);
    period_ = index;
}

std::optional<std::chrono::local_seconds> LXICalendarRecurrence::next() {
    if (!startGiven_) {
        startGiven_ = true;
        produced_ = 1;
        last_ = start_;
        if (onlyStart_ || (count_ && *count_ <= 1)) ended_ = true;
        return std::chrono::local_seconds{seconds{start_}};
    }
    while (!ended_) {
        if (position_ < selectedCount_) {
            const std::int64_t instance = instanceAt(position_++);
            if (instance <= last_) continue;
            if (instance >= endOfTime || !withinUntil(instance) ||
                (count_ && produced_ >= *count_)) {
                ended_ = true;
                break;
            }
            ++produced_;
            last_ = instance;
            return std::chrono::local_seconds{seconds{instance}};
        }
        position_ = 0;
        selectedCount_ = 0;
        if (!advance()) ended_ = true;
    }
    return std::nullopt;
}

std::int64_t LXICalendarRecurrence::periodIndexOf(std::int64_t time) const {
    const std::int64_t day = floorDivide(time, secondsPerDay);
    std::int64_t index = 0;
    switch (frequency_) {
    case LXICalendarFrequency::Yearly:
        index = floorDivide(fieldsOfDay(day).year - startYear_, interval_);
        break;
    case LXICalendarFrequency::Monthly: {
        const DayFields fields = fieldsOfDay(day);
        index = floorDivide(
            fields.year * 12 + fields.month - 1 - (startYear_ * 12 + startMonth_ - 1), interval_);
        break;
    }
    case LXICalendarFrequency::Weekly:
        index = floorDivide(
            (weekStartOfDay(day, weekStart_) - weekStartOfDay(startDay_, weekStart_)) / 7,
            interval_);
        break;
    case LXICalendarFrequency::Daily:
        index = floorDivide(day - startDay_, interval_);
        break;
    default:
        index = floorDivide(floorDivide(time, unitSeconds_) - startUnit_, interval_);
        break;
    }
    return std::max<std::int64_t>(index, 0);
}

std::optional<std::chrono::local_seconds>
LXICalendarRecurrence::firstAtOrAfter(std::chrono::local_seconds time) {
    reset();
    const std::int64_t target = time.time_since_epoch().count();
    if (target > start_ && !onlyStart_) {
        // DTSTART lies before `time`: take it as given and start at the period holding `time`,
        // with the instances before it counted for COUNT.
        const std::int64_t clamped = std::min(target, endOfTime);
        const std::int64_t index = periodIndexOf(clamped);
        startAtPeriod(index, count_ ? instancesBefore(index) : 1);
        lastFoundDay_ = floorDivide(clamped, secondsPerDay);
    }
    while (const auto instance = next())
        if (instance->time_since_epoch().count() >= target) return instance;
    return std::nullopt;
}

// The latest moment an instance may have and still be within UNTIL: for a UTC UNTIL, the
// local time it maps to lies within a day of it whatever the zone.
std::int64_t LXICalendarRecurrence::latestWithinUntil() const {
    if (!until_) return endOfTime - 1;
    const std::int64_t until = until_->localTime().time_since_epoch().count();
    if (until_->isDate())
        return floorDivide(until, secondsPerDay) * secondsPerDay + secondsPerDay - 1;
    if (!until_->isUTC()) return until;
    return instantOfLocalTime_ ? until + 27 * 3600 : until + untilOffset_.count();
}

// The current period's last instance at or before `target` (and after DTSTART, within UNTIL):
// made the last one given, with next() continuing after it.
bool LXICalendarRecurrence::takeLastOfPeriodUntil(std::int64_t target) {
    for (std::uint32_t position = selectedCount_; position-- > 0;) {
        const std::int64_t instance = instanceAt(position);
        if (instance <= start_) return false;
        if (instance <= target && withinUntil(instance)) {
            position_ = position + 1;
            last_ = instance;
            lastFoundDay_ = floorDivide(instance, secondsPerDay);
            return true;
        }
    }
    return false;
}

// Searches back from the period holding `target` for the last instance at or before it.
bool LXICalendarRecurrence::findLastUntil(std::int64_t target) {
    std::int64_t index = periodIndexOf(target);
    if (isFinerThanDaily(frequency_)) {
        const std::int64_t targetDay = floorDivide(target, secondsPerDay);
        while (index >= 0) {
            const std::int64_t time = fineTime(index);
            if (targetDay - floorDivide(time, secondsPerDay) > daysPerCycle) return false;
            std::int64_t boundary = 0;
            if (!finePeriodPasses(time, false, boundary)) {
                index = std::min(
                    index - 1,
                    floorDivide(ceilDivide(boundary, unitSeconds_) - 1 - startUnit_, interval_));
                continue;
            }
            setFinePeriod(index, time);
            if (takeLastOfPeriodUntil(target)) return true;
            --index;
        }
        return false;
    }
    const std::int64_t budget = emptyPeriodsPerCycle(frequency_) + 2;
    for (std::int64_t searched = 0; index >= 0 && searched <= budget; --index, ++searched) {
        if (loadCoarsePeriod(index) != PeriodState::Found) continue;
        period_ = index;
        if (takeLastOfPeriodUntil(target)) return true;
    }
    return false;
}

std::optional<std::chrono::local_seconds>
LXICalendarRecurrence::lastAtOrBefore(std::chrono::local_seconds time) {
    reset();
    const std::int64_t target = time.time_since_epoch().count();
    if (target < start_) return std::nullopt;
    if (onlyStart_) return next();
    if (count_) return countedLastAtOrBefore(time);
    startGiven_ = true;
    produced_ = 1;
    last_ = start_;
    if (findLastUntil(std::min(target, latestWithinUntil()))) {
        return std::chrono::local_seconds{seconds{last_}};
    }
    // No instance of the rule between DTSTART and `time`: DTSTART is the last.
    reset();
    return next();
}

// lastAtOrBefore with COUNT: the last instance at or before `time` without COUNT, when COUNT
// reaches it, else the last instance COUNT allows.
std::optional<std::chrono::local_seconds>
LXICalendarRecurrence::countedLastAtOrBefore(std::chrono::local_seconds time) {
    const std::int64_t count = *count_;
    count_.reset();
    const auto uncounted = lastAtOrBefore(time);
    count_ = count;
    if (!uncounted || last_ == start_ || count <= 1) {
        reset();
        return next();
    }
    const std::int64_t period = period_;
    const std::uint32_t position = position_;
    const std::int64_t last = last_;
    const std::int64_t skipped = positionsUpToStart();
    const std::int64_t ordinal = instancesBefore(period) + position - (period == 0 ? skipped : 0);
    if (ordinal <= count) {
        reset();
        reloadPeriod(period);
        startGiven_ = true;
        produced_ = ordinal;
        position_ = position;
        last_ = last;
        lastFoundDay_ = floorDivide(last, secondsPerDay);
        return uncounted;
    }
    // The series ends before `time`: give its last instance, the COUNT-th, found from the
    // period holding it.
    const std::int64_t index = periodOfPosition(skipped + count - 2);
    startAtPeriod(index, instancesBefore(index));
    std::optional<std::chrono::local_seconds> found;
    while (produced_ < count) {
        found = next();
        if (!found) break;
    }
    return found;
}

void LXICalendarRecurrence::reset() {
    period_ = -1;
    position_ = 0;
    selectedCount_ = 0;
    lastFoundDay_ = startDay_;
    startGiven_ = false;
    ended_ = false;
    produced_ = 0;
    last_ = start_;
}
