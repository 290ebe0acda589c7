// Every zone of the system's database gives the offsets and abbreviations Python's zoneinfo
// gives on a grid of instants from 1900 to 2200, changes at the same seconds in 1940 to 1950 and
// in the years that zone files leave to their footer rule (from 2037 on), and gives the same
// instants for the wall-clock times around each of those changes. The expected file comes from
// expected_offsets.py; its path is the program's argument.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono;

std::string expectedPath;

// Names the database holds that Morvik does not give as zones, and why.
const std::set<std::string> namesLeftOut = {
    // A placeholder ("-00") for machines whose zone is not set, not a place; date/tz leaves it
    // out of its database.
    "Factory",
};

// Reports at most a few differences per zone, so that one wrong rule does not flood the log.
constexpr int reportedPerZone = 3;

struct ZoneCheck {
    std::string name;
    std::shared_ptr<const LXICalendarTimeZone> zone;
    int differences = 0;

    void report(const std::string& what) {
        if (++differences <= reportedPerZone) ADD_FAILURE() << name << ": " << what;
    }
};

TEST(ZoneinfoComparison, EveryZoneAgreesOnTheGridAndAtEveryLocatedChange) {
    std::ifstream in(expectedPath);
    ASSERT_TRUE(in) << "cannot read " << expectedPath;
    std::string word;
    std::int64_t first = 0, step = 0, last = 0;
    in >> word >> first >> word >> step >> word >> last;
    ASSERT_GT(step, 0);

    const auto systemNames = LXICalendarTimeZone::systemTimeZoneNames();
    std::optional<ZoneCheck> check;
    std::int64_t gridInstant = 0;
    int zones = 0, totalDifferences = 0;
    auto finishZone = [&] {
        if (!check) return;
        if (check->zone && gridInstant < last) check->report("grid ends early");
        totalDifferences += check->differences;
    };
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields >> word;
        if (word == "zone") {
            finishZone();
            check.emplace();
            fields >> check->name;
            if (namesLeftOut.count(check->name)) {
                check.reset();
                continue;
            }
            check->zone = LXICalendarTimeZone::timeZoneWithName(check->name);
            gridInstant = first;
            ++zones;
            EXPECT_TRUE(std::binary_search(systemNames.begin(), systemNames.end(), check->name))
                << check->name << " is missing from systemTimeZoneNames";
            if (!check->zone) check->report("not found");
        } else if (check && check->zone && word == "grid") {
            std::int64_t offset = 0, count = 0;
            std::string abbreviation;
            fields >> offset >> abbreviation >> count;
            for (std::int64_t i = 0; i < count; ++i, gridInstant += step) {
                const auto period = check->zone->periodAt(sys_seconds{seconds{gridInstant}});
                if (period.offset.count() != offset || period.abbreviation != abbreviation)
                    check->report("at " + std::to_string(gridInstant) + " offset " +
                                  std::to_string(period.offset.count()) + " " +
                                  period.abbreviation + ", zoneinfo " + std::to_string(offset) +
                                  " " + abbreviation);
            }
        } else if (check && check->zone && word == "local") {
            std::int64_t wall = 0, instant = 0;
            fields >> wall >> instant;
            const auto found = check->zone->instantOfLocalTime(local_seconds{seconds{wall}});
            if (found.time_since_epoch().count() != instant)
                check->report("wall-clock time " + std::to_string(wall) + " gives " +
                              std::to_string(found.time_since_epoch().count()) + ", zoneinfo " +
                              std::to_string(instant));
        } else if (check && check->zone && word == "change") {
            std::int64_t at = 0, before = 0, after = 0;
            fields >> at >> before >> after;
            const auto offsetBefore = check->zone->offsetAt(sys_seconds{seconds{at - 1}});
            const auto offsetAfter = check->zone->offsetAt(sys_seconds{seconds{at}});
            if (offsetBefore.count() != before || offsetAfter.count() != after)
                check->report("change at " + std::to_string(at) + " gives " +
                              std::to_string(offsetBefore.count()) + " -> " +
                              std::to_string(offsetAfter.count()) + ", zoneinfo " +
                              std::to_string(before) + " -> " + std::to_string(after));
        }
    }
    finishZone();
    EXPECT_GT(zones, 300) << "the expected file holds too few zones";
    EXPECT_EQ(totalDifferences, 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zoneinfo_test EXPECTED_OFFSETS\n");
        return 2;
    }
    expectedPath = argv[1];
    return RUN_ALL_TESTS();
}
