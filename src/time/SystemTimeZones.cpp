#include "time/SystemTimeZones.hpp"

#include "time/PosixTimeZoneRule.hpp"
#include "time/TimeZoneFile.hpp"

#include <algorithm>
#include <date/tz.h>

namespace morvik::detail {

namespace {

using namespace std::chrono;

// date/tz marks the open ends of a zone's first and last periods with instants near its
// calendar's year bounds; anything this far out is an open end.
constexpr sys_seconds farPast{sys_days{year{-32000} / January / 1}};
constexpr sys_seconds farFuture{sys_days{year{32000} / January / 1}};

// The database, read on first use; date/tz makes that first read thread-safe. nullptr when the
// system has no readable database.
const date::tzdb* database() {
    static const date::tzdb* const loaded = []() -> const date::tzdb* {
        try {
            return &date::get_tzdb();
        } catch (...) {
            return nullptr;
        }
    }();
    return loaded;
}

// date/tz keeps the database's zones sorted by name; it throws for a name it does not hold,
// which is too slow to meet for every made-up name, so names are looked up here first.
bool holdsZoneNamed(const date::tzdb& db, std::string_view name) {
    const auto found = std::lower_bound(
        db.zones.begin(), db.zones.end(), name,
        [](const date::time_zone& zone, std::string_view wanted) { return zone.name() < wanted; });
    return found != db.zones.end() && found->name() == name;
}

LXICalendarTimeZonePeriod periodOf(const date::sys_info& info) {
    LXICalendarTimeZonePeriod period;
    period.begin = info.begin <= farPast ? sys_seconds::min() : info.begin;
    period.end = info.end >= farFuture ? sys_seconds::max() : info.end;
    period.offset = info.offset;
    period.daylight = info.save != minutes{0};
    period.abbreviation = info.abbrev;
    return period;
}

// A zone as its file gives it: date/tz's periods up to the last transition, the footer rule
// from there on.
class SystemZoneRules final : public TimeZoneRules {
public:
    SystemZoneRules(const date::time_zone* zone, std::optional<PosixTimeZoneRule> footer)
        : zone_(zone), footer_(std::move(footer)) {
        lastTransition_ = zone_->get_info(farFuture).begin;
    }

    LXICalendarTimeZonePeriod periodAt(sys_seconds instant) const override {
        if (!footer_ || instant < lastTransition_) return periodOf(zone_->get_info(instant));
        auto period = footer_->periodAt(instant);
        period.begin = std::max(period.begin, lastTransition_);
        return period;
    }

private:
    const date::time_zone* zone_;
    std::optional<PosixTimeZoneRule> footer_;
    sys_seconds lastTransition_;
};

} // namespace

std::shared_ptr<const TimeZoneRules> systemZoneRules(std::string_view name) {
    const auto* db = database();
    if (!db || !holdsZoneNamed(*db, name)) return nullptr;
    try {
        const auto* zone = date::locate_zone(name);
        std::optional<PosixTimeZoneRule> footer;
        if (const auto text = zoneFileFooter(std::string(name)))
            footer = PosixTimeZoneRule::fromString(*text);
        // The first question makes date/tz read the zone's file; a file it cannot read throws
        // here, not later.
        return std::make_shared<const SystemZoneRules>(zone, std::move(footer));
    } catch (...) {
        return nullptr;
    }
}

std::size_t mostSystemZoneNameParts() {
    static const std::size_t parts = [] {
        std::size_t most = 0;
        if (const auto* db = database())
            for (const auto& zone : db->zones) {
                const auto name = zone.name();
                most = std::max<std::size_t>(
                    most, static_cast<std::size_t>(std::count(name.begin(), name.end(), '/')) + 1);
            }
        return most;
    }();
    return parts;
}

std::vector<std::string> systemZoneNames() {
    std::vector<std::string> names;
    const auto* db = database();
    if (!db) return names;
    for (const auto& zone : db->zones)
        names.emplace_back(zone.name());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerCase);
    return lower;
}

// The names of the database by their lower-case form, made once. With the system's own
// database, date/tz holds every alias as a zone of its own.
struct NameIgnoringCase {
    std::string lower;
    std::string_view name; // into the database, which lives as long as the process
};

const std::vector<NameIgnoringCase>& namesIgnoringCase() {
    static const std::vector<NameIgnoringCase> names = [] {
        std::vector<NameIgnoringCase> made;
        if (const auto* db = database()) {
            for (const auto& zone : db->zones)
                made.push_back({lowerCased(zone.name()), zone.name()});
        }
        std::sort(made.begin(), made.end(),
                  [](const auto& a, const auto& b) { return a.lower < b.lower; });
        return made;
    }();
    return names;
}

} // namespace

std::optional<std::string_view> systemZoneNameIgnoringCase(std::string_view name) {
    const auto& names = namesIgnoringCase();
    const auto lower = lowerCased(name);
    const auto found =
        std::lower_bound(names.begin(), names.end(), lower,
                         [](const NameIgnoringCase& entry, const std::string& wanted) {
                             return entry.lower < wanted;
                         });
    if (found == names.end() || found->lower != lower) return std::nullopt;
    return found->name;
}

} // namespace morvik::detail
