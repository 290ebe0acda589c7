/*
 * Collects an observance's start times by drawing them one at a time from the recurrence engine
 * until the rule ends, a start passes `last` or `maximum` starts are held.
 */
#include "time/ObservanceRecurrence.hpp"

namespace morvik::detail {

ObservanceStarts::ObservanceStarts(const LXICalendarRecurrenceRule& rule,
                                   std::chrono::local_seconds start,
                                   std::chrono::seconds offsetFrom)
    : recurrence_(rule, start) {
    recurrence_.setUntilOffset(offsetFrom);
}

std::vector<std::chrono::local_seconds> observanceRecurrence(const LXICalendarRecurrenceRule& rule,
                                                             std::chrono::local_seconds start,
                                                             std::chrono::seconds offsetFrom,
                                                             std::chrono::local_seconds last,
                                                             std::size_t maximum) {
    ObservanceStarts starts(rule, start, offsetFrom);
    std::vector<std::chrono::local_seconds> found;
    while (found.size() < maximum) {
        const auto next = starts.next();
        // Starts come in time order, so the first one past `last` ends the search, while one equal
        // to `last` is kept. A rule without an end stops here or at `maximum`.
        if (!next || *next > last) break;
        found.push_back(*next);
    }
    return found;
}

} // namespace morvik::detail
