// What every step of one expansion of occurrences needs: the resolver, the window, where the
// faults go, and whether the window holds what overlaps it or only what starts in it.
#pragma once

#include <morvik/LXICalendarOccurrences.hpp>

#include "occurrences/SeriesClock.hpp"
#include "values/PropertyFault.hpp"

#include <memory>
#include <string>
#include <vector>

namespace morvik::detail {

using Overrides = std::vector<std::shared_ptr<const LXICalendarComponent>>;

// The components that have occurrences: events, to-dos and journal entries.
inline bool hasOccurrences(const LXICalendarComponent& component) {
    return component.isEvent() || component.isTodo() || component.isJournal();
}

struct Expansion {
    const LXICalendarTimeZoneResolver& resolver;
    const LXICalendarOccurrenceWindow& window;
    LXICalendarFaults* faults;
    // Only the occurrences that start in the window (from <= start < to), not those that
    // overlap it by the time-range rules; never an undated to-do.
    bool byStart = false;

    void fault(const std::shared_ptr<const LXICalendarComponent>& component,
               std::shared_ptr<const LXICalendarProperty> property, std::string reason) const {
        if (faults)
            faults->push_back(propertyFault(std::move(property), std::move(reason), component));
    }
    SeriesClock clockOf(const LXICalendarDateTime& dateTime) const {
        return clockOfDateTime(dateTime, resolver, window.floatingZone);
    }
    std::chrono::sys_seconds instantOf(const LXICalendarDateTime& dateTime) const {
        return clockOf(dateTime).instantOf(dateTime.localTime());
    }
};

} // namespace morvik::detail
