#include <morvik/LXICalendarOccurrences.hpp>

#include "model/ComponentTime.hpp"
#include "model/Revisions.hpp"
#include "occurrences/OccurrenceStream.hpp"
#include "platform/Pages.hpp"
#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

namespace morvik::detail {

// What a stream holds: the zones of its calendar objects, its series read once, and either the
// merge that gives them in order or, going back, the stretch of time read last.
struct OccurrenceStreamState {
    std::vector<std::unique_ptr<LXICalendarTimeZoneResolver>> resolvers;
    std::vector<std::unique_ptr<StreamSeries>> series;
    std::uint64_t ordinals = 0;
    // The position to go on after; its texts are what the merge's key views.
    std::optional<LXICalendarOccurrencePosition> after;
    std::optional<OccurrenceKey> lastKey;
    std::unique_ptr<OccurrenceMerge> merge;
    // Going back: the stretches of time read so far end at `upper`, the next is `span` long,
    // and `chunk` holds what the last one gave, in forward order.
    bool backward = false;
    // The window of the whole stream, whose zone and reading each stretch keeps.
    LXICalendarOccurrenceWindow window;
    std::chrono::sys_seconds upper{};
    std::chrono::seconds span{};
    std::vector<StreamEntry> chunk;

    std::vector<const StreamSeries*> seriesList() const {
        std::vector<const StreamSeries*> list;
        list.reserve(series.size());
        for (const auto& one : series)
            list.push_back(one.get());
        return list;
    }
    std::optional<OccurrenceKey> afterKey() const {
        if (!after) return std::nullopt;
        return OccurrenceKey{after->start,  after->uid,  after->summary,
                             after->series, after->kind, after->instance};
    }
    bool nextBackward(OccurrenceKey& key, LXICalendarOccurrence& occurrence);
    // At least as many as the occurrences of the series in the window, absent when one of them
    // cannot tell.
    std::optional<std::uint64_t>
    occurrencesAtMost(const LXICalendarOccurrenceWindow& window) const {
        std::uint64_t most = 0;
        for (const auto& one : series) {
            const auto bound = one->expansion.occurrencesAtMost(window, false);
            if (!bound) return std::nullopt;
            most += *bound;
        }
        return most;
    }
};

} // namespace morvik::detail

