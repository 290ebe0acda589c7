// How long each instance of a component lasts, and where an instance ends.
#pragma once

#include "occurrences/Expansion.hpp"

namespace morvik::detail {

// The length of each instance, and what it rests on (the time-range rules of to-dos tell
// DURATION from DUE).
struct Length {
    LXICalendarDuration duration;
    bool givenByEnd = false;      // DTEND, or DUE for a to-do
    bool givenByDuration = false; // DURATION
    bool faulty = false;          // one of them could not be read: the default is used
};

// The length of the component's instances after `start`; a property that does not read is a
// fault, and the length is then the default and faulty.
Length lengthOf(const std::shared_ptr<const LXICalendarComponent>& component,
                const LXICalendarDateTime& start, const Expansion& expansion);

// A bound on how far an instance's end lies after its start. Nominal days, and a length taken
// on the wall clock (after a date or a floating time, `onWallClock`), may span a change of
// offset, and the bound then holds the largest one.
std::chrono::seconds reachOf(const Length& length, bool onWallClock);

// The end of an instance that starts at `start`: nominal days on the wall clock, then exact time
// on the instant (for a floating time or a date, on the wall clock too). The instant comes first,
// so that an occurrence outside the window is left before its typed end is made.
inline std::chrono::sys_seconds endInstantOf(const LXICalendarDateTime& start,
                                             const SeriesClock& clock, const Length& length) {
    const auto& duration = length.duration;
    if (onWallClock(start)) return clock.instantOf(duration.addedTo(start.localTime()));
    return clock.instantOf(duration.addNominalTo(start.localTime())) + duration.exactTime();
}

// The typed end, in the start's form, once endInstantOf has given its instant.
inline void setEndValue(LXICalendarOccurrence& occurrence, const SeriesClock& clock,
                        const Length& length) {
    const auto& start = *occurrence.start;
    if (onWallClock(start))
        occurrence.end =
            LXICalendarDateTime::withForm(start.form(), length.duration.addedTo(start.localTime()));
    else
        occurrence.end = LXICalendarDateTime::withForm(
            start.form(), clock.localOf(*occurrence.endInstant), start.timeZoneID());
}

} // namespace morvik::detail
