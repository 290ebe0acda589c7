// What a RANGE=THISANDFUTURE override carries on: the instances after it, up to the next such
// override, take its properties, its length and its move.
#pragma once

#include "occurrences/Overrides.hpp"
#include "occurrences/RecurrenceSet.hpp"

#include <optional>
#include <vector>

namespace morvik::detail {

// Where an instance after a THISANDFUTURE override starts: moved as the override moved its own
// instance, on the wall clock when both share a zone and as exact time otherwise.
std::optional<LXICalendarDateTime> carriedStart(const Override& read,
                                                const LXICalendarDateTime& instanceStart,
                                                std::chrono::sys_seconds instant,
                                                const Expansion& expansion);

// The instances from one THISANDFUTURE override up to the next (or those before the first),
// all governed by it (nullptr: by the master).
struct Segment {
    std::chrono::sys_seconds after, upTo;
    const Override* governing;
};

// The segments of a series, in order, for its overrides in order of their instants; they point
// into `overrides`.
std::vector<Segment> segmentsOf(const std::vector<Override>& overrides);

} // namespace morvik::detail
