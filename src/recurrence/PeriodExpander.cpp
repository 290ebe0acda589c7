#include "recurrence/PeriodExpander.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>

namespace morvik::detail {

PeriodExpander::PeriodExpander(const CompiledRule& rule) {
    selected_.resize(rule.setPositions.size());
    // The most candidate days a period collects: a year's, or twelve months of up to 62
    // distinct month days.
    if (rule.frequency == LXICalendarFrequency::Yearly)
        days_.reserve(12 * 62);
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

// The days of a month that may match.
void PeriodExpander::collectMonth(const CompiledRule& rule, std::int64_t year, unsigned month) {
    const std::int64_t first = dayNumber(year, month, 1);
    const auto length = static_cast<std::int32_t>(daysInMonth(year, month));
    if (!rule.filter.hasMonthDays) {
        collectDays(rule, first, length);
        return;
    }
    for (const auto value : rule.monthDayValues) {
        const std::int32_t day = value > 0 ? value : length + 1 + value;
        if (day >= 1 && day <= length) days_.push_back(first + day - 1);
    }
}

PeriodExpander::PeriodState PeriodExpander::loadCoarsePeriod(const CompiledRule& rule,
                                                             std::int64_t index) {
    days_.clear();
    const auto& f = rule.filter;
    switch (rule.frequency) {
    case LXICalendarFrequency::Yearly: {
        const std::int64_t year = rule.startYear + index * rule.interval;
        if (year > lastYear) return PeriodState::End;
        if (f.hasMonthDays || f.hasMonths) {
            for (unsigned month = 1; month <= 12; ++month)
                if (!f.hasMonths || ((f.months >> month) & 1)) collectMonth(rule, year, month);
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
        collectMonth(rule, year, month);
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
    if (rule.hasDayFilter) {
        std::erase_if(days_, [&rule](std::int64_t day) { return !rule.dayMatches(day); });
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
