#include "recurrence/RecurrenceCounter.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace morvik::detail {

namespace {

// Whether every period holds the same positions in the same number: no part makes one period
// differ from another.
bool periodsAreAlike(const CompiledRule& rule) {
    switch (rule.frequency) {
    case LXICalendarFrequency::Yearly:
    case LXICalendarFrequency::Monthly:
        return false;
    case LXICalendarFrequency::Weekly:
        return rule.filter.limitsByWeekdayAlone();
    case LXICalendarFrequency::Daily:
        return !rule.hasDayFilter;
    default:
        return !rule.hasDayFilter && !rule.limitedHours && !rule.limitedMinutes &&
               !rule.limitedSeconds;
    }
}

// After how many periods the rule's periods meet the calendar as they did from period 0: the
// Gregorian calendar repeats every 400 years (146097 days, a whole number of weeks), the weekdays
// every week, and the times of day of a finer-than-daily rule without a day part every day.
// The most periods of one cycle counted one by one; a longer cycle (MINUTELY and SECONDLY with a
// day part other than weekdays) is not counted, and the periods are counted from DTSTART instead.
constexpr std::int64_t largestCountedCycle = 24 * daysPerCycle;

// Whether the periods repeat with the Gregorian calendar's cycle: not those of another calendar
// (its years and months, or days it limits by its own fields), nor those whose days SKIP moves
// (an instance the next period gives too is counted once, so the count follows the periods).
bool repeatsInCycles(const CompiledRule& rule) {
    if (rule.movesDays) return false;
    if (!rule.calendar) return true;
    const bool yearsOrMonths = rule.frequency == LXICalendarFrequency::Yearly ||
                               rule.frequency == LXICalendarFrequency::Monthly;
    return !yearsOrMonths && rule.filter.limitsByWeekdayAlone();
}

std::int64_t periodsPerCycle(const CompiledRule& rule) {
    if (!repeatsInCycles(rule)) return largestCountedCycle + 1;
    // Days limited by weekday alone repeat every week.
    const std::int64_t days = rule.filter.limitsByWeekdayAlone() ? 7 : daysPerCycle;
    std::int64_t length = 0;
    switch (rule.frequency) {
    case LXICalendarFrequency::Yearly:
    case LXICalendarFrequency::Monthly:
    case LXICalendarFrequency::Weekly:
        length = periodsPerCalendarCycle(rule.frequency);
        break;
    case LXICalendarFrequency::Daily:
        length = days;
        break;
    default:
        length = secondsPerDay / rule.unitSeconds * (!rule.hasDayFilter ? 1 : days);
        break;
    }
    return length / std::gcd(rule.interval, length);
}

// Whether a finer-than-daily rule whose cycle is too long to count can be counted by days: when
// INTERVAL divides the day every day holds the same periods at the same times, so every day the
// day parts let through holds as many positions.
bool countsByDays(const CompiledRule& rule) {
    return rule.isFinerThanDaily() && rule.hasDayFilter &&
           (secondsPerDay / rule.unitSeconds) % rule.interval == 0;
}

// The first period on `day` (0 for DTSTART's day), for a rule that countsByDays.
std::int64_t firstPeriodOfDay(const CompiledRule& rule, std::int64_t day) {
    const std::int64_t phase = floorModulo(rule.startUnit, rule.interval);
    return std::max<std::int64_t>(
        0, (day * (secondsPerDay / rule.unitSeconds) + phase - rule.startUnit) / rule.interval);
}

} // namespace

RecurrenceCounter::RecurrenceCounter(const CompiledRule& rule) {
    if (rule.count) expander_ = PeriodExpander(rule);
    expander_.setLastFoundDay(rule.startDay);
}

// The positions (instances before COUNT, UNTIL and the skipping of those up to DTSTART) that
// the periods from `first` up to `end` hold, counted period by period.
std::int64_t RecurrenceCounter::positionsBetween(const CompiledRule& rule, std::int64_t first,
                                                 std::int64_t end, bool stopPastCount) {
    std::int64_t total = 0;
    // Counting from period 0, a total past COUNT and all of period 0's positions (those up to
    // DTSTART among them) tells that the series ends before `end`: the count may stop there.
    std::int64_t stopAbove = std::numeric_limits<std::int64_t>::max();
    if (rule.isFinerThanDaily())
        expander_.setLastFoundDay(floorDivide(rule.fineTime(first), secondsPerDay));
    // Where SKIP moves days, a period's first positions may be instances already given (by the
    // period before it, or DTSTART): they are counted once, as the iterator gives them once.
    // Such rules are always counted from period 0.
    lastBefore_ = rule.start;
    for (std::int64_t index = first;
         index < end && expander_.loadFrom(rule, index) && expander_.period() < end;
         index = expander_.period() + 1) {
        if (stopPastCount && rule.count && expander_.period() == 0)
            stopAbove = *rule.count + expander_.selectedCount();
        if (stopPastCount && rule.count && total > stopAbove) break;
        if (!rule.movesDays) {
            total += expander_.selectedCount();
            continue;
        }
        const std::uint32_t given = positionsAtOrBefore(rule, lastBefore_);
        total += expander_.selectedCount() - given;
        if (given < expander_.selectedCount())
            lastBefore_ = expander_.instanceAt(rule, expander_.selectedCount() - 1);
    }
    return total;
}

std::uint32_t RecurrenceCounter::positionsAtOrBefore(const CompiledRule& rule,
                                                     std::int64_t time) const {
    std::uint32_t position = 0;
    while (position < expander_.selectedCount() && expander_.instanceAt(rule, position) <= time)
        ++position;
    return position;
}

