#include "occurrences/SeriesClock.hpp"

#include <algorithm>

namespace morvik::detail {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;

sys_seconds SeriesClock::instantOf(local_seconds local) const {
    return zone ? zone->instantOfLocalTime(local) : sys_seconds{local.time_since_epoch()};
}

local_seconds SeriesClock::localOf(sys_seconds instant) const {
    return zone ? zone->localTimeOfInstant(instant) : local_seconds{instant.time_since_epoch()};
}

SeriesClock::Offsets SeriesClock::offsetsAround(sys_seconds instant) const {
    if (!zone) return {std::chrono::seconds{0}, std::chrono::seconds{0}};
    const auto upTo = instant + largestOffsetChange;
    auto period = zone->periodAt(instant - largestOffsetChange);
    Offsets offsets{period.offset, period.offset};
    for (int changes = 0; period.end <= upTo; ++changes) {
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
    return {resolver.zoneOfDateTime(dateTime, floatingZone).first};
}

} // namespace morvik::detail
