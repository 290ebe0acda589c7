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

inline bool todoInWindow(const LXICalendarOccurrence& occurrence, const Length& length,
                         const LXICalendarOccurrenceWindow& window) {
    const auto from = window.from, to = window.to;
    const auto start = *occurrence.startInstant, end = *occurrence.endInstant;
    if (length.givenByDuration) return from <= end && (to > start || to >= end);
    if (length.givenByEnd) return (from < end || from <= start) && (to > start || to >= end);
    return from <= start && to > start;
}

// An occurrence with its start and end instants, by the rule of its component's type.
inline bool inWindow(const LXICalendarOccurrence& occurrence, const Length& length,
                     const LXICalendarOccurrenceWindow& window) {
    if (occurrence.component->isTodo()) return todoInWindow(occurrence, length, window);
    return eventInWindow(*occurrence.startInstant, *occurrence.endInstant, window);
}

// In the expansion's window: by its start alone when it asks so, else by inWindow.
inline bool inRange(const LXICalendarOccurrence& occurrence, const Length& length,
                    const Expansion& expansion) {
    const auto& window = expansion.window;
    if (expansion.byStart)
        return window.from <= *occurrence.startInstant && *occurrence.startInstant < window.to;
    return inWindow(occurrence, length, window);
}

bool undatedTodoInWindow(const LXICalendarComponent& todo, const Expansion& expansion);

} // namespace morvik::detail
