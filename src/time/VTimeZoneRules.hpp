// A zone as a VTIMEZONE component defines it: STANDARD and DAYLIGHT observances, each starting
// at its local DTSTART and again at every RDATE and RRULE instance, where the clocks change from
// TZOFFSETFROM to TZOFFSETTO.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include "time/TimeZoneRules.hpp"

#include <cstdint>

namespace morvik::detail {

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

private:
    LXICalendarTimeZonePeriod periodFromOnsets(std::chrono::sys_seconds instant) const;

    std::vector<Observance> observances_;
    std::vector<Onset> onsets_; // in time order
    // Set when the onsets repeat every 400 Gregorian years from this instant on (every endless
    // rule is calendar-based with an interval that divides the cycle): later instants are
    // answered from the first cycle after it, which the onsets cover.
    std::optional<std::chrono::sys_seconds> repeatsFrom_;
};

} // namespace morvik::detail
