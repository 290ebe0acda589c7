// The overrides of a series: each read once, and one chosen for each instance they replace.
#pragma once

#include "occurrences/InstanceLength.hpp"
#include "occurrences/RecurrenceSet.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace morvik::detail {

// An override of one instance, read once.
struct Override {
    std::shared_ptr<const LXICalendarComponent> component;
    LXICalendarDateTime recurrenceID;
    std::chrono::sys_seconds recurrenceInstant;
    bool thisAndFuture = false;
    std::optional<LXICalendarDateTime> start; // its DTSTART (the RECURRENCE-ID when it has none)
    Length length;
    std::int64_t sequence = 0;
};

// Absent when the override cannot be read; `standsAlone` then says that its RECURRENCE-ID was
// the fault, so that it can still be listed by its own DTSTART.
std::optional<Override> readOverride(const std::shared_ptr<const LXICalendarComponent>& component,
                                     const Expansion& expansion, bool& standsAlone);

// The overrides of a master whose recurrence set is `set`, one per instance, in order of the
// instants of the instances they name: the higher SEQUENCE wins, then the later one. Left out
// are an override of an instance that EXDATE or EXRULE removes (the exclusion wins), and one that
// names no instance and has a lower SEQUENCE than the master (an older revision's exception).
// `alone` gathers the overrides whose RECURRENCE-ID cannot be read.
std::vector<Override> readOverrides(const Overrides& components, const LXICalendarComponent& master,
                                    const RecurrenceSet& set, const Expansion& expansion,
                                    Overrides& alone);

// The occurrence of an override, with its own start and length; absent outside the window.
std::optional<LXICalendarOccurrence> occurrenceOfOverride(const Override& read,
                                                          const Expansion& expansion);

} // namespace morvik::detail
