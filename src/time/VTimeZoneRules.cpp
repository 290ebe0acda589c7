#include "time/VTimeZoneRules.hpp"

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "time/ObservanceRecurrence.hpp"
#include "values/CivilCalendar.hpp"
#include "values/PropertyFault.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using namespace std::chrono;

// The calendar, weekdays included, repeats after exactly this long.
constexpr days calendarCycle{daysPerCycle};
// Onsets expanded per rule, and in all: a rule of hourly onsets cannot fill the memory or take
// long.
constexpr std::size_t maximumOnsetsPerRule = 20000;
constexpr std::size_t maximumOnsets = 100000;
constexpr local_seconds endOfYear9999{seconds{endOfLastYear}};

// An endless rule repeats with the calendar when its interval divides the cycle in its unit.
bool repeatsWithTheCalendar(const LXICalendarRecurrenceRule& rule) {
    using Frequency = LXICalendarFrequency;
    std::int64_t unitsPerCycle = 0;
    switch (rule.frequency) {
    case Frequency::Yearly:
        unitsPerCycle = 400;
        break;
    case Frequency::Monthly:
        unitsPerCycle = 4800;
        break;
    case Frequency::Weekly:
        unitsPerCycle = calendarCycle.count() / 7;
        break;
    case Frequency::Daily:
        unitsPerCycle = calendarCycle.count();
        break;
    case Frequency::Hourly:
        unitsPerCycle = calendarCycle.count() * 24;
        break;
    case Frequency::Minutely:
        unitsPerCycle = calendarCycle.count() * 1440;
        break;
    case Frequency::Secondly:
        unitsPerCycle = calendarCycle.count() * 86400;
        break;
    }
    return unitsPerCycle % rule.interval == 0;
}

bool isEndless(const LXICalendarRecurrenceRule& rule) {
    return !rule.count && !rule.until;
}

struct ObservanceText {
    VTimeZoneRules::Observance observance;
    local_seconds start; // on the clock of TZOFFSETFROM
    std::vector<local_seconds> extraStarts;
    std::vector<LXICalendarRecurrenceRule> rules;
};

// The time on the clock of TZOFFSETFROM: a time written in UTC (which RFC 5545 does not allow
// here, but some producers write) is moved onto it.
local_seconds onClockBeforeChange(const LXICalendarDateTime& time, seconds offsetFrom) {
    return time.isUTC() ? time.localTime() + offsetFrom : time.localTime();
}

// The observance's offsets, start, RDATEs and RRULEs; absent, with the fault of the property
// that does not read (its name first in the reason), when one does not.
std::optional<ObservanceText> readObservance(const LXICalendarComponent& component,
                                             LXICalendarFault& fault) {
    ObservanceText text;
    text.observance.daylight = component.isType("DAYLIGHT");
    LXICalendarFault valueFault;
    const auto faultOf = [&](const char* name, std::string_view reason) {
        fault = propertyFault(component.propertyForName(name),
                              std::string(name) + ": " + std::string(reason));
        return std::nullopt;
    };
    const std::pair<const char*, seconds*> offsets[] = {
        {"TZOFFSETFROM", &text.observance.offsetFrom}, {"TZOFFSETTO", &text.observance.offsetTo}};
    for (const auto& [name, field] : offsets) {
        const auto offset = component.propertyUTCOffsetForName(name, &valueFault);
        if (!offset) return faultOf(name, valueFault.reason);
        *field = offset->offset();
    }
    const auto from = text.observance.offsetFrom;
    const auto start = component.propertyDateTimeForName("DTSTART", &valueFault);
    if (!start) return faultOf("DTSTART", valueFault.reason);
    text.start = onClockBeforeChange(*start, from);
    text.observance.name = component.propertyTextForName("TZNAME").value_or("");
    if (!component.properties()) return text;
    for (const auto& property : *component.properties()) {
        if (!property || !property->name()) continue;
        const auto propertyFaultOf = [&](std::string_view reason) {
            fault = propertyFault(property, *property->name() + ": " + std::string(reason));
            return std::nullopt;
        };
        if (*property->name() == "RDATE") {
            if (const auto times = property->dateTimeListValue(&valueFault)) {
                for (const auto& time : *times)
                    text.extraStarts.push_back(onClockBeforeChange(time, from));
            } else if (const auto periods = property->periodListValue()) {
                for (const auto& period : *periods)
                    text.extraStarts.push_back(onClockBeforeChange(period.start(), from));
            } else {
                return propertyFaultOf(valueFault.reason);
            }
        } else if (*property->name() == "RRULE") {
            LXICalendarFault ruleFault;
            auto rule = LXICalendarRecurrenceRule::ruleWithString(property->value().value_or(""),
                                                                  &ruleFault);
            if (!rule) return propertyFaultOf(ruleFault.reason);
            text.rules.push_back(std::move(*rule));
        }
    }
    return text;
}

} // namespace

