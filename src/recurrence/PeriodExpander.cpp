#include "recurrence/PeriodExpander.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

// Every calendar's year is longer than 350 days: this many years after any start in years 1 to
// 9999 lie past the end of year 9999 (and a calendar is never asked so far).
constexpr std::int64_t scaledYearsBeyondTime = 11000;

} // namespace

PeriodExpander::PeriodExpander(const CompiledRule& rule) {
    selected_.resize(rule.setPositions.size());
    // The most candidate days a period collects: a year's, or its months' up to 62 distinct
    // month days each.
    // A year of another calendar has up to 13 months, and SKIP may add a month for each leap
    // month the year lacks.
    const bool moreMonths = rule.calendar || rule.skip != LXICalendarSkip::Omit;
    if (rule.frequency == LXICalendarFrequency::Yearly)
        days_.reserve((moreMonths ? 26 : 12) * 62);
    else if (rule.frequency == LXICalendarFrequency::Monthly)
        days_.reserve(62);
    else if (rule.frequency == LXICalendarFrequency::Weekly)
        days_.reserve(7);
}

// The days from `first` for `length` days that may match: those of a listed weekday, or all.
void PeriodExpander::collectDays(const CompiledRule& rule, std::int64_t first,
                                 std::int64_t length) {
    const std::int64_t end = first + length;
    if (!rule.filter.hasWeekdays) {
        for (std::int64_t day = first; day < end; ++day)
            days_.push_back(day);
        return;
    }
    const unsigned firstWeekday = weekdayOfDay(first);
    const std::uint32_t weekdays = rule.filter.weekdaysAny;
    for (unsigned weekday = 0; weekday < 7; ++weekday) {
        if (!((weekdays >> weekday) & 1)) continue;
        for (std::int64_t day = first + (weekday + 7 - firstWeekday) % 7; day < end; day += 7)
            days_.push_back(day);
    }
}

// The days of the month from `first`, `length` days long, that may match. A month day it lacks
// is left out, or with SKIP moved to the nearest day before it (BACKWARD: the month's last day
// for a day past its end, the day before its first for one before its start) or after it
// (FORWARD: the next month's first day, or the month's own first day).
[[gnu::always_inline]] inline void
PeriodExpander::collectMonth(const CompiledRule& rule, std::int64_t first, std::int32_t length) {
    if (!rule.filter.hasMonthDays) {
        collectDays(rule, first, length);
        return;
    }
    for (const auto value : rule.monthDayValues) {
        const std::int32_t day = value > 0 ? value : length + 1 + value;
        if (day >= 1 && day <= length)
            days_.push_back(first + day - 1);
        else if (rule.skip == LXICalendarSkip::Backward)
            days_.push_back(day > length ? first + length - 1 : first - 1);
        else if (rule.skip == LXICalendarSkip::Forward)
            days_.push_back(day > length ? first + length : first);
    }
}

// The days collected for a WEEKLY-or-longer period kept by the day parts, in order, and the
// positions BYSETPOS keeps of them.
[[gnu::always_inline]] inline PeriodExpander::PeriodState
PeriodExpander::finishCoarsePeriod(const CompiledRule& rule) {
    if (rule.hasDayFilter) {
        // A YEARLY or MONTHLY period's days meet BYMONTH and BYMONTHDAY, which made them: where
        // SKIP moves days or another calendar counts them, only the other parts are asked.
        if ((rule.movesDays || rule.calendar) && rule.frequency != LXICalendarFrequency::Weekly) {
            if (rule.filter.limitsBeyondMonths())
                std::erase_if(days_,
                              [&rule](std::int64_t day) { return !rule.expandedDayMatches(day); });
        } else {
            std::erase_if(days_, [&rule](std::int64_t day) { return !rule.dayMatches(day); });
        }
        if (days_.size() > 1) {
            std::sort(days_.begin(), days_.end());
            days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
        }
    }
    if (days_.empty()) return PeriodState::Empty;
    oneDay_ = false;
    periodHourCount_ = rule.hourCount;
    periodMinuteCount_ = rule.minuteCount;
    periodSecondCount_ = rule.secondCount;
    periodSize_ = static_cast<std::uint32_t>(days_.size()) * rule.hourCount * rule.minuteCount *
                  rule.secondCount;
    selectPositions(rule);
    return selectedCount_ == 0 ? PeriodState::Empty : PeriodState::Found;
}

inline void PeriodExpander::collectGregorianMonth(const CompiledRule& rule, std::int64_t year,
                                                  unsigned month) {
    collectMonth(rule, dayNumber(year, month, 1),
                 static_cast<std::int32_t>(daysInMonth(year, month)));
}

// A Gregorian year has no leap month: with SKIP, leap month `month` is that month (BACKWARD) or
// the one after it (FORWARD).
void PeriodExpander::collectLeapMonthSkipped(const CompiledRule& rule, std::int64_t year,
                                             unsigned month) {
    if (month > 12) return;
    if (rule.skip == LXICalendarSkip::Backward) collectGregorianMonth(rule, year, month);
    if (rule.skip == LXICalendarSkip::Forward)
        month == 12 ? collectGregorianMonth(rule, year + 1, 1)
                    : collectGregorianMonth(rule, year, month + 1);
}

