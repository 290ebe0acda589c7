// How the wall-clock times of a series become instants and back.
#pragma once

#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include <chrono>
#include <memory>

namespace morvik::detail {

// In the series' zone, or in UTC when it has none.
struct SeriesClock {
    std::shared_ptr<const LXICalendarTimeZone> zone;

    std::chrono::sys_seconds instantOf(std::chrono::local_seconds local) const;
    std::chrono::local_seconds localOf(std::chrono::sys_seconds instant) const;
};

// The clock of a date-time's zone (see LXICalendarTimeZoneResolver::zoneOfDateTime).
SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone);

} // namespace morvik::detail