namespace {

using morvik::detail::Expansion;
using morvik::detail::farFuture;
using morvik::detail::farPast;
using morvik::detail::isMaster;
using morvik::detail::OccurrenceKey;
using morvik::detail::OccurrenceMerge;
using morvik::detail::OccurrenceStreamState;
using morvik::detail::Overrides;
using morvik::detail::readOverride;
using morvik::detail::revisionsOf;
using morvik::detail::SeriesExpansion;
using morvik::detail::SeriesKey;
using morvik::detail::seriesKeyOf;
using morvik::detail::StreamEntry;
using morvik::detail::StreamSeries;
using std::chrono::sys_seconds;

void addSeries(OccurrenceStreamState& state, SeriesExpansion expansion,
               const LXICalendarTimeZoneResolver& resolver) {
    state.series.push_back(std::make_unique<StreamSeries>(
        morvik::detail::streamSeries(std::move(expansion), resolver, state.ordinals++)));
}

// The series of one component: its recurrence set with its overrides, or a to-do without
// DTSTART on its own. `overrides` may hold components of other UIDs, which are passed over. A
// component whose DTSTART does not read is a fault and gives none. The overrides whose
// RECURRENCE-ID does not read come first, each a series of its own.
void addSeriesOfComponent(OccurrenceStreamState& state,
                          const std::shared_ptr<const LXICalendarComponent>& component,
                          const Overrides& overrides, const Expansion& expansion) {
    const auto startProperty = component->propertyForName(std::string("DTSTART"));
    if (!startProperty) {
        if (!component->isTodo()) return;
        if (auto undated = SeriesExpansion::ofUndatedTodo(component, expansion))
            addSeries(state, std::move(*undated), expansion.resolver);
        return;
    }
    LXICalendarFault error;
    const auto start = expansion.resolver.shownStartOf(*component, &error);
    if (!start) {
        expansion.fault(component, startProperty,
                        morvik::detail::unreadValueReason(
                            "DTSTART", morvik::detail::valueTypeName::dateOrDateTime, error,
                            startProperty->value()));
        return;
    }
    // A series that cannot reach the window keeps its place in the text (positions name the same
    // series in every window) and costs no more than its DTSTART.
    if (!expansion.faults && overrides.empty() &&
        SeriesExpansion::cannotReachWindow(component, *start, expansion)) {
        ++state.ordinals;
        return;
    }
    Overrides alone;
    auto series = SeriesExpansion::ofMaster(component, *start, overrides, expansion, alone);
    for (const auto& override : alone)
        addSeriesOfComponent(state, override, {}, expansion);
    if (series) addSeries(state, std::move(*series), expansion.resolver);
}

// The series of every VEVENT, VTODO and VJOURNAL directly inside the object.
void addSeriesOfObject(OccurrenceStreamState& state,
                       const std::shared_ptr<const LXICalendarObject>& object,
                       const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults) {
    const auto& components = object->components();
    if (!components) return;
    state.resolvers.push_back(
        std::make_unique<LXICalendarTimeZoneResolver>(object, window.reading));
    const auto& resolver = *state.resolvers.back();
    const Expansion expansion{resolver, window, faults};
    // Overrides by type and UID; each goes with the series of both (the first master of both
    // when they have no UID). Each component's key is made once, and one map holds what the
    // series of a key has.
    const auto revisions = revisionsOf(*object);
    struct Group {
        Overrides overrides;
        bool hasMaster = false;
        bool expanded = false;
    };
    struct Listed {
        const std::shared_ptr<LXICalendarComponent>* component;
        bool master;
        Group* group;
        const SeriesKey* key;
    };
    std::map<SeriesKey, Group> groups;
    std::vector<Listed> listed;
    for (const auto& component : *components) {
        if (!morvik::detail::hasOccurrences(*component)) continue;
        const bool master = isMaster(*component);
        auto& [key, group] = *groups.try_emplace(seriesKeyOf(*component)).first;
        if (master)
            group.hasMaster = true;
        else
            group.overrides.push_back(component);
        listed.push_back({&component, master, &group, &key});
    }
    for (const auto& [componentOf, master, group, key] : listed) {
        const auto& component = *componentOf;
        if (!master) {
            if (group->hasMaster) continue;
            // An override without its master stands alone.
            bool standsAlone = false;
            if (auto read = readOverride(component, expansion, standsAlone))
                addSeries(state, SeriesExpansion::ofOverride(std::move(*read), expansion),
                          resolver);
            else if (standsAlone)
                addSeriesOfComponent(state, component, {}, expansion);
            continue;
        }
        // An older revision of the series is not listed.
        const auto found = revisions.find(*key);
        if (found != revisions.end() && found->second.series != component) continue;
        const bool first = !group->expanded;
        group->expanded = true;
        addSeriesOfComponent(state, component, first ? group->overrides : Overrides{}, expansion);
    }
}

std::unique_ptr<OccurrenceStreamState>
stateOfDocuments(const std::vector<const LXICalendar*>& documents,
                 const LXICalendarOccurrenceWindow& window, std::vector<LXICalendarFaults>* faults,
                 const std::optional<LXICalendarOccurrencePosition>& after) {
    auto state = std::make_unique<OccurrenceStreamState>();
    state->after = after;
    if (faults) faults->resize(documents.size());
    for (std::size_t index = 0; index < documents.size(); ++index) {
        if (!documents[index]) continue;
        if (const auto& objects = documents[index]->objects())
            for (const auto& object : *objects)
                addSeriesOfObject(*state, object, window, faults ? &(*faults)[index] : nullptr);
    }
    return state;
}

// The same for one document, its faults added to `faults`.
std::unique_ptr<OccurrenceStreamState>
stateOfDocument(const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
                LXICalendarFaults* faults,
                const std::optional<LXICalendarOccurrencePosition>& after) {
    std::vector<LXICalendarFaults> faultsOfDocument;
    auto state = stateOfDocuments({&document}, window, faults ? &faultsOfDocument : nullptr, after);
    if (faults)
        faults->insert(faults->end(), faultsOfDocument.front().begin(),
                       faultsOfDocument.front().end());
    return state;
}

void startMerge(OccurrenceStreamState& state, const LXICalendarOccurrenceWindow& window,
                bool byStart) {
    state.merge =
        std::make_unique<OccurrenceMerge>(state.seriesList(), window, byStart, state.afterKey());
}

LXICalendarOccurrencePosition positionOf(const OccurrenceKey& key) {
    return {key.start, std::string(key.uid), std::string(key.summary), key.series,
            key.kind,  key.instance};
}

// The occurrences of a window call gathered in blocks and moved at the end into one list of the
// right size, whose room is reserved whole before it is filled (so that a large one may take
// huge pages). The first block grows as a list does, so that a call with few occurrences gives
// that block itself. For the calls whose count cannot be bounded before (see allOf).
class OccurrenceBlocks {
public:
    LXICalendarOccurrence& add() {
        if (blocks_.empty()) blocks_.emplace_back();
        if (blocks_.back().size() == blockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(blockSize);
        }
        return blocks_.back().emplace_back();
    }
    void dropLast() { blocks_.back().pop_back(); }
    std::vector<LXICalendarOccurrence> take() {
        if (blocks_.empty()) return {};
        if (blocks_.size() == 1) return std::move(blocks_.front());
        std::size_t count = 0;
        for (const auto& block : blocks_)
            count += block.size();
        std::vector<LXICalendarOccurrence> list;
        list.reserve(count);
        morvik::detail::adviseRoomFilledWhole(list.data(), list.data() + count);
        for (auto& block : blocks_) {
            std::move(block.begin(), block.end(), std::back_inserter(list));
            block = {};
        }
        return list;
    }

private:
    // About 55 KB a block, which the heap keeps for the next call once it is freed.
    static constexpr std::size_t blockSize = 256;

