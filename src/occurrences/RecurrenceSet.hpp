// The recurrence set of one component: DTSTART, RRULE and RDATE less EXDATE and EXRULE, made
// for a stretch of time at a time (see LXICalendarOccurrences.hpp for how it is read).
#pragma once

#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include "occurrences/SeriesClock.hpp"
#include "occurrences/SetInstance.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvik::detail {

class RecurrenceSet {
public:
    // Reads the component's RRULE, RDATE, EXDATE and EXRULE properties for a series starting
    // at `start`. When one cannot be read, it is named in faults() and the set is DTSTART alone.
    RecurrenceSet(const LXICalendarComponent& component, const LXICalendarDateTime& start,
                  const LXICalendarTimeZoneResolver& resolver,
                  std::shared_ptr<const LXICalendarTimeZone> floatingZone);

    // True when the component has an RRULE or RDATE that was read.
    bool recurs() const { return !rules_.empty() || !dates_.empty(); }
    // Forgets the rules and dates: the set becomes DTSTART alone (for a component whose
    // instances cannot all be read).
    void keepStartOnly();
    // The properties that could not be read, each with its fault.
    const LXICalendarFaults& faults() const { return faults_; }
    const SeriesClock& clock() const { return clock_; }
    // The longest of the RDATE periods (0 without any).
    std::chrono::seconds longestPeriod() const;
    // No instance lies before this: DTSTART's instant (less the largest change of offset in a
    // zone), or an earlier RDATE's.
    std::chrono::sys_seconds earliestInstant() const;
    // True when an RDATE is a date or a floating time, whose instances' lengths are taken on
    // the wall clock.
    bool hasWallClockDates() const { return wallClockDates_; }
    // At least as many as the instances whose instants lie in [from, to], told from the rules'
    // parts without making any (so that a list of them can be reserved whole); absent for a rule
    // whose periods' sizes are not told so simply (BYWEEKNO, BYYEARDAY, another calendar).
    std::optional<std::uint64_t> instancesAtMost(std::chrono::sys_seconds from,
                                                 std::chrono::sys_seconds to) const;

    // Calls `visit` with each instance whose instant lies in [from, to] (its to take: the set keeps
    // no reference to it), in order of instants
    // (of wall-clock time where a gap makes the two differ), each once, with EXDATE and EXRULE
    // applied. The rules and dates are merged as they run: nothing is gathered, so the memory
    // does not grow with the instances. Every rule jumps to `from` (one with COUNT counts the
    // instances it passes rather than making them).
    void forEachInstanceBetween(std::chrono::sys_seconds from, std::chrono::sys_seconds to,
                                const std::function<void(SetInstance&)>& visit) const;

    // The instances of forEachInstanceBetween, one at a time, so that a reader may stop and go
    // on as it likes. It keeps a reference to the set, which must outlive it.
    class Cursor {
    public:
        Cursor(const RecurrenceSet& set, std::chrono::sys_seconds from,
               std::chrono::sys_seconds to);
        Cursor(Cursor&&) noexcept;
        Cursor& operator=(Cursor&&) noexcept;
        ~Cursor();

        // The next instance into `into`; false once there is none.
        bool next(SetInstance& into);
        // No instance still to come has an earlier instant (farFuture once none is left). The
        // instances come in order of wall-clock time from each source, which an offset's change
        // may take out of order of instants: a reader that wants them by instant holds each
        // until this bound passes it.
        std::chrono::sys_seconds lowerBound();

    private:
        friend class RecurrenceSet;
        struct State;
        std::unique_ptr<State> state_;
    };

    // What a RECURRENCE-ID names: the instance of the same instant; or, when one of the two is
    // a date and the other a date-time (an all-day series with a 00:00 in some zone, a timed one
    // with a date), the first instance on the RECURRENCE-ID's wall-clock day as written, so that
    // the pairing is the same in every zone. `excluded` when EXDATE or EXRULE removes it.
    struct NamedInstance {
        std::optional<SetInstance> instance;
        bool excluded = false;
    };
    NamedInstance instanceNamedBy(const LXICalendarDateTime& recurrenceID) const;

    // The instant of a value of the series (an RDATE, an EXDATE, a RECURRENCE-ID): a floating
    // one in a series whose DTSTART is zoned or in UTC is read in DTSTART's zone (inZoneOf);
    // any other as its own form says.
    std::chrono::sys_seconds instantOfValue(const LXICalendarDateTime& value) const;
    // The clock that value is read on.
    SeriesClock clockOfValue(const LXICalendarDateTime& value) const;
    // The start of an instance as a value (never absent): an RDATE's as written, a rule's in
    // DTSTART's form and zone.
    std::optional<LXICalendarDateTime> startOf(const SetInstance& instance) const;
    // The value whose form and zone the instance's start has.
    const LXICalendarDateTime& formOf(const SetInstance& instance) const {
        return instance.date ? instance.date->start : start_;
    }

private:
    // Calls `visit` with each instance in [from, to] and whether EXDATE or EXRULE removes it.
    template <class Visit>
    void forEachCandidateBetween(std::chrono::sys_seconds from, std::chrono::sys_seconds to,
                                 const Visit& visit) const;
    void readProperties(const LXICalendarComponent& component);
    void readRule(const std::shared_ptr<LXICalendarProperty>& property,
                  std::vector<LXICalendarRecurrenceRule>& rules);
    void readDates(const std::shared_ptr<LXICalendarProperty>& property);
    void addDate(DatedInstance instance);
    void readExclusions(const std::shared_ptr<LXICalendarProperty>& property);
    std::chrono::local_seconds exceptionRuleAnchor(const LXICalendarRecurrenceRule& rule) const;
    bool excludedByDate(const SetInstance& instance) const;
    // Whether EXDATE removes any instance.
    bool excludesDates() const { return !excludedInstants_.empty() || !excludedDays_.empty(); }
    std::int64_t dayOf(std::chrono::local_seconds local, bool isUTC) const;

    LXICalendarDateTime start_;
    SeriesClock clock_;
    const LXICalendarTimeZoneResolver& resolver_;
    std::shared_ptr<const LXICalendarTimeZone> floatingZone_;
    std::vector<LXICalendarRecurrenceRule> rules_, exceptionRules_;
    std::vector<DatedInstance> dates_; // RDATE, sorted by instant
    bool wallClockDates_ = false;
    std::vector<std::chrono::sys_seconds> excludedInstants_; // EXDATE date-times, sorted
    std::vector<std::int64_t> excludedDays_;                 // EXDATE days, sorted
    LXICalendarFaults faults_;
};

} // namespace morvik::detail
