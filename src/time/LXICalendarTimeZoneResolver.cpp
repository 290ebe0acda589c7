/*
 * Turns the date-times of a calendar object's components into instants. A value first passes
 * through the shown reading, which may move it into the zone of X-WR-TIMEZONE; then its zone is
 * chosen, and its wall-clock time is mapped in that zone. Zone names are looked up among the
 * object's VTIMEZONEs before any other source. Results and the VTIMEZONE index are filled in on
 * demand by const methods, so both are guarded by one mutex. Neither is refreshed here, so a
 * VTIMEZONE changed after its name was resolved has no effect on later answers.
 */
#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include "model/ComponentTime.hpp"
#include "time/ZoneNames.hpp"

#include <string_view>

namespace {

// Only this many different TZIDs that the object's VTIMEZONEs do not define are remembered, so
// that a stream of made-up names costs bounded memory; further ones are looked up again at
// each call, which costs a search of the system's names and no building. The zones of the
// VTIMEZONEs are always remembered: there are no more of them than components.
constexpr std::size_t maximumRemembered = 4096;

// The size test keeps a lone quote from counting as both the opening and the closing one. A quoted
// empty name becomes empty, which resolveName answers with no zone.
std::string_view withoutQuotes(std::string_view tzid) {
    if (tzid.size() >= 2 && tzid.front() == '"' && tzid.back() == '"')
        return tzid.substr(1, tzid.size() - 2);
    return tzid;
}

} // namespace

LXICalendarTimeZoneResolver::LXICalendarTimeZoneResolver(
    std::shared_ptr<const LXICalendarComponent> object, LXICalendarReading reading)
    : object_(std::move(object)) {
    // The name is read once, here, and only for the shown reading; without it asShown returns
    // every value unchanged. The test uses object_ because the parameter has been moved from.
    if (object_ && reading == LXICalendarReading::shown)
        shownName_ = object_->propertyValueForName(std::string("X-WR-TIMEZONE"));
}

std::shared_ptr<LXICalendarTimeZoneResolver>
LXICalendarTimeZoneResolver::resolverWithObject(std::shared_ptr<const LXICalendarComponent> object,
                                                LXICalendarReading reading) {
    return std::make_shared<LXICalendarTimeZoneResolver>(std::move(object), reading);
}

LXText LXICalendarTimeZoneResolver::shownTimeZoneID() const {
    // The name is returned as the object writes it, but only if it resolves to a zone.
    if (!shownName_ || !resolveName(*shownName_).zone) return std::nullopt;
    return shownName_;
}

LXICalendarDateTime LXICalendarTimeZoneResolver::asShown(const LXICalendarComponent& component,
                                                         const LXICalendarDateTime& value) const {
    // Only an event's UTC and floating date-times are moved; dates and times with their own TZID
    // stay as they are.
    if (!shownName_ || !component.isEvent() || value.isDate() || value.isZoned()) return value;
    const auto zone = resolveName(*shownName_).zone;
    if (!zone) return value;
    // A floating time keeps its digits and gains the zone: 09:00 becomes 09:00 in that zone.
    if (!value.isUTC())
        return LXICalendarDateTime::zoned(value.localTime(), *shownName_).value_or(value);
    // The same instant on the zone's wall clock: in an hour the clock repeats, the later pass is
    // named as such, so that the instant is kept.
    const auto instant = *value.utcInstant();
    const auto local = zone->localTimeOfInstant(instant);
    const auto shown = LXICalendarDateTime::zoned(local, *shownName_);
    if (!shown) return value;
    // In New York's autumn change, 05:30 and 06:30 UTC both show 01:30. The first is what the
    // plain local time maps back to and is returned here; the second matches only the later pass,
    // so it must carry that mark or it would move an hour earlier.
    if (zone->instantOfLocalTime(local) == instant) return *shown;
    if (zone->laterInstantOfLocalTime(local) == instant) return shown->inLaterPass();
    return value; // a middle pass of a time shown three times: kept in UTC
}

