/*
 * Turns a component's start, RRULE, RDATE, EXRULE and EXDATE properties into the instances that
 * fall in a window of time. The constructor reads the properties once into sorted lists, and the
 * queries that follow only read those lists. A query expands the rules on the wall clock of the
 * start, merges in the dates, drops repeated instants and then removes what the exceptions name.
 * Instances are compared by instant, so values written in different zones can meet; whole-day
 * exclusions are compared by calendar day. When any property fails to read, the set falls back to
 * the start alone and keeps the faults.
 */
#include "detail/RecurrenceSet.hpp"

#include "LXICalendarRecurrence.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::local_seconds;
using std::chrono::sys_seconds;

// The Gregorian calendar repeats its weekdays and leap years every 400 years.
constexpr std::int64_t CycleYears = 400;
// 400 years of 365 days plus 97 leap days, which is also exactly 20871 weeks, so a shift by this
// many days keeps month, day and weekday.
constexpr std::int64_t CycleDays = 146097;

// The comparison is exact, and a property without a name matches nothing.
bool hasName(const LXICalendarProperty& property, std::string_view name) {
    return property.name() && *property.name() == name;
}

// RDATE is a list of periods with VALUE=PERIOD, and also when its text has the period's "/"
// without it (some writers leave VALUE out).
bool holdsPeriods(const LXICalendarProperty& property) {
    const auto value = property.parameterValueForName(std::string("VALUE"));
    // A VALUE parameter settles the question by itself; the search for "/" serves only a property
    // that has none.
    if (value) return *value == "PERIOD";
    const auto& text = property.value();
    return text && text->find('/') != std::string::npos;
}

// std::unique removes only neighbours that are equal, so the sort has to come first. The order it
// leaves is also what containsSorted relies on.
template <class T> void sortUnique(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

template <class T> bool containsSorted(const std::vector<T>& values, const T& value) {
    return std::binary_search(values.begin(), values.end(), value);
}

} // namespace

// Without a zone the wall clock is taken as UTC: the count of seconds stays the same and only its
// type changes.
sys_seconds SeriesClock::instantOf(local_seconds local) const {
    return zone ? zone->instantOfLocalTime(local) : sys_seconds{local.time_since_epoch()};
}

local_seconds SeriesClock::localOf(sys_seconds instant) const {
    return zone ? zone->localTimeOfInstant(instant) : local_seconds{instant.time_since_epoch()};
}

// An empty clock means UTC. A TZID that the resolver cannot find is treated like a floating time
// or a date: it takes the floating zone, which is itself UTC when null.
SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) {
    if (dateTime.isUTC()) return {};
    if (dateTime.isZoned())
        if (auto zone = resolver.timeZoneForTZID(dateTime.timeZoneID())) return {std::move(zone)};
    return {floatingZone};
}

// clock_ reads floatingZone before floatingZone_ moves from it. Members are initialized in the
// order of their declaration, not of this list, so clock_ must stay declared ahead of
// floatingZone_.
RecurrenceSet::RecurrenceSet(const LXICalendarComponent& component,
                             const LXICalendarDateTime& start,
                             const LXICalendarTimeZoneResolver& resolver,
                             std::shared_ptr<const LXICalendarTimeZone> floatingZone)
    : start_(start), clock_(clockOfDateTime(start, resolver, floatingZone)), resolver_(resolver),
      floatingZone_(std::move(floatingZone)) {
    readProperties(component);
    // One unreadable property discards the whole set, not just itself: a good RRULE beside a bad
    // EXDATE would otherwise show instances that were meant to be removed.
    if (!faults_.empty()) keepStartOnly();
}

// With rules_ empty, instancesBetween supplies the start itself, so nothing needs to be added
// here. The faults stay, for whoever asks why the set shrank.
void RecurrenceSet::keepStartOnly() {
    rules_.clear();
    exceptionRules_.clear();
    dates_.clear();
    excludedInstants_.clear();
    excludedDays_.clear();
}

void RecurrenceSet::readProperties(const LXICalendarComponent& component) {
    const auto& properties = component.properties();
    if (!properties) return;
    for (const auto& property : *properties) {
        if (hasName(*property, "RRULE"))
            readRule(property, rules_);
        else if (hasName(*property, "EXRULE"))
            readRule(property, exceptionRules_);
        else if (hasName(*property, "RDATE"))
            readDates(property);
        else if (hasName(*property, "EXDATE"))
            readExclusions(property);
    }
    // instancesBetween finds its first date by binary search, which needs this order. The sort is
    // stable so that, of two RDATEs at one instant, the one written first stays first and survives
    // the removal of duplicates.
    std::stable_sort(dates_.begin(), dates_.end(),
                     [](const auto& a, const auto& b) { return a.instant < b.instant; });
    sortUnique(excludedInstants_);
    sortUnique(excludedDays_);
}

