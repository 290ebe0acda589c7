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
    series.set_ = std::make_unique<RecurrenceSet>(*master, start, expansion.resolver,
                                                  expansion.window.floatingZone);
    for (const auto& fault : series.set_->faults())
        expansion.fault(master, fault.property, std::string(fault.reason));
    series.length_ = lengthOf(master, start, expansion);
    if (series.length_.faulty) series.set_->keepStartOnly();
    series.overrides_ = readOverrides(overrideComponents, *master, *series.set_, expansion, alone);
    series.readSegments(expansion);
    return series;
}

bool SeriesExpansion::cannotReachWindow(const std::shared_ptr<const LXICalendarComponent>& master,
                                        const LXICalendarDateTime& start,
                                        const Expansion& expansion) {
    if (master->propertyForName(std::string("RDATE"))) return false;
    const auto& window = expansion.window;
    const auto instant = expansion.instantOf(start);
    if (instant - largestOffsetChange > window.to) return true;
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
    for (std::size_t i = 0; i < count; ++i)
        overrideStarts_[i] = expansion.instantOf(*overrides_[i].start);
    overridesByStart_.resize(count);
    std::iota(overridesByStart_.begin(), overridesByStart_.end(), std::size_t{0});
    std::stable_sort(
        overridesByStart_.begin(), overridesByStart_.end(),
        [&](std::size_t a, std::size_t b) { return overrideStarts_[a] < overrideStarts_[b]; });
    std::vector<sys_seconds> byStart(count);
    for (std::size_t i = 0; i < count; ++i)
        byStart[i] = overrideStarts_[overridesByStart_[i]];
    overrideStarts_ = std::move(byStart);
    earliestStart_ = set_->earliestInstant();
    if (!overrideStarts_.empty())
        earliestStart_ = std::min(earliestStart_, overrideStarts_.front());
    for (const auto& segment : segmentsOf(overrides_)) {
        const auto* governing = segment.governing;
        const auto& used = governing ? governing->length : length_;
        const seconds moved =
            governing ? expansion.instantOf(*governing->start) - governing->recurrenceInstant
                      : seconds{0};
        const bool wallClock = governing ? onWallClock(*governing->start)
                                         : onWallClock(*start_) || set_->hasWallClockDates();
        const seconds reach =
            reachOf(used, wallClock) + (governing ? seconds{0} : set_->longestPeriod());
        // A move carried on the wall clock may differ from the exact one by the zone's offsets.
        const seconds margin = governing ? seconds{largestOffsetChange} : seconds{0};
        segments_.push_back({segment, moved, margin, reach});
        if (governing) earliestStart_ = std::min(earliestStart_, segment.after + moved - margin);
    }
}

// A to-do without DTSTART: one occurrence, ending at its DUE when it has one.
std::optional<SeriesExpansion>
SeriesExpansion::ofUndatedTodo(const std::shared_ptr<const LXICalendarComponent>& todo,
                               const Expansion& expansion) {
    SeriesExpansion series;
    series.component_ = todo;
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
    series.earliestStart_ = expansion.instantOf(*read.start);
    series.alone_ = std::move(read);
    return series;
}

std::optional<LXICalendarOccurrence>
SeriesExpansion::singleOccurrence(const Expansion& expansion) const {
    if (alone_) return occurrenceOfOverride(*alone_, expansion);
    if (undated_ && !expansion.byStart && undatedTodoInWindow(*component_, expansion))
        return undated_;
    return std::nullopt;
}

// The instants come first: an instance outside the window is left before any typed value of it
// is copied or made. `occurrence` is filled in place, so that a stream's room is reused.
bool SeriesExpansion::occurrenceOfInstance(SetInstance& instance, const Override* governing,
                                           const Expansion& expansion,
                                           LXICalendarOccurrence& occurrence) const {
    if (std::ranges::binary_search(overrides_, instance.instant, {}, &Override::recurrenceInstant))
        return false;
    const auto& start = *start_;
    occurrence.component = component_;
    const Length* lengthUsed = &length_;
    // An RDATE may name another zone than DTSTART; the rule's instances share its clock.
    SeriesClock ownClock;
    const SeriesClock* clock = &set_->clock();
    if (instance.start.timeZoneID() != start.timeZoneID() ||
        instance.start.form() != start.form()) {
        ownClock = set_->clockOfValue(instance.start);
        clock = &ownClock;
    }
    std::optional<LXICalendarDateTime> carried;
    if (governing) {
        occurrence.component = governing->component;
        carried = carriedStart(*governing, instance, expansion);
        if (!carried) return false;
        lengthUsed = &governing->length;
        ownClock = expansion.clockOf(*carried);
        clock = &ownClock;
        occurrence.startInstant = clock->instantOf(carried->localTime());
    } else {
        // The set made the instance's instant on this same clock.
        occurrence.startInstant = instance.instant;
    }
    const auto& startValue = carried ? *carried : instance.start;
    const bool ownPeriod = instance.periodEndInstant && occurrence.component == component_;
    occurrence.endInstant =
        ownPeriod ? *instance.periodEndInstant : endInstantOf(startValue, *clock, *lengthUsed);
    if (!inRange(occurrence, *lengthUsed, expansion)) return false;
    if (set_->recurs())
        occurrence.recurrenceID = instance.start;
    else
        occurrence.recurrenceID.reset();
    occurrence.start = carried ? std::move(carried) : std::move(instance.start);
    if (ownPeriod)
        occurrence.end = std::move(instance.periodEnd);
    else
        setEndValue(occurrence, *clock, *lengthUsed);
    return true;
}

} // namespace morvik::detail
