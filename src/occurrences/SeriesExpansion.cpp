#include "occurrences/SeriesExpansion.hpp"

#include "model/ComponentTime.hpp"
#include "occurrences/RecurrenceSet.hpp"
#include "occurrences/ThisAndFuture.hpp"
#include "occurrences/TimeRange.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

void addOccurrencesOfSeries(const std::shared_ptr<const LXICalendarComponent>& master,
                            const LXICalendarDateTime& start, const Overrides& overrideComponents,
                            const Expansion& expansion, std::vector<LXICalendarOccurrence>& out) {
    RecurrenceSet set(*master, start, expansion.resolver, expansion.window.floatingZone);
    for (const auto& fault : set.faults())
        expansion.fault(master, fault.property, std::string(fault.reason));
    const Length length = lengthOf(master, start, expansion);
    if (length.faulty) set.keepStartOnly();
    Overrides alone;
    const auto overrides = readOverrides(overrideComponents, *master, set, expansion, alone);
    for (const auto& component : alone)
        addOccurrences(component, {}, expansion, out);
    for (const auto& read : overrides)
        if (const auto occurrence = occurrenceOfOverride(read, expansion))
            out.push_back(*occurrence);
    const auto replaced = [&](sys_seconds instant) {
        return std::ranges::binary_search(overrides, instant, {}, &Override::recurrenceInstant);
    };
    const auto& window = expansion.window;
    const Override* governing = nullptr;
    // The instants come first: an instance outside the window is left before any typed value
    // of it is copied or made.
    const auto visit = [&](SetInstance& instance) {
        if (replaced(instance.instant)) return;
        LXICalendarOccurrence occurrence{master,       std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt};
        const Length* lengthUsed = &length;
        // An RDATE may name another zone than DTSTART; the rule's instances share its clock.
        SeriesClock ownClock;
        const SeriesClock* clock = &set.clock();
        if (instance.start.timeZoneID() != start.timeZoneID() ||
            instance.start.form() != start.form()) {
            ownClock = set.clockOfValue(instance.start);
            clock = &ownClock;
        }
        std::optional<LXICalendarDateTime> carried;
        if (governing) {
            occurrence.component = governing->component;
            carried = carriedStart(*governing, instance, expansion);
            if (!carried) return;
            lengthUsed = &governing->length;
            ownClock = expansion.clockOf(*carried);
            clock = &ownClock;
            occurrence.startInstant = clock->instantOf(carried->localTime());
        } else {
            // The set made the instance's instant on this same clock.
            occurrence.startInstant = instance.instant;
        }
        const auto& startValue = carried ? *carried : instance.start;
        const bool ownPeriod = instance.periodEndInstant && occurrence.component == master;
        occurrence.endInstant =
            ownPeriod ? *instance.periodEndInstant : endInstantOf(startValue, *clock, *lengthUsed);
        if (!inWindow(occurrence, *lengthUsed, window)) return;
        if (set.recurs()) occurrence.recurrenceID = instance.start;
        occurrence.start = carried ? std::move(carried) : std::move(instance.start);
        if (ownPeriod)
            occurrence.end = std::move(instance.periodEnd);
        else
            setEndValue(occurrence, *clock, *lengthUsed);
        out.push_back(std::move(occurrence));
    };
    // Each segment reads only the instances that its move and length can bring into the window,
    // so a far move costs nothing more.
    for (const auto& segment : segmentsOf(overrides)) {
        governing = segment.governing;
        const auto& used = governing ? governing->length : length;
        const seconds moved =
            governing ? expansion.instantOf(*governing->start) - governing->recurrenceInstant
                      : seconds{0};
        const bool wallClock = governing ? onWallClock(*governing->start)
                                         : onWallClock(start) || set.hasWallClockDates();
        const seconds reach =
            reachOf(used, wallClock) + (governing ? seconds{0} : set.longestPeriod());
        // A move carried on the wall clock may differ from the exact one by the zone's offsets.
        const seconds margin = governing ? seconds{largestOffsetChange} : seconds{0};
        const auto from = std::max(segment.after, window.from - reach - moved - margin);
        const auto to = std::min(segment.upTo, window.to - moved + margin);
        if (from <= to) set.forEachInstanceBetween(from, to, visit);
    }
}

// A to-do without DTSTART: one occurrence, ending at its DUE when it has one.
void addUndatedTodo(const std::shared_ptr<const LXICalendarComponent>& todo,
                    const Expansion& expansion, std::vector<LXICalendarOccurrence>& out) {
    LXICalendarFault error;
    LXICalendarOccurrence occurrence{todo,         std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt};
    if (const auto property = todo->propertyForName(std::string("DUE"))) {
        occurrence.end = property->dateTimeValue(&error);
        if (!occurrence.end) {
            expansion.fault(todo, property, "DUE: " + std::string(error.reason));
            return;
        }
        occurrence.endInstant = expansion.instantOf(*occurrence.end);
    }
    if (undatedTodoInWindow(*todo, expansion)) out.push_back(std::move(occurrence));
}

} // namespace

void addOccurrences(const std::shared_ptr<const LXICalendarComponent>& component,
                    const Overrides& overrides, const Expansion& expansion,
                    std::vector<LXICalendarOccurrence>& out) {
    const auto startProperty = component->propertyForName(std::string("DTSTART"));
    if (!startProperty) {
        if (component->isTodo()) addUndatedTodo(component, expansion, out);
        return;
    }
    LXICalendarFault error;
    const auto start = startOf(*component, &error);
    if (!start) {
        expansion.fault(component, startProperty, "DTSTART: " + std::string(error.reason));
        return;
    }
    addOccurrencesOfSeries(component, *start, overrides, expansion, out);
}

} // namespace morvik::detail