std::shared_ptr<const VTimeZoneRules>
VTimeZoneRules::fromComponent(const LXICalendarComponent& component, LXICalendarFault* fault) {
    const auto refused = [fault](LXICalendarFault why) {
        if (fault) *fault = std::move(why);
        return nullptr;
    };
    if (!component.isTimezone()) return refused({"not a VTIMEZONE component", 0});
    if (component.propertyValueForName("TZID").value_or("").empty())
        return refused(propertyFault(component.propertyForName("TZID"), "TZID: absent or empty"));
    std::vector<ObservanceText> texts;
    if (component.components())
        for (const auto& child : *component.components()) {
            if (!child || !(child->isType("STANDARD") || child->isType("DAYLIGHT"))) continue;
            LXICalendarFault observanceFault;
            auto text = readObservance(*child, observanceFault);
            if (!text) {
                observanceFault.component = child;
                return refused(std::move(observanceFault));
            }
            texts.push_back(std::move(*text));
        }
    if (texts.empty()) return refused({"no STANDARD or DAYLIGHT observance", 0});

    // Rules with COUNT or UNTIL first: with the DTSTARTs and RDATEs, they say from when on the
    // zone follows its endless rules alone. When those repeat with the calendar, they need
    // expanding only up to one cycle after that. The expansions share one budget of onsets, so
    // that no component costs more than that many steps of the engine.
    std::size_t budget = maximumOnsets;
    auto expand = [&budget](const ObservanceText& text, const LXICalendarRecurrenceRule& rule,
                            local_seconds last) {
        auto starts = observanceRecurrence(rule, text.start, text.observance.offsetFrom, last,
                                           std::min(budget, maximumOnsetsPerRule));
        budget -= starts.size();
        return starts;
    };
    bool repeats = true;
    bool anyEndless = false;
    local_seconds settled = local_seconds::min();
    std::vector<std::vector<local_seconds>> finiteStarts(texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const auto& text = texts[index];
        settled = std::max(settled, text.start);
        for (const auto& start : text.extraStarts)
            settled = std::max(settled, start);
        for (const auto& rule : text.rules) {
            if (isEndless(rule)) {
                anyEndless = true;
                repeats = repeats && repeatsWithTheCalendar(rule);
                continue;
            }
            const auto starts = expand(text, rule, endOfYear9999);
            if (!starts.empty()) settled = std::max(settled, starts.back());
            finiteStarts[index].insert(finiteStarts[index].end(), starts.begin(), starts.end());
        }
    }
    // Two days later every clock of the zone shows a time after `settled`.
    const local_seconds repeatFromLocal = settled + days{2};
    const local_seconds endlessLimit =
        repeats ? std::min(endOfYear9999, repeatFromLocal + calendarCycle + days{800})
                : endOfYear9999;

    auto rules = std::make_shared<VTimeZoneRules>();
    for (std::uint32_t index = 0; index < texts.size(); ++index) {
        const auto& text = texts[index];
        const auto from = text.observance.offsetFrom;
        auto add = [&](local_seconds start) {
            rules->onsets_.push_back({sys_seconds{start.time_since_epoch()} - from, index});
        };
        add(text.start);
        for (const auto& start : text.extraStarts)
            add(start);
        for (const auto& start : finiteStarts[index])
            add(start);
        for (const auto& rule : text.rules)
            if (isEndless(rule))
                for (const auto& start : expand(text, rule, endlessLimit))
                    add(start);
        rules->observances_.push_back(text.observance);
    }
    // An exhausted budget leaves onsets out, and the cycle would repeat the gap.
    if (budget == 0) repeats = false;
    std::stable_sort(rules->onsets_.begin(), rules->onsets_.end(),
                     [](const Onset& a, const Onset& b) { return a.at < b.at; });
    if (anyEndless && repeats && repeatFromLocal + calendarCycle < endOfYear9999)
        rules->repeatsFrom_ = sys_seconds{repeatFromLocal.time_since_epoch()};
    return rules;
}

LXICalendarTimeZonePeriod VTimeZoneRules::periodAt(sys_seconds instant) const {
    if (!repeatsFrom_ || instant < *repeatsFrom_ + calendarCycle) return periodFromOnsets(instant);
    const auto cycles = (instant - *repeatsFrom_) / calendarCycle;
    const auto shift = duration_cast<seconds>(calendarCycle * cycles);
    auto period = periodFromOnsets(instant - shift);
    if (period.begin != sys_seconds::min()) period.begin += shift;
    if (period.end != sys_seconds::max()) period.end += shift;
    return period;
}

LXICalendarTimeZonePeriod VTimeZoneRules::periodFromOnsets(sys_seconds instant) const {
    if (onsets_.empty()) return {sys_seconds::min(), sys_seconds::max(), seconds{0}, false, ""};
    const auto next =
        std::upper_bound(onsets_.begin(), onsets_.end(), instant,
                         [](sys_seconds at, const Onset& onset) { return at < onset.at; });
    LXICalendarTimeZonePeriod period;
    period.end = next == onsets_.end() ? sys_seconds::max() : next->at;
    if (next == onsets_.begin()) {
        // Before the first onset: its TZOFFSETFROM, named as an observance that changes to it.
        period.begin = sys_seconds::min();
        period.offset = observances_[next->observance].offsetFrom;
        for (const auto& observance : observances_)
            if (observance.offsetTo == period.offset) {
                period.daylight = observance.daylight;
                period.abbreviation = observance.name;
                break;
            }
        return period;
    }
    const auto& onset = *std::prev(next);
    const auto& observance = observances_[onset.observance];
    period.begin = onset.at;
    period.offset = observance.offsetTo;
    period.daylight = observance.daylight;
    period.abbreviation = observance.name;
    return period;
}

} // namespace morvik::detail
