// The instances of an observance's RRULE, from the recurrence engine.
#pragma once

#include <morvik/LXICalendarRecurrence.hpp>

#include <vector>

namespace morvik::detail {

// The local start times of the rule's instances from `start` (its DTSTART, the first of them)
// on, one at a time in time order. A UTC UNTIL is compared with each start less `offsetFrom`,
// the TZOFFSETFROM the observance's times are written in.
class ObservanceStarts {
public:
    ObservanceStarts(const LXICalendarRecurrenceRule& rule, std::chrono::local_seconds start,
                     std::chrono::seconds offsetFrom);
    // Absent once the rule has ended.
    std::optional<std::chrono::local_seconds> next() { return recurrence_.next(); }
    // The first start at or after `time`, absent when there is none; next() then continues
    // after it. It jumps to `time` rather than walking the earlier starts.
    std::optional<std::chrono::local_seconds> firstAtOrAfter(std::chrono::local_seconds time) {
        return recurrence_.firstAtOrAfter(time);
    }

private:
    LXICalendarRecurrence recurrence_;
};

// The starts of ObservanceStarts, none after `last`, at most `maximum`.
std::vector<std::chrono::local_seconds> observanceRecurrence(const LXICalendarRecurrenceRule& rule,
                                                             std::chrono::local_seconds start,
                                                             std::chrono::seconds offsetFrom,
                                                             std::chrono::local_seconds last,
                                                             std::size_t maximum);

} // namespace morvik::detail