// Serves RRULE and EXRULE alike; the caller picks the list. The name can be dereferenced for the
// fault because readProperties has already matched it.
void RecurrenceSet::readRule(const std::shared_ptr<LXICalendarProperty>& property,
                             std::vector<LXICalendarRecurrenceRule>& rules) {
    LXICalendarRecurrenceRuleFault fault;
    const auto rule =
        LXICalendarRecurrenceRule::ruleWithString(property->value().value_or(""), &fault);
    if (!rule) {
        faults_.push_back({property, *property->name() + ": " + fault.reason});
        return;
    }
    rules.push_back(*rule);
}

void RecurrenceSet::readDates(const std::shared_ptr<LXICalendarProperty>& property) {
    LXICalendarValueError error;
    if (holdsPeriods(*property)) {
        const auto periods = property->periodListValue(&error);
        if (!periods) {
            faults_.push_back({property, "RDATE: " + std::string(error.reason)});
            return;
        }
        // Start and end each get their own clock, as the two may be written in different zones.
        for (const auto& period : *periods) {
            const auto startClock = clockOfDateTime(period.start(), resolver_, floatingZone_);
            SetInstance instance{startClock.instantOf(period.start().localTime()), period.start(),
                                 period.end(), std::nullopt};
            if (period.end()) {
                instance.periodEndInstant = clockOfDateTime(*period.end(), resolver_, floatingZone_)
                                                .instantOf(period.end()->localTime());
            } else {
                // A period without an end is taken to have a duration; it is dereferenced without
                // a test.
                const auto& duration = *period.duration();
                // The nominal part moves the wall clock before the zone is applied, the exact part
                // moves the instant after it. Over a night when clocks go forward an hour, one
                // nominal day from 12:00 ends at 12:00, only 23 hours later, while 24 exact hours
                // end at 13:00.
                instance.periodEndInstant =
                    startClock.instantOf(duration.addNominalTo(period.start().localTime())) +
                    duration.exactTime();
                // The computed end is written as the start is, with the same form and TZID, so it
                // goes back from the instant through the start's clock.
                instance.periodEnd = LXICalendarDateTime::withForm(
                    period.start().form(), startClock.localOf(*instance.periodEndInstant),
                    period.start().timeZoneID());
            }
            dates_.push_back(std::move(instance));
        }
        return;
    }
    const auto values = property->dateTimeListValue(&error);
    if (!values) {
        faults_.push_back({property, "RDATE: " + std::string(error.reason)});
        return;
    }
    for (const auto& value : *values)
        dates_.push_back(
            {clockOfDateTime(value, resolver_, floatingZone_).instantOf(value.localTime()), value,
             std::nullopt, std::nullopt});
}

void RecurrenceSet::readExclusions(const std::shared_ptr<LXICalendarProperty>& property) {
    LXICalendarValueError error;
    const auto values = property->dateTimeListValue(&error);
    if (!values) {
        faults_.push_back({property, "EXDATE: " + std::string(error.reason)});
        return;
    }
    for (const auto& value : *values) {
        // A date removes whole days even from a timed series. In an all-day series a date-time
        // counts by its day as well, and so enters both lists.
        if (value.isDate() || start_.isDate()) excludedDays_.push_back(dayOf(value));
        if (!value.isDate())
            excludedInstants_.push_back(
                clockOfDateTime(value, resolver_, floatingZone_).instantOf(value.localTime()));
    }
}

// The wall-clock day of a date or a local time; of a UTC time, its day in the floating zone.
std::int64_t RecurrenceSet::dayOf(const LXICalendarDateTime& dateTime) const {
    local_seconds local = dateTime.localTime();
    // With a floating zone two hours ahead of UTC, 23:00 UTC on 1 January falls on 2 January. A
    // zoned time keeps the day of its own wall clock.
    if (dateTime.isUTC())
        local = SeriesClock{floatingZone_}.localOf(sys_seconds{local.time_since_epoch()});
    // Rounds down rather than toward zero, so noon on 31 December 1969 is day -1 and not day 0.
    return std::chrono::floor<days>(local).time_since_epoch().count();
}

std::optional<LXICalendarDateTime> RecurrenceSet::instanceStart(local_seconds local) const {
    return LXICalendarDateTime::withForm(start_.form(), local, start_.timeZoneID());
}

void RecurrenceSet::addRuleInstances(const LXICalendarRecurrenceRule& rule, local_seconds from,
                                     local_seconds to, std::vector<SetInstance>& out) const {
    LXICalendarRecurrence recurrence(rule, start_.localTime(), start_.isDate());
    const SeriesClock clock = clock_;
    recurrence.setInstantOfLocalTime(
        [clock](local_seconds local) { return clock.instantOf(local); });
    // The bound `to` is inclusive, and it is what ends the loop for a rule without an end of its
    // own.
    for (auto local = recurrence.firstAtOrAfter(from); local && *local <= to;
         local = recurrence.next())
        if (const auto start = instanceStart(*local))
            out.push_back({clock_.instantOf(*local), *start, std::nullopt, std::nullopt});
}

