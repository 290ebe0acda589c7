// Everything one LXICalendarRecurrence holds: the compiled rule, the UNTIL bound, the iterator
// over the series and the counter that COUNT needs when a seek jumps ahead.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "recurrence/CompiledRule.hpp"
#include "recurrence/RecurrenceCounter.hpp"
#include "recurrence/RecurrenceIterator.hpp"
#include "recurrence/UntilBound.hpp"

namespace morvik::detail {

class RecurrenceEngine {
public:
    RecurrenceEngine(const LXICalendarRecurrenceRule& rule, std::int64_t start, bool startIsDate)
        : rule_(rule, start, startIsDate), until{rule.until, {}, {}}, iterator(rule_),
          counter(rule_) {}

    // Made once, read only after.
    const CompiledRule& rule() const { return rule_; }

private:
    CompiledRule rule_;

public:
    UntilBound until;
    RecurrenceIterator iterator;
    RecurrenceCounter counter;
};

} // namespace morvik::detail
