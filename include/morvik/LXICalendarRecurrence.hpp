// The instances of one recurrence rule from its start (RFC 5545 sections 3.3.10 and 3.8.5.3),
// produced lazily in increasing order of wall-clock time.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace morvik::detail {
class RecurrenceEngine;
}

// Iterates a rule from DTSTART, given as wall-clock time in the start's zone (or a date). Every
// instance is wall-clock time too; the caller turns it into an instant by its zone (by RFC 5545
// 3.3.5 two wall-clock instances around a gap may give one instant, for instance an HOURLY
// rule's 02:00 and 03:00 on a spring-forward day; the recurrence set keeps one). An iterator is
// copyable, allocates only when it is made, and is independent of the rule it was made from.
//
// How the rule is read:
// - DTSTART is always the first instance and counts as one for COUNT, even when the rule would
//   not produce it; the rule's own instances follow, each later than DTSTART (none before it,
//   none equal to it again). This follows RFC 5545: DTSTART defines the first instance, and a
//   rule out of step with DTSTART is not otherwise defined.
// - Each BY part expands or limits as RFC 5545's table says for the FREQ; a part the table marks
//   N/A for a FREQ (BYYEARDAY with DAILY, BYMONTHDAY with WEEKLY, BYWEEKNO outside YEARLY)
//   limits. What the rule leaves open comes from DTSTART: FREQ=YEARLY gives DTSTART's month and
//   day, FREQ=MONTHLY its day of month, FREQ=WEEKLY its weekday, and every FREQ its time of day.
//   FREQ=YEARLY with BYMONTH alone keeps DTSTART's day; with BYWEEKNO alone, its weekday.
// - BYDAY ordinals count within the month for MONTHLY and for YEARLY with BYMONTH, within the
//   year for YEARLY otherwise; for WEEKLY and finer they are ignored (20MO is every Monday).
// - BYWEEKNO numbers the weeks as ISO 8601 does, with weeks starting on WKST; a day matches
//   week N when its own week is N of its week year (negative N counts from that year's last
//   week), and a YEARLY period holds only the days of its calendar year.
// - Days that do not exist (February 30th, February 29th outside leap years, the 31st of a
//   short month, week 53 of a 52-week year) and the leap second 60 are skipped.
// - BYSETPOS picks within each period of FREQ x INTERVAL after every other part.
// - A date DTSTART gives dates (instances at 00:00): BYHOUR, BYMINUTE and BYSECOND are ignored,
//   and a FREQ finer than DAILY gives DTSTART alone.
// - UNTIL is inclusive. A date UNTIL ends the series after that day; a floating UNTIL compares
//   with the wall-clock instance; a UTC UNTIL compares with the instance's instant, which
//   setUntilOffset or setInstantOfLocalTime say how to find (UTC, offset 0, unless set).
// - The series ends at the end of year 9999; a DTSTART outside years 1 to 9999 is the only
//   instance.
// - In a rule filled in by a caller, a value out of its range (which ruleWithString never
//   gives) matches nothing, a WKST that is no weekday is Monday, and an INTERVAL longer than
//   years 1 to 9999 leaves DTSTART alone.
// - Every call does bounded work: a rule that can produce nothing more (BYMONTH=2;BYMONTHDAY=30)
//   ends, at once for the plain cases and at the latest after a full 400-year cycle of the
//   calendar without an instance. A finer-than-daily rule whose next instance lies more than
//   400 years after the previous one is taken as ended.
class LXICalendarRecurrence {
public:
    using InstantOfLocalTime = std::function<std::chrono::sys_seconds(std::chrono::local_seconds)>;

    LXICalendarRecurrence(const LXICalendarRecurrenceRule& rule, std::chrono::local_seconds start,
                          bool startIsDate = false);

    // A UTC UNTIL is compared with instance - offset (a VTIMEZONE observance: TZOFFSETFROM).
    void setUntilOffset(std::chrono::seconds offset);
    // A UTC UNTIL is compared with instant(instance) (an event: its zone by RFC 5545 3.3.5).
    void setInstantOfLocalTime(InstantOfLocalTime instant);

    // The next instance; absent once the series has ended (and at every later call).
    std::optional<std::chrono::local_seconds> next();
    // The first instance at or after `time`, absent when there is none; next() then continues
    // after it. It jumps straight to the period holding `time`, so its cost does not grow with
    // the number of earlier instances. With COUNT the earlier instances are counted: in closed
    // form where every period holds as many (DAILY and finer without day or time limits, WEEKLY
    // with weekdays alone), else by whole cycles of the calendar (a week for days limited by
    // weekday alone, else 400 years), each counted once per iterator, and the periods of at most
    // one cycle; MINUTELY and SECONDLY rules with a day part other than weekdays by days (their
    // matching days by cycles), or period by period from DTSTART when INTERVAL does not divide a
    // day.
    std::optional<std::chrono::local_seconds> firstAtOrAfter(std::chrono::local_seconds time);
    // The last instance at or before `time`, absent when `time` is before DTSTART; next() then
    // continues after it. It searches back from the period holding `time`, with the bounds of
    // next(); with COUNT it counts the earlier instances as firstAtOrAfter does.
    std::optional<std::chrono::local_seconds> lastAtOrBefore(std::chrono::local_seconds time);
    // Back to the state after construction: next() gives DTSTART again.
    void reset();

    std::chrono::local_seconds start() const;
    bool startIsDate() const;

    LXICalendarRecurrence(const LXICalendarRecurrence& other);
    LXICalendarRecurrence(LXICalendarRecurrence&& other) noexcept;
    LXICalendarRecurrence& operator=(const LXICalendarRecurrence& other);
    LXICalendarRecurrence& operator=(LXICalendarRecurrence&& other) noexcept;
    ~LXICalendarRecurrence();

private:
    morvik::detail::RecurrenceEngine& engine();
    const morvik::detail::RecurrenceEngine& engine() const;

    // The engine (src/recurrence/) is built in place rather than on the heap, so that making,
    // copying or moving an iterator allocates no more than its parts do.
    static constexpr std::size_t engineSize = 896;
    alignas(8) std::byte engine_[engineSize];
};
