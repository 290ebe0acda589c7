// The most instances a rule can give in a stretch of wall-clock time, told from its parts: never
// fewer than the rule gives (walked with LXICalendarRecurrence), close to it for the rules whose
// periods each hold as many, and absent where the parts do not tell.
#include <morvik/morvik.hpp>

#include "recurrence/InstanceBound.hpp"
#include "support/recurrence_checks.hpp"

#include <gtest/gtest.h>

namespace {

using morvik_test::localTime;
using namespace std::chrono;

// The instances of the rule from `start` whose wall-clock times lie in [from, to].
std::uint64_t instancesBetween(const LXICalendarRecurrenceRule& rule, local_seconds start,
                               local_seconds from, local_seconds to) {
    LXICalendarRecurrence recurrence(rule, start);
    std::uint64_t count = 0;
    for (auto next = recurrence.firstAtOrAfter(from); next && *next <= to; next = recurrence.next())
        ++count;
    return count;
}

TEST(InstanceBound, NeverBelowTheInstancesAndCloseForEvenPeriods) {
    struct Case {
        const char* rule;
        const char* from;
        const char* to;
        // How far above the instances the bound may lie; absent: only that it is no lower.
        std::optional<std::uint64_t> slack;
    } cases[] = {
        {"FREQ=DAILY", "19900101", "20900101", 4},
        {"FREQ=DAILY;INTERVAL=3", "20000301T120000", "20100301", 4},
        {"FREQ=DAILY;COUNT=10", "19900101", "20900101", 0},
        {"FREQ=DAILY;UNTIL=19950101T000000Z", "19900101", "20900101", 4},
        {"FREQ=DAILY;UNTIL=19950101", "19920101", "20900101", 4},
        {"FREQ=DAILY;BYHOUR=9,17;BYSETPOS=-1", "19900101", "20000101", 4},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "19900101", "20000101", std::nullopt},
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "19900101", "20000101", 10},
        {"FREQ=HOURLY;BYMINUTE=0,30", "19900101", "19900201", 8},
        {"FREQ=MINUTELY;INTERVAL=7;BYSECOND=0,15", "19900101", "19900103", 8},
        {"FREQ=SECONDLY;INTERVAL=90", "19900101", "19900102", 4},
        {"FREQ=MONTHLY;BYDAY=MO", "19900101", "20000101", std::nullopt},
        {"FREQ=MONTHLY;BYDAY=-1FR,1MO", "19900101", "20000101", 30}, // months of 28 days at most
        {"FREQ=MONTHLY;BYMONTHDAY=31", "19900101", "20000101", std::nullopt},
        {"RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=FORWARD", "19900101", "20000101",
         std::nullopt},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "19900101", "20900101", std::nullopt},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "19900101", "20900101", 4},
        {"FREQ=YEARLY;BYDAY=20MO", "19900101", "20900101", 4},
        {"FREQ=YEARLY;BYDAY=MO,FR", "19900101", "20900101", std::nullopt},
        {"FREQ=YEARLY;BYMONTHDAY=1,-1", "19900101", "20900101", 80},
        {"FREQ=YEARLY;INTERVAL=4", "19900101", "30000101", 4},
    };
    const auto start = localTime("19900101T090000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.rule);
        ASSERT_TRUE(rule);
        const auto from = localTime(c.from), to = localTime(c.to);
        const auto bound = morvik::detail::instancesAtMost(*rule, start, from, to);
        ASSERT_TRUE(bound);
        const auto instances = instancesBetween(*rule, start, from, to);
        EXPECT_GE(*bound, instances);
        if (c.slack) {
            EXPECT_LE(*bound, instances + *c.slack);
        }
    }
}

TEST(InstanceBound, AbsentWhereThePartsDoNotTell) {
    for (const char* text : {"FREQ=YEARLY;BYWEEKNO=20", "FREQ=YEARLY;BYYEARDAY=100,200",
                             "RSCALE=HEBREW;FREQ=YEARLY"}) {
        SCOPED_TRACE(text);
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(text);
        ASSERT_TRUE(rule);
        EXPECT_FALSE(morvik::detail::instancesAtMost(*rule, localTime("19900101T090000"),
                                                     localTime("19900101"), localTime("20900101")));
    }
}

} // namespace
