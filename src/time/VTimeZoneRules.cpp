#include "time/VTimeZoneRules.hpp"

#include <morvik/LXICalendarRecurrenceRule.hpp>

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

// Onsets at one instant keep the order of their observances: the last one gives the period.
bool earlierOnset(const VTimeZoneRules::Onset& a, const VTimeZoneRules::Onset& b) {
    return a.at != b.at ? a.at < b.at : a.observance < b.observance;
}

// The heap of endless rules has the earliest pending start on top.
bool laterPending(const VTimeZoneRules::EndlessRule& a, const VTimeZoneRules::EndlessRule& b) {
    return a.pending > b.pending;
}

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
    // that no component costs more than that many steps of the engine; the endless rules take
    // theirs in time order as they are expanded.
    std::size_t budget = maximumOnsets;
    bool repeats = true;
    std::size_t endlessCount = 0;
    local_seconds settled = local_seconds::min();
    std::vector<std::vector<local_seconds>> finiteStarts(texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const auto& text = texts[index];
        settled = std::max(settled, text.start);
        for (const auto& start : text.extraStarts)
            settled = std::max(settled, start);
        for (const auto& rule : text.rules) {
            if (isEndless(rule)) {
                ++endlessCount;
                repeats = repeats && repeatsWithTheCalendar(rule);
                continue;
            }
            const auto starts =
                observanceRecurrence(rule, text.start, text.observance.offsetFrom, endOfYear9999,
                                     std::min(budget, maximumOnsetsPerRule));
            budget -= starts.size();
            if (!starts.empty()) settled = std::max(settled, starts.back());
            finiteStarts[index].insert(finiteStarts[index].end(), starts.begin(), starts.end());
        }
    }
    // Two days later every clock of the zone shows a time after `settled`.
    const local_seconds repeatFromLocal = settled + days{2};

    auto rules = std::make_shared<VTimeZoneRules>();
    rules->endlessLimit_ =
        repeats ? std::min(endOfYear9999, repeatFromLocal + calendarCycle + days{800})
                : endOfYear9999;
    rules->budget_ = budget;
    rules->endless_.reserve(endlessCount);
    for (std::uint32_t index = 0; index < texts.size(); ++index) {
        auto& text = texts[index];
        const auto from = text.observance.offsetFrom;
        auto add = [&](local_seconds start) {
            rules->onsets_.push_back({sys_seconds{start.time_since_epoch()} - from, index});
        };
        add(text.start);
        for (const auto& start : text.extraStarts)
            add(start);
        for (const auto& start : finiteStarts[index])
            add(start);
        for (auto& rule : text.rules)
            if (isEndless(rule)) rules->addEndlessRule(std::move(rule), text.start, from, index);
        rules->observances_.push_back(text.observance);
    }
    std::sort(rules->onsets_.begin(), rules->onsets_.end(), earlierOnset);
    if (!rules->endless_.empty()) {
        rules->completeBefore_ = sys_seconds::min();
        rules->expandedThrough_ = rules->endless_.front().pending - seconds{1};
    }
    if (endlessCount > 0 && repeats && repeatFromLocal + calendarCycle < endOfYear9999)
        rules->repeatsFrom_ = sys_seconds{repeatFromLocal.time_since_epoch()};
    return rules;
}

void VTimeZoneRules::addEndlessRule(LXICalendarRecurrenceRule rule, local_seconds start,
                                    seconds offsetFrom, std::uint32_t observance) {
    auto starts = std::make_unique<ObservanceStarts>(rule, start, offsetFrom);
    const auto first = starts->next();
    if (!first || *first > endlessLimit_) return;
    largestOffsetFrom_ = endless_.empty() ? offsetFrom : std::max(largestOffsetFrom_, offsetFrom);
    // The iterator is kept for the first expansion, which every question asks for.
    endless_.push_back({std::move(rule), start, *first, observance, offsetFrom,
                        maximumOnsetsPerRule, std::move(starts)});
    std::push_heap(endless_.begin(), endless_.end(), laterPending);
}