    std::vector<std::vector<LXICalendarOccurrence>> blocks_;
};

// Beyond this room a bound is not reserved ahead (a bound from limiting parts may lie well above
// the count): the blocks hold what there is.
constexpr std::uint64_t mostReserved = (std::uint64_t{256} << 20) / sizeof(LXICalendarOccurrence);

// Makes each occurrence in a new place that `list` gives, until `next` has none.
template <class List, class Next> void fill(List& list, Next&& next) {
    while (true) {
        auto& slot = list.add();
        if (!next(slot)) {
            list.dropLast();
            return;
        }
    }
}

// A list reserved whole for the most the series can have, each occurrence made in place: every
// byte of it is written once (a century of a daily rule is megabytes, and page faults of fresh
// memory took most of such a call), and a large one may take huge pages. When the bound was well
// above the count, a large list is cut down to its size.
class ReservedList {
public:
    // False, with nothing reserved, when the system refuses that much room: the bound is only
    // a guess at what the list needs, and the blocks then hold it.
    bool reserve(std::uint64_t most) {
        try {
            list_.reserve(static_cast<std::size_t>(most));
        } catch (const std::bad_alloc&) {
            return false;
        }
        morvik::detail::adviseRoomFilledWhole(list_.data(), list_.data() + list_.capacity());
        return true;
    }
    LXICalendarOccurrence& add() { return list_.emplace_back(); }
    void dropLast() { list_.pop_back(); }
    std::vector<LXICalendarOccurrence> take() {
        // A small list keeps its room: cutting it down would cost a copy to save little.
        const std::size_t unused = list_.capacity() - list_.size();
        if (unused > list_.size() && unused * sizeof(LXICalendarOccurrence) > keptRoomBytes)
            list_.shrink_to_fit();
        return std::move(list_);
    }

private:
    static constexpr std::size_t keptRoomBytes = std::size_t{64} << 10;

    std::vector<LXICalendarOccurrence> list_;
};

// The whole of a window call's merge.
std::vector<LXICalendarOccurrence> allOf(OccurrenceStreamState& state,
                                         const LXICalendarOccurrenceWindow& window) {
    startMerge(state, window, false);
    OccurrenceKey key;
    const auto next = [&](LXICalendarOccurrence& into) { return state.merge->next(key, into); };
    const auto most = state.occurrencesAtMost(window);
    if (ReservedList list; most && *most <= mostReserved && list.reserve(*most)) {
        fill(list, next);
        return list.take();
    }
    OccurrenceBlocks blocks;
    fill(blocks, next);
    return blocks.take();
}

// Going back a stretch at a time: one that gives few occurrences makes the next twice as long,
// one that gives many half as long, and one that would hold too many is read again shorter.
constexpr std::size_t fewInStretch = 64;
constexpr std::size_t manyInStretch = 4096;
constexpr std::size_t mostInStretch = 65536;
constexpr std::chrono::seconds firstStretch = std::chrono::days{1};
constexpr std::chrono::seconds longestStretch = std::chrono::years{1000};

} // namespace

