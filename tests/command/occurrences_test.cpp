// morvik occurrences seen from outside: its rows, their forms and order, the window and zone
// options, what it says about what it cannot read, and its exit statuses.
#include "run_command.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using morvik_test::runMorvik;

namespace {

const std::string Fixture = (fs::path(MORVIK_COMMAND_DATA) / "occurrences.ics").string();

TEST(Occurrences, RowsOfEveryFormSortedByStart) {
    const auto result = runMorvik(
        {"occurrences", "--from", "20240330T000000Z", "--to", "20240402T000000Z", Fixture});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "20240330T080000Z\t20240330T083000Z\tDaily, with a comma\tdaily@example.com\n"
              "20240330T120000Z\t20240330T120000Z\tBroken\tbroken@example.com\n"
              "20240331\t20240401\tAll day\tday@example.com\n"
              "20240331T070000Z\t20240331T073000Z\tDaily, with a comma\tdaily@example.com\n"
              "20240331T100000\t20240331T110000\tFloating tab\tfloating@example.com\n"
              "20240401T070000Z\t20240401T073000Z\tDaily, with a comma\tdaily@example.com\n"
              "20240401\t20240401\tDue\ttask@example.com\n");
    // The rule that cannot be read is named with its file and line, in check's words; its event
    // stands alone.
    const std::string unread =
        "RRULE does not read as RECUR: BYDAY: not a weekday, at byte 18 of the value";
    EXPECT_EQ(result.err, Fixture + ":17: " + unread + "\n");
    EXPECT_NE(runMorvik({"check", Fixture}).out.find(Fixture + ":17: error: " + unread + " ("),
              std::string::npos);
}

TEST(Occurrences, AZoneReadsFloatingTimesDatesAndDateBounds) {
    const auto result = runMorvik({"occurrences", "--zone", "America/New_York", "--from",
                                   "20240331", "--to", "20240401", Fixture});
    EXPECT_EQ(result.status, 0);
    // 2024-03-31 00:00 to 2024-04-01 00:00 in New York is 04:00Z to 04:00Z.
    EXPECT_EQ(result.out,
              "20240331\t20240401\tAll day\tday@example.com\n"
              "20240331T070000Z\t20240331T073000Z\tDaily, with a comma\tdaily@example.com\n"
              "20240331T140000Z\t20240331T150000Z\tFloating tab\tfloating@example.com\n"
              "20240401\t20240401\tDue\ttask@example.com\n");
}

TEST(Occurrences, StandardInputAndSeveralFilesMerge) {
    const std::string other = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:zz\r\nDTSTART:20240330T080000Z\r\n"
                              "SUMMARY:Same time\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto result = runMorvik(
        {"occurrences", "--from", "20240330T000000Z", "--to", "20240330T090000Z", "-", Fixture},
        {other});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "20240330T080000Z\t20240330T083000Z\tDaily, with a comma\tdaily@example.com\n"
              "20240330T080000Z\t20240330T080000Z\tSame time\tzz\n");
}

