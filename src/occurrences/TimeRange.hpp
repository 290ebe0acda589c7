// The time-range rules that decide whether an occurrence lies in a window: an event by its
// start and end, a to-do by what its length rests on, a to-do without DTSTART by its DUE,
// COMPLETED and CREATED.
#pragma once

#include "occurrences/InstanceLength.hpp"

namespace morvik::detail {

inline bool eventInWindow(std::chrono::sys_seconds start, std::chrono::sys_seconds end,
                          const LXICalendarOccurrenceWindow& window) {
    if (end > start) return window.from < end && window.to > start;
    return window.from <= start && start < window.to;
}

inline bool todoInWindow(std::chrono::sys_seconds start, std::chrono::sys_seconds end,
                         const Length& length, const LXICalendarOccurrenceWindow& window) {
    const auto from = window.from, to = window.to;
    if (length.givenByDuration) return from <= end && (to > start || to >= end);
    if (length.givenByEnd) return (from < end || from <= start) && (to > start || to >= end);
    return from <= start && to > start;
}

// An occurrence from `start` to `end` of a to-do or of another component, by the rule of its
// type: in the expansion's window by its start alone when it asks so, else by the time-range
// rules.
inline bool inRange(bool isTodo, std::chrono::sys_seconds start, std::chrono::sys_seconds end,
                    const Length& length, const Expansion& expansion) {
    const auto& window = expansion.window;
    if (expansion.byStart) return window.from <= start && start < window.to;
    if (isTodo) return todoInWindow(start, end, length, window);
    return eventInWindow(start, end, window);
}

// The same for an occurrence with its start and end instants.
inline bool inRange(const LXICalendarOccurrence& occurrence, const Length& length,
                    const Expansion& expansion) {
    return inRange(occurrence.component->isTodo(), *occurrence.startInstant, *occurrence.endInstant,
                   length, expansion);
}

bool undatedTodoInWindow(const LXICalendarComponent& todo, const Expansion& expansion);

} // namespace morvik::detail
