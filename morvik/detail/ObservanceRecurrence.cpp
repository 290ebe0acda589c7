#include "detail/ObservanceRecurrence.hpp"

namespace morvik::detail {

// The recurrence engine is not there yet: no rule is expanded, so a VTIMEZONE with an RRULE
// does not read, and its TZID resolves by name instead.
std::optional<std::vector<std::chrono::local_seconds>>
observanceRecurrence(const LXICalendarRecurrenceRule&, std::chrono::local_seconds,
                     std::chrono::local_seconds, std::size_t) {
    return std::nullopt;
}

} // namespace morvik::detail
