// How UNTIL ends a series: the bound, and how an instance's wall-clock time is compared with a
// UTC bound (by an offset, or by the instant its zone gives).
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "values/CivilCalendar.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace morvik::detail {

struct UntilBound {
    using InstantOfLocalTime = std::function<std::chrono::sys_seconds(std::chrono::local_seconds)>;

    std::optional<LXICalendarDateTime> until; // absent: no bound
    std::chrono::seconds offset{0};           // instant = wall clock - offset
    InstantOfLocalTime instantOfLocalTime;    // when set, used in place of offset

    // Whether the instance at wall-clock `instance` lies within UNTIL (inclusive).
    bool admits(std::int64_t instance) const;
    // The latest wall-clock time an instance may have and still be admitted (for a UTC bound
    // with a zone, a bound: the local time it maps to lies within a day of it whatever the zone).
    std::int64_t latestAdmitted() const;
};

// Run for every instance given.
inline bool UntilBound::admits(std::int64_t instance) const {
    if (!until) return true;
    const std::int64_t bound = until->localTime().time_since_epoch().count();
    if (until->isDate())
        return floorDivide(instance, secondsPerDay) <= floorDivide(bound, secondsPerDay);
    if (!until->isUTC()) return instance <= bound;
    const std::int64_t instant =
        instantOfLocalTime
            ? instantOfLocalTime(std::chrono::local_seconds{std::chrono::seconds{instance}})
                  .time_since_epoch()
                  .count()
            : instance - offset.count();
    return instant <= bound;
}

} // namespace morvik::detail