std::int64_t RecurrenceCounter::positionsPerCycle(const CompiledRule& rule) {
    if (cyclePositions_ < 0) cyclePositions_ = positionsBetween(rule, 0, periodsPerCycle(rule));
    return cyclePositions_;
}

// The days from `first` up to `end` that the day parts let through: whole 400-year cycles
// counted once per iterator, the rest one by one.
std::int64_t RecurrenceCounter::matchingDaysBetween(const CompiledRule& rule, std::int64_t first,
                                                    std::int64_t end) {
    const auto walk = [&rule](std::int64_t from, std::int64_t to) {
        std::int64_t days = 0;
        for (std::int64_t day = from; day < to; ++day)
            days += rule.dayMatches(day) ? 1 : 0;
        return days;
    };
    const std::int64_t cycles = rule.calendar ? 0 : (end - first) / daysPerCycle;
    if (cycles > 0 && cycleDays_ < 0) cycleDays_ = walk(first, first + daysPerCycle);
    return (cycles > 0 ? cycles * cycleDays_ : 0) + walk(first + cycles * daysPerCycle, end);
}

// The positions of a whole day that the day parts let through, after DTSTART's day.
std::int64_t RecurrenceCounter::positionsPerMatchingDay(const CompiledRule& rule) {
    if (dayPositions_ >= 0) return dayPositions_;
    dayPositions_ = 0;
    for (std::int64_t day = rule.startDay + 1; day <= rule.startDay + 1 + daysPerCycle; ++day) {
        if (!rule.dayMatches(day)) continue;
        dayPositions_ =
            positionsBetween(rule, firstPeriodOfDay(rule, day), firstPeriodOfDay(rule, day + 1));
        break;
    }
    return dayPositions_;
}

// The positions the periods before `end` hold.
std::int64_t RecurrenceCounter::positionsBefore(const CompiledRule& rule, std::int64_t end) {
    if (end <= 0) return 0;
    if (periodsAreAlike(rule))
        return expander_.loadFrom(rule, 0) && expander_.period() == 0
                   ? end * expander_.selectedCount()
                   : 0;
    const std::int64_t cycle = periodsPerCycle(rule);
    if (cycle > largestCountedCycle) {
        if (!countsByDays(rule)) return positionsBetween(rule, 0, end, true);
        // The rest of DTSTART's day, the whole days, and the periods of the last day.
        const std::int64_t firstWholeDay = rule.startDay + 1;
        const std::int64_t endDay = floorDivide(rule.fineTime(end), secondsPerDay);
        if (endDay <= firstWholeDay) return positionsBetween(rule, 0, end);
        const std::int64_t head = positionsBetween(rule, 0, firstPeriodOfDay(rule, firstWholeDay));
        const std::int64_t whole =
            matchingDaysBetween(rule, firstWholeDay, endDay) * positionsPerMatchingDay(rule);
        return head + whole + positionsBetween(rule, firstPeriodOfDay(rule, endDay), end);
    }
    const std::int64_t cycles = end / cycle;
    const std::int64_t whole = cycles > 0 ? cycles * positionsPerCycle(rule) : 0;
    return whole + positionsBetween(rule, cycles * cycle, end);
}

std::int64_t RecurrenceCounter::positionsUpToStart(const CompiledRule& rule) {
    // Counted with the periods where SKIP moves days.
    if (rule.movesDays) return 0;
    expander_.setLastFoundDay(rule.startDay);
    if (!expander_.loadFrom(rule, 0) || expander_.period() != 0) return 0;
    std::uint32_t position = 0;
    while (position < expander_.selectedCount() &&
           expander_.instanceAt(rule, position) <= rule.start)
        ++position;
    return position;
}

std::int64_t RecurrenceCounter::instancesBefore(const CompiledRule& rule, std::int64_t index) {
    if (index <= 0) {
        // Nothing lies before period 0 but DTSTART, which period 0's first positions may repeat.
        lastBefore_ = rule.start;
        return 1;
    }
    return 1 + positionsBefore(rule, index) - positionsUpToStart(rule);
}

std::int64_t RecurrenceCounter::periodOfPosition(const CompiledRule& rule, std::int64_t position) {
    std::int64_t index = 0;
    if (periodsAreAlike(rule)) {
        if (!expander_.loadFrom(rule, 0) || expander_.period() != 0 ||
            expander_.selectedCount() == 0)
            return 0;
        return position / expander_.selectedCount();
    }
    const std::int64_t cycle = periodsPerCycle(rule);
    if (cycle > largestCountedCycle && countsByDays(rule)) {
        // The first period whose end passes `position`, searched with the count by days.
        std::int64_t low = 0, high = rule.periodIndexOf(endOfLastYear - 1) + 1;
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (positionsBefore(rule, middle + 1) > position)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }
    if (cycle <= largestCountedCycle && positionsPerCycle(rule) > 0) {
        const std::int64_t cycles = position / cyclePositions_;
        index = cycles * cycle;
        position -= cycles * cyclePositions_;
    }
    if (rule.isFinerThanDaily())
        expander_.setLastFoundDay(floorDivide(rule.fineTime(index), secondsPerDay));
    while (expander_.loadFrom(rule, index)) {
        if (position < expander_.selectedCount()) return expander_.period();
        position -= expander_.selectedCount();
        index = expander_.period() + 1;
    }
    return index;
}

} // namespace morvik::detail