// The calendar of a feed as producers write it: two revisions of a weekly series (the newer has
// a floating EXDATE, which removes the instance its override names, and the older an exception
// of its own), an all-day series moved by a zoned 00:00 RECURRENCE-ID, a date with hours and a
// floating start with a zoned end. Each UID is listed once, the same in every zone, and check
// names the older revision at its line.
TEST(Occurrences, OneSeriesPerUIDAsFeedsWriteThem) {
    const std::string series = (fs::path(MORVIK_COMMAND_DATA) / "series.ics").string();
    const std::string rows = "20240108\t20240109\tHoliday\tholiday@example.com\n"
                             "20240108T090000Z\t20240108T100000Z\tWeekly\tweekly@example.com\n"
                             "20240110\t20240111\tHoliday moved\tholiday@example.com\n";
    const std::string later = "20240112T170000Z\t20240112T180000Z\tTalk\ttalk@example.com\n"
                              "20240122T090000Z\t20240122T100000Z\tWeekly\tweekly@example.com\n";
    const auto inUTC = runMorvik({"occurrences", "--from", "20240101", "--to", "20240201", series});
    EXPECT_EQ(inUTC.status, 0);
    EXPECT_EQ(inUTC.out, rows + "20240111\t20240111T100000\tShift\tshift@example.com\n" + later);
    const auto inNewYork = runMorvik({"occurrences", "--zone", "America/New_York", "--from",
                                      "20240101", "--to", "20240201", series});
    EXPECT_EQ(inNewYork.out,
              rows + "20240111\t20240111T150000Z\tShift\tshift@example.com\n" + later);
    // check names each quirk at its line: the older revision (a warning), the second master,
    // the RECURRENCE-ID of another form and the hours after a date (RFC 5545 rules broken), and
    // the zones that have no VTIMEZONE.
    const auto checked = runMorvik({"check", series});
    EXPECT_EQ(checked.status, 1);
    const auto at = [&](int line, const std::string& finding) {
        return series + ":" + std::to_string(line) + ": " + finding + "\n";
    };
    const std::string noZone = " has no VTIMEZONE in the calendar (RFC 5545 3.2.19) "
                               "[missing-vtimezone]";
    EXPECT_EQ(checked.out,
              at(5, "warning: an older revision of UID 'weekly@example.com': the VEVENT of "
                    "SEQUENCE 2 and DTSTAMP 20240105T000000Z is the series, and this one is not "
                    "listed (RFC 5545 3.8.7.4) [older-revision]") +
                  at(8, "error: TZID 'Europe/Berlin'" + noZone) +
                  at(14, "error: UID 'weekly@example.com' of a second VEVENT without "
                         "RECURRENCE-ID: a UID names one series (RFC 5545 3.8.4.7) "
                         "[duplicate-uid]") +
                  at(51, "error: RECURRENCE-ID is not of the form of its series' DTSTART (a "
                         "date, a floating date-time, or a UTC or zoned one) (RFC 5545 3.8.4.4) "
                         "[recurrence-id-form]") +
                  at(51, "error: TZID 'W. Europe Standard Time'" + noZone) +
                  at(59, "error: DURATION of hours, minutes or seconds beside a DATE DTSTART: "
                         "only days and weeks may be given (RFC 5545 3.6.1) [date-duration]") +
                  at(66, "error: TZID 'Europe/Brussels'" + noZone));
}

// --after and --before list by start from an instant, forwards and back, --count rows at most;
// the undated to-do is in neither.
TEST(Occurrences, AfterAndBeforeAnInstantWithACount) {
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--after", "20240331T070000Z", "--count", "2"},
         "20240331T070000Z\t20240331T073000Z\tDaily, with a comma\tdaily@example.com\n"
         "20240331T100000\t20240331T110000\tFloating tab\tfloating@example.com\n"},
        {{"--after", "20240331T070001Z"},
         "20240331T100000\t20240331T110000\tFloating tab\tfloating@example.com\n"
         "20240401T070000Z\t20240401T073000Z\tDaily, with a comma\tdaily@example.com\n"},
        {{"--before", "20240331T070001Z", "--count", "3"},
         "20240331T070000Z\t20240331T073000Z\tDaily, with a comma\tdaily@example.com\n"
         "20240331\t20240401\tAll day\tday@example.com\n"
         "20240330T120000Z\t20240330T120000Z\tBroken\tbroken@example.com\n"},
        {{"--before", "20240330T080001Z"},
         "20240330T080000Z\t20240330T083000Z\tDaily, with a comma\tdaily@example.com\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        std::vector<std::string> arguments{"occurrences"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(Fixture);
        const auto result = runMorvik(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
    }
}

