// How the wall-clock times of a series become instants and back.
#pragma once

#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace morvik::detail {

// No zone's UTC offset reaches 26 hours either way (a VTIMEZONE's stays under 24, a zone file's
// footer rule under 26), so the wall-clock times of two instants lie less than this further
// apart, or closer together, than the instants themselves.
inline constexpr std::chrono::hours largestOffset{26};
inline constexpr std::chrono::hours largestOffsetChange = 2 * largestOffset;

// In the series' zone, or in UTC when it has none.
struct SeriesClock {
    std::shared_ptr<const LXICalendarTimeZone> zone;
    // The wall-clock time of the value the clock was made for when that value is in the later
    // pass of a repeated hour (LXICalendarDateTime::isLaterPass): the clock reads that time as
    // its later instant, and every other one as RFC 5545 does. A series so keeps the instant of
    // its DTSTART, and its later instances follow the wall clock.
    std::optional<std::chrono::local_seconds> laterPass;

    // Inline: asked several times for every occurrence, most often without a zone.
    std::chrono::sys_seconds instantOf(std::chrono::local_seconds local) const {
        if (!zone) return std::chrono::sys_seconds{local.time_since_epoch()};
        if (laterPass && local == *laterPass) return zone->laterInstantOfLocalTime(local);
        return zone->instantOfLocalTime(local);
    }
    std::chrono::local_seconds localOf(std::chrono::sys_seconds instant) const {
        return zone ? zone->localTimeOfInstant(instant)
                    : std::chrono::local_seconds{instant.time_since_epoch()};
    }
    // The instant as a value of that form on this clock (see valueLike): a zoned one in the
    // later pass where its wall-clock time names an earlier instant first. Absent outside years
    // 0000 to 9999.
    std::optional<LXICalendarDateTime> valueOf(std::chrono::sys_seconds instant,
                                               LXICalendarDateTime::Form form,
                                               const LXICalendarDateTime& like) const;

    // The lowest and the highest offset of the instants within the largest change of offset of
    // `instant`: with them, the wall-clock time of an instant at or after it is no earlier than
    // the instant with the lowest, and of one at or before it no later than with the highest
    // (an instant further off lies further off on the wall clock too). 0 in UTC; past 16
    // changes of offset, the bounds of all offsets.
    struct Offsets {
        std::chrono::seconds lowest, highest;
    };
    Offsets offsetsAround(std::chrono::sys_seconds instant) const;
};

// True for a date or a floating time, whose lengths are taken on the wall clock.
inline bool onWallClock(const LXICalendarDateTime& dateTime) {
    return dateTime.isDate() || dateTime.isFloating();
}

// `local` in the form `form`, in the zone of `like` when the form is zoned: the TZID is copied
// only where the form keeps one. Absent where LXICalendarDateTime::withForm gives absent.
inline std::optional<LXICalendarDateTime> valueLike(const LXICalendarDateTime& like,
                                                    LXICalendarDateTime::Form form,
                                                    std::chrono::local_seconds local) {
    if (form == LXICalendarDateTime::Form::zoned)
        return LXICalendarDateTime::withForm(form, local, like.timeZoneID());
    return LXICalendarDateTime::withForm(form, local);
}

// The clock of a date-time's zone (see LXICalendarTimeZoneResolver::zoneOfDateTime).
SeriesClock clockOfDateTime(const LXICalendarDateTime& dateTime,
                            const LXICalendarTimeZoneResolver& resolver,
                            const std::shared_ptr<const LXICalendarTimeZone>& floatingZone);

} // namespace morvik::detail
