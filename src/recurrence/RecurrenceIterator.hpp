// The series a rule gives, one instance at a time: DTSTART first, then the instances of each
// period in turn, up to COUNT, UNTIL or the end of year 9999.
#pragma once

#include "recurrence/CompiledRule.hpp"
#include "recurrence/PeriodExpander.hpp"
#include "recurrence/UntilBound.hpp"
#include "values/CivilCalendar.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

namespace morvik::detail {

class RecurrenceIterator {
public:
    explicit RecurrenceIterator(const CompiledRule& rule) : expander_(rule) { reset(rule); }

    // The next instance; absent once the series has ended (and at every later call).
    std::optional<std::chrono::local_seconds> next(const CompiledRule& rule,
                                                   const UntilBound& until);
    // Back to the start: next() gives DTSTART.
    void reset(const CompiledRule& rule);
    // DTSTART taken as given and `producedBefore` instances counted (DTSTART included): next()
    // continues with the instances of period `index` and later.
    void startAtPeriod(const CompiledRule& rule, std::int64_t index, std::int64_t producedBefore);
    // Makes the current period's last instance at or before `target` (after DTSTART, within
    // UNTIL) the last one given, with next() continuing after it; false when it has none.
    bool takeLastOfPeriodAtOrBefore(const CompiledRule& rule, const UntilBound& until,
                                    std::int64_t target);

    PeriodExpander& expander() { return expander_; }
    // The current period's position that next() looks at first.
    std::uint32_t position() const { return position_; }
    std::int64_t produced() const { return produced_; }
    // The instances given so far, for a seek that found its place by counting them.
    void setProduced(std::int64_t produced) { produced_ = produced; }
    // The last instance given (DTSTART before any), in seconds.
    std::int64_t last() const { return last_; }
    // Takes `time` as the last instance given: next() gives nothing at or before it.
    void setLast(std::int64_t time) { last_ = time; }

private:
    PeriodExpander expander_;
    std::uint32_t position_ = 0;
    bool startGiven_ = false;
    bool ended_ = false;
    std::int64_t produced_ = 0;
    std::int64_t last_ = 0;
};

// Run for every instance given.
inline std::optional<std::chrono::local_seconds> RecurrenceIterator::next(const CompiledRule& rule,
                                                                          const UntilBound& until) {
    if (!startGiven_) {
        startGiven_ = true;
        produced_ = 1;
        last_ = rule.start;
        if (rule.onlyStart || (rule.count && *rule.count <= 1)) ended_ = true;
        return std::chrono::local_seconds{std::chrono::seconds{rule.start}};
    }
    while (!ended_) {
        if (position_ < expander_.selectedCount()) {
            const std::int64_t instance = expander_.instanceAt(rule, position_++);
            if (instance <= last_) continue;
            if (instance >= endOfLastYear || !until.admits(instance) ||
                (rule.count && produced_ >= *rule.count)) {
                ended_ = true;
                break;
            }
            ++produced_;
            last_ = instance;
            return std::chrono::local_seconds{std::chrono::seconds{instance}};
        }
        position_ = 0;
        if (!expander_.loadFrom(rule, expander_.period() + 1)) ended_ = true;
    }
    return std::nullopt;
}

} // namespace morvik::detail
