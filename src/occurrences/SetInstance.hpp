// One instance of a recurrence set, as the set gives it to its reader.
#pragma once

#include <morvik/LXICalendarDateTime.hpp>

#include <chrono>
#include <optional>

namespace morvik::detail {

// One instance of the set: its start as written (or made by the rule) and as an instant, and
// for an RDATE PERIOD its own end.
struct SetInstance {
    std::chrono::sys_seconds instant;
    LXICalendarDateTime start;
    std::optional<LXICalendarDateTime> periodEnd;
    std::optional<std::chrono::sys_seconds> periodEndInstant;
};

} // namespace morvik::detail
