// Every zone of the system's database, written as a VTIMEZONE for 1970 to 2040 and read back by
// Morvik, libical and Python icalendar, gives Python zoneinfo's offset at instants sampled
// through that span: the second before and the second of each change, and a grid of steps of
// 29 days 7 hours 13 minutes, which passes every month, weekday and hour. Arguments: a work
// folder, the system's Python, vtimezone_offsets.py, and the libical driver (or "-").
#include <morvik/morvik.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono;

// Set once by main from the four arguments before RUN_ALL_TESTS; the test only reads them.
std::string workFolder, python, offsetsScript, libicalDriver;

// These two bounds serve both the written VTIMEZONE components and the sampling, so no reader is
// asked about an instant outside what was written.
constexpr sys_seconds spanFrom{sys_days{year{1970} / January / 1}};
constexpr sys_seconds spanTo{sys_days{year{2040} / January / 1}};
// The step is 2,531,580 seconds, so the 2,208,988,800 seconds of the span give 873 grid instants.
// Being four weeks plus a day and some hours, it moves to another weekday and time of day at each
// step.
constexpr seconds gridStep = days{29} + hours{7} + minutes{13};

// A placeholder for machines whose zone is not set, not a place (see zoneinfo_test.cpp).
const std::set<std::string> namesLeftOut = {"Factory"};

// A zone with its samples. The position of an instant in the list is what ties it to its offset in
// every reader's answer, so the list must not be reordered once samples.txt is written.
struct Sampled {
    std::string name;
    std::shared_ptr<const LXICalendarTimeZone> zone;
    std::vector<std::int64_t> instants;
};

// The set sorts the instants and drops duplicates, as when a grid step falls on a change, so that
// each is asked for once.
std::vector<std::int64_t> sampleInstants(const LXICalendarTimeZone& zone) {
    std::set<std::int64_t> instants;
    for (auto at = spanFrom; at < spanTo; at += gridStep)
        instants.insert(at.time_since_epoch().count());
    // A period's end is the first second of the next period, so asking for the period at that end
    // steps from change to change. The walk stops at the first period that reaches spanTo; a
    // change exactly at spanTo is not sampled.
    for (auto period = zone.periodAt(spanFrom); period.end < spanTo;
         period = zone.periodAt(period.end)) {
        // The last second of the old offset and the first of the new one: together they catch a
        // change that a reader places even one second off.
        instants.insert(period.end.time_since_epoch().count() - 1);
        instants.insert(period.end.time_since_epoch().count());
    }
    return {instants.begin(), instants.end()};
}

// Offsets by zone name; a reader that could not read a zone gives its message instead.
struct ReaderOffsets {
    // One offset in seconds for each instant of the zone, in the order of Sampled::instants.
    std::map<std::string, std::vector<std::int64_t>> offsets;
    std::map<std::string, std::string> errors;
};

// Takes the rest of a line whose name has already been read from the stream. A line without any
// word stores an empty list, which the comparison then reports as a wrong count.
void readOffsetsLine(ReaderOffsets& into, const std::string& name, std::istringstream& fields) {
    std::string word;
    std::vector<std::int64_t> offsets;
    while (fields >> word) {
        if (word == "error") {
            std::string rest;
            // The rest keeps its leading space, which is why the failure message below puts none
            // after its colon. Offsets read before the word "error" are dropped.
            std::getline(fields, rest);
            into.errors[name] = rest;
            return;
        }
        offsets.push_back(std::stoll(word));
    }
    into.offsets[name] = std::move(offsets);
}

// Where a peer departs from RFC 5545 in reading a VTIMEZONE: samples it is not held to, and why.
// Each row must still excuse some difference, so that a peer that is mended shows up here.
struct Departure {
    // Must equal the reader's key in the readers map, or the row never applies.
    const char* peer;
    const char* why;
    std::function<bool(const Sampled&, std::int64_t instant)> excuses;
    // Counted up during the comparison; zero at the end fails the test if the peer took part.
    int differencesExcused = 0;
};

// The remainder has the sign of the offset, hence the test against zero: -00:44:30 is -2670
// seconds and leaves -30.
bool offsetHasSeconds(const LXICalendarTimeZone& zone, std::int64_t instant) {
    return zone.offsetAt(sys_seconds{seconds{instant}}).count() % 60 != 0;
}

