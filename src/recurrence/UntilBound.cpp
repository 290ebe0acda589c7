#include "recurrence/UntilBound.hpp"

#include "values/CivilCalendar.hpp"

namespace morvik::detail {

bool UntilBound::admits(std::int64_t instance) const {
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

std::int64_t UntilBound::latestAdmitted() const {
    if (!until) return endOfLastYear - 1;
    const std::int64_t bound = until->localTime().time_since_epoch().count();
    if (until->isDate())
        return floorDivide(bound, secondsPerDay) * secondsPerDay + secondsPerDay - 1;
    if (!until->isUTC()) return bound;
    return instantOfLocalTime ? bound + 27 * 3600 : bound + offset.count();
}

} // namespace morvik::detail
