#include "time/VTimeZoneWriter.hpp"

#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarProperty.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarUTCOffset.hpp>

#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <tuple>

namespace morvik::detail {

namespace {

using namespace std::chrono;

// The changes a span may hold, and those read after it to see how long a rule goes on.
constexpr std::size_t maximumOnsets = 100000;
// A yearly rule that gives a zone's changes up to here is written as going on for ever. Zone
// files list their changes up to about 2037 and leave the years after to one rule, so a rule
// still holding in 2200 is that rule.
constexpr sys_seconds ruleHorizon{sys_days{year{2200} / January / 1}};
constexpr sys_seconds firstInstant{sys_days{year{1} / January / 1} + days{1}};
constexpr sys_seconds lastInstant{seconds{endOfLastYear} - days{1}};

struct Onset {
    sys_seconds at;
    seconds offsetFrom;
    seconds offsetTo;
    bool daylight = false;
    std::string name;

    // The onset on the clock before the change, as an observance's DTSTART and RDATE give it.
    local_seconds local() const { return local_seconds{at.time_since_epoch() + offsetFrom}; }
};

bool sameKind(const Onset& a, const Onset& b) {
    return std::tie(a.offsetFrom, a.offsetTo, a.daylight, a.name) ==
           std::tie(b.offsetFrom, b.offsetTo, b.daylight, b.name);
}

bool changesSomething(const LXICalendarTimeZonePeriod& before,
                      const LXICalendarTimeZonePeriod& after) {
    return before.offset != after.offset || before.daylight != after.daylight ||
           before.abbreviation != after.abbreviation;
}

struct ZoneOnsets {
    std::vector<Onset> onsets; // in time order
    std::size_t inSpan = 0;    // the first ones, those before the span's end
    sys_seconds knownUntil;    // every onset before this is among them
};

// The onset that starts the period holding `from` (at `from` itself when that period has no
// start a DTSTART can hold), then every change up to `until`, at most `limit` of them.
ZoneOnsets onsetsOfZone(const LXICalendarTimeZone& zone, sys_seconds from, sys_seconds spanEnd,
                        sys_seconds until, std::size_t limit) {
    ZoneOnsets found;
    auto period = zone.periodAt(from);
    if (period.begin > firstInstant) {
        const auto before = zone.periodAt(period.begin - seconds{1});
        found.onsets.push_back(
            {period.begin, before.offset, period.offset, period.daylight, period.abbreviation});
    } else {
        found.onsets.push_back(
            {from, period.offset, period.offset, period.daylight, period.abbreviation});
    }
    found.knownUntil = until;
    while (period.end != sys_seconds::max() && period.end < until) {
        if (found.onsets.size() >= limit) {
            found.knownUntil = period.end;
            break;
        }
        const auto next = zone.periodAt(period.end);
        if (next.end <= period.end) break;
        if (changesSomething(period, next))
            found.onsets.push_back(
                {next.begin, period.offset, next.offset, next.daylight, next.abbreviation});
        period = next;
    }
    found.inSpan = static_cast<std::size_t>(
        std::partition_point(found.onsets.begin(), found.onsets.end(),
                             [&](const Onset& onset) { return onset.at < spanEnd; }) -
        found.onsets.begin());
    return found;
}

// A yearly change on one weekday of a month, within seven days from a first day (or the last
// such weekday), at one time of day on the clock before it.
struct YearlyRule {
    unsigned month = 1;
    unsigned weekday = 0;  // 0 is Sunday
    unsigned firstDay = 0; // 0: the last such weekday of the month
    seconds timeOfDay{0};

    std::optional<local_seconds> instanceIn(std::int64_t year) const {
        if (year < 1 || year > lastYear) return std::nullopt;
        const unsigned length = daysInMonth(year, month);
        const unsigned start = firstDay == 0 ? length - 6 : firstDay;
        if (start + 6 > length) return std::nullopt;
        const auto first = dayNumber(year, month, start);
        const auto day = first + static_cast<std::int64_t>((weekday + 7 - weekdayOfDay(first)) % 7);
        return local_seconds{seconds{day * secondsPerDay} + timeOfDay};
    }