bool OccurrenceStreamState::nextBackward(OccurrenceKey& key, LXICalendarOccurrence& occurrence) {
    // Nothing starts before the earliest start of any series.
    auto earliest = farFuture;
    for (const auto& one : series)
        earliest = std::min(earliest, one->expansion.earliestStart());
    const auto afterKey = this->afterKey();
    while (chunk.empty()) {
        if (upper <= earliest) return false;
        const auto from = upper - std::min(span, upper - earliest);
        auto bounds = window;
        bounds.from = from;
        bounds.to = upper;
        OccurrenceMerge stretch(seriesList(), bounds, true, std::nullopt);
        bool tooMany = false;
        StreamEntry entry;
        while (stretch.next(entry.key, entry.occurrence)) {
            if (afterKey && !morvik::detail::keyBefore(entry.key, *afterKey)) continue;
            if (chunk.size() == mostInStretch) {
                tooMany = true;
                break;
            }
            chunk.push_back(std::move(entry));
        }
        if (tooMany) {
            chunk.clear();
            span = std::max(std::chrono::seconds{1}, span / 64);
            continue;
        }
        upper = from;
        if (chunk.size() < fewInStretch) span = std::min(span * 2, longestStretch);
        if (chunk.size() > manyInStretch) span = std::max(std::chrono::seconds{1}, span / 2);
    }
    key = chunk.back().key;
    occurrence = std::move(chunk.back().occurrence);
    chunk.pop_back();
    return true;
}

LXICalendarOccurrenceStream::LXICalendarOccurrenceStream(
    std::unique_ptr<OccurrenceStreamState> state)
    : state_(std::move(state)) {}
LXICalendarOccurrenceStream::LXICalendarOccurrenceStream(LXICalendarOccurrenceStream&&) noexcept =
    default;
LXICalendarOccurrenceStream&
LXICalendarOccurrenceStream::operator=(LXICalendarOccurrenceStream&&) noexcept = default;
LXICalendarOccurrenceStream::~LXICalendarOccurrenceStream() = default;

LXICalendarOccurrenceStream LXICalendarOccurrenceStream::inWindow(
    const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
    LXICalendarFaults* faults, const std::optional<LXICalendarOccurrencePosition>& after) {
    auto state = stateOfDocument(document, window, faults, after);
    startMerge(*state, window, false);
    return LXICalendarOccurrenceStream(std::move(state));
}

LXICalendarOccurrenceStream
LXICalendarOccurrenceStream::inWindow(const std::vector<const LXICalendar*>& documents,
                                      const LXICalendarOccurrenceWindow& window,
                                      std::vector<LXICalendarFaults>* faults,
                                      const std::optional<LXICalendarOccurrencePosition>& after) {
    auto state = stateOfDocuments(documents, window, faults, after);
    startMerge(*state, window, false);
    return LXICalendarOccurrenceStream(std::move(state));
}

LXICalendarOccurrenceStream LXICalendarOccurrenceStream::ofComponent(
    const std::shared_ptr<const LXICalendarComponent>& component,
    const std::vector<std::shared_ptr<const LXICalendarComponent>>& overrides,
    const LXICalendarTimeZoneResolver& resolver, const LXICalendarOccurrenceWindow& window,
    LXICalendarFaults* faults, const std::optional<LXICalendarOccurrencePosition>& after) {
    auto state = std::make_unique<OccurrenceStreamState>();
    state->after = after;
    if (component) addSeriesOfComponent(*state, component, overrides, {resolver, window, faults});
    startMerge(*state, window, false);
    return LXICalendarOccurrenceStream(std::move(state));
}

