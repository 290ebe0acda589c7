// The occurrences of many series as one stream in order, each made when the reader asks for it:
// every series gives its own in order of their keys (holding those that a change of offset takes
// out of order until nothing earlier can come), and a merge picks the earliest of them, opening a
// series only once the stream reaches its first start.
#pragma once

#include "occurrences/SeriesExpansion.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

// Where an occurrence stands in a stream's order: by start (an undated to-do after every other),
// then UID, then SUMMARY, then the series' place in the text, then within the series the
// overrides' own occurrences before the instances of the set, each by the instant they replace.
struct OccurrenceKey {
    std::optional<std::chrono::sys_seconds> start;
    std::string_view uid, summary;
    std::uint64_t series = 0;
    int kind = 0; // 0: an override's own occurrence or a series of one; 1: an instance of the set
    std::chrono::sys_seconds instance{};
};

bool keyBefore(const OccurrenceKey& a, const OccurrenceKey& b);

struct StreamEntry {
    OccurrenceKey key;
    LXICalendarOccurrence occurrence;

    StreamEntry() = default;
    StreamEntry(const OccurrenceKey& key, LXICalendarOccurrence&& occurrence)
        : key(key), occurrence(std::move(occurrence)) {}
};

// A series read for the streams: its expansion, the texts its keys compare, its place in the
// text and the resolver of its calendar object.
struct StreamSeries {
    SeriesExpansion expansion;
    const LXICalendarTimeZoneResolver* resolver;
    std::uint64_t ordinal;
    std::string uid;
    std::string summary;                        // of the series' own component
    std::vector<std::string> overrideSummaries; // of its overrides, in their order
};

// Reads the SUMMARY texts of a series for its keys.
StreamSeries streamSeries(SeriesExpansion expansion, const LXICalendarTimeZoneResolver& resolver,
                          std::uint64_t ordinal);

class SeriesStream;

// The occurrences of the series in the window (by start alone with `byStart`) in order of their
// keys, after `after` when it is given. The series, and the texts `after` views, must outlive
// the merge.
class OccurrenceMerge {
public:
    OccurrenceMerge(std::vector<const StreamSeries*> series,
                    const LXICalendarOccurrenceWindow& window, bool byStart,
                    std::optional<OccurrenceKey> after);
    OccurrenceMerge(const OccurrenceMerge&) = delete;
    OccurrenceMerge& operator=(const OccurrenceMerge&) = delete;
    ~OccurrenceMerge();

    // Moves the next entry into `key` and `occurrence`; false once there is none.
    bool next(OccurrenceKey& key, LXICalendarOccurrence& occurrence);

private:
    void openReached();

    LXICalendarOccurrenceWindow window_;
    bool byStart_;
    std::optional<OccurrenceKey> after_;
    std::vector<const StreamSeries*> unopened_;       // latest earliest start first
    std::vector<std::unique_ptr<SeriesStream>> open_; // a heap by the key of each one's next
};

} // namespace morvik::detail
