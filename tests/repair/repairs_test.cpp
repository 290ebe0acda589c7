// The repairs: each fixture of tests/data/repair comes back as its .expected.ics with the repairs
// listed, a repaired calendar has no finding of the kinds repaired beyond those reported as not
// repaired, and a second repair changes nothing, over the fixtures and the shared corpus.
#include <morvik/morvik.hpp>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const fs::path repairData = fs::path(MORVIK_TEST_DATA) / "repair";
constexpr sys_seconds repairTime{sys_days{year{2025} / March / 1} + hours{12}};

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Repaired {
    std::string text;
    std::vector<LXICalendarRepair> repairs;
    LXICalendarFaults findings; // of the repaired text
};

Repaired repairText(const std::string& text) {
    LXICalendar document;
    LXICalendarFaults faults;
    LXICalendarPropertyLines lines;
    document.parseWithString(text, faults, lines);
    Repaired repaired;
    repaired.repairs = LXICalendarRepairs::repairDocument(document, repairTime, lines);
    repaired.text = document.description();
    LXICalendar again;
    LXICalendarFaults readFaults;
    LXICalendarPropertyLines againLines;
    again.parseWithString(repaired.text, readFaults, againLines);
    LXICalendarValueChecks::appendFaults(again, repaired.findings, againLines);
    return repaired;
}

// The findings a repair is for.
bool isOfARepairedKind(const LXICalendarFault& finding) {
    const std::string_view reason = finding.reason;
    if (finding.code == "missing-property")
        return reason.ends_with(" has no DTSTAMP") || reason.ends_with(" has no UID");
    if (finding.code == "until-form") return reason.find("observance") != reason.npos;
    return finding.code == "date-without-value" || finding.code == "duplicate-tzid" ||
           finding.code == "missing-vtimezone" || finding.code == "x-wr-timezone" ||
           finding.code == "unknown-x-wr-timezone";
}

std::size_t notRepaired(const std::vector<LXICalendarRepair>& repairs) {
    return static_cast<std::size_t>(std::count_if(
        repairs.begin(), repairs.end(), [](const auto& repair) { return !repair.repaired; }));
}

// Each repaired finding is gone, and what is left was reported as not repaired.
void expectRepairedKindsGone(const Repaired& repaired, const std::string& name) {
    std::size_t left = 0;
    for (const auto& finding : repaired.findings)
        if (isOfARepairedKind(finding)) ++left;
    EXPECT_LE(left, notRepaired(repaired.repairs)) << name;
}

struct FixtureCase {
    const char* file;
    // "LINE repaired|not: description", in the order the repairs were made.
    std::vector<std::string> repairs;
};

std::vector<std::string> shown(const std::vector<LXICalendarRepair>& repairs) {
    std::vector<std::string> lines;
    for (const auto& repair : repairs)
        lines.push_back(std::to_string(repair.line) + (repair.repaired ? " repaired: " : " not: ") +
                        repair.description);
    return lines;
}

