// What every step of one expansion of occurrences needs: the resolver, the window and where the
// faults go.
#pragma once

#include <morvik/LXICalendarOccurrences.hpp>

#include "occurrences/SeriesClock.hpp"
#include "values/PropertyFault.hpp"

#include <memory>
#include <string>
#include <vector>

namespace morvik::detail {

using Overrides = std::vector<std::shared_ptr<const LXICalendarComponent>>;

struct Expansion {
    const LXICalendarTimeZoneResolver& resolver;
    const LXICalendarOccurrenceWindow& window;
    LXICalendarFaults* faults;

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