std::optional<LXICalendarDateTime>
LXICalendarTimeZoneResolver::shownStartOf(const LXICalendarComponent& component,
                                          LXICalendarFault* fault) const {
    const auto start = morvik::detail::startOf(component, fault);
    if (!start) return start;
    // A start that the shown reading changed is final; only an unchanged one is passed on to be
    // read beside the component's end.
    if (auto shown = asShown(component, *start); shown != *start) return shown;
    return morvik::detail::startBesideEnd(component, *start);
}

LXICalendarTimeZoneResolution LXICalendarTimeZoneResolver::resolve(const LXText& tzid) const {
    if (!tzid) return {};
    return resolveName(*tzid);
}

LXICalendarTimeZoneResolution
LXICalendarTimeZoneResolver::resolveName(std::string_view tzid) const {
    const auto name = withoutQuotes(tzid);
    if (name.empty()) return {};
    // Held through the building of a zone too, so that two threads asking for a new name do not
    // both build it, and because resolveUncached changes the index.
    const std::lock_guard lock(mutex_);
    if (const auto found = resolved_.find(name); found != resolved_.end()) return found->second;
    auto resolution = resolveUncached(std::string(name));
    // Names that resolve to nothing are remembered as well and count towards the limit, while
    // VTIMEZONE zones do not. Past the limit the answer is the same, only not kept.
    if (resolution.source == LXICalendarTimeZoneSource::vtimezone ||
        remembered_ < maximumRemembered) {
        resolved_.emplace(name, resolution);
        if (resolution.source != LXICalendarTimeZoneSource::vtimezone) ++remembered_;
    }
    return resolution;
}

std::shared_ptr<const LXICalendarTimeZone>
LXICalendarTimeZoneResolver::timeZoneForTZID(const LXText& tzid) const {
    return resolve(tzid).zone;
}

// The caller must hold mutex_, since the first call fills timezones_.
LXICalendarTimeZoneResolution
LXICalendarTimeZoneResolver::resolveUncached(const std::string& tzid) const {
    using Source = LXICalendarTimeZoneSource;
    if (!timezonesIndexed_) indexTimezones();
    // A VTIMEZONE that yields no zone is passed over for the next one with the same TZID, and the
    // name is looked up elsewhere only when none of them works.
    for (auto [at, end] = timezones_.equal_range(tzid); at != end; ++at)
        if (auto zone = LXICalendarTimeZone::timeZoneWithComponent(at->second))
            return {std::move(zone), Source::vtimezone};
    return morvik::detail::zoneOfName(tzid);
}

// The object's VTIMEZONEs by TZID, each name's in the order of the object, so that resolving a
// TZID does not compare it with every component.
void LXICalendarTimeZoneResolver::indexTimezones() const {
    // Set before the early return, so that an object without components is not examined again at
    // each lookup.
    timezonesIndexed_ = true;
    if (!object_ || !object_->components()) return;
    for (const auto& component : *object_->components())
        if (component && component->isTimezone())
            if (const auto tzid = component->propertyValueForName("TZID"))
                timezones_.emplace(*tzid, component);
}

namespace {

LXICalendarInstant instantIn(const std::shared_ptr<const LXICalendarTimeZone>& zone,
                             std::chrono::local_seconds local, LXICalendarInstantBasis basis,
                             bool laterPass = false) {
    // Without a zone the wall-clock digits are taken as UTC. That is exact for a UTC value; for a
    // floating or unresolved one the basis tells the caller how the instant came about.
    if (!zone) return {std::chrono::sys_seconds{local.time_since_epoch()}, basis};
    return {laterPass ? zone->laterInstantOfLocalTime(local) : zone->instantOfLocalTime(local),
            basis, zone->kindOfLocalTime(local)};
}

} // namespace

// An end (DTEND, DUE) as its instant is read beside the component's DTSTART.
std::optional<LXICalendarDateTime>
LXICalendarTimeZoneResolver::inZoneOfStart(const LXICalendarComponent& component,
                                           const std::optional<LXICalendarDateTime>& end) const {
    if (!end) return end;
    // The start is taken in its shown form, so that the end is compared with the zone the start is
    // really read in. No fault is passed, which keeps trouble with DTSTART from being reported as
    // the end's; without a start, the end is read alone.
    const auto start = shownStartOf(component, nullptr);
    return asShown(component, start ? morvik::detail::inZoneOf(*end, *start) : *end);
}

