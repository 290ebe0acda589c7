// The length a component gives after its start when it has no end property (DTEND, or DUE for a
// to-do): its DURATION, or RFC 5545's defaults of one day after a date and none after a
// date-time. The end property wins over a DURATION beside it; the callers look at it first.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

namespace morvik::detail {

// P1D after a date, PT0S after a date-time.
inline LXICalendarDuration defaultLengthAfter(const LXICalendarDateTime& start) {
    return start.isDate() ? *LXICalendarDuration::withNominalDays(std::chrono::days{1})
                          : LXICalendarDuration();
}

// The DURATION, or the default without one. Absent, with the reason in error, when a DURATION
// is there but does not read.
inline std::optional<LXICalendarDuration> durationAfterStart(const LXICalendarComponent& component,
                                                             const LXICalendarDateTime& start,
                                                             LXICalendarFault* error) {
    if (component.hasPropertyForName(std::string("DURATION")))
        return component.propertyDurationForName(std::string("DURATION"), error);
    return defaultLengthAfter(start);
}

} // namespace morvik::detail
