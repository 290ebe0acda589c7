#include "occurrences/InstanceLength.hpp"

#include "model/ComponentLength.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::days;
using std::chrono::seconds;

std::string endPropertyName(const LXICalendarComponent& component) {
    return component.isTodo() ? "DUE" : "DTEND";
}

// The length from DTSTART to DTEND (DUE) is exact time, whole days between two dates, and
// wall-clock time between two floating times; DURATION is taken as it stands (nominal days).
std::optional<LXICalendarDuration> lengthBetween(const LXICalendarDateTime& start,
                                                 const LXICalendarDateTime& end,
                                                 const Expansion& expansion) {
    if (start.isDate() && end.isDate())
        return LXICalendarDuration::withNominalDays(
            std::chrono::floor<days>(end.localTime() - start.localTime()));
    if (start.isFloating() && end.isFloating())
        return LXICalendarDuration::withExactTime(end.localTime() - start.localTime());
    return LXICalendarDuration::withExactTime(expansion.instantOf(end) -
                                              expansion.instantOf(start));
}

} // namespace

Length lengthOf(const std::shared_ptr<const LXICalendarComponent>& component,
                const LXICalendarDateTime& start, const Expansion& expansion) {
    Length length;
    length.duration = defaultLengthAfter(start);
    const std::string endName = endPropertyName(*component);
    LXICalendarFault error;
    if (const auto property = component->propertyForName(endName)) {
        const auto end = property->dateTimeValue(&error);
        const auto between = end ? lengthBetween(start, *end, expansion) : std::nullopt;
        if (!between) {
            expansion.fault(component, property,
                            endName + ": " + std::string(end ? "too long" : error.reason));
            length.faulty = true;
            return length;
        }
        length.duration = *between;
        length.givenByEnd = true;
        return length;
    }
    const auto duration = durationAfterStart(*component, start, &error);
    if (!duration) {
        expansion.fault(component, component->propertyForName(std::string("DURATION")),
                        "DURATION: " + std::string(error.reason));
        length.faulty = true;
        return length;
    }
    length.duration = *duration;
    length.givenByDuration = component->hasPropertyForName(std::string("DURATION"));
    return length;
}

seconds reachOf(const Length& length) {
    const auto nominal = length.duration.nominalDays();
    const auto exact = length.duration.exactTime();
    // A negative length counts as none.
    return std::max(seconds{nominal + exact}, seconds{0}) + days{1};
}

} // namespace morvik::detail
