// The occurrences of one component in a window: its recurrence set with its overrides, or a
// to-do without DTSTART on its own.
#pragma once

#include "occurrences/Expansion.hpp"

#include <vector>

namespace morvik::detail {

// Appends the component's occurrences that lie in the window, the instances of its series in
// order. `overrides` may hold components of other UIDs, which are passed over. A component
// whose DTSTART does not read is a fault and gives none.
void addOccurrences(const std::shared_ptr<const LXICalendarComponent>& component,
                    const Overrides& overrides, const Expansion& expansion,
                    std::vector<LXICalendarOccurrence>& out);

} // namespace morvik::detail
