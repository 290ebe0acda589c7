// How long each instance of a component lasts, and where an instance ends.
#pragma once

#include "model/ComponentTime.hpp"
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

// The end of an instance that starts at wall-clock time `start` (endAfterDuration: nominal days on
// the wall clock, then exact time on the instant, the resolver's rule). The instant comes first, so
// that an occurrence outside the window is left before its typed end is made.
inline std::chrono::sys_seconds endInstantOf(std::chrono::local_seconds start,
                                             const SeriesClock& clock, const Length& length) {
    return endAfterDuration(start, length.duration, [&](std::chrono::local_seconds local) {
        return clock.instantOf(local);
    });
}

// The typed end once endInstantOf has given its instant: the wall-clock time of that instant in
// the start's form. After a date or a floating time, a length of whole days stays on the wall
// clock as it is (a day that starts in a gap is still the next day); after a date, an end with a
// time of day (a length in hours, a DTEND with a time) is a floating date-time, which a date
// cannot hold.
inline void setEndValue(LXICalendarOccurrence& occurrence, const SeriesClock& clock,
                        const Length& length) {
    const auto& start = *occurrence.start;
    const auto& duration = length.duration;
    if (onWallClock(start) && duration.exactTime() == std::chrono::seconds{0})
        occurrence.end =
            LXICalendarDateTime::withForm(start.form(), duration.addedTo(start.localTime()));
    else
        occurrence.end = clock.valueOf(
            *occurrence.endInstant,
            start.isDate() ? LXICalendarDateTime::Form::floating : start.form(), start);
}

} // namespace morvik::detail
