// The instances of one recurrence rule from its start (RFC 5545 sections 3.3.10 and 3.8.5.3),
// produced lazily in increasing order of wall-clock time.
#pragma once

#include <morvik/LXICalendarRecurrenceRule.hpp>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

    std::chrono::local_seconds start() const { return std::chrono::local_seconds{seconds{start_}}; }
    bool startIsDate() const { return startIsDate_; }

private:
    using seconds = std::chrono::seconds;

    // What the rule keeps after reading, as masks for quick tests.
    struct DayFilter {
        std::uint32_t months = 0;          // bit m for month m
        std::uint64_t monthDays = 0;       // bit d for day d, bit 32 + d for day -d
        std::bitset<734> yearDays;         // bit d for day d, bit 367 + d for day -d
        std::uint64_t weekNumbers[2] = {}; // [0] bit w for week w, [1] bit w for week -w
        std::uint32_t weekdays = 0;        // bit w (0 is Sunday): every such weekday
        std::uint32_t weekdaysAny = 0;     // weekdays and those of numberedWeekdays
        std::vector<LXICalendarWeekdayNumber> numberedWeekdays; // with an ordinal
        bool hasMonths = false, hasMonthDays = false, hasYearDays = false, hasWeekNumbers = false,
             hasWeekdays = false;
    };

    enum class PeriodState { Found, Empty, End };

    void prepare(const LXICalendarRecurrenceRule& rule);
    void prepareDays(const LXICalendarRecurrenceRule& rule, unsigned startMonth,
                     unsigned startMonthDay, unsigned startWeekday);
    void prepareTimes(const LXICalendarRecurrenceRule& rule, unsigned startHour,
                      unsigned startMinute, unsigned startSecond);
    bool provesEmpty() const;
    std::int64_t largestPeriodSize() const;
    bool dayMatches(std::int64_t day) const;
    bool weekdayMatches(unsigned weekday, unsigned monthDay, unsigned monthLength, int yearDay,
                        int yearLength) const;
    PeriodState loadCoarsePeriod(std::int64_t index);
    PeriodState loadOneDay(std::int64_t day);
    bool loadFinePeriod(std::int64_t index);
    bool finePeriodPasses(std::int64_t time, bool forward, std::int64_t& boundary) const;
    void setFinePeriod(std::int64_t index, std::int64_t time);
    std::int64_t fineTime(std::int64_t index) const;
    void collectDays(std::int64_t first, std::int64_t length);
    void collectMonth(std::int64_t year, unsigned month);
    void selectPositions();
    std::int64_t instanceAt(std::uint32_t position) const;
    bool withinUntil(std::int64_t instance) const;
    std::int64_t periodIndexOf(std::int64_t time) const;
    std::int64_t latestWithinUntil() const;
    bool takeLastOfPeriodUntil(std::int64_t target);
    bool findLastUntil(std::int64_t target);
    bool advance();
    bool loadPeriodFrom(std::int64_t index);
    bool periodsAreAlike() const;
    std::int64_t periodsPerCycle() const;
    std::int64_t positionsBetween(std::int64_t first, std::int64_t end);
    std::int64_t positionsPerCycle();
    bool countsByDays() const;
    std::int64_t firstPeriodOfDay(std::int64_t day) const;
    std::int64_t matchingDaysBetween(std::int64_t first, std::int64_t end);
    std::int64_t positionsPerMatchingDay();
    std::int64_t positionsBefore(std::int64_t end);
    std::int64_t positionsUpToStart();
    std::int64_t instancesBefore(std::int64_t index);
    std::int64_t periodOfPosition(std::int64_t position);
    void startAtPeriod(std::int64_t index, std::int64_t producedBefore);
    void reloadPeriod(std::int64_t index);
    std::optional<std::chrono::local_seconds>
    countedLastAtOrBefore(std::chrono::local_seconds time);

    // The rule, ready for matching.
    LXICalendarFrequency frequency_;
    std::int64_t interval_;
    std::optional<std::int64_t> count_;
    std::optional<LXICalendarDateTime> until_;
    std::chrono::seconds untilOffset_{0};
    InstantOfLocalTime instantOfLocalTime_;
    DayFilter filter_;
    bool hasDayFilter_ = false;
    std::vector<std::int32_t> monthDayValues_, yearDayValues_;
    std::uint32_t hourMask_ = 0;
    std::uint64_t minuteMask_ = 0, secondMask_ = 0;
    std::array<std::uint8_t, 24> hours_{};
    std::array<std::uint8_t, 60> minutes_{};
    std::array<std::uint8_t, 60> seconds_{};
    std::uint32_t hourCount_ = 0, minuteCount_ = 0, secondCount_ = 0;
    std::vector<std::int32_t> setPositions_;
    unsigned weekStart_;
    bool limitedHours_ = false, limitedMinutes_ = false, limitedSeconds_ = false;

    // DTSTART.
    std::int64_t start_;
    bool startIsDate_;
    std::int64_t startDay_;
    std::int64_t startYear_;
    unsigned startMonth_;
    std::int64_t startUnit_ = 0; // HOURLY and finer: DTSTART in hours, minutes or seconds
    std::int64_t unitSeconds_ = 0;
    bool onlyStart_ = false;

    // The period being read: its days and times, and which of their combinations it yields.
    std::int64_t period_ = 0;
    std::vector<std::int64_t> days_; // WEEKLY and longer
    std::int64_t day_ = 0;           // DAILY and finer
    bool oneDay_ = false;
    std::uint8_t periodHour_ = 0, periodMinute_ = 0, periodSecond_ = 0;
    std::uint32_t periodHourCount_ = 0, periodMinuteCount_ = 0, periodSecondCount_ = 0;
    std::uint32_t periodSize_ = 0;
    std::vector<std::uint32_t> selected_;
    std::uint32_t selectedCount_ = 0;
    std::uint32_t position_ = 0;
    std::int64_t lastFoundDay_ = 0;
    // The positions one calendar cycle of periods holds, once counted (-1 before).
    std::int64_t cyclePositions_ = -1;
    // For MINUTELY and SECONDLY rules with a day part: the days one 400-year cycle lets through
    // and the positions of one such day, once counted (-1 before).
    std::int64_t cycleDays_ = -1, dayPositions_ = -1;

    // The series so far.
    bool startGiven_ = false;
    bool ended_ = false;
    std::int64_t produced_ = 0;
    std::int64_t last_ = 0;
};
