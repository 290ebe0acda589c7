#include "recurrence/InstanceBound.hpp"

#include "recurrence/UntilBound.hpp"
#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <vector>

namespace morvik::detail {

namespace {

// The values a part names, no more than its range holds (a caller's rule may repeat one), so
// that the products below stay far from overflowing; 1 for an absent part.
template <class Part> std::uint64_t valuesOf(const Part& part, std::uint64_t range) {
    return part.empty() ? 1 : std::min<std::uint64_t>(part.size(), range);
}

// BYDAY: seven weekdays, each plain or with an ordinal from -53 to 53.
constexpr std::uint64_t byDayRange = 7 * 107;

// The days one month gives at most: its BYMONTHDAY days (which BYDAY then limits), else each
// BYDAY weekday once with an ordinal and up to five times without, else DTSTART's day.
std::uint64_t daysOfMonthAtMost(const LXICalendarRecurrenceRule& rule, std::uint64_t perWeekday) {
    if (!rule.byMonthDay.empty()) return valuesOf(rule.byMonthDay, 62);
    std::uint64_t days = 0;
    for (const auto& day : rule.byDay)
        days += day.ordinal != 0 ? 1 : perWeekday;
    return rule.byDay.empty() ? 1 : std::min(days, byDayRange * perWeekday);
}

// The instances one period of FREQ gives at most: the product of the sizes of the parts that
// expand it (a part that only limits it counts once); BYSETPOS keeps as many as it names.
std::optional<std::uint64_t> perPeriodAtMost(const LXICalendarRecurrenceRule& rule) {
    using Frequency = LXICalendarFrequency;
    const std::uint64_t seconds = valuesOf(rule.bySecond, 61);
    const std::uint64_t minutes = valuesOf(rule.byMinute, 60);
    const std::uint64_t times = valuesOf(rule.byHour, 24) * minutes * seconds;
    std::uint64_t most = 1;
    switch (rule.frequency) {
    case Frequency::Secondly:
        break;
    case Frequency::Minutely:
        most = seconds;
        break;
    case Frequency::Hourly:
        most = minutes * seconds;
        break;
    case Frequency::Daily:
        most = times;
        break;
    case Frequency::Weekly:
        most = valuesOf(rule.byDay, byDayRange) * times;
        break;
    case Frequency::Monthly:
        most = daysOfMonthAtMost(rule, 5) * times;
        break;
    case Frequency::Yearly:
        if (!rule.byWeekNo.empty() || !rule.byYearDay.empty()) return std::nullopt;
        // Without BYMONTH, BYMONTHDAY runs over twelve months and a BYDAY weekday over the
        // year's 53 weeks.
        if (rule.byMonth.empty() && (!rule.byMonthDay.empty() || !rule.byDay.empty()))
            most = (rule.byMonthDay.empty() ? daysOfMonthAtMost(rule, 53)
                                            : 12 * valuesOf(rule.byMonthDay, 62)) *
                   times;
        else
            most = valuesOf(rule.byMonth, 13) * daysOfMonthAtMost(rule, 5) * times;
        break;
    }
    if (!rule.bySetPos.empty()) most = std::min<std::uint64_t>(most, rule.bySetPos.size());
    return most;
}

// The shortest period of FREQ, in seconds of wall-clock time.
std::int64_t shortestPeriod(LXICalendarFrequency frequency) {
    using Frequency = LXICalendarFrequency;
    switch (frequency) {
    case Frequency::Secondly:
        return 1;
    case Frequency::Minutely:
        return 60;
    case Frequency::Hourly:
        return 3600;
    case Frequency::Daily:
        return secondsPerDay;
    case Frequency::Weekly:
        return 7 * secondsPerDay;
    case Frequency::Monthly:
        return 28 * secondsPerDay;
    case Frequency::Yearly:
        return 365 * secondsPerDay;
    }
    return 1;
}

} // namespace

std::optional<std::uint64_t> instancesAtMost(const LXICalendarRecurrenceRule& rule,
                                             std::chrono::local_seconds start,
                                             std::chrono::local_seconds from,
                                             std::chrono::local_seconds to) {
    if (!rule.isGregorian() || !rule.byLeapMonth.empty()) return std::nullopt;
    const auto perPeriod = perPeriodAtMost(rule);
    if (!perPeriod) return std::nullopt;
    const std::int64_t first = std::max(from, start).time_since_epoch().count();
    const std::int64_t last =
        std::min(to.time_since_epoch().count(), UntilBound{rule.until, {}, {}}.latestAdmitted());
    // DTSTART, which the rule may not give itself.
    std::uint64_t most = 1;
    if (last >= first) {
        // The periods a stretch of wall-clock time meets, and one on each side for a day that
        // SKIP moves into the next month.
        const std::int64_t length =
            shortestPeriod(rule.frequency) * std::max<std::int64_t>(rule.interval, 1);
        const auto periods = static_cast<std::uint64_t>((last - first) / length + 3);
        most += periods * *perPeriod;
    }
    if (rule.count) most = std::min(most, static_cast<std::uint64_t>(*rule.count));
    return most;
}

} // namespace morvik::detail