std::pair<std::shared_ptr<const LXICalendarTimeZone>, LXICalendarInstantBasis>
LXICalendarTimeZoneResolver::zoneOfDateTime(
    const LXICalendarDateTime& dateTime,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) const {
    using Basis = LXICalendarInstantBasis;
    if (dateTime.isUTC()) return {nullptr, Basis::utc};
    if (!dateTime.isZoned()) return {floatingZone, Basis::floating};
    if (auto zone = resolveName(dateTime.timeZoneID()).zone) return {std::move(zone), Basis::zoned};
    // A TZID that names no zone falls back to the floating zone, and the basis keeps it distinct
    // from a truly floating time. That zone may be null, in which case instantIn reads the digits
    // as UTC.
    return {floatingZone, Basis::unresolvedZone};
}

LXICalendarInstant LXICalendarTimeZoneResolver::instantOfDateTime(
    const LXICalendarDateTime& dateTime,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) const {
    const auto [zone, basis] = zoneOfDateTime(dateTime, floatingZone);
    return instantIn(zone, dateTime.localTime(), basis, dateTime.isLaterPass());
}

std::optional<LXICalendarInstant> LXICalendarTimeZoneResolver::instantOfValue(
    const std::optional<LXICalendarDateTime>& dateTime,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) const {
    if (!dateTime) return std::nullopt;
    return instantOfDateTime(*dateTime, floatingZone);
}

std::optional<LXICalendarInstant> LXICalendarTimeZoneResolver::startInstant(
    const LXICalendarComponent& component,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone, LXICalendarFault* error) const {
    return instantOfValue(shownStartOf(component, error), floatingZone);
}

std::optional<LXICalendarInstant> LXICalendarTimeZoneResolver::dueInstant(
    const LXICalendarComponent& component,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone, LXICalendarFault* error) const {
    return instantOfValue(inZoneOfStart(component, morvik::detail::dueOf(component, error)),
                          floatingZone);
}

std::optional<LXICalendarInstant> LXICalendarTimeZoneResolver::recurrenceIDInstant(
    const LXICalendarComponent& component,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone, LXICalendarFault* error) const {
    const auto recurrenceID = component.recurrenceIDDateTime(error);
    if (!recurrenceID) return std::nullopt;
    // Unlike an end, a RECURRENCE-ID is not fitted to the zone of DTSTART; only the shown reading
    // applies.
    return instantOfDateTime(asShown(component, *recurrenceID), floatingZone);
}

std::optional<LXICalendarInstant> LXICalendarTimeZoneResolver::endInstant(
    const LXICalendarComponent& component,
    const std::shared_ptr<const LXICalendarTimeZone>& floatingZone, LXICalendarFault* error) const {
    const auto end = morvik::detail::endOf(component, error);
    if (!end) return std::nullopt;
    if (!end->duration)
        return instantOfValue(inZoneOfStart(component, end->dateTime), floatingZone);
    // With a duration, the date-time held in the result is the start to count from, not the end.
    const auto start = asShown(component, end->dateTime);
    // Resolved once, so that each wall-clock time asked for below is mapped in the start's zone.
    const auto zone = zoneOfDateTime(start, floatingZone);
    return morvik::detail::endAfterDuration(
        start.localTime(), *end->duration,
        [&](std::chrono::local_seconds local) {
            // The later-pass mark belongs to the start's own wall-clock time; any other time
            // reached from it is read in its first pass.
            return instantIn(zone.first, local, zone.second,
                             start.isLaterPass() && local == start.localTime());
        },
        [](LXICalendarInstant instant, std::chrono::seconds exact) {
            // Exact seconds are added to the instant, not to the clock: one hour after 01:30 in
            // New York's first pass is 06:30 UTC, when the clock shows 01:30 again.
            instant.instant += exact;
            return instant;
        });
}
