#include "time/TransitionTable.hpp"

namespace morvik::detail {

namespace {

using namespace std::chrono;

// Changes three days apart leave every wall-clock time at most two periods to choose from: no
// offset differs from the next by more than 52 hours.
constexpr std::int64_t closestChanges = 3 * 86400;
// Wall-clock times this near the ends of the span may belong to periods outside it.
constexpr std::int64_t edgeMargin = 2 * 86400;
// Buckets of 2^24 seconds (about 194 days): a bucket holds a few changes at most.
constexpr int bucketShift = 24;

} // namespace

TransitionTable::TransitionTable(const TimeZoneRules& rules, sys_seconds from, sys_seconds to)
    : from_(from.time_since_epoch().count()), to_(to.time_since_epoch().count()) {
    auto period = rules.periodAt(from);
    initialOffset_ = static_cast<std::int32_t>(period.offset.count());
    while (period.end < to) {
        const auto next = rules.periodAt(period.end);
        if (next.begin != period.end) break; // rules that do not tile time: keep what is sound
        if (next.offset != period.offset) {
            const Change change{period.end.time_since_epoch().count(),
                                static_cast<std::int32_t>(period.offset.count()),
                                static_cast<std::int32_t>(next.offset.count())};
            if (!changes_.empty() && change.at - changes_.back().at < closestChanges) {
                // Start the span again after the close pair.
                changes_.clear();
                from_ = change.at + edgeMargin;
                initialOffset_ = change.after;
            } else if (change.at >= from_) {
                changes_.push_back(change);
            } else {
                initialOffset_ = change.after;
            }
        }
        period = next;
    }
    if (period.end < to) to_ = period.end.time_since_epoch().count();
    if (to_ <= from_) {
        to_ = from_;
        return;
    }
    const std::size_t buckets = bucketOf(to_) + 1;
    firstByInstant_.resize(buckets);
    firstByLocalEnd_.resize(buckets);
    std::uint32_t byInstant = 0, byLocalEnd = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        const std::int64_t start = from_ + (static_cast<std::int64_t>(bucket) << bucketShift);
        while (byInstant < changes_.size() && changes_[byInstant].at < start)
            ++byInstant;
        while (byLocalEnd < changes_.size() && changes_[byLocalEnd].localEnd() <= start)
            ++byLocalEnd;
        firstByInstant_[bucket] = byInstant;
        firstByLocalEnd_[bucket] = byLocalEnd;
    }
}

std::size_t TransitionTable::bucketOf(std::int64_t time) const {
    return static_cast<std::size_t>((time - from_) >> bucketShift);
}

bool TransitionTable::coversInstant(sys_seconds instant) const {
    const auto t = instant.time_since_epoch().count();
    return t >= from_ && t < to_;
}

bool TransitionTable::coversLocalTime(local_seconds local) const {
    const auto wall = local.time_since_epoch().count();
    return wall >= from_ + edgeMargin && wall < to_ - edgeMargin;
}

seconds TransitionTable::offsetAt(sys_seconds instant) const {
    const auto t = instant.time_since_epoch().count();
    std::size_t next = firstByInstant_[bucketOf(t)];
    while (next < changes_.size() && changes_[next].at <= t)
        ++next;
    return seconds{next == 0 ? initialOffset_ : changes_[next - 1].after};
}

// With k the first change whose wall clock jumps or falls after the time: the time lies in the
// period before change k, unless it lies in the gap change k - 1 opened; it is repeated when
// change k falls back past it.
std::pair<sys_seconds, LXICalendarLocalTimeKind>
TransitionTable::instantOfLocalTime(local_seconds local) const {
    using Kind = LXICalendarLocalTimeKind;
    const auto wall = local.time_since_epoch().count();
    std::size_t k = firstByLocalEnd_[bucketOf(wall)];
    while (k < changes_.size() && changes_[k].localEnd() <= wall)
        ++k;
    auto instant = [wall](std::int64_t offset) { return sys_seconds{seconds{wall - offset}}; };
    if (k > 0 && wall < changes_[k - 1].localStart())
        return {instant(changes_[k - 1].before), Kind::skipped};
    const std::int64_t offset = k == changes_.size()
                                    ? (k == 0 ? initialOffset_ : changes_[k - 1].after)
                                    : changes_[k].before;
    const bool repeated = k < changes_.size() && changes_[k].localStart() <= wall;
    return {instant(offset), repeated ? Kind::repeated : Kind::unique};
}

DeferredTransitionTable::DeferredTransitionTable(std::shared_ptr<const TimeZoneRules> rules,
                                                 sys_seconds from, sys_seconds to,
                                                 unsigned questionsBefore)
    : rules_(std::move(rules)), from_(from), to_(to), questionsLeft_(questionsBefore) {
    if (questionsBefore == 0) make();
}

void DeferredTransitionTable::make() const {
    std::call_once(made_, [this] {
        table_ = std::make_unique<const TransitionTable>(*rules_, from_, to_);
        ready_.store(table_.get(), std::memory_order_release);
    });
}

const TransitionTable* DeferredTransitionTable::tableAfterQuestion() const {
    unsigned left = questionsLeft_.load(std::memory_order_relaxed);
    while (left > 0)
        if (questionsLeft_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return nullptr;
    make();
    return ready_.load(std::memory_order_acquire);
}

} // namespace morvik::detail