    LXICalendarRecurrenceRule recurrence() const {
        LXICalendarRecurrenceRule rule;
        rule.frequency = LXICalendarFrequency::Yearly;
        rule.byMonth = {static_cast<std::int32_t>(month)};
        const std::chrono::weekday day{weekday};
        if (firstDay == 0) {
            rule.byDay = {{-1, day}};
        } else if ((firstDay - 1) % 7 == 0) {
            rule.byDay = {{static_cast<std::int32_t>((firstDay - 1) / 7 + 1), day}};
        } else {
            rule.byDay = {{0, day}};
            for (unsigned monthDay = firstDay; monthDay < firstDay + 7; ++monthDay)
                rule.byMonthDay.push_back(static_cast<std::int32_t>(monthDay));
        }
        return rule;
    }
};

struct LocalFields {
    DayFields day;
    seconds timeOfDay;
};

LocalFields fieldsOf(local_seconds local) {
    const auto count = local.time_since_epoch().count();
    return {fieldsOfDay(floorDivide(count, secondsPerDay)),
            seconds{floorModulo(count, secondsPerDay)}};
}

// The rules that may give an onset: its weekday as the nth or the last of its month, or, for
// rules such as "the Friday before the last Sunday", within the seven days from the earliest
// day the same weekday took in the years before that fit in seven days with it.
std::vector<YearlyRule> candidateRules(const std::vector<const Onset*>& onsets) {
    const auto last = fieldsOf(onsets.back()->local());
    const YearlyRule base{last.day.month, last.day.weekday, 0, last.timeOfDay};
    std::vector<YearlyRule> candidates;
    if (last.day.monthDay <= 28) {
        auto nth = base;
        nth.firstDay = (last.day.monthDay - 1) / 7 * 7 + 1;
        candidates.push_back(nth);
    }
    if (last.day.monthDay + 7 > last.day.monthLength) candidates.push_back(base);
    unsigned earliest = last.day.monthDay, latest = last.day.monthDay;
    auto year = last.day.year;
    for (auto onset = onsets.rbegin() + 1; onset != onsets.rend(); ++onset) {
        const auto fields = fieldsOf((*onset)->local());
        if (fields.day.year != --year || fields.day.month != base.month ||
            fields.day.weekday != base.weekday || fields.timeOfDay != base.timeOfDay ||
            std::max(latest, fields.day.monthDay) > std::min(earliest, fields.day.monthDay) + 6)
            break;
        earliest = std::min(earliest, fields.day.monthDay);
        latest = std::max(latest, fields.day.monthDay);
    }
    const unsigned shortest = base.month == 2 ? 28 : last.day.monthLength;
    if ((earliest - 1) % 7 != 0 && earliest + 6 <= shortest) {
        auto window = base;
        window.firstDay = earliest;
        candidates.push_back(window);
    }
    return candidates;
}

// How a rule fits the onsets of one kind: how many of the last ones in the span it gives (in
// consecutive years), and whether it gives every one after the span up to the rule horizon.
struct RuleFit {
    YearlyRule rule;
    std::size_t lastInSpan = 0;
    bool endless = false;
};

RuleFit fitOf(const YearlyRule& rule, const std::vector<const Onset*>& inSpan,
              const std::vector<const Onset*>& after, sys_seconds knownUntil, bool knownToHorizon) {
    RuleFit fit{rule};
    auto year = fieldsOf(inSpan.back()->local()).day.year;
    const auto lastYearInSpan = year;
    for (auto onset = inSpan.rbegin(); onset != inSpan.rend(); ++onset, --year) {
        if (rule.instanceIn(year) != (*onset)->local()) break;
        ++fit.lastInSpan;
    }
    if (fit.lastInSpan == 0) return fit;
    year = lastYearInSpan + 1;
    for (const auto* next = after.data(); year <= lastYear; ++year, ++next) {
        const auto instance = rule.instanceIn(year);
        if (!instance) break;
        if (sys_seconds{instance->time_since_epoch()} - inSpan.back()->offsetFrom >= knownUntil) {
            fit.endless = knownToHorizon;
            break;
        }
        if (next == after.data() + after.size() || (*next)->local() != *instance) break;
    }
    if (year > lastYear) fit.endless = true;
    return fit;
}

// The rule that gives the most of the last onsets of one kind in the span and every one after
// it, if there is one. (A rule that ends would need an UNTIL, which some readers refuse beside
// the floating DTSTART of an observance; those onsets are RDATEs instead.)
std::optional<RuleFit> ruleOfLastOnsets(const std::vector<const Onset*>& inSpan,
                                        const std::vector<const Onset*>& after,
                                        const ZoneOnsets& zone, sys_seconds horizon) {
    std::optional<RuleFit> best;
    for (const auto& candidate : candidateRules(inSpan)) {
        const auto fit =
            fitOf(candidate, inSpan, after, zone.knownUntil, zone.knownUntil == horizon);
        if (fit.endless && fit.lastInSpan > 0 && (!best || fit.lastInSpan > best->lastInSpan))
            best = fit;
    }
    return best;
}

std::shared_ptr<LXICalendarComponent> observanceStartingAt(const Onset& onset) {
    auto observance =
        LXICalendarComponent::componentWithType(onset.daylight ? "DAYLIGHT" : "STANDARD");
    if (const auto start = LXICalendarDateTime::floating(onset.local()))
        observance->setPropertyDateTime(*start, "DTSTART");
    if (const auto from = LXICalendarUTCOffset::withSeconds(onset.offsetFrom))
        observance->setPropertyUTCOffset(*from, "TZOFFSETFROM");
    if (const auto to = LXICalendarUTCOffset::withSeconds(onset.offsetTo))
        observance->setPropertyUTCOffset(*to, "TZOFFSETTO");
    if (!onset.name.empty()) observance->setPropertyText(onset.name, "TZNAME");
    return observance;
}

void addRecurrenceDate(LXICalendarComponent& observance, const Onset& onset) {
    const auto date = LXICalendarDateTime::floating(onset.local());
    if (!date) return;
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName("RDATE");
    property->setDateTimeValue(*date);
    observance.addProperty(property);
}

struct Observance {
    sys_seconds start;
    std::shared_ptr<LXICalendarComponent> component;
};

// The observances of one kind of onset: the last ones a rule gives as an RRULE, the others as
// DTSTART and RDATEs.
void addObservancesOfKind(std::vector<Observance>& observances,
                          const std::vector<const Onset*>& inSpan,
                          const std::vector<const Onset*>& after, const ZoneOnsets& zone,
                          sys_seconds horizon) {
    const auto fit = ruleOfLastOnsets(inSpan, after, zone, horizon);
    const std::size_t listed = inSpan.size() - (fit ? fit->lastInSpan : 0);
    if (listed > 0) {
        auto observance = observanceStartingAt(*inSpan.front());
        for (std::size_t index = 1; index < listed; ++index)
            addRecurrenceDate(*observance, *inSpan[index]);
        observances.push_back({inSpan.front()->at, std::move(observance)});
    }
    if (!fit) return;
    const auto& first = *inSpan[listed];
    auto observance = observanceStartingAt(first);
    observance->setPropertyValue(fit->rule.recurrence().description(), "RRULE");
    observances.push_back({first.at, std::move(observance)});
}

} // namespace

std::shared_ptr<LXICalendarComponent> vTimeZoneOfZone(const LXICalendarTimeZone& zone,
                                                      sys_seconds from, sys_seconds to) {
    from = std::clamp(from, firstInstant, lastInstant);
    to = std::clamp(to, firstInstant, lastInstant);
    if (from >= to) return nullptr;
    const auto horizon = std::min(std::max(to + days{800}, ruleHorizon), lastInstant);
    const auto found = onsetsOfZone(zone, from, to, horizon, 2 * maximumOnsets);
    if (found.inSpan > maximumOnsets || found.knownUntil < to) return nullptr;

    // The onsets by kind, kinds in the order they first occur.
    std::vector<std::vector<const Onset*>> kinds, kindsAfter;
    for (std::size_t index = 0; index < found.onsets.size(); ++index) {
        const auto& onset = found.onsets[index];
        auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& ofKind) {
            return sameKind(*ofKind.front(), onset);
        });
        if (kind == kinds.end()) {
            if (index >= found.inSpan) continue;
            kinds.emplace_back();
            kindsAfter.emplace_back();
            kind = kinds.end() - 1;
        }
        (index < found.inSpan ? *kind : kindsAfter[kind - kinds.begin()]).push_back(&onset);
    }
    std::vector<Observance> observances;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind)
        addObservancesOfKind(observances, kinds[kind], kindsAfter[kind], found, horizon);
    std::stable_sort(observances.begin(), observances.end(),
                     [](const Observance& a, const Observance& b) { return a.start < b.start; });

    auto component = LXICalendarComponent::timezone();
    component->setPropertyText(zone.name(), "TZID");
    for (const auto& observance : observances)
        component->addComponent(observance.component);
    return component;
}

} // namespace morvik::detail