TEST(Repairs, FixturesComeBackAsExpectedWithEachRepairListed) {
    const FixtureCase cases[] = {
        {"missing_stamps_and_uids.ics",
         {"4 repaired: UID acc6b1ac-94d9-a088-de1b-b3fdb4a999e7 added to the VEVENT, made from "
          "its content",
          "4 repaired: DTSTAMP 20250301T080000Z added to the VEVENT, from LAST-MODIFIED",
          "10 repaired: DTSTAMP 20250201T080000Z added to the VTODO, from CREATED",
          "15 repaired: DTSTAMP 20250301T120000Z added to the VJOURNAL, from the time of the "
          "repair",
          // Two events of the same text get two UIDs: the place in the document is hashed too.
          "19 repaired: UID 50023e95-8858-8842-c803-34f64317bb83 added to the VEVENT, made from "
          "its content",
          "23 repaired: UID 50023f95-8858-89f5-c803-33f64317b9d0 added to the VEVENT, made from "
          "its content"}},
        {"dates_and_untils.ics",
         {"10 repaired: RRULE UNTIL of the observance written in UTC: 20061029T060000Z",
          "17 repaired: RRULE UNTIL of the observance written in UTC: 20060402T070000Z",
          "25 repaired: DTSTART is a date: VALUE=DATE added",
          "26 repaired: DTEND is a date: VALUE=DATE added",
          "28 repaired: EXDATE is a date: VALUE=DATE added"}},
        {"time_zones.ics",
         {"12 repaired: removed a second, identical VTIMEZONE of TZID 'Example/Fixed'",
          "30 repaired: VTIMEZONE of TZID 'Eastern Standard Time' added from the system's zone "
          "America/New_York",
          "23 repaired: VTIMEZONE of TZID 'Europe/Berlin' added from the system's zone "
          "Europe/Berlin"}},
        {"left_as_they_are.ics",
         {"12 not: two VTIMEZONEs of TZID 'Example/Twice' differ: left as they are",
          "18 not: RRULE UNTIL of the observance is a date: left as it is",
          "21 not: VEVENT with RECURRENCE-ID has no UID: its series cannot be told",
          "29 repaired: DTSTART is a date: VALUE=DATE added",
          "30 not: RDATE mixes dates and date-times, or does not read: left as it is",
          "35 not: TZID 'Atlantis/Capital' names no zone of the system's database: no "
          "VTIMEZONE added"}},
        // UTC and floating times of VEVENTs in the X-WR-TIMEZONE zone (a floating DTEND beside
        // a zoned DTSTART in DTSTART's), a floating UNTIL in UTC (a UTC one stays); the to-do's DUE
        // stays. The zone's VTIMEZONE is then added as for any TZID without one.
        {"x_wr_timezone.ics",
         {"5 repaired: DTSTART, DTEND, EXDATE, RDATE of the VEVENT written as X-WR-TIMEZONE "
          "'Europe/Berlin' shows them",
          "14 repaired: RECURRENCE-ID, DTSTART of the VEVENT written as X-WR-TIMEZONE "
          "'Europe/Berlin' shows them",
          "21 repaired: DTSTART, DTEND, RRULE UNTIL, RDATE of the VEVENT written as "
          "X-WR-TIMEZONE 'Europe/Berlin' shows them",
          "29 repaired: DTEND, RDATE of the VEVENT written as X-WR-TIMEZONE 'Europe/Berlin' "
          "shows them",
          // A UTC DTSTART in the second pass of the hour Berlin repeats stays in UTC.
          "36 repaired: DTEND of the VEVENT written as X-WR-TIMEZONE 'Europe/Berlin' shows them",
          "32 repaired: VTIMEZONE of TZID 'America/New_York' added from the system's zone "
          "America/New_York",
          "40 repaired: VTIMEZONE of TZID 'Europe/Berlin' added from the system's zone "
          "Europe/Berlin"}},
        // A name in quotes is written as a TZID without them.
        {"x_wr_timezone_quoted.ics",
         {"5 repaired: DTSTART of the VEVENT written as X-WR-TIMEZONE '\"America/Los_Angeles\"' "
          "shows them",
          "8 repaired: VTIMEZONE of TZID 'America/Los_Angeles' added from the system's zone "
          "America/Los_Angeles"}},
        {"x_wr_timezone_left.ics",
         {"5 not: EXDATE of an all-day series holds date-times: the VEVENT's times left as they "
          "are",
          "12 not: DTSTART 20241027T013000Z is in the second pass of an hour the clock of "
          "Europe/Berlin repeats, which no wall-clock time names, and the rule follows that "
          "clock: the VEVENT's times left as they are"}},
        {"x_wr_timezone_no_zone.ics",
         {"4 not: X-WR-TIMEZONE 'Nowhere/Else' names no zone: the VEVENTs' UTC and floating "
          "times left as they are"}},
    };
    for (const auto& c : cases) {
        const auto input = repairData / c.file;
        auto expectedPath = input;
        expectedPath.replace_extension(".expected.ics");
        const auto repaired = repairText(bytesOf(input));
        EXPECT_EQ(repaired.text, bytesOf(expectedPath)) << c.file;
        EXPECT_EQ(shown(repaired.repairs), c.repairs) << c.file;
        expectRepairedKindsGone(repaired, c.file);
    }
}