// A YEARLY period of a calendar other than the Gregorian.
PeriodExpander::PeriodState PeriodExpander::loadScaledYear(const CompiledRule& rule,
                                                           std::int64_t index) {
    const auto& f = rule.filter;
    if (index * rule.interval > scaledYearsBeyondTime) return PeriodState::End;
    const std::int64_t number = rule.startYear + index * rule.interval;
    // Plain months alone are found from the year's start until the last of them; leap months,
    // which a year may lack, and the other parts need the whole year.
    const bool plainMonthsAlone = f.hasMonths && f.leapMonths == 0;
    const ScaleYear& year =
        plainMonthsAlone ? rule.calendar->partialYear(number) : rule.calendar->year(number);
    if (year.first > lastDayNumber || year.monthCount == 0) return PeriodState::End;
    if (f.hasMonthDays || f.hasMonths) {
        auto wanted = static_cast<unsigned>(std::popcount(f.months));
        for (std::uint32_t i = 0; i < year.monthCount || rule.calendar->nextMonthOf(year); ++i) {
            const ScaleMonth& month = year.months[i];
            if (f.hasMonths && !(((month.leap ? f.leapMonths : f.months) >> month.number) & 1))
                continue;
            collectMonth(rule, month.first, month.length);
            if (plainMonthsAlone && !month.leap && --wanted == 0) break;
        }
        // A leap month the year lacks: with SKIP, the month of its number (BACKWARD) or the
        // one after that (FORWARD, the next year's first month after the last).
        if (rule.skip != LXICalendarSkip::Omit) {
            for (std::uint32_t leaps = f.leapMonths; leaps != 0; leaps &= leaps - 1) {
                const auto number = static_cast<unsigned>(std::countr_zero(leaps));
                if (year.month(number, true)) continue;
                const ScaleMonth* month = year.month(number, false);
                if (!month) continue;
                if (rule.skip == LXICalendarSkip::Backward) {
                    collectMonth(rule, month->first, month->length);
                } else {
                    const ScaleMonth next = rule.calendar->monthAfter(month->first, 1);
                    collectMonth(rule, next.first, next.length);
                }
            }
        }
    } else if (f.hasYearDays) {
        for (const auto value : rule.yearDayValues) {
            const int day = value > 0 ? value : year.length + 1 + value;
            if (day >= 1 && day <= year.length) days_.push_back(year.first + day - 1);
        }
    } else {
        collectDays(rule, year.first, year.length);
    }
    return finishCoarsePeriod(rule);
}

// A MONTHLY period of a calendar other than the Gregorian: its months count leap months.
PeriodExpander::PeriodState PeriodExpander::loadScaledMonth(const CompiledRule& rule,
                                                            std::int64_t index) {
    const auto& f = rule.filter;
    if (index * rule.interval > 14 * scaledYearsBeyondTime) return PeriodState::End;
    const ScaleMonth month = rule.calendar->monthAfter(rule.startMonthFirst, index * rule.interval);
    if (month.first > lastDayNumber || month.length <= 0) return PeriodState::End;
    if (f.hasMonths && !(((month.leap ? f.leapMonths : f.months) >> month.number) & 1))
        return PeriodState::Empty;
    collectMonth(rule, month.first, month.length);
    return finishCoarsePeriod(rule);
}

PeriodExpander::PeriodState PeriodExpander::loadCoarsePeriod(const CompiledRule& rule,
                                                             std::int64_t index) {
    days_.clear();
    const auto& f = rule.filter;
    if (rule.calendar && rule.frequency == LXICalendarFrequency::Yearly)
        return loadScaledYear(rule, index);
    if (rule.calendar && rule.frequency == LXICalendarFrequency::Monthly)
        return loadScaledMonth(rule, index);
    switch (rule.frequency) {
    case LXICalendarFrequency::Yearly: {
        const std::int64_t year = rule.startYear + index * rule.interval;
        if (year > lastYear) return PeriodState::End;
        if (f.hasMonthDays || f.hasMonths) {
            for (unsigned month = 1; month <= 12; ++month)
                if (!f.hasMonths || ((f.months >> month) & 1))
                    collectGregorianMonth(rule, year, month);
            if (f.leapMonths != 0 && rule.skip != LXICalendarSkip::Omit)
                for (unsigned month = 1; month <= 12; ++month)
                    if ((f.leapMonths >> month) & 1) collectLeapMonthSkipped(rule, year, month);
        } else if (f.hasYearDays) {
            const std::int64_t first = dayNumber(year, 1, 1);
            const int length = daysInYear(year);
            for (const auto value : rule.yearDayValues) {
                const int day = value > 0 ? value : length + 1 + value;
                if (day >= 1 && day <= length) days_.push_back(first + day - 1);
            }
        } else {
            collectDays(rule, dayNumber(year, 1, 1), daysInYear(year));
        }
        break;
    }
    case LXICalendarFrequency::Monthly: {
        const std::int64_t months =
            rule.startYear * 12 + (rule.startMonth - 1) + index * rule.interval;
        const std::int64_t year = floorDivide(months, 12);
        const auto month = static_cast<unsigned>(floorModulo(months, 12) + 1);
        if (year > lastYear) return PeriodState::End;
        if (f.hasMonths && !((f.months >> month) & 1)) return PeriodState::Empty;
        collectGregorianMonth(rule, year, month);
        break;
    }
    case LXICalendarFrequency::Weekly: {
        const std::int64_t first =
            weekStartOfDay(rule.startDay, rule.weekStart) + index * 7 * rule.interval;
        if (first > lastDayNumber) return PeriodState::End;
        collectDays(rule, first, 7);
        break;
    }
    default: {
        const std::int64_t day = rule.startDay + index * rule.interval;
        if (day > lastDayNumber) return PeriodState::End;
        if (!rule.dayMatches(day)) return PeriodState::Empty;
        return loadOneDay(rule, day);
    }
    }
    return finishCoarsePeriod(rule);
}

