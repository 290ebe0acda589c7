/*
 * Picks the series for each type and UID among an object's direct masters, in a single pass. Each
 * further master is compared with the current holder by SEQUENCE, then by DTSTAMP, and the loser
 * goes to the older list.
 */
#include "model/Revisions.hpp"

namespace morvik::detail {

namespace {

// DTSTAMP as an instant; the earliest of all when it is missing or does not read.
std::chrono::sys_seconds stampOf(const LXICalendarComponent& component) {
    const auto stamp = component.propertyDateTimeForName(std::string("DTSTAMP"));
    // A stamp that isn't UTC counts as missing too, so utcInstant() is dereferenced only for a UTC
    // one.
    if (!stamp || !stamp->isUTC()) return std::chrono::sys_seconds::min();
    return *stamp->utcInstant();
}

} // namespace

bool isMaster(const LXICalendarComponent& component) {
    return (component.isEvent() || component.isTodo()) &&
           !component.hasPropertyForName(std::string("RECURRENCE-ID"));
}

std::int64_t sequenceOf(const LXICalendarComponent& component) {
    return static_cast<std::int64_t>(component.sequenceNumber());
}

bool isNewerRevision(const LXICalendarComponent& later, const LXICalendarComponent& earlier) {
    const auto laterSequence = sequenceOf(later), earlierSequence = sequenceOf(earlier);
    if (laterSequence != earlierSequence) return laterSequence > earlierSequence;
    return stampOf(later) >= stampOf(earlier);
}

SeriesKey seriesKeyOf(const LXICalendarComponent& component) {
    return {component.isTodo(), component.UID().value_or("")};
}

std::map<SeriesKey, Revisions> revisionsOf(const LXICalendarComponent& object) {
    std::map<SeriesKey, Revisions> revisions;
    const auto& components = object.components();
    if (!components) return revisions;
    for (const auto& component : *components) {
        // Without the UID check, seriesKeyOf would put masters lacking one under the empty UID and
        // merge them as revisions.
        if (!component || !isMaster(*component) || !component->UID()) continue;
        auto& found = revisions[seriesKeyOf(*component)];
        if (!found.series) {
            found.series = component;
        } else if (isNewerRevision(*component, *found.series)) {
            // With SEQUENCE 0, 2, 1 in the text, 2 displaces 0 here and 1 is then filed below: 2
            // is the series, 0 and 1 are older.
            found.older.push_back(std::move(found.series));
            found.series = component;
        } else {
            found.older.push_back(component);
        }
    }
    return revisions;
}

} // namespace morvik::detail
