// The instances of an observance's RRULE, as the recurrence engine gives them.
#pragma once

#include "LXICalendarRecurrenceRule.hpp"

#include <vector>

namespace morvik::detail {

// The local start times of the rule's instances from `start` (its DTSTART) on, in time order,
// none after `last`, at most `maximum`; COUNT counts from DTSTART. Absent when the rule cannot
// be expanded.
std::optional<std::vector<std::chrono::local_seconds>>
observanceRecurrence(const LXICalendarRecurrenceRule& rule, std::chrono::local_seconds start,
                     std::chrono::local_seconds last, std::size_t maximum);

} // namespace morvik::detail