// A listing that would go on past --limit stops there with a message and status 3; one that
// ends at the limit, or at --count, is complete.
TEST(Occurrences, AnEndlessRuleStopsAtTheLimit) {
    const std::string endless = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:tick\r\nDTSTART:20000101T000000Z\r\n"
                                "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    struct Case {
        std::vector<std::string> options;
        int status;
        std::size_t rows;
    };
    const std::vector<Case> cases = {
        {{"--from", "20000101", "--to", "21000101", "--limit", "4"}, 3, 4},
        {{"--after", "20500101", "--limit", "4"}, 3, 4},
        {{"--before", "20500101", "--limit", "4"}, 3, 4},
        {{"--from", "20000101T000000Z", "--to", "20000101T000004Z", "--limit", "4"}, 0, 4},
        {{"--after", "20500101", "--count", "4", "--limit", "4"}, 0, 4},
        {{"--from", "20000101T000000Z", "--to", "20000101T000010Z", "--limit", "0"}, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[c.options.size() - 1]);
        std::vector<std::string> arguments{"occurrences"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("-");
        const auto result = runMorvik(arguments, {endless});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')),
                  c.rows);
        if (c.status == 3)
            EXPECT_NE(result.err.find("--limit"), std::string::npos) << result.err;
        else
            EXPECT_EQ(result.err, "");
    }
    // Without --limit the default stops a century of seconds.
    const auto result =
        runMorvik({"occurrences", "--from", "20000101", "--to", "21000101", "-"}, {endless});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1000000);
}

// An end past year 9999 has no UTC text: its field stays empty, the row is kept.
TEST(Occurrences, AnEndPastYear9999LeavesItsFieldEmpty) {
    const std::string late = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:late\r\n"
                             "DTSTART;TZID=America/New_York:99991231T180000\r\n"
                             "DURATION:PT5H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto result =
        runMorvik({"occurrences", "--from", "99991231", "--to", "99991231T235959Z", "-"}, {late});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "99991231T230000Z\t\t\tlate\n");
}

TEST(Occurrences, WrongCommandLinesAndUnreadableFiles) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string mention;
    };
    const std::vector<Case> cases = {
        {{"occurrences", "--to", "20240401", Fixture}, 2, "--from"},
        {{"occurrences", "--from", "20240401", "--to", "20240402"}, 2, "FILE"},
        {{"occurrences", "--from", "20240401T000000", "--to", "20240402", Fixture},
         2,
         "20240401T000000"},
        {{"occurrences", "--from", "2024-04-01", "--to", "20240402", Fixture}, 2, "2024-04-01"},
        {{"occurrences", "--from", "20240402", "--to", "20240401", Fixture}, 2, "later"},
        {{"occurrences", "--zone", "Mars/Olympus", "--from", "20240401", "--to", "20240402",
          Fixture},
         2,
         "Mars/Olympus"},
        {{"occurrences", "--from", "20240401", "--to", "20240402", "--color", Fixture},
         2,
         "--color"},
        {{"occurrences", "--from", "20240401", "--after", "20240402", Fixture}, 2, "--after"},
        {{"occurrences", "--after", "20240401", "--before", "20240402", Fixture}, 2, "--before"},
        {{"occurrences", "--after", "20240401", "--count", "ten", Fixture}, 2, "ten"},
        {{"occurrences", "--after", "20240401", "--limit", "-1", Fixture}, 2, "-1"},
        {{"occurrences", "--from", "20240401", "--to", "20240402", "/no/such/file.ics"},
         1,
         "/no/such/file.ics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        const auto result = runMorvik(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.mention), std::string::npos) << result.err;
    }
}

