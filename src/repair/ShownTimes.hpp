// A calendar object's X-WR-TIMEZONE written into its VEVENTs' times, so that a reader that
// ignores it (RFC 5545 alone) reads the instants that the shown reading
// (LXICalendarReading::shown) gives.
#pragma once

#include <morvik/LXICalendarObject.hpp>

#include <memory>
#include <string>
#include <vector>

namespace morvik::detail {

// One VEVENT whose times were written in the shown zone, or a time left as it was and why.
struct ShownTimesChange {
    const void* node = nullptr; // the component or the property it concerns
    std::string description;
    bool repaired = true;
    bool unknownZone = false; // X-WR-TIMEZONE names no zone
};

// In an object whose X-WR-TIMEZONE names a zone, each VEVENT's DTSTART, DTEND, RECURRENCE-ID,
// RDATE and EXDATE in UTC or floating are written as TZID=<that name> wall-clock times (a
// floating one beside a zoned DTSTART in DTSTART's zone, as it is read), and a floating RRULE or
// EXRULE UNTIL beside a DTSTART so written becomes the UTC time of that instant. A UTC time in the
// second pass of an hour the zone's clock repeats stays in UTC, which names that instant for
// both readings where no wall-clock time does (and so do the other UTC times of its line). A
// VEVENT is left whole, and reported, when such a time is the DTSTART of a rule (which follows
// the zone's clock), when a list's values come to lie in two zones, or when it is an all-day
// series whose RDATE or EXDATE has date-times (their day depends on the reader's zone). A name that
// is no zone changes nothing and is reported. X-WR-TIMEZONE itself is kept.
std::vector<ShownTimesChange> writeShownTimes(const std::shared_ptr<LXICalendarObject>& object);

} // namespace morvik::detail
