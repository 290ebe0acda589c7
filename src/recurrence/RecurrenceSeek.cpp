#include "recurrence/RecurrenceSeek.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::local_seconds;

local_seconds localTime(std::int64_t time) {
    return local_seconds{std::chrono::seconds{time}};
}

// Searches back from the period holding `target` for the last instance at or before it, and
// makes it the iterator's last one given.
bool findLastAtOrBefore(RecurrenceEngine& engine, std::int64_t target) {
    const CompiledRule& rule = engine.rule();
    RecurrenceIterator& iterator = engine.iterator;
    PeriodExpander& expander = iterator.expander();
    // A period after the one holding `target` may give an instance SKIP moved back before it.
    std::int64_t index = rule.periodIndexOf(target) + (rule.movesDays ? 1 : 0);
    if (rule.isFinerThanDaily()) {
        const std::int64_t targetDay = floorDivide(target, secondsPerDay);
        while (index >= 0) {
            const std::int64_t time = rule.fineTime(index);
            if (targetDay - floorDivide(time, secondsPerDay) > daysPerCycle) return false;
            std::int64_t boundary = 0;
            if (!rule.finePeriodPasses(time, false, boundary)) {
                index = std::min(index - 1, floorDivide(ceilDivide(boundary, rule.unitSeconds) - 1 -
                                                            rule.startUnit,
                                                        rule.interval));
                continue;
            }
            expander.loadFine(rule, index);
            if (iterator.takeLastOfPeriodAtOrBefore(rule, engine.until, target)) return true;
            --index;
        }
        return false;
    }
    const std::int64_t budget = periodsPerCalendarCycle(rule.frequency) + 2;
    for (std::int64_t searched = 0; index >= 0 && searched <= budget; --index, ++searched)
        if (expander.loadCoarse(rule, index) &&
            iterator.takeLastOfPeriodAtOrBefore(rule, engine.until, target))
            return true;
    return false;
}

// The last instance of the rule after DTSTART and at or before `target`, without COUNT: made
// the iterator's last one given. False when there is none (DTSTART is then the last).
bool findLastOfRule(RecurrenceEngine& engine, std::int64_t target) {
    engine.iterator.startAtPeriod(engine.rule(), 0, 1);
    return findLastAtOrBefore(engine, std::min(target, engine.until.latestAdmitted()));
}

// Starts the iterator at period `index` with the instances before it counted. Where SKIP moves
// days, the last of them is taken as given too, so that the period's first positions that
// repeat it are not given again.
void startCountedAtPeriod(RecurrenceEngine& engine, std::int64_t index) {
    const CompiledRule& rule = engine.rule();
    engine.iterator.startAtPeriod(rule, index, engine.counter.instancesBefore(rule, index));
    if (rule.movesDays && index > 0) engine.iterator.setLast(engine.counter.lastInstanceBefore());
}

// The positions of the iterator's current period up to `position` that the series gives: those
// of period 0 at or before DTSTART are not, nor, where SKIP moves days, those that repeat the
// instances before the period.
std::int64_t givenPositions(RecurrenceEngine& engine, std::int64_t period, std::uint32_t position,
                            std::int64_t skippedAtStart) {
    const CompiledRule& rule = engine.rule();
    if (!rule.movesDays) return position - (period == 0 ? skippedAtStart : 0);
    const std::int64_t lastBefore = engine.counter.lastInstanceBefore();
    const PeriodExpander& expander = engine.iterator.expander();
    std::uint32_t repeated = 0;
    while (repeated < position && expander.instanceAt(rule, repeated) <= lastBefore)
        ++repeated;
    return position - repeated;
}

std::optional<local_seconds> startAlone(RecurrenceEngine& engine) {
    engine.iterator.reset(engine.rule());
    return engine.iterator.next(engine.rule(), engine.until);
}

// lastAtOrBefore with COUNT: the last instance at or before `target` without COUNT, when COUNT
// reaches it, else the last instance COUNT allows.
std::optional<local_seconds> countedLastAtOrBefore(RecurrenceEngine& engine, std::int64_t target) {
    const CompiledRule& rule = engine.rule();
    RecurrenceIterator& iterator = engine.iterator;
    RecurrenceCounter& counter = engine.counter;
    const std::int64_t count = *rule.count;
    if (!findLastOfRule(engine, target) || count <= 1) return startAlone(engine);
    const std::int64_t period = iterator.expander().period();
    const std::int64_t skipped = counter.positionsUpToStart(rule);
    const std::int64_t before = counter.instancesBefore(rule, period);
    const std::int64_t ordinal =
        before + givenPositions(engine, period, iterator.position(), skipped);
    if (ordinal <= count) {
        iterator.setProduced(ordinal);
        return localTime(iterator.last());
    }
    // The series ends before `target`: give its last instance, the COUNT-th, found from the
    // period holding it.
    const std::int64_t index = counter.periodOfPosition(rule, skipped + count - 2);
    startCountedAtPeriod(engine, index);
    std::optional<local_seconds> found;
    while (iterator.produced() < count) {
        found = iterator.next(rule, engine.until);
        if (!found) break;
    }
    return found;
}

} // namespace

std::optional<local_seconds> firstAtOrAfter(RecurrenceEngine& engine, local_seconds time) {
    const CompiledRule& rule = engine.rule();
    RecurrenceIterator& iterator = engine.iterator;
    iterator.reset(rule);
    const std::int64_t target = time.time_since_epoch().count();
    if (target > rule.start && !rule.onlyStart) {
        // DTSTART lies before `time`: take it as given and start at the period holding `time`,
        // with the instances before it counted for COUNT.
        const std::int64_t clamped = std::min(target, endOfLastYear);
        // SKIP may move an instance of the period before forward into the one holding `time`.
        const std::int64_t index =
            std::max<std::int64_t>(rule.periodIndexOf(clamped) - (rule.movesDays ? 1 : 0), 0);
        if (rule.count)
            startCountedAtPeriod(engine, index);
        else
            iterator.startAtPeriod(rule, index, 1);
        iterator.expander().setLastFoundDay(floorDivide(clamped, secondsPerDay));
    }
    while (const auto instance = iterator.next(rule, engine.until))
        if (instance->time_since_epoch().count() >= target) return instance;
    return std::nullopt;
}

std::optional<local_seconds> lastAtOrBefore(RecurrenceEngine& engine, local_seconds time) {
    const CompiledRule& rule = engine.rule();
    engine.iterator.reset(rule);
    const std::int64_t target = time.time_since_epoch().count();
    if (target < rule.start) return std::nullopt;
    if (rule.onlyStart) return engine.iterator.next(rule, engine.until);
    if (rule.count) return countedLastAtOrBefore(engine, target);
    if (findLastOfRule(engine, target)) return localTime(engine.iterator.last());
    // No instance of the rule between DTSTART and `time`: DTSTART is the last.
    return startAlone(engine);
}

} // namespace morvik::detail