// The README shows the command over a month of the bundled example and what it prints.
TEST(Occurrences, PrintsTheReadmesMonthOfTheExampleExactly) {
    std::ifstream file(fs::path(MORVIK_SOURCE_DIR) / "README.md");
    const std::string readme{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    const std::string command = "build/tools/morvik occurrences ";
    const auto commandAt = readme.find(command);
    ASSERT_NE(commandAt, std::string::npos);
    const auto lineEnd = readme.find('\n', commandAt);
    std::vector<std::string> arguments{"occurrences"};
    std::istringstream words(
        readme.substr(commandAt + command.size(), lineEnd - commandAt - command.size()));
    for (std::string word; words >> word;)
        arguments.push_back(
            word == "examples/team.ics" ? (fs::path(MORVIK_SOURCE_DIR) / word).string() : word);
    const std::string fence = "```text\n";
    const auto shownAt = readme.find(fence, lineEnd) + fence.size();
    const auto shown = readme.substr(shownAt, readme.find("```", shownAt) - shownAt);
    const auto result = runMorvik(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, shown);
    EXPECT_NE(shown.find("moved to Wednesday"), std::string::npos);
    EXPECT_EQ(shown.find("20240326T"), std::string::npos); // the cancelled planning
}

TEST(Occurrences, HelpNamesTheOptionsAndFields) {
    const auto result = runMorvik({"occurrences", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* mention :
         {"--from T", "--to T", "--after T", "--before T", "--count N", "--limit N", "--zone ZONE",
          "START", "END", "SUMMARY", "UID", "FILE:LINE"})
        EXPECT_NE(result.out.find(mention), std::string::npos) << mention;
    EXPECT_NE(runMorvik({"--help"}).out.find("occurrences"), std::string::npos);
}

} // namespace

namespace {

// --in shows times on the zone's wall clock with the offset of each instant (here across the
// change to summer time); dates stay dates.
TEST(Occurrences, InAZoneShowsWallClockWithOffset) {
    const auto result = runMorvik({"occurrences", "--in", "Europe/Paris", "--from",
                                   "20240330T000000Z", "--to", "20240401T000000Z", Fixture});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(
        "2024-03-30T09:00:00+01:00\t2024-03-30T09:30:00+01:00\tDaily, with a comma\t"
        "daily@example.com\n"))
        << result.out;
    EXPECT_NE(result.out.find("2024-03-31T09:00:00+02:00\t2024-03-31T09:30:00+02:00\tDaily"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("20240331\t20240401\tAll day"), std::string::npos) << result.out;
    EXPECT_EQ(runMorvik({"occurrences", "--in", "Nowhere/Else", "--from", "20240330", "--to",
                         "20240401", Fixture})
                  .status,
              2);
}

} // namespace

namespace {

// A Google-style calendar (X-WR-TIMEZONE:Europe/Berlin, times in UTC and floating) as every
// command that lists times reads it: its weekly 08:00Z series keeps 09:00 in Berlin after the
// change of offset on 31 March, its floating 09:00 is 09:00 in Berlin; --strict reads both by
// RFC 5545 alone. The free/busy periods are matched within the folded VFREEBUSY.
TEST(Occurrences, XWRTimeZoneIsReadAsShownUnlessStrict) {
    const std::string google = (fs::path(MORVIK_COMMAND_DATA) / "google.ics").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string shown, strict;
        bool whole = true; // the output is the text, not merely holds it
    };
    const std::vector<Case> cases = {
        {{"occurrences", "--from", "20240401T000000Z", "--to", "20240405T000000Z"},
         "20240402T070000Z\t20240402T080000Z\tFloating\tfloating@example.com\n"
         "20240404T070000Z\t20240404T080000Z\tWeekly\tweekly@example.com\n",
         "20240402T090000\t20240402T100000\tFloating\tfloating@example.com\n"
         "20240404T080000Z\t20240404T090000Z\tWeekly\tweekly@example.com\n"},
        {{"occurrences", "--after", "20240403T000000Z", "--count", "1"},
         "20240404T070000Z\t20240404T080000Z\tWeekly\tweekly@example.com\n",
         "20240404T080000Z\t20240404T090000Z\tWeekly\tweekly@example.com\n"},
        {{"occurrences", "--before", "20240402T080000Z", "--count", "1"},
         "20240402T070000Z\t20240402T080000Z\tFloating\tfloating@example.com\n",
         "20240328T080000Z\t20240328T090000Z\tWeekly\tweekly@example.com\n"},
        {{"events"},
         "20240321T080000Z\tWeekly\tweekly@example.com\n"
         "20240402T070000Z\tFloating\tfloating@example.com\n",
         "20240321T080000Z\tWeekly\tweekly@example.com\n"
         "20240402T090000\tFloating\tfloating@example.com\n"},
        {{"alarms", "--from", "20240404T000000Z", "--to", "20240405T000000Z"},
         "20240404T064500Z\tDISPLAY\t20240404T070000Z\tWeekly\tweekly@example.com\n",
         "20240404T074500Z\tDISPLAY\t20240404T080000Z\tWeekly\tweekly@example.com\n"},
        {{"freebusy", "--from", "20240402T000000Z", "--to", "20240403T000000Z"},
         "FREEBUSY;FBTYPE=BUSY;VALUE=PERIOD:20240402T070000Z/20240402T080000Z\r\n",
         "FREEBUSY;FBTYPE=BUSY;VALUE=PERIOD:20240402T090000Z/20240402T100000Z\r\n",
         false},
    };
    for (const auto& c : cases) {
        for (const bool strict : {false, true}) {
            auto arguments = c.arguments;
            if (strict) arguments.push_back("--strict");
            arguments.push_back(google);
            SCOPED_TRACE(arguments.front() + " " + arguments[arguments.size() - 2]);
            const auto result = runMorvik(arguments);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
            const auto& expected = strict ? c.strict : c.shown;
            if (c.whole)
                EXPECT_EQ(result.out, expected);
            else
                EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
        }
    }
    for (const char* command : {"occurrences", "events", "alarms", "freebusy"})
        EXPECT_NE(runMorvik({command, "--help"}).out.find("--strict "), std::string::npos)
            << command;
}

// The rows of one UID, in the order given.
std::string rowsOfUID(const std::string& rows, const std::string& uid) {
    std::istringstream lines(rows);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with("\t" + uid)) kept += line + "\n";
    return kept;
}