// A DAILY period: one day at the rule's times.
PeriodExpander::PeriodState PeriodExpander::loadOneDay(const CompiledRule& rule, std::int64_t day) {
    oneDay_ = true;
    day_ = day;
    periodHourCount_ = rule.hourCount;
    periodMinuteCount_ = rule.minuteCount;
    periodSecondCount_ = rule.secondCount;
    periodSize_ = rule.hourCount * rule.minuteCount * rule.secondCount;
    selectPositions(rule);
    return selectedCount_ == 0 ? PeriodState::Empty : PeriodState::Found;
}

// Makes the HOURLY-or-finer period starting at `time` the current one: the times it expands to
// and which of them BYSETPOS keeps.
void PeriodExpander::loadFineAt(const CompiledRule& rule, std::int64_t index, std::int64_t time) {
    const std::int64_t day = floorDivide(time, secondsPerDay);
    const auto timeOfDay = static_cast<unsigned>(time - day * secondsPerDay);
    period_ = index;
    oneDay_ = true;
    day_ = day;
    periodHour_ = static_cast<std::uint8_t>(timeOfDay / 3600);
    periodMinute_ = static_cast<std::uint8_t>(timeOfDay / 60 % 60);
    periodSecond_ = static_cast<std::uint8_t>(timeOfDay % 60);
    periodHourCount_ = 1;
    periodMinuteCount_ = rule.frequency == LXICalendarFrequency::Hourly ? rule.minuteCount : 1;
    periodSecondCount_ = rule.frequency == LXICalendarFrequency::Secondly ? 1 : rule.secondCount;
    periodSize_ = periodMinuteCount_ * periodSecondCount_;
    selectPositions(rule);
}

// The first period at or after `index` (HOURLY and finer) that holds an instance, skipping
// whole days, hours and minutes that the limiting parts rule out.
bool PeriodExpander::loadFinePeriod(const CompiledRule& rule, std::int64_t index) {
    while (true) {
        const std::int64_t time = rule.fineTime(index);
        if (time >= endOfLastYear) return false;
        if (floorDivide(time, secondsPerDay) - lastFoundDay_ > daysPerCycle) return false;
        std::int64_t boundary = 0;
        if (!rule.finePeriodPasses(time, true, boundary)) {
            index = std::max(
                index + 1, ceilDivide(boundary / rule.unitSeconds - rule.startUnit, rule.interval));
            continue;
        }
        loadFineAt(rule, index, time);
        if (selectedCount_ > 0) {
            lastFoundDay_ = day_;
            return true;
        }
        ++index;
    }
}

void PeriodExpander::selectPositions(const CompiledRule& rule) {
    if (rule.setPositions.empty()) {
        selectedCount_ = periodSize_;
        return;
    }
    std::uint32_t count = 0;
    const auto size = static_cast<std::int64_t>(periodSize_);
    for (const auto position : rule.setPositions) {
        const std::int64_t at = position > 0 ? position - 1 : size + position;
        if (at >= 0 && at < size) selected_[count++] = static_cast<std::uint32_t>(at);
    }
    std::sort(selected_.begin(), selected_.begin() + count);
    selectedCount_ = static_cast<std::uint32_t>(
        std::unique(selected_.begin(), selected_.begin() + count) - selected_.begin());
}

bool PeriodExpander::loadCoarse(const CompiledRule& rule, std::int64_t index) {
    if (loadCoarsePeriod(rule, index) != PeriodState::Found) return false;
    period_ = index;
    return true;
}

void PeriodExpander::reload(const CompiledRule& rule, std::int64_t index) {
    if (rule.isFinerThanDaily())
        loadFine(rule, index);
    else
        loadCoarsePeriod(rule, index);
    period_ = index;
}

} // namespace morvik::detail
