// One period of a rule (a year, month, week, day, hour, minute or second, times INTERVAL) read
// into its instances: the days and times it expands to and which of them BYSETPOS keeps.
#pragma once

#include "recurrence/CompiledRule.hpp"

#include <cstdint>
#include <vector>

namespace morvik::detail {

class PeriodExpander {
public:
    // Without room for the days of a period: for a counter that is never used.
    PeriodExpander() = default;
    // With room for the most days and positions a period of `rule` holds, so that loading one
    // does not allocate.
    explicit PeriodExpander(const CompiledRule& rule);

    // Makes the first period at or after `index` that holds an instance the current one; false
    // when none is left (the end of time, or a whole calendar cycle without one).
    bool loadFrom(const CompiledRule& rule, std::int64_t index);
    // Makes period `index` the current one when it holds an instance (WEEKLY and longer, and
    // DAILY); false, with the current period undefined, when it holds none or lies past the end.
    bool loadCoarse(const CompiledRule& rule, std::int64_t index);
    // Makes HOURLY-or-finer period `index` the current one; it may hold no instance.
    void loadFine(const CompiledRule& rule, std::int64_t index) {
        loadFineAt(rule, index, rule.fineTime(index));
    }
    // Makes period `index`, known to hold an instance, the current one.
    void reload(const CompiledRule& rule, std::int64_t index);

    std::int64_t period() const { return period_; }
    // The positions of the current period that BYSETPOS keeps (all without it).
    std::uint32_t selectedCount() const { return selectedCount_; }
    // The wall-clock time of the current period's kept position `position`, in seconds.
    std::int64_t instanceAt(const CompiledRule& rule, std::uint32_t position) const;
    // Forgets the current period: the next one loaded follows `index`.
    void clear(std::int64_t index) {
        period_ = index;
        selectedCount_ = 0;
    }
    // A finer-than-daily search gives up when it passes a calendar cycle after this day without
    // an instance.
    void setLastFoundDay(std::int64_t day) { lastFoundDay_ = day; }

private:
    enum class PeriodState { Found, Empty, End };

    PeriodState loadCoarsePeriod(const CompiledRule& rule, std::int64_t index);
    PeriodState loadOneDay(const CompiledRule& rule, std::int64_t day);
    bool loadPlainDay(const CompiledRule& rule, std::int64_t index);
    bool loadFinePeriod(const CompiledRule& rule, std::int64_t index);
    void loadFineAt(const CompiledRule& rule, std::int64_t index, std::int64_t time);
    void collectDays(const CompiledRule& rule, std::int64_t first, std::int64_t length);
    void collectMonth(const CompiledRule& rule, std::int64_t first, std::int32_t length);
    void collectGregorianMonth(const CompiledRule& rule, std::int64_t year, unsigned month);
    void collectLeapMonthSkipped(const CompiledRule& rule, std::int64_t year, unsigned month);
    PeriodState loadScaledYear(const CompiledRule& rule, std::int64_t index);
    PeriodState loadScaledMonth(const CompiledRule& rule, std::int64_t index);
    PeriodState finishCoarsePeriod(const CompiledRule& rule);
    void selectPositions(const CompiledRule& rule);

    std::int64_t period_ = -1;
    std::vector<std::int64_t> days_; // WEEKLY and longer
    std::int64_t day_ = 0;           // DAILY and finer
    bool oneDay_ = false;
    std::uint8_t periodHour_ = 0, periodMinute_ = 0, periodSecond_ = 0;
    std::uint32_t periodHourCount_ = 0, periodMinuteCount_ = 0, periodSecondCount_ = 0;
    std::uint32_t periodSize_ = 0;
    std::vector<std::uint32_t> selected_;
    std::uint32_t selectedCount_ = 0;
    std::int64_t lastFoundDay_ = 0;
};

// Run for every period.
inline bool PeriodExpander::loadFrom(const CompiledRule& rule, std::int64_t index) {
    if (rule.oneInstanceADay) return loadPlainDay(rule, index);
    if (rule.isFinerThanDaily()) return loadFinePeriod(rule, index);
    // A whole calendar cycle of empty periods: every later one is empty too.
    const std::int64_t budget = periodsPerCalendarCycle(rule.frequency);
    for (std::int64_t empty = 0;; ++index) {
        switch (loadCoarsePeriod(rule, index)) {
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

// Run for every period of a rule whose days each hold one instance: what loadOneDay makes of
// such a day, without asking the day parts.
inline bool PeriodExpander::loadPlainDay(const CompiledRule& rule, std::int64_t index) {
    const std::int64_t day = rule.startDay + index * rule.interval;
    if (day > lastDayNumber) return false;
    period_ = index;
    oneDay_ = true;
    day_ = day;
    periodHourCount_ = periodMinuteCount_ = periodSecondCount_ = 1;
    periodSize_ = selectedCount_ = 1;
    return true;
}

// Run for every instance given.
inline std::int64_t PeriodExpander::instanceAt(const CompiledRule& rule,
                                               std::uint32_t position) const {
    if (!rule.setPositions.empty()) position = selected_[position];
    // The first position of a period, the only one of most, is the first of each part.
    std::uint32_t secondAt = 0, minuteAt = 0, hourAt = 0, dayAt = 0;
    if (position != 0) {
        secondAt = position % periodSecondCount_;
        position /= periodSecondCount_;
        minuteAt = position % periodMinuteCount_;
        position /= periodMinuteCount_;
        hourAt = position % periodHourCount_;
        dayAt = position / periodHourCount_;
    }
    const unsigned second = rule.frequency == LXICalendarFrequency::Secondly
                                ? periodSecond_
                                : rule.secondValues[secondAt];
    const unsigned minute = rule.frequency <= LXICalendarFrequency::Minutely
                                ? periodMinute_
                                : rule.minuteValues[minuteAt];
    const unsigned hour =
        rule.frequency <= LXICalendarFrequency::Hourly ? periodHour_ : rule.hourValues[hourAt];
    return (oneDay_ ? day_ : days_[dayAt]) * secondsPerDay + hour * 3600 + minute * 60 + second;
}

} // namespace morvik::detail