// In a Berlin calendar, UTC times in the hour that is shown twice the night the clocks fall back
// (01:15Z is the second 02:15, 00:30Z the first 02:30 and 01:30Z the second) keep their instants
// as shown, one fixture per value: a DTSTART, a DTEND, the DTSTART of a series (whose later
// instance is at 02:15 on Berlin's clock as shown, at 01:15Z strictly) and a RECURRENCE-ID that
// names an instance of a New York series by its instant.
TEST(Occurrences, TimesInTheRepeatedHourKeepTheirInstantsAsShown) {
    const std::string file = (fs::path(MORVIK_COMMAND_DATA) / "repeated_hour.ics").string();
    const std::vector<std::string> window{"occurrences", "--from", "20241020", "--to", "20250601"};
    const std::string shown = "20241027T003000Z\t20241027T013000Z\t\tend\n"
                              "20241027T011500Z\t20241027T014500Z\t\tseries\n"
                              "20241027T011500Z\t20241027T014500Z\t\tstart\n"
                              "20241027T050000Z\t20241027T053000Z\t\tmoved\n"
                              "20241028T011500Z\t20241028T014500Z\t\tmoved\n"
                              "20250427T001500Z\t20250427T004500Z\t\tseries\n";
    auto arguments = window;
    arguments.push_back(file);
    const auto result = runMorvik(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, shown);
    arguments.push_back("--strict");
    const auto strict = runMorvik(arguments);
    EXPECT_EQ(rowsOfUID(strict.out, "series"), "20241027T011500Z\t20241027T014500Z\t\tseries\n"
                                               "20250427T011500Z\t20250427T014500Z\t\tseries\n");

    // recurring-ical-events beside it, whose x-wr-timezone module keeps the instants; where its
    // expansion departs from them, the rows it gives instead, and why.
    const struct {
        const char* uid;
        const char* rows;
        const char* why;
    } departures[] = {
        {"end", "20241027T013000Z\t20241027T023000Z\t\tend\n",
         "its instance puts the start's wall-clock 02:30 in the second pass (+01:00), an hour "
         "late, and the end an hour after DTEND, keeping the length"},
        {"moved",
         "20241027T011500Z\t20241027T014500Z\t\tmoved\n"
         "20241027T050000Z\t20241027T053000Z\t\tmoved\n",
         "it does not pair the Berlin RECURRENCE-ID with the New York instance of that instant: "
         "it lists the instance the override replaces, and not the next day's"},
    };
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto peer = morvik_test::runPython(
        "import sys, datetime\n"
        "try:\n"
        "    import icalendar, recurring_ical_events\n"
        "except ImportError:\n"
        "    sys.exit(77)\n"
        "u = datetime.timezone.utc\n"
        "f = lambda t: t.astimezone(u).strftime('%Y%m%dT%H%M%SZ')\n"
        "c = icalendar.Calendar.from_ical(sys.stdin.buffer.read())\n"
        "rows = []\n"
        "for e in recurring_ical_events.of(c).between(datetime.date(2024, 10, 20),\n"
        "                                             datetime.date(2025, 6, 1)):\n"
        "    s = e['DTSTART'].dt\n"
        "    end = e['DTEND'].dt if 'DTEND' in e else s + e['DURATION'].dt\n"
        "    rows.append((f(s), str(e['UID']), f(end)))\n"
        "for s, uid, end in sorted(rows):\n"
        "    print(s, end, '', uid, sep='\\t')\n",
        text);
    if (peer.status == 77) GTEST_SKIP() << "recurring-ical-events is not installed";
    ASSERT_EQ(peer.status, 0) << peer.err;
    for (const char* uid : {"start", "end", "series", "moved"}) {
        SCOPED_TRACE(uid);
        const auto departure =
            std::find_if(std::begin(departures), std::end(departures),
                         [&](const auto& one) { return std::string_view(one.uid) == uid; });
        if (departure == std::end(departures)) {
            EXPECT_EQ(rowsOfUID(peer.out, uid), rowsOfUID(shown, uid));
        } else {
            EXPECT_EQ(rowsOfUID(peer.out, uid), departure->rows) << departure->why;
            EXPECT_NE(rowsOfUID(shown, uid), departure->rows);
        }
    }
}

