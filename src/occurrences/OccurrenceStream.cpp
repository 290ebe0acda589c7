#include "occurrences/OccurrenceStream.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::sys_seconds;

// Later than every start: what a source that is done gives as its bound.
constexpr sys_seconds never = sys_seconds::max();

// An entry of a series' buffer: its key, and either an instance of the set, whose occurrence is
// made only once it is given (into the reader's room), or an occurrence made whole (an
// override's own, a series of one).
struct SeriesEntry {
    OccurrenceKey key;
    SetInstance instance;
    const Override* governing = nullptr;
    SeriesExpansion::InstanceTimes times{};
    std::unique_ptr<LXICalendarOccurrence> whole;
};

bool entryAfter(const SeriesEntry& a, const SeriesEntry& b) {
    return keyBefore(b.key, a.key);
}

LXText summaryText(const LXICalendarComponent& component) {
    return component.propertyTextForName(std::string("SUMMARY"));
}

} // namespace

bool keyBefore(const OccurrenceKey& a, const OccurrenceKey& b) {
    if (a.start != b.start) {
        if (!a.start || !b.start) return bool(a.start);
        return *a.start < *b.start;
    }
    if (a.uid != b.uid) return a.uid < b.uid;
    if (a.summary != b.summary) return a.summary < b.summary;
    if (a.series != b.series) return a.series < b.series;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.instance < b.instance;
}

StreamSeries streamSeries(SeriesExpansion expansion, const LXICalendarTimeZoneResolver& resolver,
                          std::uint64_t ordinal) {
    StreamSeries series{std::move(expansion), &resolver, ordinal, {}, {}, {}};
    const auto& component = *series.expansion.component();
    series.uid = component.UID().value_or("");
    series.summary = summaryText(component).value_or("");
    for (const auto& read : series.expansion.overrides())
        series.overrideSummaries.push_back(summaryText(*read.component).value_or(""));
    return series;
}

// The occurrences of one series in a window in order of their keys. Its sources are the
// overrides' own occurrences (by their starts) and each segment of the set, opened once the
// stream reaches the earliest start it can give; each source gives a bound on the starts still
// to come, and an occurrence is given once every source's bound has passed it.
class SeriesStream {
public:
    SeriesStream(const StreamSeries& series, const LXICalendarOccurrenceWindow& window,
                 bool byStart, const std::optional<OccurrenceKey>& after)
        : series_(series), expansion_{*series.resolver, window, nullptr, byStart}, after_(after) {
        const auto& expansion = series.expansion;
        if (expansion.isSingle()) {
            if (auto occurrence = expansion.singleOccurrence(expansion_)) {
                sys_seconds instance{};
                if (const auto& read = expansion.aloneOverride())
                    instance = read->recurrenceInstant;
                add(std::move(*occurrence), 0, instance, series.summary);
            }
            return;
        }
        readSegments(window, byStart);
        // The overrides that start before the stream's earliest start cannot follow `after`.
        if (after_ && after_->start) {
            while (nextOverride_ < expansion.overrideCount() &&
                   expansion.overrideStart(nextOverride_) < *after_->start)
                ++nextOverride_;
        }
    }

    // The next entry, nullptr once there is none.
    SeriesEntry* front() {
        if (ready_) return &buffer_.front();
        while (true) {
            const auto [bound, source] = lowestBound();
            if (!buffer_.empty()) {
                const auto& first = buffer_.front();
                if (bound == never || (first.key.start && *first.key.start < bound)) {
                    ready_ = true;
                    return &buffer_.front();
                }
            } else if (bound == never) {
                return nullptr;
            }
            pull(source);
        }
    }

    // Gives the next entry (front() must have given one): its key into `key`, its occurrence
    // made in `occurrence`.
    void pop(OccurrenceKey& key, LXICalendarOccurrence& occurrence) {
        ready_ = false;
        if (buffer_.size() > 1) std::pop_heap(buffer_.begin(), buffer_.end(), entryAfter);
        auto& entry = buffer_.back();
        key = entry.key;
        if (entry.whole)
            occurrence = std::move(*entry.whole);
        else
            series_.expansion.makeOccurrence(entry.instance, entry.governing, expansion_,
                                             entry.times, occurrence);
        buffer_.pop_back();
    }

private:
    struct Pending {
        sys_seconds earliest; // no start it gives is earlier
        const SegmentReach* segment;
        sys_seconds from, to; // the instants of the set it reads
    };
    struct Open {
        const SegmentReach* segment;
        RecurrenceSet::Cursor cursor;
        sys_seconds bound;
    };
    // Which source gives the lowest bound: the next override, the next segment to open, or an
    // open segment (its index).
    static constexpr std::size_t overrideSource = std::size_t(-1);
    static constexpr std::size_t pendingSource = std::size_t(-2);

