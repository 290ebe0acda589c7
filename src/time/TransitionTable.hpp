// A zone's offset changes over a span of years in a flat table, for quick answers inside it:
// the offset at an instant and the instant of a wall-clock time (RFC 5545 section 3.3.5) each
// take one bucket lookup and a short scan, with no strings. Outside the span, and where two
// changes lie within three days of each other, the zone answers from its rules instead.
#pragma once

#include "time/TimeZoneRules.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace morvik::detail {

class TransitionTable {
public:
    // The changes of offset the rules give from `from` to `to`. The table covers the part of
    // that span after the last pair of changes closer than three days.
    TransitionTable(const TimeZoneRules& rules, std::chrono::sys_seconds from,
                    std::chrono::sys_seconds to);

    // Whether the answers below hold for the instant, or the wall-clock time.
    bool coversInstant(std::chrono::sys_seconds instant) const;
    bool coversLocalTime(std::chrono::local_seconds local) const;

    std::chrono::seconds offsetAt(std::chrono::sys_seconds instant) const;
    std::pair<std::chrono::sys_seconds, LXICalendarLocalTimeKind>
    instantOfLocalTime(std::chrono::local_seconds local) const;

private:
    struct Change {
        std::int64_t at; // the first second of the new offset
        std::int32_t before;
        std::int32_t after;
        std::int64_t localEnd() const { return at + before; } // the wall clock's jump or fall
        std::int64_t localStart() const { return at + after; }
    };
    std::size_t bucketOf(std::int64_t time) const;

    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    std::int32_t initialOffset_ = 0;
    std::vector<Change> changes_;
    // For each bucket of time from from_: the first change at or after its start, by instant
    // and by local end.
    std::vector<std::uint32_t> firstByInstant_;
    std::vector<std::uint32_t> firstByLocalEnd_;
};

// A table made only once its zone has answered enough questions from its rules: a zone asked
// about a few instants pays for no table, one asked about many pays for it once. Safe to use
// from several threads.
class DeferredTransitionTable {
public:
    // The table of TransitionTable(*rules, from, to), made after `questionsBefore` questions
    // (0: at once).
    DeferredTransitionTable(std::shared_ptr<const TimeZoneRules> rules,
                            std::chrono::sys_seconds from, std::chrono::sys_seconds to,
                            unsigned questionsBefore);

    // The table; nullptr while it is not made, and each such call counts as a question. Inline,
    // since every instant asked of a zone asks for it: once made, one load answers.
    const TransitionTable* table() const {
        if (const auto* ready = ready_.load(std::memory_order_acquire)) return ready;
        return tableAfterQuestion();
    }

private:
    // Counts a question while the table is not made, and makes it when none are left.
    const TransitionTable* tableAfterQuestion() const;
    void make() const;

    std::shared_ptr<const TimeZoneRules> rules_;
    std::chrono::sys_seconds from_;
    std::chrono::sys_seconds to_;
    mutable std::atomic<unsigned> questionsLeft_;
    mutable std::once_flag made_;
    mutable std::unique_ptr<const TransitionTable> table_;
    mutable std::atomic<const TransitionTable*> ready_{nullptr};
};

} // namespace morvik::detail
