// Counting a rule's instances without making them, for COUNT when a seek jumps ahead. It reads
// periods with an expander of its own, so that counting leaves the iterator as it was.
#pragma once

#include "recurrence/CompiledRule.hpp"
#include "recurrence/PeriodExpander.hpp"

#include <cstdint>

namespace morvik::detail {

class RecurrenceCounter {
public:
    // Ready to count when the rule has COUNT; a rule without it is never counted.
    explicit RecurrenceCounter(const CompiledRule& rule);

    // How many instances the series gives before period `index`, DTSTART included.
    std::int64_t instancesBefore(const CompiledRule& rule, std::int64_t index);
    // The positions of period 0 at or before DTSTART, which the series passes without counting.
    std::int64_t positionsUpToStart(const CompiledRule& rule);
    // The period holding the position numbered `position` (from 0, counting from period 0),
    // which must exist.
    std::int64_t periodOfPosition(const CompiledRule& rule, std::int64_t position);
    // Where SKIP moves days: the last instance before the period that instancesBefore was last
    // asked of (DTSTART before any).
    std::int64_t lastInstanceBefore() const { return lastBefore_; }
    // The positions of the period just counted whose instances lie at or before `time`.
    std::uint32_t positionsAtOrBefore(const CompiledRule& rule, std::int64_t time) const;

private:
    std::int64_t positionsBefore(const CompiledRule& rule, std::int64_t end);
    std::int64_t positionsBetween(const CompiledRule& rule, std::int64_t first, std::int64_t end,
                                  bool stopPastCount = false);
    std::int64_t positionsPerCycle(const CompiledRule& rule);
    std::int64_t matchingDaysBetween(const CompiledRule& rule, std::int64_t first,
                                     std::int64_t end);
    std::int64_t positionsPerMatchingDay(const CompiledRule& rule);

    PeriodExpander expander_;
    // The positions one calendar cycle of periods holds, once counted (-1 before).
    std::int64_t cyclePositions_ = -1;
    // For MINUTELY and SECONDLY rules with a day part: the days one 400-year cycle lets through
    // and the positions of one such day, once counted (-1 before).
    std::int64_t cycleDays_ = -1, dayPositions_ = -1;
    std::int64_t lastBefore_ = 0;
};

} // namespace morvik::detail
