#include "time/ObservanceRecurrence.hpp"

#include <morvik/LXICalendarRecurrence.hpp>

namespace morvik::detail {

std::vector<std::chrono::local_seconds> observanceRecurrence(const LXICalendarRecurrenceRule& rule,
                                                             std::chrono::local_seconds start,
                                                             std::chrono::seconds offsetFrom,
                                                             std::chrono::local_seconds last,
                                                             std::size_t maximum) {
    LXICalendarRecurrence recurrence(rule, start);
    recurrence.setUntilOffset(offsetFrom);
    std::vector<std::chrono::local_seconds> starts;
    while (starts.size() < maximum) {
        const auto next = recurrence.next();
        if (!next || *next > last) break;
        starts.push_back(*next);
    }
    return starts;
}

} // namespace morvik::detail
