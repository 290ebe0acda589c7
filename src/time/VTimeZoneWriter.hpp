// A zone written as a VTIMEZONE component for a span of time: every change of offset, name or
// kind in the span is an onset of a STANDARD or DAYLIGHT observance. The onsets of one kind (the
// same offsets before and after, name and kind) share observances: the last ones, where one
// yearly rule gives them to the end of the span and on for as long as the zone is known to keep
// it, as an RRULE, the others as DTSTART and RDATEs.
#pragma once

#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarTimeZone.hpp>

namespace morvik::detail {

// The VTIMEZONE of the zone for [from, to), TZID the zone's name; nullptr when the span is
// empty or holds more changes than a component is allowed to carry.
std::shared_ptr<LXICalendarComponent> vTimeZoneOfZone(const LXICalendarTimeZone& zone,
                                                      std::chrono::sys_seconds from,
                                                      std::chrono::sys_seconds to);

} // namespace morvik::detail
