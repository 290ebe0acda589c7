/*
 * Computes the last wall-clock second worth testing against UNTIL, exact unless instantOfLocalTime
 * decides.
 */
#include "recurrence/UntilBound.hpp"

#include "values/CivilCalendar.hpp"

namespace morvik::detail {

std::int64_t UntilBound::latestAdmitted() const {
    if (!until) return endOfLastYear - 1;
    const std::int64_t bound = until->localTime().time_since_epoch().count();
    // A date admits its whole day, up to 23:59:59.
    if (until->isDate())
        return floorDivide(bound, secondsPerDay) * secondsPerDay + secondsPerDay - 1;
    if (!until->isUTC()) return bound;
    return instantOfLocalTime ? bound + 27 * 3600 : bound + offset.count();
}

} // namespace morvik::detail
