/*
 * Makes zones whose one period covers all time, and keeps one shared object per offset for the
 * life of the process, so callers asking for the same offset get the same zone.
 */
#include "time/FixedOffsetZone.hpp"

#include "time/TimeZoneRules.hpp"
#include "values/ValueText.hpp"

#include <map>
#include <mutex>

namespace morvik::detail {

namespace {

using namespace std::chrono;

constexpr seconds largestFixedOffset = hours{18};

class FixedOffsetRules final : public TimeZoneRules {
public:
    explicit FixedOffsetRules(seconds offset) : offset_(offset) {}

    // The instant is ignored; the end at the largest instant tells a walk through periods that no
    // change follows.
    LXICalendarTimeZonePeriod periodAt(sys_seconds) const override {
        LXICalendarTimeZonePeriod period;
        period.begin = sys_seconds::min();
        period.end = sys_seconds::max();
        period.offset = offset_;
        return period;
    }

private:
    seconds offset_;
};

std::string nameOfOffset(seconds offset) {
    std::string name = offset < seconds{0} ? "UTC-" : "UTC+";
    // The sign is already written, so hours and minutes come from the magnitude: -19800 seconds
    // gives 5 hours and 1800 seconds over, hence "UTC-05:30".
    const auto magnitude = abs(offset);
    appendFixedDigits(name, static_cast<int>(duration_cast<hours>(magnitude).count()), 2);
    name.push_back(':');
    appendFixedDigits(name, static_cast<int>(duration_cast<minutes>(magnitude % hours{1}).count()),
                      2);
    return name;
}

} // namespace

std::shared_ptr<const LXICalendarTimeZone> fixedOffsetZone(seconds offset) {
    if (abs(offset) > largestFixedOffset) return nullptr;
    // Each offset's zone is made once: there are no more of them than minutes in 36 hours.
    static std::mutex mutex;
    static std::map<seconds, std::shared_ptr<const LXICalendarTimeZone>> zones;
    const std::lock_guard lock(mutex);
    // A new offset inserts a null pointer here, and the reference lets the assignment below fill
    // the map's own entry.
    auto& zone = zones[offset];
    if (!zone)
        zone = std::make_shared<const LXICalendarTimeZone>(
            nameOfOffset(offset), std::make_shared<const FixedOffsetRules>(offset));
    return zone;
}

} // namespace morvik::detail