// The instants an EXRULE removes between the two wall-clock times. Without COUNT the rule runs
// from a start whole calendar cycles before DTSTART, so that DTSTART is removed only when it is
// one of the rule's own instances; with COUNT it runs from DTSTART, which counts as its first.
std::vector<sys_seconds> RecurrenceSet::exceptionRuleInstants(local_seconds from,
                                                              local_seconds to) const {
    std::vector<sys_seconds> instants;
    for (const auto& rule : exceptionRules_) {
        local_seconds anchor = start_.localTime();
        if (!rule.count) {
            // The shift grows with INTERVAL to keep the rule in step: INTERVAL=3 from 2024 moves
            // the anchor 1200 years back to 824, a multiple of three in years, months, weeks and
            // days alike.
            const std::int64_t cycles = rule.interval;
            const auto year = static_cast<int>(
                std::chrono::year_month_day(std::chrono::floor<days>(anchor)).year());
            // The anchor may not fall before year 1. With INTERVAL=6 the shift is 2400 years, so a
            // rule from 2024 stays anchored at DTSTART.
            if (year - CycleYears * cycles >= 1) anchor -= days{CycleDays * cycles};
        }
        LXICalendarRecurrence recurrence(rule, anchor, start_.isDate());
        const SeriesClock clock = clock_;
        recurrence.setInstantOfLocalTime(
            [clock](local_seconds local) { return clock.instantOf(local); });
        const bool skipAnchor = anchor != start_.localTime();
        // Asking from DTSTART at the earliest skips the centuries between a shifted anchor and the
        // series.
        for (auto local = recurrence.firstAtOrAfter(std::max(from, start_.localTime()));
             local && *local <= to; local = recurrence.next()) {
            if (skipAnchor && *local == anchor) continue;
            instants.push_back(clock_.instantOf(*local));
        }
    }
    // Several EXRULEs may interleave or overlap, and excluded() searches this list by bisection.
    sortUnique(instants);
    return instants;
}

// Comparing instants lets an EXDATE of 08:00 UTC remove an instance at 10:00 in a zone two hours
// ahead. The day test uses the instance's own start, so an RDATE in another zone is judged by that
// zone's day.
bool RecurrenceSet::excluded(const SetInstance& instance,
                             const std::vector<sys_seconds>& ruleExclusions) const {
    if (containsSorted(excludedInstants_, instance.instant)) return true;
    if (containsSorted(ruleExclusions, instance.instant)) return true;
    return !excludedDays_.empty() && containsSorted(excludedDays_, dayOf(instance.start));
}

std::vector<SetInstance> RecurrenceSet::instancesBetween(sys_seconds from, sys_seconds to) const {
    // The wall clock runs at most a day off the instants (offsets stay within ±26 hours), so a
    // day either side holds every instance whose instant lies in [from, to].
    const auto localFrom = clock_.localOf(from) - days{1};
    const auto localTo = clock_.localOf(to) + days{1};
    std::vector<SetInstance> found;
    // Without a rule DTSTART is an instance by itself. It is added without regard to the window,
    // which the last step applies.
    if (rules_.empty()) {
        if (const auto start = instanceStart(start_.localTime()))
            found.push_back(
                {clock_.instantOf(start_.localTime()), *start, std::nullopt, std::nullopt});
    }
    for (const auto& rule : rules_)
        addRuleInstances(rule, localFrom, localTo, found);
    const auto firstDate = std::lower_bound(
        dates_.begin(), dates_.end(), from,
        [](const SetInstance& instance, sys_seconds time) { return instance.instant < time; });
    for (auto date = firstDate; date != dates_.end() && date->instant <= to; ++date)
        found.push_back(*date);
    // One rule alone gives its instances in order already.
    const auto earlier = [](const SetInstance& a, const SetInstance& b) {
        return a.instant < b.instant;
    };
    // The sort must be stable: the start and the rules' instances were added before the dates, and
    // the next step keeps the first of equal instants. A rule's 09:00 therefore wins over an RDATE
    // period from 09:00 to 11:00, and that period's end is dropped.
    if (!std::is_sorted(found.begin(), found.end(), earlier))
        std::stable_sort(found.begin(), found.end(), earlier);
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& a, const auto& b) { return a.instant == b.instant; }),
                found.end());
    const auto ruleExclusions = exceptionRules_.empty() ? std::vector<sys_seconds>{}
                                                        : exceptionRuleInstants(localFrom, localTo);
    // Cuts the padded range back to [from, to], both ends included. Exclusions come last so that
    // they reach RDATEs and the start as well as the rules' instances.
    std::erase_if(found, [&](const SetInstance& instance) {
        return instance.instant < from || instance.instant > to ||
               excluded(instance, ruleExclusions);
    });
    return found;
}

} // namespace morvik::detail
