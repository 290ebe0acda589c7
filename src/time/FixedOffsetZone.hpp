// Zones of one UTC offset for all time, for TZIDs that name an offset rather than a place
// ("GMT+0100", "UTC-05:00").
#pragma once

#include <morvik/LXICalendarTimeZone.hpp>

#include <chrono>
#include <memory>

namespace morvik::detail {

// The zone named "UTC+01:00", "UTC-05:30" or "UTC+00:00" after its offset (wall-clock time =
// UTC + offset); nullptr beyond 18 hours either way.
std::shared_ptr<const LXICalendarTimeZone> fixedOffsetZone(std::chrono::seconds offset);

} // namespace morvik::detail
