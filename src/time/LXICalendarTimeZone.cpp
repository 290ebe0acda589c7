#include <morvik/LXICalendarTimeZone.hpp>

#include "time/SystemTimeZones.hpp"
#include "time/TimeZoneRules.hpp"
#include "time/TransitionTable.hpp"
#include "time/VTimeZoneRules.hpp"
#include "time/VTimeZoneWriter.hpp"
#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <mutex>

namespace {

using namespace std::chrono;

// The span of the quick table.
constexpr sys_seconds tableFrom{sys_days{year{1900} / January / 1}};
constexpr sys_seconds tableTo{sys_days{year{2150} / January / 1}};

// More than any UTC offset a zone can have, so that the periods met between a wall-clock time
// read as UTC, less and plus this margin, hold every instant that shows that time.
constexpr seconds localSearchMargin = hours{48};
// Bounds the walk for zones with absurdly many changes in a few days.
constexpr int maximumPeriodsWalked = 64;
// A VTIMEZONE is often read for one or two times: its quick table, which expands its rules over
// the table's whole span, waits until it has answered this many questions without it.
constexpr unsigned questionsBeforeVTimeZoneTable = 64;

sys_seconds heldInRange(sys_seconds instant) {
    return std::clamp(instant, morvik::detail::farPast, morvik::detail::farFuture);
}

// An instant whose offset shows the wall-clock time, found from the offset the time would have
// read as UTC; for zones with too many changes around the time to walk them all.
std::optional<sys_seconds> instantShowing(const morvik::detail::TimeZoneRules& rules,
                                          sys_seconds wall) {
    auto offset = rules.periodAt(wall).offset;
    for (int tries = 0; tries < 4; ++tries) {
        const auto shown = rules.periodAt(wall - offset).offset;
        if (shown == offset) return wall - offset;
        offset = shown;
    }
    return std::nullopt;
}

} // namespace

LXICalendarTimeZone::LXICalendarTimeZone(std::string name,
                                         std::shared_ptr<const morvik::detail::TimeZoneRules> rules,
                                         unsigned questionsBeforeQuickTable)
    : name_(std::move(name)), rules_(std::move(rules)),
      table_(std::make_shared<const morvik::detail::DeferredTransitionTable>(
          rules_, tableFrom, tableTo, questionsBeforeQuickTable)) {}

std::shared_ptr<const LXICalendarTimeZone>
LXICalendarTimeZone::timeZoneWithName(const LXText& name) {
    if (!name || name->empty()) return nullptr;
    // Unknown names are not remembered, so that a stream of made-up names costs no memory.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LXICalendarTimeZone>, std::less<>> zones;
    const std::lock_guard lock(mutex);
    if (const auto found = zones.find(*name); found != zones.end()) return found->second;
    auto rules = morvik::detail::systemZoneRules(*name);
    if (!rules) return nullptr;
    auto zone = std::make_shared<const LXICalendarTimeZone>(*name, std::move(rules));
    zones.emplace(*name, zone);
    return zone;
}

std::shared_ptr<const LXICalendarTimeZone> LXICalendarTimeZone::timeZoneWithComponent(
    const std::shared_ptr<const LXICalendarComponent>& component, LXICalendarFault* fault) {
    if (!component) return nullptr;
    auto rules = morvik::detail::VTimeZoneRules::fromComponent(*component, fault);
    if (!rules) return nullptr;
    return std::make_shared<const LXICalendarTimeZone>(
        component->propertyValueForName("TZID").value_or(""), std::move(rules),
        questionsBeforeVTimeZoneTable);
}

std::vector<std::string> LXICalendarTimeZone::systemTimeZoneNames() {
    return morvik::detail::systemZoneNames();
}

std::shared_ptr<LXICalendarComponent> LXICalendarTimeZone::timeZoneComponent(sys_seconds from,
                                                                             sys_seconds to) const {
    return morvik::detail::vTimeZoneOfZone(*this, from, to);
}

LXICalendarTimeZonePeriod LXICalendarTimeZone::periodAt(sys_seconds instant) const {
    return rules_->periodAt(heldInRange(instant));
}

seconds LXICalendarTimeZone::offsetAt(sys_seconds instant) const {
    if (const auto* table = table_->table(); table && table->coversInstant(instant))
        return table->offsetAt(instant);
    return periodAt(instant).offset;
}

std::string LXICalendarTimeZone::abbreviationAt(sys_seconds instant) const {
    return periodAt(instant).abbreviation;
}

local_seconds LXICalendarTimeZone::localTimeOfInstant(sys_seconds instant) const {
    const auto held = heldInRange(instant);
    return local_seconds{held.time_since_epoch() + offsetAt(held)};
}

sys_seconds LXICalendarTimeZone::instantOfLocalTime(local_seconds local) const {
    return mapLocalTime(local).instant;
}

LXICalendarLocalTimeKind LXICalendarTimeZone::kindOfLocalTime(local_seconds local) const {
    return mapLocalTime(local).kind;
}

// The periods after the first instant's that show the time again, as mapLocalTime walks them:
// each shows it at most once, at wall - offset.
sys_seconds LXICalendarTimeZone::laterInstantOfLocalTime(local_seconds local) const {
    const auto [first, kind] = mapLocalTime(local);
    if (kind != LXICalendarLocalTimeKind::repeated) return first;
    const sys_seconds wall = heldInRange(sys_seconds{local.time_since_epoch()});
    auto later = first;
    auto period = periodAt(first);
    for (int walked = 0; walked < maximumPeriodsWalked && period.end != sys_seconds::max() &&
                         period.end <= wall + localSearchMargin;
         ++walked) {
        period = periodAt(period.end);
        const sys_seconds candidate = wall - period.offset;
        if (period.begin <= candidate && candidate < period.end) later = candidate;
    }
    return later;
}

// Walks the periods around the wall-clock time in time order. Each period shows the time at
// most once (at wall - offset); the first period that does gives the first occurrence. A time
// that no period shows lies in a gap, which opens where a period's first shown time is already
// past it: the period before the gap gives the offset.
LXICalendarTimeZone::LocalTimeMapping LXICalendarTimeZone::mapLocalTime(local_seconds local) const {
    if (const auto* table = table_->table(); table && table->coversLocalTime(local)) {
        const auto [instant, kind] = table->instantOfLocalTime(local);
        return {instant, kind};
    }
    const sys_seconds wall = heldInRange(sys_seconds{local.time_since_epoch()});
    auto period = rules_->periodAt(wall - localSearchMargin);
    std::optional<sys_seconds> first;
    int occurrences = 0;
    seconds offsetBefore = period.offset;
    bool walkedAll = false;
    for (int walked = 0; walked < maximumPeriodsWalked; ++walked) {
        const sys_seconds candidate = wall - period.offset;
        if (period.begin <= candidate && candidate < period.end) {
            if (!first) first = candidate;
            ++occurrences;
        } else if (!first && candidate < period.begin) {
            return {wall - offsetBefore, LXICalendarLocalTimeKind::skipped};
        }
        if (period.end == sys_seconds::max() || period.end > wall + localSearchMargin) {
            walkedAll = true;
            break;
        }
        offsetBefore = period.offset;
        period = rules_->periodAt(period.end);
    }
    if (!first && !walkedAll)
        if (const auto shown = instantShowing(*rules_, wall))
            return {*shown, LXICalendarLocalTimeKind::unique};
    if (!first) return {wall - offsetBefore, LXICalendarLocalTimeKind::skipped};
    return {*first, occurrences > 1 ? LXICalendarLocalTimeKind::repeated
                                    : LXICalendarLocalTimeKind::unique};
}
