// Which of several events or to-dos of one UID is the series: calendars often hold successive
// revisions of one series (rising SEQUENCE), or an updated copy appended after the old one.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace morvik::detail {

// A master: an event or a to-do without RECURRENCE-ID.
bool isMaster(const LXICalendarComponent& component);

// SEQUENCE as written (a negative one stays negative); 0 when missing or unread.
std::int64_t sequenceOf(const LXICalendarComponent& component);

// True when `later`, which comes after `earlier` in the text, is the newer revision of the two:
// its SEQUENCE is higher, or equal with a DTSTAMP no earlier (a DTSTAMP that is missing or does
// not read counts as the earliest).
bool isNewerRevision(const LXICalendarComponent& later, const LXICalendarComponent& earlier);

// The masters of one type and UID in a calendar object: the series, and the older revisions it
// replaces, in text order.
struct Revisions {
    std::shared_ptr<LXICalendarComponent> series;
    std::vector<std::shared_ptr<LXICalendarComponent>> older;
};

// By type (true for a to-do) and UID.
using SeriesKey = std::pair<bool, std::string>;
SeriesKey seriesKeyOf(const LXICalendarComponent& component);

// The revisions of every UID among the masters directly inside `object`. A master without a UID
// is a series of its own, never a revision of another: it has no entry.
std::map<SeriesKey, Revisions> revisionsOf(const LXICalendarComponent& object);

} // namespace morvik::detail
