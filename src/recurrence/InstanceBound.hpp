// How many instances a rule can give in a stretch of wall-clock time at most, told from its parts
// without making any: so that room for them can be reserved whole before they are made.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

namespace morvik::detail {

// At least as many as the instances of the rule from `start` whose wall-clock times lie in
// [from, to], DTSTART among them; COUNT and UNTIL are taken into account. Absent where the most
// a period holds is not told by its parts' sizes: BYWEEKNO or BYYEARDAY in a YEARLY rule, or a
// calendar other than the Gregorian.
std::optional<std::uint64_t> instancesAtMost(const LXICalendarRecurrenceRule& rule,
                                             std::chrono::local_seconds start,
                                             std::chrono::local_seconds from,
                                             std::chrono::local_seconds to);

} // namespace morvik::detail