    // Each segment reads only the instances that its move and length can bring into the window,
    // so a far move costs nothing more; a stream resumed after a key reads none before it.
    void readSegments(const LXICalendarOccurrenceWindow& window, bool byStart) {
        std::optional<sys_seconds> after;
        if (after_) after = after_->start;
        for (const auto& reach : series_.expansion.segments())
            if (const auto instants = reach.instantsRead(window, byStart, after))
                pending_.push_back({instants->from + reach.moved - reach.margin, &reach,
                                    instants->from, instants->to});
        std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.earliest < b.earliest;
        });
    }

    std::pair<sys_seconds, std::size_t> lowestBound() const {
        std::pair<sys_seconds, std::size_t> lowest{never, overrideSource};
        const auto& expansion = series_.expansion;
        if (nextOverride_ < expansion.overrideCount())
            lowest = {expansion.overrideStart(nextOverride_), overrideSource};
        if (nextPending_ < pending_.size() && pending_[nextPending_].earliest < lowest.first)
            lowest = {pending_[nextPending_].earliest, pendingSource};
        for (std::size_t i = 0; i < open_.size(); ++i)
            if (open_[i].bound < lowest.first) lowest = {open_[i].bound, i};
        return lowest;
    }

    void pull(std::size_t source) {
        const auto& expansion = series_.expansion;
        if (source == overrideSource) {
            const auto& read = expansion.overrideByStart(nextOverride_++);
            if (auto occurrence = occurrenceOfOverride(read, expansion_))
                add(std::move(*occurrence), 0, read.recurrenceInstant,
                    series_.overrideSummaries[expansion.indexOf(read)]);
            return;
        }
        if (source == pendingSource) {
            const auto& pending = pending_[nextPending_++];
            open_.push_back({pending.segment,
                             RecurrenceSet::Cursor(*expansion.set(), pending.from, pending.to),
                             never});
            open_.back().bound = boundOf(open_.back());
            if (open_.back().bound == never) open_.pop_back();
            return;
        }
        auto& open = open_[source];
        SetInstance instance;
        if (!open.cursor.next(instance)) {
            open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(source));
            return;
        }
        const auto* governing = open.segment->segment.governing;
        SeriesExpansion::InstanceTimes times;
        const bool made = expansion.timesOfInstance(instance, governing, expansion_, times);
        open.bound = boundOf(open);
        // A segment with nothing left is never pulled again: it is closed now, not at the end
        // of the stream, so that a chain of many segments holds only those still open.
        if (open.bound == never) open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(source));
        if (!made) return;
        auto& entry = buffer_.emplace_back();
        entry.key = {times.start,
                     series_.uid,
                     governing ? series_.overrideSummaries[expansion.indexOf(*governing)]
                               : std::string_view(series_.summary),
                     series_.ordinal,
                     1,
                     instance.instant};
        entry.instance = instance;
        entry.governing = governing;
        entry.times = times;
        keep();
    }

    // The entry just put last into the buffer joins the heap, unless `after` comes after it.
    void keep() {
        if (after_ && !keyBefore(*after_, buffer_.back().key)) {
            buffer_.pop_back();
            return;
        }
        if (buffer_.size() > 1) std::push_heap(buffer_.begin(), buffer_.end(), entryAfter);
    }

    static sys_seconds boundOf(Open& open) {
        const auto bound = open.cursor.lowerBound();
        if (bound >= farFuture) return never;
        return bound + open.segment->moved - open.segment->margin;
    }

    void add(LXICalendarOccurrence&& occurrence, int kind, sys_seconds instance,
             std::string_view summary) {
        auto& entry = buffer_.emplace_back();
        entry.key = {occurrence.startInstant, series_.uid, summary,
                     series_.ordinal,         kind,        instance};
        entry.whole = std::make_unique<LXICalendarOccurrence>(std::move(occurrence));
        keep();
    }

    const StreamSeries& series_;
    Expansion expansion_;
    const std::optional<OccurrenceKey>& after_;
    std::vector<SeriesEntry> buffer_; // a heap, the earliest key first
    bool ready_ = false;              // its first is the stream's next
    std::size_t nextOverride_ = 0;
    std::vector<Pending> pending_;
    std::size_t nextPending_ = 0;
    std::vector<Open> open_;
};

OccurrenceMerge::OccurrenceMerge(std::vector<const StreamSeries*> series,
                                 const LXICalendarOccurrenceWindow& window, bool byStart,
                                 std::optional<OccurrenceKey> after)
    : window_(window), byStart_(byStart), after_(std::move(after)), unopened_(std::move(series)) {
    std::stable_sort(unopened_.begin(), unopened_.end(), [](const auto* a, const auto* b) {
        return a->expansion.earliestStart() > b->expansion.earliestStart();
    });
}

OccurrenceMerge::~OccurrenceMerge() = default;

namespace {

bool streamAfter(const std::unique_ptr<SeriesStream>& a, const std::unique_ptr<SeriesStream>& b) {
    return keyBefore(b->front()->key, a->front()->key);
}

} // namespace

// Opens every series whose earliest start the stream has reached: none of them can give a key
// before the open streams' first, nor any series later.
void OccurrenceMerge::openReached() {
    while (!unopened_.empty()) {
        const auto earliest = unopened_.back()->expansion.earliestStart();
        if (!open_.empty()) {
            const auto& first = open_.front()->front()->key.start;
            if (first && *first < earliest) return;
        }
        auto stream = std::make_unique<SeriesStream>(*unopened_.back(), window_, byStart_, after_);
        unopened_.pop_back();
        if (!stream->front()) continue;
        open_.push_back(std::move(stream));
        std::push_heap(open_.begin(), open_.end(), streamAfter);
    }
}

bool OccurrenceMerge::next(OccurrenceKey& key, LXICalendarOccurrence& occurrence) {
    if (!unopened_.empty()) openReached();
    if (open_.empty()) return false;
    if (open_.size() > 1) std::pop_heap(open_.begin(), open_.end(), streamAfter);
    auto& stream = *open_.back();
    stream.pop(key, occurrence);
    if (!stream.front())
        open_.pop_back();
    else if (open_.size() > 1)
        std::push_heap(open_.begin(), open_.end(), streamAfter);
    return true;
}

} // namespace morvik::detail
