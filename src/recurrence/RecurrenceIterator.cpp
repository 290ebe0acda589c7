/*
 * Places the iterator at a chosen point of the series: reset and startAtPeriod leave no period
 * loaded, so next() loads one, while takeLastOfPeriodAtOrBefore works on the period its caller has
 * loaded.
 */
#include "recurrence/RecurrenceIterator.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>

namespace morvik::detail {

void RecurrenceIterator::reset(const CompiledRule& rule) {
    expander_.clear(-1);
    expander_.setLastFoundDay(rule.startDay);
    position_ = 0;
    startGiven_ = false;
    ended_ = false;
    produced_ = 0;
    last_ = rule.start;
}

void RecurrenceIterator::startAtPeriod(const CompiledRule& rule, std::int64_t index,
                                       std::int64_t producedBefore) {
    reset(rule);
    // Otherwise next() would give DTSTART again and set produced_ back to 1.
    startGiven_ = true;
    produced_ = producedBefore;
    // next() loads period() + 1, so for index 12 the expander stands at 11.
    expander_.clear(index - 1);
    if (rule.isFinerThanDaily())
        expander_.setLastFoundDay(
            floorDivide(rule.fineTime(std::max<std::int64_t>(index, 0)), secondsPerDay));
}

bool RecurrenceIterator::takeLastOfPeriodAtOrBefore(const CompiledRule& rule,
                                                    const UntilBound& until, std::int64_t target) {
    // Tested before the decrement, so an empty period ends the unsigned loop at once.
    for (std::uint32_t position = expander_.selectedCount(); position-- > 0;) {
        const std::int64_t instance = expander_.instanceAt(rule, position);
        if (instance <= rule.start) return false;
        if (instance <= target && until.admits(instance)) {
            // produced_ stays as it was; with COUNT the caller sets it.
            position_ = position + 1;
            last_ = instance;
            expander_.setLastFoundDay(floorDivide(instance, secondsPerDay));
            return true;
        }
    }
    return false;
}

} // namespace morvik::detail
