#include "occurrences/SeriesClock.hpp"

namespace morvik::detail {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;

sys_seconds SeriesClock::instantOf(local_seconds local) const {
    return zone ? zone->instantOfLocalTime(local) : sys_seconds{local.time_since_epoch()};
}

local_seconds SeriesClock::localOf(sys_seconds instant) const {
    return zone ? zone->localTimeOfInstant(instant) : local_seconds{instant.time_since_epoch()};
}

SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) {
    return {resolver.zoneOfDateTime(dateTime, floatingZone).first};
}

} // namespace morvik::detail
