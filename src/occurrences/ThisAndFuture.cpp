/*
 * Carries the move of a THISANDFUTURE override on to later instances. segmentsOf cuts the time
 * line at each such override, and carriedStart works out the new start of one instance a segment
 * governs.
 */
#include "occurrences/ThisAndFuture.hpp"

#include "values/CivilCalendar.hpp"

namespace morvik::detail {

std::optional<LXICalendarDateTime> carriedStart(const Override& read,
                                                const LXICalendarDateTime& instanceStart,
                                                std::chrono::sys_seconds instant,
                                                const Expansion& expansion) {
    // The start is dereferenced unchecked, so the override must have one.
    const auto& start = *read.start;
    const bool sameClock = start.form() == read.recurrenceID.form() &&
                           start.timeZoneID() == read.recurrenceID.timeZoneID() &&
                           instanceStart.form() == start.form() &&
                           instanceStart.timeZoneID() == start.timeZoneID();
    // A 09:00 instance moved to 10:30 carries +1:30 on the wall clock, so local times hold across
    // a change of offset.
    if (sameClock)
        return LXICalendarDateTime::withForm(
            start.form(),
            instanceStart.localTime() + (start.localTime() - read.recurrenceID.localTime()),
            start.timeZoneID());
    const auto moved = instant + (expansion.instantOf(start) - read.recurrenceInstant);
    return expansion.clockOf(start).valueOf(moved, start.form(), start);
}

std::vector<Segment> segmentsOf(const std::vector<Override>& overrides) {
    // Without a THISANDFUTURE override this one segment covers everything, governed by the master.
    std::vector<Segment> segments{{farPast, farFuture, nullptr}};
    for (const auto& read : overrides) {
        if (!read.thisAndFuture) continue;
        segments.back().upTo = read.recurrenceInstant;
        segments.push_back({read.recurrenceInstant, farFuture, &read});
    }
    return segments;
}

} // namespace morvik::detail