// The rule's start after `pending`, its iterator made again at `pending` when it was dropped.
std::optional<local_seconds> VTimeZoneRules::startAfterPending(EndlessRule& rule) {
    if (!rule.starts) {
        rule.starts = std::make_unique<ObservanceStarts>(rule.rule, rule.start, rule.offsetFrom);
        if (rule.starts->firstAtOrAfter(rule.pending) != rule.pending) return std::nullopt;
    }
    return rule.starts->next();
}

// Adds the endless rules' starts up to `limit`, each while it has starts left and the budget
// lasts; once they can add none, every onset is known.
void VTimeZoneRules::expandThrough(local_seconds limit) const {
    limit = std::min(limit, endlessLimit_);
    if (limit <= expandedThrough_) return;
    const auto firstUnsorted =
        std::lower_bound(onsets_.begin(), onsets_.end(), completeBefore_,
                         [](const Onset& onset, sys_seconds at) { return onset.at < at; }) -
        onsets_.begin();
    while (!endless_.empty() && budget_ > 0 && endless_.front().pending <= limit) {
        std::pop_heap(endless_.begin(), endless_.end(), laterPending);
        auto& rule = endless_.back();
        onsets_.push_back(
            {sys_seconds{rule.pending.time_since_epoch()} - rule.offsetFrom, rule.observance});
        --budget_;
        --rule.left;
        const auto next = rule.left > 0 ? startAfterPending(rule) : std::nullopt;
        if (next && *next <= endlessLimit_) {
            rule.pending = *next;
            std::push_heap(endless_.begin(), endless_.end(), laterPending);
        } else {
            endless_.pop_back();
        }
    }
    // The iterators are made again when a later question reaches past `limit`.
    for (auto& rule : endless_)
        rule.starts.reset();
    std::sort(onsets_.begin() + firstUnsorted, onsets_.end(), earlierOnset);
    expandedThrough_ = limit;
    // A start still to come is later than `limit` on its clock.
    completeBefore_ = endless_.empty() || budget_ == 0 || limit == endlessLimit_
                          ? sys_seconds::max()
                          : sys_seconds{limit.time_since_epoch()} - largestOffsetFrom_;
}

// Expands until every onset up to the instant is known, and the first after it (if any).
void VTimeZoneRules::expandToHold(sys_seconds instant) const {
    if (completeBefore_ <= instant) {
        const auto held = std::clamp(instant, farPast, farFuture);
        expandThrough(local_seconds{held.time_since_epoch()} + largestOffsetFrom_ + days{1});
    }
    for (days step{366}; completeBefore_ != sys_seconds::max(); step *= 2) {
        const auto next =
            std::upper_bound(onsets_.begin(), onsets_.end(), instant,
                             [](sys_seconds at, const Onset& onset) { return at < onset.at; });
        if (next != onsets_.end() && next->at < completeBefore_) return;
        expandThrough(expandedThrough_ + step);
    }
}

LXICalendarTimeZonePeriod VTimeZoneRules::periodAt(sys_seconds instant) const {
    const std::lock_guard lock(mutex_);
    if (repeatsFrom_ && instant >= *repeatsFrom_ + calendarCycle) {
        // Whether the zone repeats depends on the budget lasting through the first cycle.
        expandThrough(endlessLimit_);
        if (budget_ > 0) {
            const auto cycles = (instant - *repeatsFrom_) / calendarCycle;
            const auto shift = duration_cast<seconds>(calendarCycle * cycles);
            auto period = periodFromOnsets(instant - shift);
            if (period.begin != sys_seconds::min()) period.begin += shift;
            if (period.end != sys_seconds::max()) period.end += shift;
            return period;
        }
    }
    expandToHold(instant);
    return periodFromOnsets(instant);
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