// Builds a table with its counters at zero. The first row that matches gets the credit, so a broad
// row placed early could leave a later one with nothing to excuse.
std::vector<Departure> departures() {
    return {
        {"icalendar",
         "expands an RRULE without UNTIL or COUNT only up to 2038-12-31 (its code: pytz's zones "
         "know no later change), so keeps the offset of the last change before then",
         [](const Sampled&, std::int64_t instant) {
             return instant >=
                    sys_seconds{sys_days{year{2039} / January / 1}}.time_since_epoch().count();
         }},
        {"icalendar",
         "rounds offsets to the minute (Africa/Monrovia was -00:44:30 until 1972), which moves "
         "the changes from and to them by as much",
         [](const Sampled& sampled, std::int64_t instant) {
             // Looks a minute to both sides, as rounding shifts a change by less than that. For a
             // change at T away from an offset with seconds, the sample at T itself has a
             // whole-minute offset but is excused, because T - 60 still lies in the old period.
             return offsetHasSeconds(*sampled.zone, instant - 60) ||
                    offsetHasSeconds(*sampled.zone, instant + 60);
         }},
    };
}

// A file that cannot be opened gives an empty string; for the Python output this shows up later as
// a zoneinfo count of 0.
std::string textOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Writes all zones into one calendar file and their instants into a samples file, has each reader
// turn the two into offsets, then compares every list with zoneinfo's by position. The ASSERT
// checks stop the test where later steps would have nothing sound to work on; a fault of a single
// reader is recorded and the comparison goes on.
TEST(VTimeZoneOfEveryZone, ReadsBackAsZoneinfoInMorvikLibicalAndIcalendar) {
    std::vector<Sampled> sampled;
    const auto calendar = LXICalendarObject::object();
    for (const auto& name : LXICalendarTimeZone::systemTimeZoneNames()) {
        if (namesLeftOut.count(name)) continue;
        const auto zone = LXICalendarTimeZone::timeZoneWithName(name);
        ASSERT_TRUE(zone) << name;
        const auto component = zone->timeZoneComponent(spanFrom, spanTo);
        ASSERT_TRUE(component) << name;
        calendar->addComponent(component);
        sampled.push_back({name, zone, sampleInstants(*zone)});
    }
    // Without this, a missing or nearly empty database would pass with hardly anything compared.
    ASSERT_GT(sampled.size(), 300u) << "the database holds too few zones";
    LXICalendar document;
    document.addObject(calendar);
    const std::string ics = workFolder + "/vtimezones.ics";
    const std::string samples = workFolder + "/samples.txt";
    ASSERT_TRUE(document.writeToFile(ics));
    {
        // The enclosing block closes the stream, so the file is complete on disk before the peers
        // are started.
        std::ofstream out(samples);
        for (const auto& zone : sampled) {
            out << zone.name;
            for (const auto instant : zone.instants)
                out << ' ' << instant;
            out << '\n';
        }
    }

    // zoneinfo's offsets, and icalendar's reading.
    const std::string peersPath = workFolder + "/python_offsets.txt";
    ASSERT_EQ(
        std::system(
            (python + " " + offsetsScript + " " + ics + " " + samples + " " + peersPath).c_str()),
        0);
    std::map<std::string, std::vector<std::int64_t>> expected;
    std::map<std::string, ReaderOffsets> readers;
    {
        std::istringstream lines(textOfFile(peersPath));
        // The name outlives each line: a "zone" line sets it, and the "zoneinfo" and "icalendar"
        // lines after it belong to that zone.
        std::string line, name;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string word;
            fields >> word;
            if (word == "zone") {
                fields >> name;
            } else if (word == "zoneinfo") {
                ReaderOffsets truth;
                readOffsetsLine(truth, name, fields);
                // If zoneinfo reported an error, this stores an empty list, which the size check
                // in the comparison turns into a failure.
                expected[name] = truth.offsets[name];
            } else if (word == "icalendar") {
                // The entry comes into being with the first such line, so its absence later means
                // that icalendar was not run.
                readOffsetsLine(readers["icalendar"], name, fields);
            }
        }
    }
    if (libicalDriver != "-") {
        const std::string libicalPath = workFolder + "/libical_offsets.txt";
        ASSERT_EQ(
            std::system((libicalDriver + " " + ics + " " + samples + " > " + libicalPath).c_str()),
            0);
        std::istringstream lines(textOfFile(libicalPath));
        std::string line, name;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            // Unlike the Python output, each line of the driver starts with the zone's own name.
            fields >> name;
            readOffsetsLine(readers["libical"], name, fields);
        }
    }
    if (!readers.count("icalendar")) std::printf("Python icalendar is not installed: left out\n");
    if (!readers.count("libical")) std::printf("libical is not installed: left out\n");

    // Morvik's own reading of the written zones.
    auto& morvik = readers["morvik"];
    {
        LXICalendar document;
        ASSERT_TRUE(document.parseWithPath(ics));
        // The file holds the one calendar object written above, so its front object has all the
        // zones.
        for (const auto& component : *document.objects()->front()->components()) {
            LXICalendarFault fault;
            const auto zone = LXICalendarTimeZone::timeZoneWithComponent(component, &fault);
            const auto name = component->propertyValueForName("TZID").value_or("");
            if (!zone) {
                morvik.errors[name] = fault.reason;
                continue;
            }
            const auto found = std::find_if(sampled.begin(), sampled.end(),
                                            [&](const Sampled& s) { return s.name == name; });
            if (found == sampled.end()) continue;
            // A zone that is lost in reading gets no list here and is reported below as 0 offsets.
            auto& offsets = morvik.offsets[name];
            for (const auto instant : found->instants)
                offsets.push_back(zone->offsetAt(sys_seconds{seconds{instant}}).count());
        }
    }

    auto table = departures();
    for (auto& [reader, read] : readers) {
        int differences = 0;
        for (const auto& zone : sampled) {
            const auto& truth = expected[zone.name];
            // Equal lengths are what make the indexing by position below valid, for the truth here
            // and for the reader further down.
            ASSERT_EQ(truth.size(), zone.instants.size()) << "zoneinfo of " << zone.name;
            if (const auto error = read.errors.find(zone.name); error != read.errors.end()) {
                ADD_FAILURE() << reader << " cannot read " << zone.name << ":" << error->second;
                continue;
            }
            const auto& offsets = read.offsets[zone.name];
            if (offsets.size() != truth.size()) {
                ADD_FAILURE() << reader << " gives " << offsets.size() << " offsets of "
                              << zone.name << " for " << truth.size() << " instants";
                continue;
            }
            int reported = 0;
            for (std::size_t i = 0; i < truth.size(); ++i) {
                if (offsets[i] == truth[i]) continue;
                // clang 14 does not let a lambda capture a structured binding: name it.
                const std::string& peer = reader;
                // Only a sample that differs reaches the table, so a row is credited for real
                // differences and not for every instant it covers.
                const auto row = std::find_if(table.begin(), table.end(), [&](Departure& d) {
                    return d.peer == peer && d.excuses(zone, zone.instants[i]);
                });
                if (row != table.end()) {
                    ++row->differencesExcused;
                    continue;
                }
                ++differences;
                // At most three differences are printed for each zone and reader, while the total
                // above counts them all.
                if (++reported <= 3)
                    ADD_FAILURE() << reader << ", " << zone.name << " at " << zone.instants[i]
                                  << ": offset " << offsets[i] << ", zoneinfo " << truth[i];
            }
        }
        EXPECT_EQ(differences, 0) << reader;
    }
    for (const auto& row : table) {
        // A peer that was left out cannot have used its rows, so they are not held against it.
        if (!readers.count(row.peer)) continue;
        EXPECT_GT(row.differencesExcused, 0)
            << row.peer << " no longer departs where it did: " << row.why;
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has removed its own flags from argv by now, so 5 is the program name and the
    // four arguments.
    if (argc != 5) {
        std::fprintf(
            stderr,
            "usage: vtimezones_read_back_test WORK PYTHON vtimezone_offsets.py LIBICAL-DRIVER|-\n");
        return 2;
    }
    workFolder = argv[1];
    python = argv[2];
    offsetsScript = argv[3];
    libicalDriver = argv[4];
    return RUN_ALL_TESTS();
}
