// Seeking within a series: the iterator placed at the period holding a time, with the instances
// before it counted for COUNT, so that the cost does not grow with the instances passed.
#pragma once

#include "recurrence/RecurrenceEngine.hpp"

#include <chrono>
#include <optional>

namespace morvik::detail {

// The first instance at or after `time`, absent when there is none; the iterator then continues
// after it.
std::optional<std::chrono::local_seconds> firstAtOrAfter(RecurrenceEngine& engine,
                                                         std::chrono::local_seconds time);
// The last instance at or before `time`, absent when `time` is before DTSTART; the iterator then
// continues after it.
std::optional<std::chrono::local_seconds> lastAtOrBefore(RecurrenceEngine& engine,
                                                         std::chrono::local_seconds time);

} // namespace morvik::detail
