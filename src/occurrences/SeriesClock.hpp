// How the wall-clock times of a series become instants and back.
#pragma once

#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include <chrono>
#include <memory>

namespace morvik::detail {

// No zone's UTC offset reaches 26 hours either way (a VTIMEZONE's stays under 24, a zone file's
// footer rule under 26), so the wall-clock times of two instants lie less than this further
// apart, or closer together, than the instants themselves.
inline constexpr std::chrono::hours largestOffsetChange{52};

// In the series' zone, or in UTC when it has none.
struct SeriesClock {
    std::shared_ptr<const LXICalendarTimeZone> zone;

    std::chrono::sys_seconds instantOf(std::chrono::local_seconds local) const;
    std::chrono::local_seconds localOf(std::chrono::sys_seconds instant) const;
};

// True for a date or a floating time, whose lengths are taken on the wall clock.
inline bool onWallClock(const LXICalendarDateTime& dateTime) {
    return dateTime.isDate() || dateTime.isFloating();
}

// The clock of a date-time's zone (see LXICalendarTimeZoneResolver::zoneOfDateTime).
SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone);

} // namespace morvik::detail
