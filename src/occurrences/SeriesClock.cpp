/*
 * Turns instants back into values of a given form and bounds a zone's offsets near an instant.
 * clockOfDateTime makes a clock from a date-time; for one in the later pass of a repeated hour it
 * also keeps that wall-clock time, which instantOf then reads as its later instant.
 */
#include "occurrences/SeriesClock.hpp"

#include <algorithm>

namespace morvik::detail {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;

std::optional<LXICalendarDateTime> SeriesClock::valueOf(sys_seconds instant,
                                                        LXICalendarDateTime::Form form,
                                                        const LXICalendarDateTime& like) const {
    const auto local = localOf(instant);
    auto value = valueLike(like, form, local);
    // When clocks go back from 02:00 to 01:00, 01:30 names two instants and the zone answers with
    // the first; for the second the instants differ, so the value is marked as the later pass.
    if (value && value->isZoned() && zone && zone->instantOfLocalTime(local) != instant)
        value = value->inLaterPass();
    return value;
}

SeriesClock::Offsets SeriesClock::offsetsAround(sys_seconds instant) const {
    if (!zone) return {std::chrono::seconds{0}, std::chrono::seconds{0}};
    const auto upTo = instant + largestOffsetChange;
    auto period = zone->periodAt(instant - largestOffsetChange);
    Offsets offsets{period.offset, period.offset};
    for (int changes = 0; period.end <= upTo; ++changes) {
        // Reached when a seventeenth change still falls by upTo; the widest bounds stay correct
        // and end the walk.
        if (changes == 16) return {-largestOffset, largestOffset};
        period = zone->periodAt(period.end);
        offsets.lowest = std::min(offsets.lowest, period.offset);
        offsets.highest = std::max(offsets.highest, period.offset);
    }
    return offsets;
}

SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) {
    SeriesClock clock{resolver.zoneOfDateTime(dateTime, floatingZone).first, std::nullopt};
    if (dateTime.isLaterPass()) clock.laterPass = dateTime.localTime();
    return clock;
}

} // namespace morvik::detail
