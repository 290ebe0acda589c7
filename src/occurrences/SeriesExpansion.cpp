/*
 * Reads a component and its overrides once, then answers for a window which instances occur and
 * when. ofMaster builds the set, the length, the overrides and the segments in that order, because
 * the overrides are read against the set and the segments draw on all three. ofUndatedTodo and
 * ofOverride leave the set null, which marks a series that singleOccurrence answers for. With a
 * set, the segments narrow the instants to read, timesOfInstance tests an instance by its
 * instants, and makeOccurrence builds the values from those times.
 */
#include "occurrences/SeriesExpansion.hpp"

#include "model/ComponentTime.hpp"
#include "occurrences/TimeRange.hpp"

#include <algorithm>
#include <numeric>

namespace morvik::detail {

using std::chrono::seconds;
using std::chrono::sys_seconds;

std::optional<SeriesExpansion>
SeriesExpansion::ofMaster(const std::shared_ptr<const LXICalendarComponent>& master,
                          const LXICalendarDateTime& start, const Overrides& overrideComponents,
                          const Expansion& expansion, Overrides& alone) {
    SeriesExpansion series;
    series.component_ = master;
    series.start_ = start;
    series.isTodo_ = master->isTodo();
    series.set_ = std::make_unique<RecurrenceSet>(*master, start, expansion.resolver,
                                                  expansion.window.floatingZone);
    for (const auto& fault : series.set_->faults())
        expansion.fault(master, fault.property, std::string(fault.reason));
    series.length_ = lengthOf(master, start, expansion);
    // This must come before the overrides and segments are read: both ask the set, and would
    // otherwise rest on rules and dates that are then forgotten.
    if (series.length_.faulty) series.set_->keepStartOnly();
    series.overrides_ = readOverrides(overrideComponents, *master, *series.set_, expansion, alone);
    series.readSegments(expansion);
    return series;
}

bool SeriesExpansion::cannotReachWindow(const std::shared_ptr<const LXICalendarComponent>& master,
                                        const LXICalendarDateTime& start,
                                        const Expansion& expansion) {
    // An RDATE may lie before DTSTART or long after it, so DTSTART alone rules nothing out.
    if (master->propertyForName(std::string("RDATE"))) return false;
    const auto& window = expansion.window;
    const auto instant = expansion.instantOf(start);
    // The margin is 52 hours: with a window ending Friday 00:00, only a DTSTART after Sunday 04:00
    // is ruled out here.
    if (instant - largestOffsetChange > window.to) return true;
    // A rule may recur into the window from a start long before it, so only the test against the
    // window's end holds for it.
    if (master->propertyForName(std::string("RRULE"))) return false;
    // The one instance is read from the window's start less its reach, as readSegments says.
    const auto reach = expansion.byStart
                           ? seconds{0}
                           : reachOf(lengthOf(master, start, expansion), onWallClock(start));
    return instant < window.from - reach;
}

void SeriesExpansion::readSegments(const Expansion& expansion) {
    const auto count = overrides_.size();
    overrideStarts_.resize(count);
    // Filled in RECURRENCE-ID order at first, because the sort below looks starts up by an
    // override's index in overrides_.
    for (std::size_t i = 0; i < count; ++i)
        overrideStarts_[i] = expansion.instantOf(*overrides_[i].start);
    overridesByStart_.resize(count);
    std::iota(overridesByStart_.begin(), overridesByStart_.end(), std::size_t{0});
    // Only the indices are sorted, so overrides_ keeps the RECURRENCE-ID order that the binary
    // search in timesOfInstance needs. Starts of 9:00, 7:00 and 8:00 give the indices 1, 2, 0;
    // equal starts stay in RECURRENCE-ID order.
    std::stable_sort(
        overridesByStart_.begin(), overridesByStart_.end(),
        [&](std::size_t a, std::size_t b) { return overrideStarts_[a] < overrideStarts_[b]; });
    std::vector<sys_seconds> byStart(count);
    for (std::size_t i = 0; i < count; ++i)
        byStart[i] = overrideStarts_[overridesByStart_[i]];
    // From here the i-th start belongs to overrideByStart(i), no longer to overrides_[i].
    overrideStarts_ = std::move(byStart);
    earliestStart_ = set_->earliestInstant();
    if (!overrideStarts_.empty())
        earliestStart_ = std::min(earliestStart_, overrideStarts_.front());
    for (const auto& segment : segmentsOf(overrides_)) {
        const auto* governing = segment.governing;
        const auto& used = governing ? governing->length : length_;
        // An override of the 10:00 instance that starts at 12:00 gives +2 hours; one that starts
        // earlier gives a negative move.
        const seconds moved =
            governing ? expansion.instantOf(*governing->start) - governing->recurrenceInstant
                      : seconds{0};
        // The master's segment mixes the rule's instances with RDATEs, so one date or floating
        // time among them is enough to take the reach on the wall clock.
        const bool wallClock = governing ? onWallClock(*governing->start)
                                         : onWallClock(*start_) || set_->hasWallClockDates();
        // The longest period is added rather than compared, which can only widen the reach: it
        // covers an instance with the common length as well as an RDATE with a period of its own.
        const seconds reach =
            reachOf(used, wallClock) + (governing ? seconds{0} : set_->longestPeriod());
        // A move carried on the wall clock may differ from the exact one by the zone's offsets.
        const seconds margin = governing ? seconds{largestOffsetChange} : seconds{0};
        segments_.push_back({segment, moved, margin, reach});
        // A THISANDFUTURE override that moves its instances back can make them start before
        // DTSTART and before any override's own start, so the bound is lowered by the move and its
        // margin.
        if (governing) earliestStart_ = std::min(earliestStart_, segment.after + moved - margin);
    }
}

std::optional<SegmentReach::Instants>
SegmentReach::instantsRead(const LXICalendarOccurrenceWindow& window, bool byStart,
                           std::optional<sys_seconds> after) const {
    // An instance at instant t starts between t + moved - margin and t + moved + margin. The lower
    // bound takes off the latest of these and the upper bound allows for the earliest, so no
    // instance the window can hold is missed.
    const auto shift = moved + margin;
    // With a window from hour 100 to 110, a move of 2, a margin of 52 and a reach of 1, the
    // instants run from 100 - 1 - 54 = 45 to 110 - 2 + 52 = 160, before the segment's own limits
    // cut them. By start, an instance that began before the window does not count, so the reach
    // drops out.
    auto from = std::max(segment.after, window.from - (byStart ? seconds{0} : reach) - shift);
    // `after` bounds starts, not ends, so the reach plays no part here.
    if (after) from = std::max(from, *after - shift);
    const auto to = std::min(segment.upTo, window.to - moved + margin);
    if (from > to) return std::nullopt;
    return Instants{from, to};
}

std::optional<std::uint64_t>
SeriesExpansion::occurrencesAtMost(const LXICalendarOccurrenceWindow& window, bool byStart) const {
    if (isSingle()) return 1;
    // Overrides are counted whether or not the window holds them, and the instances they replace
    // are counted again below; the result is an upper bound, not a count.
    std::uint64_t most = overrides_.size();
    for (const auto& reach : segments_) {
        const auto instants = reach.instantsRead(window, byStart, std::nullopt);
        if (!instants) continue;
        const auto instances = set_->instancesAtMost(instants->from, instants->to);
        // One segment without a bound leaves the whole sum without one.
        if (!instances) return std::nullopt;
        most += *instances;
    }
    return most;
}

// A to-do without DTSTART: one occurrence, ending at its DUE when it has one.
std::optional<SeriesExpansion>
SeriesExpansion::ofUndatedTodo(const std::shared_ptr<const LXICalendarComponent>& todo,
                               const Expansion& expansion) {
    SeriesExpansion series;
    series.component_ = todo;
    // With no start there is nothing to order it by, and farFuture keeps the promise that no
    // occurrence starts earlier.
    series.earliestStart_ = farFuture;
    LXICalendarOccurrence occurrence{todo,         std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt};
    if (const auto property = todo->propertyForName(std::string("DUE"))) {
        LXICalendarFault error;
        occurrence.end = property->dateTimeValue(&error);
        if (!occurrence.end) {
            expansion.fault(
                todo, property,
                unreadValueReason("DUE", valueTypeName::dateOrDateTime, error, property->value()));
            return std::nullopt;
        }
        occurrence.endInstant = expansion.instantOf(*occurrence.end);
    }
    series.undated_ = std::move(occurrence);
    return series;
}

SeriesExpansion SeriesExpansion::ofOverride(Override read, const Expansion& expansion) {
    SeriesExpansion series;
    series.component_ = read.component;
    // The start must be read before `read` is moved from on the next line.
    series.earliestStart_ = expansion.instantOf(*read.start);
    series.alone_ = std::move(read);
    return series;
}

std::optional<LXICalendarOccurrence>
SeriesExpansion::singleOccurrence(const Expansion& expansion) const {
    if (alone_) return occurrenceOfOverride(*alone_, expansion);
    // A read by start passes over an undated to-do, since it has no start to compare.
    if (undated_ && !expansion.byStart && undatedTodoInWindow(*component_, expansion))
        return undated_;
    return std::nullopt;
}

// What the occurrence of an instance rests on: the component whose properties it has, its length,
// the clock of its start, and for an instance a THISANDFUTURE override carries on, its moved
// start.
struct SeriesExpansion::InstanceBasis {
    const std::shared_ptr<const LXICalendarComponent>* component;
    const Length* length;
    const SeriesClock* clock;
    // `clock` may point at this member, so a basis is filled in place by reference; a copy's
    // `clock` would still point into the original.
    SeriesClock carriedClock;
    std::optional<LXICalendarDateTime> carried;
};

// The basis of an instance after a THISANDFUTURE override; false when it cannot move it.
bool SeriesExpansion::carriedBasis(const SetInstance& instance, const Override& governing,
                                   const Expansion& expansion, InstanceBasis& basis) const {
    basis.component = &governing.component;
    basis.length = &governing.length;
    basis.carried = carriedStart(governing, *set_->startOf(instance), instance.instant, expansion);
    if (!basis.carried) return false;
    basis.carriedClock = expansion.clockOf(*basis.carried);
    basis.clock = &basis.carriedClock;
    return true;
}

// The basis of an instance; false when the override that governs it cannot move it.
bool SeriesExpansion::basisOf(const SetInstance& instance, const Override* governing,
                              const Expansion& expansion, InstanceBasis& basis) const {
    if (governing) return carriedBasis(instance, *governing, expansion, basis);
    basis.component = &component_;
    basis.length = &length_;
    // An RDATE may name another zone than DTSTART; the rule's instances share its clock.
    basis.clock = instance.date && instance.date->ownClock ? &instance.date->clock : &set_->clock();
    return true;
}

bool SeriesExpansion::timesOfInstance(const SetInstance& instance, const Override* governing,
                                      const Expansion& expansion, InstanceTimes& times) const {
    // The override gives an occurrence of its own for this instant, so making the instance too
    // would show it twice.
    if (std::ranges::binary_search(overrides_, instance.instant, {}, &Override::recurrenceInstant))
        return false;
    InstanceBasis basis;
    if (!basisOf(instance, governing, expansion, basis)) return false;
    // The set made the instance's instant on this same clock.
    times.start =
        basis.carried ? basis.clock->instantOf(basis.carried->localTime()) : instance.instant;
    const auto* date = instance.date;
    // An RDATE period's own end counts only in the master's segment; under a governing override
    // the instance takes that override's length.
    if (date && date->periodEndInstant && !governing)
        times.end = *date->periodEndInstant;
    else
        times.end = endInstantOf(basis.carried ? basis.carried->localTime() : instance.local,
                                 *basis.clock, *basis.length);
    const bool isTodo = governing ? governing->component->isTodo() : isTodo_;
    return inRange(isTodo, times.start, times.end, *basis.length, expansion);
}

void SeriesExpansion::makeOccurrence(const SetInstance& instance, const Override* governing,
                                     const Expansion& expansion, const InstanceTimes& times,
                                     LXICalendarOccurrence& occurrence) const {
    InstanceBasis basis;
    // The result is not tested: this needs times from a timesOfInstance call that returned true
    // for the same instance and governing override, as a failed basis has no clock to use.
    basisOf(instance, governing, expansion, basis);
    // A reader going through one series mostly meets the same component again, and the test spares
    // the shared pointer's count an update.
    if (occurrence.component != *basis.component) occurrence.component = *basis.component;
    occurrence.startInstant = times.start;
    occurrence.endInstant = times.end;
    // The instance's own start is its recurrence id, and its start unless an override moves it.
    auto& own = basis.carried ? occurrence.recurrenceID : occurrence.start;
    own = set_->startOf(instance);
    // Moving the value out leaves the optional engaged, so the test of basis.carried below still
    // tells a moved instance. With a move from 10:00 to 12:00, the next day's instance has the
    // recurrence id 10:00 and the start 12:00.
    if (basis.carried) occurrence.start = std::move(basis.carried);
    if (!set_->recurs())
        occurrence.recurrenceID.reset();
    else if (!basis.carried)
        occurrence.recurrenceID = occurrence.start;
    const auto* date = instance.date;
    // The same condition as in timesOfInstance, so that the end's value and its instant come from
    // the same source.
    if (date && date->periodEndInstant && !governing)
        occurrence.end = date->periodEnd;
    else
        setEndValue(occurrence, *basis.clock, *basis.length);
}

} // namespace morvik::detail
