// A zone as a VTIMEZONE component defines it: STANDARD and DAYLIGHT observances, each starting
// at its local DTSTART and again at every RDATE and RRULE instance, where the clocks change from
// TZOFFSETFROM to TZOFFSETTO.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include "time/ObservanceRecurrence.hpp"
#include "time/TimeZoneRules.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace morvik::detail {

// The onsets of the DTSTARTs, RDATEs and the rules with COUNT or UNTIL are known from the start;
// those of the endless rules are expanded as far as the questions asked reach, so that a zone
// asked about one instant costs about its text, not its rules' instances up to year 9999. A zone
// may be asked from several threads.
class VTimeZoneRules final : public TimeZoneRules {
public:
    // The rules of the component; nullptr, with the fault in `fault` when given, when it is not
    // a VTIMEZONE, has no TZID or no observance, or an observance lacks a readable DTSTART,
    // TZOFFSETFROM or TZOFFSETTO, or holds an RRULE or RDATE that does not read.
    static std::shared_ptr<const VTimeZoneRules>
    fromComponent(const LXICalendarComponent& component, LXICalendarFault* fault);

    // Before the first onset, the zone keeps the first onset's TZOFFSETFROM.
    LXICalendarTimeZonePeriod periodAt(std::chrono::sys_seconds instant) const override;

    struct Observance {
        std::chrono::seconds offsetFrom{0};
        std::chrono::seconds offsetTo{0};
        bool daylight = false;
        std::string name; // TZNAME, "" without one
    };
    struct Onset {
        std::chrono::sys_seconds at;
        std::uint32_t observance;
    };
    // An endless RRULE and its next start not yet among the onsets. Its iterator, which holds
    // room for a whole period of candidate days (about 6 KB for a yearly rule), lives only while
    // the rule is expanded: between expansions the rule is kept as its text and made again at
    // `pending` when asked further, so that a zone costs about its text.
    struct EndlessRule {
        LXICalendarRecurrenceRule rule;
        std::chrono::local_seconds start; // its DTSTART
        std::chrono::local_seconds pending;
        std::uint32_t observance;
        std::chrono::seconds offsetFrom;
        std::size_t left;                         // starts it may still add
        std::unique_ptr<ObservanceStarts> starts; // after `pending`; null between expansions
    };

private:
    void addEndlessRule(LXICalendarRecurrenceRule rule, std::chrono::local_seconds start,
                        std::chrono::seconds offsetFrom, std::uint32_t observance);
    static std::optional<std::chrono::local_seconds> startAfterPending(EndlessRule& rule);
    void expandToHold(std::chrono::sys_seconds instant) const;
    void expandThrough(std::chrono::local_seconds limit) const;
    LXICalendarTimeZonePeriod periodFromOnsets(std::chrono::sys_seconds instant) const;

    std::vector<Observance> observances_;
    // Set when the onsets repeat every 400 Gregorian years from this instant on (every endless
    // rule is calendar-based with an interval that divides the cycle): later instants are
    // answered from the first cycle after it, which the onsets cover.
    std::optional<std::chrono::sys_seconds> repeatsFrom_;
    // The endless rules add no start after this.
    std::chrono::local_seconds endlessLimit_;
    // The largest TZOFFSETFROM of an endless rule: a start after a local time lies after that
    // time less this.
    std::chrono::seconds largestOffsetFrom_{0};

    mutable std::mutex mutex_;
    // In time order; every onset before completeBefore_ is among them.
    mutable std::vector<Onset> onsets_;
    mutable std::chrono::sys_seconds completeBefore_ = std::chrono::sys_seconds::max();
    // A heap by earliest pending start; a rule leaves it when it ends.
    mutable std::vector<EndlessRule> endless_;
    mutable std::chrono::local_seconds expandedThrough_;
    // Onsets the endless rules may still add, all together.
    mutable std::size_t budget_ = 0;
};

} // namespace morvik::detail
