#include "occurrences/SeriesClock.hpp"

#include <algorithm>

namespace morvik::detail {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;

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
