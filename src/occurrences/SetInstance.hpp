// One instance of a recurrence set, as the set gives it to its reader.
#pragma once

#include <morvik/LXICalendarDateTime.hpp>

#include "occurrences/SeriesClock.hpp"

#include <chrono>
#include <optional>

namespace morvik::detail {

// An RDATE of the set, read once: its start as written and as an instant, and for a PERIOD its
// own end; `ownClock` when its form or zone is not DTSTART's, `clock` the one it is read on.
struct DatedInstance {
    std::chrono::sys_seconds instant;
    LXICalendarDateTime start;
    std::optional<LXICalendarDateTime> periodEnd;
    std::optional<std::chrono::sys_seconds> periodEndInstant;
    bool ownClock = false;
    SeriesClock clock;
};

// One instance of the set: its instant and wall-clock time, and the RDATE it comes from (nullptr
// for an instance of a rule, which has DTSTART's form and zone). Its typed start is made only
// for an occurrence that is listed (RecurrenceSet::startOf), so that passing one over costs no
// value.
struct SetInstance {
    std::chrono::sys_seconds instant{};
    std::chrono::local_seconds local{};
    const DatedInstance* date = nullptr;
};

} // namespace morvik::detail
