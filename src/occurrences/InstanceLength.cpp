#include "occurrences/InstanceLength.hpp"

#include "model/ComponentTime.hpp"

#include <algorithm>

namespace morvik::detail {

using std::chrono::days;
using std::chrono::seconds;

// The length from DTSTART to DTEND (DUE) is exact time, whole days between two dates, and
// wall-clock time between two floating times; DURATION is taken as it stands (nominal days).
Length lengthOf(const std::shared_ptr<const LXICalendarComponent>& component,
                const LXICalendarDateTime& start, const Expansion& expansion) {
    Length length;
    length.duration = defaultLengthAfter(start);
    // A journal entry has no end (RFC 5545 3.6.3): one with a date covers its day, one with a
    // date-time its instant (RFC 4791 9.9), whatever DTEND or DURATION it carries.
    if (component->isJournal()) return length;
    const std::string endName = endPropertyName(*component);
    LXICalendarFault error;
    const auto end = endAfter(*component, endName, start, &error);
    if (!end) {
        const bool byEnd = component->hasPropertyForName(endName);
        const std::string name = byEnd ? endName : std::string("DURATION");
        const auto property = component->propertyForName(name);
        expansion.fault(
            component, property,
            unreadValueReason(name, byEnd ? valueTypeName::dateOrDateTime : valueTypeName::duration,
                              error, property ? property->value() : std::nullopt));
        length.faulty = true;
        return length;
    }
    if (end->duration) {
        length.duration = *end->duration;
        length.givenByDuration = component->hasPropertyForName(std::string("DURATION"));
        return length;
    }
    const auto instantOf = [&](const LXICalendarDateTime& value) {
        return expansion.instantOf(value);
    };
    const auto between = lengthBetween(start, end->dateTime, instantOf);
    if (!between) {
        expansion.fault(component, component->propertyForName(endName), endName + ": too long");
        length.faulty = true;
        return length;
    }
    length.duration = *between;
    length.givenByEnd = true;
    return length;
}

seconds reachOf(const Length& length, bool onWallClock) {
    const auto nominal = length.duration.nominalDays();
    const auto exact = length.duration.exactTime();
    const seconds spare =
        onWallClock || nominal != days{0} ? seconds{largestOffsetChange} : seconds{0};
    // A negative length counts as none.
    return std::max(seconds{nominal + exact}, seconds{0}) + spare;
}

} // namespace morvik::detail