// The corpus's calendars and the fixtures beside the tests.
std::vector<fs::path> calendarFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    const auto add = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && entry.path().extension() == ".ics")
            files.push_back(entry.path());
    };
    if (!std::string_view(MORVIK_CORPUS).empty())
        for (const auto& entry : fs::recursive_directory_iterator(MORVIK_CORPUS, error))
            add(entry);
    for (const auto& entry : fs::recursive_directory_iterator(MORVIK_TEST_DATA, error))
        add(entry);
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Repairs, ARepairedCalendarRepairedAgainStaysAsItIsAndHasNoRepairedFinding) {
    const auto files = calendarFiles();
    if (std::string_view(MORVIK_CORPUS).empty())
        std::printf("no corpus folder: the fixtures alone are repaired\n");
    for (const auto& file : files) {
        const auto once = repairText(bytesOf(file));
        expectRepairedKindsGone(once, file.string());
        const auto twice = repairText(once.text);
        EXPECT_EQ(twice.text, once.text) << file;
        EXPECT_EQ(notRepaired(twice.repairs), twice.repairs.size()) << file;
    }
}

// Each occurrence's UID and instants, in order.
using Instants = std::vector<std::tuple<std::string, sys_seconds, sys_seconds>>;

Instants instantsOf(const std::string& text, LXICalendarReading reading) {
    const auto document = LXICalendar::initWithString(text);
    const LXICalendarOccurrenceWindow window{sys_days{year{2000} / 1 / 1},
                                             sys_days{year{2035} / 1 / 1}, nullptr, reading};
    Instants instants;
    for (const auto& occurrence : LXICalendarOccurrences::occurrencesOfDocument(*document, window))
        instants.emplace_back(occurrence.component->propertyValueForName("UID").value_or(""),
                              occurrence.startInstant.value_or(sys_seconds{}),
                              occurrence.endInstant.value_or(sys_seconds{}));
    std::sort(instants.begin(), instants.end());
    return instants;
}

bool leftAnXWRTimeZoneTime(const std::vector<LXICalendarRepair>& repairs) {
    return std::any_of(repairs.begin(), repairs.end(), [](const auto& repair) {
        return repair.code == "x-wr-timezone" && !repair.repaired;
    });
}

// The occurrences of a calendar read as X-WR-TIMEZONE shows them keep their instants through
// the repair, and the repaired calendar read by RFC 5545 alone gives the same.
void expectShownInstantsKept(const std::string& text, const std::string& name) {
    const auto repaired = repairText(text);
    const auto shownBefore = instantsOf(text, LXICalendarReading::shown);
    EXPECT_EQ(instantsOf(repaired.text, LXICalendarReading::shown), shownBefore) << name;
    if (!leftAnXWRTimeZoneTime(repaired.repairs)) {
        EXPECT_EQ(instantsOf(repaired.text, LXICalendarReading::strict), shownBefore) << name;
    }
}

TEST(Repairs, TimesWrittenInTheXWRTimeZoneKeepTheInstantsAsShownAndReadSoStrictly) {
    const auto fixture = bytesOf(repairData / "x_wr_timezone.ics");
    // The fixture's strict reading differs before the repair: each series moves.
    ASSERT_NE(instantsOf(fixture, LXICalendarReading::strict),
              instantsOf(fixture, LXICalendarReading::shown));
    expectShownInstantsKept(fixture, "x_wr_timezone.ics");
    std::size_t withXWRTimeZone = 0;
    for (const auto& file : calendarFiles()) {
        const auto text = bytesOf(file);
        if (text.find("X-WR-TIMEZONE") == std::string::npos) continue;
        ++withXWRTimeZone;
        expectShownInstantsKept(text, file.string());
    }
    std::printf("%zu calendars with X-WR-TIMEZONE read\n", withXWRTimeZone);
}

} // namespace
