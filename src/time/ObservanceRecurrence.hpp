// The instances of an observance's RRULE, from the recurrence engine.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include <vector>

namespace morvik::detail {

// The local start times of the rule's instances from `start` (its DTSTART, the first of them)
// on, in time order, none after `last`, at most `maximum`. A UTC UNTIL is compared with each
// start less `offsetFrom`, the TZOFFSETFROM the observance's times are written in.
std::vector<std::chrono::local_seconds> observanceRecurrence(const LXICalendarRecurrenceRule& rule,
                                                             std::chrono::local_seconds start,
                                                             std::chrono::seconds offsetFrom,
                                                             std::chrono::local_seconds last,
                                                             std::size_t maximum);

} // namespace morvik::detail