LXICalendarOccurrenceStream LXICalendarOccurrenceStream::startingFrom(
    const std::vector<const LXICalendar*>& documents, sys_seconds from,
    std::shared_ptr<const LXICalendarTimeZone> floatingZone, std::vector<LXICalendarFaults>* faults,
    const std::optional<LXICalendarOccurrencePosition>& after, LXICalendarReading reading) {
    const LXICalendarOccurrenceWindow window{from, farFuture, std::move(floatingZone), reading};
    auto state = stateOfDocuments(documents, window, faults, after);
    startMerge(*state, window, true);
    return LXICalendarOccurrenceStream(std::move(state));
}

LXICalendarOccurrenceStream LXICalendarOccurrenceStream::startingBefore(
    const std::vector<const LXICalendar*>& documents, sys_seconds before,
    std::shared_ptr<const LXICalendarTimeZone> floatingZone, std::vector<LXICalendarFaults>* faults,
    const std::optional<LXICalendarOccurrencePosition>& after, LXICalendarReading reading) {
    const LXICalendarOccurrenceWindow window{farPast, before, std::move(floatingZone), reading};
    auto state = stateOfDocuments(documents, window, faults, after);
    state->backward = true;
    state->window = window;
    // Going on from a position: its own start may hold occurrences before it in the order.
    state->upper = before;
    if (after && after->start)
        state->upper = std::min(before, *after->start + std::chrono::seconds{1});
    state->span = firstStretch;
    return LXICalendarOccurrenceStream(std::move(state));
}

bool LXICalendarOccurrenceStream::next(LXICalendarOccurrence& into) {
    auto& state = *state_;
    OccurrenceKey key;
    if (!(state.backward ? state.nextBackward(key, into) : state.merge->next(key, into)))
        return false;
    state.lastKey = key;
    return true;
}

std::optional<LXICalendarOccurrence> LXICalendarOccurrenceStream::next() {
    std::optional<LXICalendarOccurrence> occurrence(std::in_place);
    if (!next(*occurrence)) return std::nullopt;
    return occurrence;
}

std::optional<LXICalendarOccurrencePosition> LXICalendarOccurrenceStream::position() const {
    if (!state_->lastKey) return std::nullopt;
    return positionOf(*state_->lastKey);
}

std::vector<LXICalendarOccurrence> LXICalendarOccurrences::occurrencesOfComponent(
    const std::shared_ptr<const LXICalendarComponent>& component, const Overrides& overrides,
    const LXICalendarTimeZoneResolver& resolver, const LXICalendarOccurrenceWindow& window,
    LXICalendarFaults* faults) {
    OccurrenceStreamState state;
    if (component) addSeriesOfComponent(state, component, overrides, {resolver, window, faults});
    return allOf(state, window);
}

std::vector<LXICalendarOccurrence>
LXICalendarOccurrences::occurrencesOfObject(const std::shared_ptr<const LXICalendarObject>& object,
                                            const LXICalendarOccurrenceWindow& window,
                                            LXICalendarFaults* faults) {
    OccurrenceStreamState state;
    if (object) addSeriesOfObject(state, object, window, faults);
    return allOf(state, window);
}

std::vector<LXICalendarOccurrence>
LXICalendarOccurrences::occurrencesOfDocument(const LXICalendar& document,
                                              const LXICalendarOccurrenceWindow& window,
                                              LXICalendarFaults* faults) {
    return allOf(*stateOfDocument(document, window, faults, std::nullopt), window);
}

namespace {

LXText summaryOf(const LXICalendarOccurrence& occurrence) {
    return occurrence.component->propertyTextForName(std::string("SUMMARY"));
}

} // namespace

void LXICalendarOccurrences::sortOccurrences(std::vector<LXICalendarOccurrence>& occurrences) {
    const auto before = [](const LXICalendarOccurrence& a, const LXICalendarOccurrence& b) {
        if (a.startInstant != b.startInstant) {
            if (!a.startInstant || !b.startInstant) return bool(a.startInstant);
            return *a.startInstant < *b.startInstant;
        }
        const auto uidA = a.component->UID(), uidB = b.component->UID();
        if (uidA != uidB) return uidA.value_or("") < uidB.value_or("");
        return summaryOf(a).value_or("") < summaryOf(b).value_or("");
    };
    // The instances of one series come in order already.
    if (!std::is_sorted(occurrences.begin(), occurrences.end(), before))
        std::stable_sort(occurrences.begin(), occurrences.end(), before);
}
