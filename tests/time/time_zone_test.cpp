// Zones of the system's database: lookup, offsets beyond the zone files' last transitions, and
// wall-clock times to instants by RFC 5545 section 3.3.5 (gap: the offset before it; repeated
// time: the first occurrence). The offsets of every zone against Python's zoneinfo are in
// zoneinfo/.
#include <morvik/morvik.hpp>

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono;

// Checks zones looked up by name in the system's database against expected values written out in
// tables or taken from a round trip. zone() fetches a zone and reports a failed lookup with its
// name, while utc() and wall() build the two kinds of time that the cases compare. The first tests
// cover the lookup, the next ask a zone for the period that holds an instant, and the last turn
// wall-clock times into instants and back. The TZ test changes the process environment and puts it
// back before it ends.
std::shared_ptr<const LXICalendarTimeZone> zone(const char* name) {
    auto found = LXICalendarTimeZone::timeZoneWithName(std::string(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

sys_seconds utc(year_month_day day, hours h, minutes m = minutes{0}) {
    return sys_days{day} + h + m;
}
// Local and system times are different types, so a wall-clock time passed or compared where an
// instant belongs does not compile.
local_seconds wall(year_month_day day, hours h, minutes m = minutes{0}) {
    return local_days{day} + h + m;
}

TEST(TimeZoneLookup, NamesAndAliasesOfTheDatabaseResolveAndNothingElseDoes) {
    for (const char* name : {"Europe/Berlin", "US/Eastern", "UTC", "Etc/GMT-14", "Asia/Kolkata"})
        EXPECT_EQ(zone(name)->name(), name);
    // Besides absent, empty and unknown names, the list has paths that leave the database or start
    // at the root, and a name in the wrong case. The last name is built with an explicit length of
    // 5 to keep the NUL and the x after it; without the length it would end at "UTC" and resolve.
    for (const LXText& name : {LXText(), LXText(""), LXText("Nowhere/City"),
                               LXText("../../etc/passwd"), LXText("/usr/share/zoneinfo/UTC"),
                               LXText("europe/berlin"), LXText(std::string("UTC\0x", 5))})
        EXPECT_EQ(LXICalendarTimeZone::timeZoneWithName(name), nullptr) << name.value_or("absent");
}

TEST(TimeZoneLookup, EachZoneIsBuiltOnceAndSharedAcrossThreads) {
    // The vector has its full size before the threads start, so it does not reallocate and each
    // thread writes a slot of its own without a lock.
    std::vector<std::shared_ptr<const LXICalendarTimeZone>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = LXICalendarTimeZone::timeZoneWithName(std::string("America/Sao_Paulo"));
        });
    // The joins must come before the slots are read, since they are what orders the threads'
    // writes before the comparison.
    for (auto& thread : threads)
        thread.join();
    // Comparing shared pointers compares addresses, so equal rules in two separately built zones
    // would not pass.
    for (const auto& each : seen)
        EXPECT_EQ(each, seen.front());
}

TEST(TimeZoneLookup, TheProcessTimeZoneVariableChangesNothing) {
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may overwrite the storage that getenv returned. After
    // that, the saved pointer serves only to tell an unset variable from an empty one.
    const std::string kept = saved ? saved : "";
    setenv("TZ", "America/Los_Angeles", 1);
    const auto instant = utc(2030y / July / 1, hours{12});
    // Tokyo is at +9 h, so 12:00 UTC reads 21:00. Had TZ been used, Los Angeles in July would give
    // 05:00.
    EXPECT_EQ(zone("Asia/Tokyo")->localTimeOfInstant(instant), wall(2030y / July / 1, hours{21}));
    if (saved)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
}

// Zone files list transitions up to 2037; after that the footer rule gives the offsets.
TEST(TimeZoneOffsets, DaylightTimeGoesOnAfter2037UpToYear9999) {
    // The two New York rows stand on either side of one change: 02:00 EST on 14 March 2100 is
    // 07:00 UTC, so 06:59 still has -5 h and 07:00 already has -4 h.
    struct Case {
        const char* zone;
        sys_seconds instant;
        seconds offset;
        const char* abbreviation;
        bool daylight;
    } cases[] = {
        {"Europe/Berlin", utc(2038y / July / 1, hours{0}), hours{2}, "CEST", true},
        {"Europe/Berlin", utc(2038y / January / 1, hours{0}), hours{1}, "CET", false},
        {"Europe/Berlin", utc(9999y / July / 1, hours{0}), hours{2}, "CEST", true},
        {"Australia/Sydney", utc(2038y / July / 1, hours{0}), hours{10}, "AEST", false},
        {"Australia/Sydney", utc(2038y / December / 1, hours{0}), hours{11}, "AEDT", true},
        {"America/New_York", utc(2100y / March / 14, hours{7}), hours{-4}, "EDT", true},
        {"America/New_York", utc(2100y / March / 14, hours{6}, minutes{59}), hours{-5}, "EST",
         false},
        {"Pacific/Chatham", utc(2050y / January / 1, hours{0}), hours{13} + minutes{45}, "+1345",
         true},
        {"Asia/Kolkata", utc(2500y / June / 1, hours{0}), hours{5} + minutes{30}, "IST", false},
        // Before the first transition: local mean time.
        {"Europe/Berlin", utc(1y / January / 1, hours{0}), seconds{3208}, "LMT", false},
    };
    for (const auto& c : cases) {
        const auto period = zone(c.zone)->periodAt(c.instant);
        EXPECT_EQ(period.offset, c.offset) << c.zone << " " << c.instant.time_since_epoch().count();
        EXPECT_EQ(period.abbreviation, c.abbreviation) << c.zone;
        EXPECT_EQ(period.daylight, c.daylight) << c.zone;
        // A period includes its begin and excludes its end, so the instant of a change belongs to
        // the period that it opens.
        EXPECT_TRUE(period.begin <= c.instant && c.instant < period.end) << c.zone;
    }
}

TEST(TimeZoneOffsets, PeriodsAfterTheLastTransitionMeetWithoutGaps) {
    const auto berlin = zone("Europe/Berlin");
    auto period = berlin->periodAt(utc(2036y / January / 1, hours{0}));
    // Two changes a year make twenty steps run from the winter of 2035/36 to the autumn change of
    // 2045, across the point where the listed transitions give way to the footer rule.
    for (int i = 0; i < 20; ++i) {
        // The end of a period is outside it, so asking at that instant gives the following period.
        const auto next = berlin->periodAt(period.end);
        EXPECT_EQ(next.begin, period.end);
        EXPECT_NE(next.offset, period.offset);
        period = next;
    }
    EXPECT_EQ(period.begin, utc(2045y / October / 29, hours{1}));
}

// A wall-clock time in a zone, the instant it must map to, and whether that time occurs once,
// twice or not at all.
struct LocalCase {
    const char* zone;
    local_seconds local;
    sys_seconds instant;
    LXICalendarLocalTimeKind kind;
};

TEST(LocalTimeToInstant, GapsTakeTheOffsetBeforeAndRepeatedTimesTheFirst) {
    using enum LXICalendarLocalTimeKind;
    // In Berlin's spring gap 02:30 takes the earlier +1 h and becomes 01:30 UTC, which the clock
    // shows as 03:30. In autumn 02:30 occurs twice, and the first, still at +2 h, is 00:30 UTC.
    const LocalCase cases[] = {
        {"Europe/Berlin", wall(2024y / March / 31, hours{2}, minutes{30}),
         utc(2024y / March / 31, hours{1}, minutes{30}), skipped},
        {"Europe/Berlin", wall(2024y / March / 31, hours{3}), utc(2024y / March / 31, hours{1}),
         unique},
        {"Europe/Berlin", wall(2024y / March / 31, hours{1}, minutes{59}),
         utc(2024y / March / 31, hours{0}, minutes{59}), unique},
        {"Europe/Berlin", wall(2024y / October / 27, hours{2}, minutes{30}),
         utc(2024y / October / 27, hours{0}, minutes{30}), repeated},
        {"Europe/Berlin", wall(2024y / October / 27, hours{3}), utc(2024y / October / 27, hours{2}),
         unique},
        // After 2037, from the footer rule.
        {"Europe/Berlin", wall(2040y / March / 25, hours{2}, minutes{30}),
         utc(2040y / March / 25, hours{1}, minutes{30}), skipped},
        {"Europe/Berlin", wall(2040y / October / 28, hours{2}, minutes{30}),
         utc(2040y / October / 28, hours{0}, minutes{30}), repeated},
        {"America/New_York", wall(2024y / March / 10, hours{2}, minutes{30}),
         utc(2024y / March / 10, hours{7}, minutes{30}), skipped},
        {"America/New_York", wall(2024y / November / 3, hours{1}, minutes{30}),
         utc(2024y / November / 3, hours{5}, minutes{30}), repeated},
        {"Australia/Sydney", wall(2024y / October / 6, hours{2}, minutes{30}),
         utc(2024y / October / 5, hours{16}, minutes{30}), skipped},
        {"Australia/Sydney", wall(2024y / April / 7, hours{2}, minutes{30}),
         utc(2024y / April / 6, hours{15}, minutes{30}), repeated},
        // Changes at 02:45 local, by an hour.
        {"Pacific/Chatham", wall(2024y / September / 29, hours{3}),
         utc(2024y / September / 28, hours{14}, minutes{15}), skipped},
        // Lord Howe moves by half an hour.
        {"Australia/Lord_Howe", wall(2024y / October / 6, hours{2}, minutes{15}),
         utc(2024y / October / 5, hours{15}, minutes{45}), skipped},
        {"Australia/Lord_Howe", wall(2024y / April / 7, hours{1}, minutes{45}),
         utc(2024y / April / 6, hours{14}, minutes{45}), repeated},
        // Samoa skipped the whole of 2011-12-30.
        {"Pacific/Apia", wall(2011y / December / 30, hours{12}),
         utc(2011y / December / 30, hours{22}), skipped},
        {"Asia/Kolkata", wall(2024y / June / 1, hours{12}),
         utc(2024y / June / 1, hours{6}, minutes{30}), unique},
    };
    for (const auto& c : cases) {
        const auto tz = zone(c.zone);
        EXPECT_EQ(tz->instantOfLocalTime(c.local), c.instant)
            << c.zone << " " << c.local.time_since_epoch().count();
        // The kind needs its own check because the instant does not reveal it: 02:30 in the gap
        // and an ordinary 03:30 give the same instant.
        EXPECT_EQ(tz->kindOfLocalTime(c.local), c.kind) << c.zone;
    }
}

TEST(LocalTimeToInstant, EveryInstantOfAYearComesBackFromItsLocalTimeUnlessRepeated) {
    const auto tz = zone("America/Santiago");
    for (auto instant = utc(2041y / January / 1, hours{0});
         instant < utc(2042y / January / 1, hours{0}); instant += minutes{30}) {
        const auto local = tz->localTimeOfInstant(instant);
        const auto back = tz->instantOfLocalTime(local);
        // The second pass through a repeated hour maps back to the first, so the result may be
        // earlier than the instant but not later.
        if (tz->kindOfLocalTime(local) == LXICalendarLocalTimeKind::repeated)
            EXPECT_LE(back, instant);
        else
            EXPECT_EQ(back, instant) << instant.time_since_epoch().count();
        // A local time derived from an instant was shown by the clock, so it cannot lie in a gap.
        EXPECT_NE(tz->kindOfLocalTime(local), LXICalendarLocalTimeKind::skipped);
    }
}

TEST(LocalTimeToInstant, TimesFarOutsideTheCalendarAreHeldAtItsBounds) {
    const auto tz = zone("Europe/Berlin");
    const auto latest = tz->instantOfLocalTime(local_seconds::max());
    const auto earliest = tz->instantOfLocalTime(local_seconds::min());
    // Berlin is ahead of UTC, so taking its offset from the smallest local time would go below the
    // type's range. A result that wrapped around would land near the maximum and break this order.
    EXPECT_LT(earliest, latest);
    EXPECT_EQ(tz->offsetAt(sys_seconds::max()), tz->offsetAt(latest));
    EXPECT_EQ(tz->localTimeOfInstant(sys_seconds::min()), tz->localTimeOfInstant(earliest));
}

} // namespace