// A time that is an instant (UTC, or in a zone its TZID names) ends with Z in every row, whatever
// the form of the start beside it; a floating time, and one whose TZID names no zone, is as
// written unless --zone names a zone to read it in. events shows each start as occurrences does.
TEST(Occurrences, InstantsEndWithZAndUnresolvedZonesReadAsFloating) {
    struct Case {
        std::string times; // the VEVENT's DTSTART and DTEND or DURATION lines
        std::string rowInUTC, rowInNewYork;
    };
    const std::vector<Case> cases = {
        {"DTSTART;VALUE=DATE:20240114\r\nDTEND;TZID=Europe/Berlin:20240114T100000\r\n",
         "20240114\t20240114T090000Z", "20240114\t20240114T090000Z"},
        {"DTSTART;VALUE=DATE:20240114\r\nDTEND:20240114T100000Z\r\n", "20240114\t20240114T100000Z",
         "20240114\t20240114T100000Z"},
        {"DTSTART;VALUE=DATE:20240114\r\nDURATION:PT10H\r\n", "20240114\t20240114T100000",
         "20240114\t20240114T150000Z"},
        {"DTSTART:20240114T180000\r\nDTEND;TZID=Europe/Berlin:20240114T190000\r\n",
         "20240114T170000Z\t20240114T180000Z", "20240114T170000Z\t20240114T180000Z"},
        {"DTSTART;TZID=Mars/Olympus:20240114T180000\r\nDTEND;TZID=Mars/Olympus:20240114T190000\r\n",
         "20240114T180000\t20240114T190000", "20240114T230000Z\t20240115T000000Z"},
        {"DTSTART:20240114T180000\r\nDTEND;TZID=Mars/Olympus:20240114T190000\r\n",
         "20240114T180000\t20240114T190000", "20240114T230000Z\t20240115T000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n"
                                     "BEGIN:VEVENT\r\nUID:u\r\n" +
                                     c.times + "SUMMARY:S\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const std::vector<std::string> window{"--from", "20240110", "--to", "20240120", "-"};
        std::vector<std::string> inUTC{"occurrences"};
        inUTC.insert(inUTC.end(), window.begin(), window.end());
        EXPECT_EQ(runMorvik(inUTC, {calendar}).out, c.rowInUTC + "\tS\tu\n");
        std::vector<std::string> inNewYork{"occurrences", "--zone", "America/New_York"};
        inNewYork.insert(inNewYork.end(), window.begin(), window.end());
        EXPECT_EQ(runMorvik(inNewYork, {calendar}).out, c.rowInNewYork + "\tS\tu\n");
        const auto start = c.rowInUTC.substr(0, c.rowInUTC.find('\t'));
        EXPECT_EQ(runMorvik({"events", "-"}, {calendar}).out, start + "\tS\tu\n");
    }
}

} // namespace
