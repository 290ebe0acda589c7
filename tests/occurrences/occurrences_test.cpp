// Occurrences in a window: the recurrence set (DTSTART, RRULE, RDATE, EXDATE, EXRULE), wall-clock
// recurrence across daylight-saving changes (VTIMEZONE and system zones, gap, overlap, southern
// hemisphere), overrides by RECURRENCE-ID, the time-range rules for events and to-dos, and the
// cases other libraries get wrong.
#include <morvik/morvik.hpp>

#include "support/occurrences_checks.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace std::chrono;

std::shared_ptr<LXICalendar> documentWith(const std::string& components) {
    return LXICalendar::initWithString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" +
                                       components + "END:VCALENDAR\r\n");
}

std::string event(const std::string& properties, const std::string& uid = "a") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\n" + properties +
           "END:VEVENT\r\n";
}

sys_seconds utcTime(const std::string& text) {
    return *LXICalendarDateTime::withDateTimeString(text)->utcInstant();
}

std::string utcText(sys_seconds instant) {
    return LXICalendarDateTime::utc(instant)->description();
}

LXICalendarOccurrenceWindow windowOf(const std::string& from, const std::string& to,
                                     const std::string& floatingZone = "") {
    return {utcTime(from), utcTime(to),
            floatingZone.empty() ? nullptr : LXICalendarTimeZone::timeZoneWithName(floatingZone)};
}

// The window's occurrences; every case also checks that the streams give the same ones (in
// pages, from the window's start and back from its end).
std::vector<LXICalendarOccurrence> occurrencesIn(const std::string& components,
                                                 const LXICalendarOccurrenceWindow& window,
                                                 LXICalendarFaults* faults = nullptr) {
    const auto document = documentWith(components);
    auto found = LXICalendarOccurrences::occurrencesOfDocument(*document, window, faults);
    EXPECT_EQ(morvik_test::streamFault(*document, window, found), "");
    return found;
}

// Each occurrence as "START/END" in the UTC form of their instants.
std::vector<std::string> spans(const std::vector<LXICalendarOccurrence>& occurrences) {
    std::vector<std::string> out;
    for (const auto& occurrence : occurrences)
        out.push_back(utcText(*occurrence.startInstant) + "/" + utcText(*occurrence.endInstant));
    return out;
}

std::vector<std::string> starts(const std::vector<LXICalendarOccurrence>& occurrences) {
    std::vector<std::string> out;
    for (const auto& occurrence : occurrences)
        out.push_back(utcText(*occurrence.startInstant));
    return out;
}

// The European rules of 1996 onwards as a calendar object's own zone, under a name that is no
// system zone, so that only the VTIMEZONE can answer.
const std::string customBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Custom Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

struct SetCase {
    const char* name;
    std::string properties;
    const char* from;
    const char* to;
    std::vector<std::string> expected; // start instants in the UTC form
};

TEST(Occurrences, RecurrenceSetTable) {
    const std::vector<SetCase> cases = {
        {"daily count",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240102T090000Z", "20240103T090000Z"}},
        {"no rule: DTSTART alone",
         "DTSTART:20240101T090000Z\r\n",
         "20240101T000000Z",
         "20240102T000000Z",
         {"20240101T090000Z"}},
        {"RDATE adds, and one that is also a rule instance appears once",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
         "RDATE:20240102T090000Z,20240110T120000Z\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240102T090000Z", "20240110T120000Z"}},
        {"two rules and an RDATE merge in order, an instance named twice once",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=3\r\n"
         "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=3\r\nRDATE:20240104T090000Z\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240103T090000Z", "20240104T090000Z", "20240105T090000Z",
          "20240107T090000Z"}},
        {"an RSCALE rule with SKIP, as Apple and Google write them, in a zone",
         "DTSTART;TZID=Europe/Berlin:20120229T090000\r\n"
         "RRULE:RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;SKIP=FORWARD;COUNT=3\r\n",
         "20120101T000000Z",
         "20150101T000000Z",
         {"20120229T080000Z", "20130301T080000Z", "20140301T080000Z"}},
        {"a part given twice counts as its last one",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=HOURLY;BYMINUTE=5;BYMINUTE=0,30;COUNT=3\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240101T093000Z", "20240101T100000Z"}},
        {"EXDATE in UTC removes the zoned instance of that instant",
         "DTSTART;TZID=Europe/Berlin:20240101T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
         "EXDATE:20240102T080000Z\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T080000Z", "20240103T080000Z"}},
        {"EXDATE of another time of the day removes nothing",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:20240102T100000Z\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240102T090000Z"}},
        {"EXDATE date-time in an all-day series removes its day",
         "DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
         "EXDATE;TZID=America/New_York:20240102T000000\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T000000Z", "20240103T000000Z"}},
        {"EXDATE date in a timed series removes the instances of that day",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;VALUE=DATE:20240102\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240103T090000Z"}},
        {"EXRULE removes its instances and keeps a DTSTART outside its pattern", // python ignores
                                                                                 // it
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=8\r\n"
         "EXRULE:FREQ=WEEKLY;BYDAY=SA,SU\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T090000Z", "20240102T090000Z", "20240103T090000Z", "20240104T090000Z",
          "20240105T090000Z", "20240108T090000Z"}},
        {"EXRULE removes a DTSTART in its pattern",
         "DTSTART:20240106T090000Z\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXRULE:FREQ=WEEKLY;BYDAY=SA,"
         "SU\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240108T090000Z", "20240109T090000Z"}},
        {"a DTSTART that is not an instance of its rule is the first one",
         "DTSTART:20240102T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240102T090000Z", "20240108T090000Z"}},
        {"UNTIL as a date under a zoned DTSTART", // python raises
         "DTSTART;TZID=Europe/Berlin:20240101T090000\r\nRRULE:FREQ=DAILY;UNTIL=20240102\r\n",
         "20231201T000000Z",
         "20250101T000000Z",
         {"20240101T080000Z", "20240102T080000Z"}},
        {"the last instance before UNTIL after a change to summer time is kept", // python drops it
         "DTSTART;TZID=America/New_York:20240308T090000\r\n"
         "RRULE:FREQ=DAILY;UNTIL=20240311T130000Z\r\n",
         "20240301T000000Z",
         "20240401T000000Z",
         {"20240308T140000Z", "20240309T140000Z", "20240310T130000Z", "20240311T130000Z"}},
        {"09:00 stays 09:00 across the change", // daily, Berlin, spring and autumn
         "DTSTART;TZID=Europe/Berlin:20240330T090000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
         "RDATE;TZID=Europe/Berlin:20241026T090000,20241027T090000\r\n",
         "20240101T000000Z",
         "20250101T000000Z",
         {"20240330T080000Z", "20240331T070000Z", "20241026T070000Z", "20241027T080000Z"}},
        {"a time in the gap takes the offset before it",
         "DTSTART;TZID=Europe/Berlin:20240330T023000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
         "20240101T000000Z",
         "20250101T000000Z",
         {"20240330T013000Z", "20240331T013000Z", "20240401T003000Z"}},
        {"a repeated time is its first occurrence", // python takes the second
         "DTSTART;TZID=Europe/Berlin:20241026T023000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
         "20240101T000000Z",
         "20250101T000000Z",
         {"20241026T003000Z", "20241027T003000Z", "20241028T013000Z"}},
        {"southern hemisphere: Sydney leaves summer time in April",
         "DTSTART;TZID=Australia/Sydney:20240406T090000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         "20240101T000000Z",
         "20250101T000000Z",
         {"20240405T220000Z", "20240406T230000Z"}},
        {"the object's own VTIMEZONE across both changes",
         "DTSTART;TZID=Custom Berlin:20240330T023000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
         "RDATE;TZID=Custom Berlin:20241027T023000\r\n",
         "20240101T000000Z",
         "20250101T000000Z",
         {"20240330T013000Z", "20240331T013000Z", "20241027T003000Z"}},
        {"summer time after 2038", // several peers stop or lose the rule there
         "DTSTART;TZID=Europe/Berlin:20400701T090000\r\nRRULE:FREQ=YEARLY\r\n",
         "20610101T000000Z",
         "20620101T000000Z",
         {"20610701T070000Z"}},
        {"a late window of an endless daily rule",
         "DTSTART:19900101T090000Z\r\nRRULE:FREQ=DAILY\r\n",
         "20300301T000000Z",
         "20300303T000000Z",
         {"20300301T090000Z", "20300302T090000Z"}},
        {"up to year 9999",
         "DTSTART:99970101T090000Z\r\nRRULE:FREQ=YEARLY\r\n",
         "99980101T000000Z",
         "99991231T235959Z",
         {"99980101T090000Z", "99990101T090000Z"}},
        {"an impossible rule gives DTSTART alone",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n",
         "20231201T000000Z",
         "99990101T000000Z",
         {"20240101T090000Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            occurrencesIn(customBerlin + event(c.properties), windowOf(c.from, c.to));
        EXPECT_EQ(starts(found), c.expected);
    }
}

// A long window gives thousands of occurrences, which the window call gathers in blocks: every day
// of three years in order, from the first to the last, as the stream gives them.
TEST(Occurrences, ALongWindowListsEveryInstanceInOrder) {
    const auto found =
        occurrencesIn(event("DTSTART:20240101T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n"),
                      windowOf("20240101T000000Z", "20270101T000000Z"));
    ASSERT_EQ(found.size(), 1096u);
    for (std::size_t day = 0; day < found.size(); ++day)
        ASSERT_EQ(*found[day].startInstant, utcTime("20240101T090000Z") + std::chrono::days{day});
    EXPECT_EQ(utcText(*found.back().endInstant), "20261231T100000Z");
}

// The window call reserves its list whole where the rules tell how many instances they can have
// at most, and cuts it down when that bound was far above the count; where they cannot tell
// (BYWEEKNO), it gathers blocks of 256. Each way gives the stream's occurrences in order
// (occurrencesIn checks them against it), and no list keeps more than twice the room of its
// occurrences.
TEST(Occurrences, EveryWayOfGatheringTheListGivesTheSameOccurrences) {
    struct Case {
        const char* rule;
        std::size_t count;
        const char* last;
    } cases[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR", 1566, "20331230T090000Z"},
        {"FREQ=DAILY;BYMONTH=1", 310, "20330131T090000Z"},
        {"FREQ=YEARLY;BYWEEKNO=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
         "26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52;"
         "BYDAY=TU",
         1 + 520, "20331227T090000Z"}, // DTSTART, a Monday, and the Tuesdays of weeks 1 to 52
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto found = occurrencesIn(event("DTSTART:20240101T090000Z\r\nDURATION:PT1H\r\n"
                                               "RRULE:" +
                                               std::string(c.rule) + "\r\n"),
                                         windowOf("20240101T000000Z", "20340101T000000Z"));
        ASSERT_EQ(found.size(), c.count);
        EXPECT_EQ(utcText(*found.back().startInstant), c.last);
        EXPECT_LE(found.capacity(), 2 * found.size());
    }
}

// An RDATE that is also a rule instance appears once, through a year of a zoned daily rule and on
// the days its offset changes; an RDATE beside the rule's instances is added.
TEST(Occurrences, AnInstanceNamedTwiceAppearsOnceThroughALongSeries) {
    const auto found = occurrencesIn(
        event("DTSTART;TZID=Europe/Berlin:20240101T090000\r\nDURATION:PT1H\r\n"
              "RRULE:FREQ=DAILY\r\nRDATE;TZID=Europe/Berlin:20240110T090000,20240331T090000,"
              "20240701T090000,20241027T090000,20241230T090000,20241230T120000\r\n"),
        windowOf("20240101T000000Z", "20250101T000000Z"));
    ASSERT_EQ(found.size(), 366u + 1);
    for (std::size_t i = 1; i < found.size(); ++i)
        ASSERT_LT(*found[i - 1].startInstant, *found[i].startInstant) << i;
    EXPECT_EQ(utcText(*found[90].startInstant), "20240331T070000Z");
    EXPECT_EQ(utcText(*found[300].startInstant), "20241027T080000Z");
    EXPECT_EQ(utcText(*found[365].startInstant), "20241230T110000Z");
}

// Without a list of faults, a series that cannot reach the window is passed over after its
// DTSTART: the occurrences are those found when every value is read, at the edges of what a
// series can reach (a length that reaches into the window, an RDATE before DTSTART, a zoned rule
// starting just after the window), and a series passed over keeps its place, so that a position
// names the same series in every window.
TEST(Occurrences, SeriesThatCannotReachTheWindowArePassedOverAlike) {
    const auto document = documentWith(
        event("DTSTART:20240201T090000Z\r\nDTEND:20240305T090000Z\r\n", "long") +
        event("DTSTART;VALUE=DATE:20240229\r\nDURATION:P2D\r\n", "days") +
        event("DTSTART:20240201T090000Z\r\n", "before") +
        event("DTSTART:20240501T090000Z\r\nRDATE:20240302T090000Z\r\n", "rdate") +
        event("DTSTART;TZID=America/New_York:20240331T230000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
              "zoned") +
        event("DTSTART:20240402T090000Z\r\nRRULE:FREQ=DAILY\r\n", "after") +
        event("DTSTART:20240315T090000Z\r\n", "inside"));
    const std::pair<const char*, const char*> windows[] = {
        {"20240301T000000Z", "20240401T000000Z"},
        {"20240302T000000Z", "20240401T040000Z"},
        {"20240101T000000Z", "20240601T000000Z"},
        {"20240305T090000Z", "20240305T090001Z"}};
    for (const auto& [from, to] : windows) {
        SCOPED_TRACE(std::string(from) + " " + to);
        const auto window = windowOf(from, to);
        LXICalendarFaults faults;
        const auto everyValueRead =
            LXICalendarOccurrences::occurrencesOfDocument(*document, window, &faults);
        const auto passedOver = LXICalendarOccurrences::occurrencesOfDocument(*document, window);
        EXPECT_EQ(spans(passedOver), spans(everyValueRead));
        EXPECT_EQ(morvik_test::streamFault(*document, window, passedOver), "");
    }
    // The event "inside" is the seventh series in every window.
    for (const auto& [from, to] : {windows[0], windows[2]}) {
        auto stream = LXICalendarOccurrenceStream::inWindow(*document, windowOf(from, to));
        LXICalendarOccurrence occurrence;
        while (stream.next(occurrence) && occurrence.component->UID() != "inside") {
        }
        ASSERT_EQ(occurrence.component->UID(), "inside");
        EXPECT_EQ(stream.position()->series, 6u);
    }
}

TEST(Occurrences, EachNamesItsComponentStartEndAndRecurrenceID) {
    const auto document = documentWith(event("DTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                                             "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"));
    const auto found = LXICalendarOccurrences::occurrencesOfDocument(
        *document, windowOf("20240102T000000Z", "20240103T000000Z"));
    ASSERT_EQ(found.size(), 1u);
    const auto& second = found.front();
    EXPECT_EQ(second.component, document->objectAtIndex(0)->events().front());
    EXPECT_EQ(second.start,
              LXICalendarDateTime::zoned(local_days{2024y / 1 / 2} + 9h, "Europe/Berlin"));
    EXPECT_EQ(second.end,
              LXICalendarDateTime::zoned(local_days{2024y / 1 / 2} + 10h, "Europe/Berlin"));
    EXPECT_EQ(utcText(*second.startInstant), "20240102T080000Z");
    EXPECT_EQ(second.recurrenceID, second.start);
    // A component without rule or dates has no recurrence id.
    const auto single = occurrencesIn(event("DTSTART:20240101T090000Z\r\n"),
                                      windowOf("20240101T000000Z", "20240102T000000Z"));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single.front().recurrenceID);
}

TEST(Occurrences, LengthsAcrossDaylightSavingChanges) {
    struct Case {
        const char* name;
        std::string properties;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Days of a DURATION are nominal: the same wall-clock time on the next day.
        // libical and python add P1D as 24 hours.
        {"P1D", "DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDURATION:P1D\r\n",
         "20240330T110000Z/20240331T100000Z"},
        {"PT24H", "DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDURATION:PT24H\r\n",
         "20240330T110000Z/20240331T110000Z"},
        // DTEND gives each instance the same exact length.
        {"DTEND on a rule",
         "DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDTEND;TZID=Europe/"
         "Berlin:20240331T120000\r\n"
         "RRULE:FREQ=DAILY;COUNT=2\r\n",
         "20240330T110000Z/20240331T100000Z 20240331T100000Z/20240401T090000Z"},
        {"PERIOD RDATE keeps its own end", // python drops the component
         "DTSTART:20240101T090000Z\r\nDURATION:PT1H\r\n"
         "RDATE;VALUE=PERIOD:20240105T090000Z/PT3H,20240106T090000Z/20240106T093000Z\r\n",
         "20240101T090000Z/20240101T100000Z 20240105T090000Z/20240105T120000Z "
         "20240106T090000Z/20240106T093000Z"},
        {"a date lasts one day", "DTSTART;VALUE=DATE:20240105\r\n",
         "20240105T000000Z/20240106T000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string joined;
        for (const auto& span : spans(occurrencesIn(
                 event(c.properties), windowOf("20240101T000000Z", "20240501T000000Z"))))
            joined += (joined.empty() ? "" : " ") + span;
        EXPECT_EQ(joined, c.expected);
    }
}

// A zone that falls back 25 hours, from +13:00 to -12:00, and one that jumps 25 hours on, from
// -11:00 to +14:00: the wall clocks of two instants near the change lie more than a day further
// apart, or closer together, than the instants. Each series is listed in a one-hour window
// around its instance as in a wide one, and each instance once.
TEST(Occurrences, AnOffsetChangeOfMoreThanADayKeepsTheRowsOfEveryWindow) {
    const std::string dateline = "BEGIN:VTIMEZONE\r\nTZID:Dateline\r\n"
                                 "BEGIN:STANDARD\r\nTZOFFSETFROM:+1300\r\nTZOFFSETTO:+1300\r\n"
                                 "DTSTART:20000101T000000\r\nEND:STANDARD\r\n"
                                 "BEGIN:STANDARD\r\nTZOFFSETFROM:+1300\r\nTZOFFSETTO:-1200\r\n"
                                 "DTSTART:20240310T030000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                                 "BEGIN:VTIMEZONE\r\nTZID:Jump\r\n"
                                 "BEGIN:STANDARD\r\nTZOFFSETFROM:-1100\r\nTZOFFSETTO:-1100\r\n"
                                 "DTSTART:20000101T000000\r\nEND:STANDARD\r\n"
                                 "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-1100\r\nTZOFFSETTO:+1400\r\n"
                                 "DTSTART:20240310T030000\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    struct Case {
        const char* name;
        std::string properties;
        const char* from; // of the one-hour window
        std::string expected;
        std::size_t rows; // in the wide window
    };
    const std::vector<Case> cases = {
        // A window that ends after the change reads the wall clock 25 hours behind the instance.
        {"a quarter of an hour before the change",
         "DTSTART;TZID=Dateline:20240310T024500\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         "20240309T131500Z", "20240309T134500Z/20240309T134500Z", 2},
        // A nominal day across the change lasts 49 hours.
        {"a day that lasts 49 hours", "DTSTART;TZID=Dateline:20240310T000000\r\nDURATION:P1D\r\n",
         "20240311T113000Z", "20240309T110000Z/20240311T120000Z", 1},
        // The 11th at 02:00, in the gap, comes 13 hours after the 12th at 02:00 (12:00 UTC on
        // the 11th): the two rules give their instances out of order of their instants.
        {"two rules across a jump of 25 hours",
         "DTSTART;TZID=Jump:20240310T020000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
         "RRULE:FREQ=DAILY;COUNT=2\r\n",
         "20240310T123000Z", "20240310T130000Z/20240310T130000Z", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = dateline + event(c.properties);
        const auto wide =
            spans(occurrencesIn(text, windowOf("20240101T000000Z", "20250101T000000Z")));
        ASSERT_EQ(wide.size(), c.rows);
        EXPECT_EQ(std::set<std::string>(wide.begin(), wide.end()).size(), wide.size());
        EXPECT_EQ(wide.front(), c.expected);
        const auto from = utcTime(c.from);
        EXPECT_EQ(spans(occurrencesIn(text, {from, from + 1h, nullptr})),
                  std::vector<std::string>{c.expected});
    }
}

TEST(Occurrences, FloatingTimesAndDatesAreReadInTheWindowsZone) {
    const auto text = event("DTSTART:20240701T090000\r\nDTEND:20240701T100000\r\n") +
                      event("DTSTART;VALUE=DATE:20240702\r\n", "b");
    const auto found =
        occurrencesIn(text, windowOf("20240701T000000Z", "20240703T000000Z", "America/New_York"));
    EXPECT_EQ(spans(found), (std::vector<std::string>{"20240701T130000Z/20240701T140000Z",
                                                      "20240702T040000Z/20240703T040000Z"}));
    EXPECT_TRUE(found.front().start->isFloating());
}

const std::string weekly = "DTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                           "DTEND;TZID=Europe/Berlin:20240101T100000\r\n"
                           "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Weekly\r\n";

std::string override(const std::string& recurrenceID, const std::string& start,
                     const std::string& extra = "") {
    return event("RECURRENCE-ID" + recurrenceID + "\r\nDTSTART" + start +
                 "\r\nDURATION:PT30M\r\nSUMMARY:Moved\r\n" + extra);
}

// Each occurrence as "START/END SUMMARY", its instants in the UTC form.
std::vector<std::string> rowsOf(const std::vector<LXICalendarOccurrence>& occurrences) {
    std::vector<std::string> rows;
    for (const auto& occurrence : occurrences)
        rows.push_back(utcText(*occurrence.startInstant) + "/" + utcText(*occurrence.endInstant) +
                       " " + occurrence.component->summary().value_or(""));
    return rows;
}

TEST(Occurrences, OverridesReplaceTheInstanceTheyName) {
    struct Case {
        const char* name;
        std::string overrides;
        const char* from;
        const char* to;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"moved within the window",
         override(";TZID=Europe/Berlin:20240108T090000", ";TZID=Europe/Berlin:20240109T140000"),
         "20240101T000000Z",
         "20240201T000000Z",
         {"20240101T080000Z/20240101T090000Z Weekly", "20240109T130000Z/20240109T133000Z Moved",
          "20240115T080000Z/20240115T090000Z Weekly", "20240122T080000Z/20240122T090000Z Weekly"}},
        {"moved into the window",
         override(":20240108T080000Z", ":20240116T080000Z"),
         "20240115T120000Z",
         "20240120T000000Z",
         {"20240116T080000Z/20240116T083000Z Moved"}},
        {"moved out of the window",
         override(":20240115T080000Z", ":20240301T080000Z"),
         "20240115T000000Z",
         "20240116T000000Z",
         {}},
        // By instant: a RECURRENCE-ID of the right day at another time names no instance (it
        // is listed as it stands) and the instance stays.
        {"matched by instant, not by date", // python matches by date alone
         override(":20240108T090000Z", ":20240108T120000Z"),
         "20240108T000000Z",
         "20240109T000000Z",
         {"20240108T080000Z/20240108T090000Z Weekly", "20240108T120000Z/20240108T123000Z Moved"}},
        {"named twice, the higher SEQUENCE once",
         override(":20240108T080000Z", ":20240108T120000Z", "SEQUENCE:2\r\n") +
             override(":20240108T080000Z", ":20240108T110000Z", "SEQUENCE:1\r\n"),
         "20240108T000000Z",
         "20240109T000000Z",
         {"20240108T120000Z/20240108T123000Z Moved"}},
        {"THISANDFUTURE carries the move to later instances",
         override(";RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240115T090000",
                  ";TZID=Europe/Berlin:20240115T110000"),
         "20240108T000000Z",
         "20240201T000000Z",
         {"20240108T080000Z/20240108T090000Z Weekly", "20240115T100000Z/20240115T103000Z Moved",
          "20240122T100000Z/20240122T103000Z Moved"}},
        // The instance of the 22nd, carried a week and three hours back, lands in the window
        // that the override's own instance (the 15th) leaves.
        {"THISANDFUTURE moving back into the window",
         override(";RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240115T090000",
                  ";TZID=Europe/Berlin:20240108T120000"),
         "20240115T000000Z",
         "20240116T000000Z",
         {"20240115T110000Z/20240115T113000Z Moved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(occurrencesIn(event(weekly) + c.overrides, windowOf(c.from, c.to))),
                  c.expected);
    }
}

// A THISANDFUTURE override ends the segment before it at its own instance: every instance is
// listed once, the ones from the override on at the moved time.
TEST(Occurrences, ThisAndFutureListsEachInstanceOnce) {
    struct Case {
        const char* name;
        std::string master;
        std::string overrides;
        std::size_t rows;
        std::size_t moved; // rows of the override's component
    };
    const auto movedThird = [](const std::string& recurrenceID, const std::string& start) {
        return override(";RANGE=THISANDFUTURE:" + recurrenceID, ":" + start);
    };
    const std::vector<Case> cases = {
        {"daily, the third an hour later",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n",
         movedThird("20240103T090000Z", "20240103T100000Z"), 5, 3},
        {"hourly, the third an hour later",
         "DTSTART:20240101T000000Z\r\nRRULE:FREQ=HOURLY;COUNT=48\r\n",
         movedThird("20240101T020000Z", "20240101T030000Z"), 48, 46},
        {"a chain, each override moving the rest an hour on",
         "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=6\r\n",
         movedThird("20240102T090000Z", "20240102T100000Z") +
             movedThird("20240104T090000Z", "20240104T110000Z"),
         6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = occurrencesIn(event(c.master + "SUMMARY:Master\r\n") + c.overrides,
                                         windowOf("20231201T000000Z", "20240201T000000Z"));
        auto rows = starts(found);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                [](const auto& occurrence) {
                                    return *occurrence.component->summary() == "Moved";
                                }),
                  static_cast<std::ptrdiff_t>(c.moved));
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    }
}

// Several masters of one UID are revisions: the highest SEQUENCE, then the latest DTSTAMP, then
// the last in the text is the series, and only its instances are listed.
TEST(Occurrences, OneSeriesPerUID) {
    const auto revision = [](const std::string& summary, const std::string& extra,
                             const std::string& start = "20240101T090000Z") {
        return "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:" + start +
               "\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:" + summary + "\r\n" + extra +
               "END:VEVENT\r\n";
    };
    const auto stamped = [](const char* stamp) { return std::string("DTSTAMP:") + stamp + "\r\n"; };
    const std::string newer = "SEQUENCE:2\r\nEXDATE:20240102T090000Z\r\n";
    struct Case {
        const char* name;
        std::string components;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the higher SEQUENCE, with its EXDATE, wherever it stands",
         revision("new", newer) + revision("old", "SEQUENCE:1\r\n"),
         {"20240101T090000Z/20240101T090000Z new", "20240103T090000Z/20240103T090000Z new"}},
        {"of equal SEQUENCE the later DTSTAMP",
         revision("new", stamped("20240301T000000Z")) +
             revision("old", stamped("20240201T000000Z")),
         {"20240101T090000Z/20240101T090000Z new", "20240102T090000Z/20240102T090000Z new",
          "20240103T090000Z/20240103T090000Z new"}},
        {"of equal SEQUENCE and DTSTAMP the last",
         revision("old", stamped("20240201T000000Z")) +
             revision("new", stamped("20240201T000000Z")),
         {"20240101T090000Z/20240101T090000Z new", "20240102T090000Z/20240102T090000Z new",
          "20240103T090000Z/20240103T090000Z new"}},
        {"an override of an instance the series EXDATEs is no occurrence",
         revision("new", newer) +
             override(":20240102T090000Z", ":20240102T150000Z", "SEQUENCE:2\r\n"),
         {"20240101T090000Z/20240101T090000Z new", "20240103T090000Z/20240103T090000Z new"}},
        {"an older revision's exception, naming no instance, is not listed",
         revision("new", "SEQUENCE:2\r\n", "20240101T100000Z") +
             override(":20240102T080000Z", ":20240102T150000Z", "SEQUENCE:1\r\n"),
         {"20240101T100000Z/20240101T100000Z new", "20240102T100000Z/20240102T100000Z new",
          "20240103T100000Z/20240103T100000Z new"}},
        {"one of the series' SEQUENCE that names no instance is listed",
         revision("new", "SEQUENCE:2\r\n") +
             override(":20240102T080000Z", ":20240102T150000Z", "SEQUENCE:2\r\n"),
         {"20240101T090000Z/20240101T090000Z new", "20240102T090000Z/20240102T090000Z new",
          "20240102T150000Z/20240102T153000Z Moved", "20240103T090000Z/20240103T090000Z new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            rowsOf(occurrencesIn(c.components, windowOf("20231201T000000Z", "20240201T000000Z"))),
            c.expected);
    }
}

// A RECURRENCE-ID that is a date-time beside an all-day DTSTART (a zoned 00:00, as Outlook
// writes it), or a date beside a timed one, names the instance of its day, in every zone.
TEST(Occurrences, ARecurrenceIDOfAnotherFormNamesTheInstanceOfItsDay) {
    const std::string allDay = "DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                               "SUMMARY:Master\r\n";
    const std::string timed = "DTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                              "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Master\r\n";
    const auto moved = [](const std::string& recurrenceID, const std::string& start) {
        return event("RECURRENCE-ID" + recurrenceID + "\r\nDTSTART" + start +
                     "\r\nSUMMARY:Moved\r\n");
    };
    struct Case {
        const char* name;
        std::string components;
    };
    const std::vector<Case> cases = {
        {"a zoned 00:00 in an all-day series",
         event(allDay) + moved(";TZID=Europe/Berlin:20240102T000000", ";VALUE=DATE:20240105")},
        {"a UTC 00:00 in an all-day series",
         event(allDay) + moved(":20240102T000000Z", ";VALUE=DATE:20240105")},
        {"a date in a timed series",
         event(timed) + moved(";VALUE=DATE:20240102", ";TZID=Europe/Berlin:20240105T090000")},
    };
    for (const auto& c : cases)
        for (const char* zone : {"", "America/Los_Angeles", "Pacific/Auckland"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + zone);
            std::vector<std::string> rows;
            for (const auto& occurrence : occurrencesIn(
                     c.components, windowOf("20231201T000000Z", "20240201T000000Z", zone)))
                rows.push_back(occurrence.start->description().substr(0, 8) + " " +
                               *occurrence.component->summary());
            EXPECT_EQ(rows, (std::vector<std::string>{"20240101 Master", "20240103 Master",
                                                      "20240105 Moved"}));
        }
}

// In a series whose DTSTART is zoned (or in UTC), a floating EXDATE, RDATE or RECURRENCE-ID is
// read in DTSTART's zone, whatever the window's floating zone.
TEST(Occurrences, FloatingValuesOfAZonedSeriesAreReadInItsZone) {
    const std::string berlin = "DTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                               "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Master\r\n";
    struct Case {
        const char* name;
        std::string components;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"EXDATE",
         event(berlin + "EXDATE:20240102T090000\r\n"),
         {"20240101T080000Z/20240101T080000Z Master", "20240103T080000Z/20240103T080000Z Master"}},
        {"EXDATE in a UTC series",
         event("DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:Master\r\n"
               "EXDATE:20240102T090000\r\n"),
         {"20240101T090000Z/20240101T090000Z Master"}},
        {"RDATE",
         event(berlin + "RDATE:20240110T120000\r\n"),
         {"20240101T080000Z/20240101T080000Z Master", "20240102T080000Z/20240102T080000Z Master",
          "20240103T080000Z/20240103T080000Z Master", "20240110T110000Z/20240110T110000Z Master"}},
        {"RECURRENCE-ID",
         event(berlin) + override(":20240102T090000", ";TZID=Europe/Berlin:20240102T150000"),
         {"20240101T080000Z/20240101T080000Z Master", "20240102T140000Z/20240102T143000Z Moved",
          "20240103T080000Z/20240103T080000Z Master"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            rowsOf(occurrencesIn(c.components, windowOf("20231201T000000Z", "20240201T000000Z",
                                                        "America/New_York"))),
            c.expected);
    }
}

// An occurrence's end instant, its typed end and the resolver's end instant agree: hours are
// exact time after any start (RFC 5545 3.3.6), days are on the wall clock, a date start whose end
// has a time of day ends at a floating time, and a floating start or end beside a zoned one is
// read in that one's zone.
TEST(Occurrences, TheEndAgreesWithItself) {
    struct Case {
        const char* name;
        std::string properties;
        const char* zone;
        const char* start; // the start instant
        const char* end;   // the typed end as written
        const char* endInstant;
        bool endRepeated = false; // a floating end in a repeated hour names its first instant
    };
    const std::vector<Case> cases = {
        {"a date with PT10H", "DTSTART;VALUE=DATE:20240101\r\nDURATION:PT10H\r\n", "",
         "20240101T000000Z", "20240101T100000", "20240101T100000Z"},
        {"a date with PT10H in New York", "DTSTART;VALUE=DATE:20240101\r\nDURATION:PT10H\r\n",
         "America/New_York", "20240101T050000Z", "20240101T100000", "20240101T150000Z"},
        {"a date with a zoned DTEND",
         "DTSTART;VALUE=DATE:20240101\r\nDTEND;TZID=Europe/Berlin:20240101T100000\r\n", "",
         "20240101T000000Z", "20240101T090000", "20240101T090000Z"},
        {"a date with P1D", "DTSTART;VALUE=DATE:20240101\r\nDURATION:P1D\r\n", "",
         "20240101T000000Z", "20240102", "20240102T000000Z"},
        {"a floating start with PT2H over a fall-back night",
         "DTSTART:20261101T003000\r\nDURATION:PT2H\r\n", "America/New_York", "20261101T043000Z",
         "20261101T013000", "20261101T063000Z", true},
        {"a floating start with P1D over a fall-back night",
         "DTSTART:20261031T003000\r\nDURATION:P1D\r\n", "America/New_York", "20261031T043000Z",
         "20261101T003000", "20261101T043000Z"},
        {"a floating start beside a zoned end",
         "DTSTART:20240710T180000\r\nDTEND;TZID=Europe/Brussels:20240710T190000\r\n",
         "America/New_York", "20240710T160000Z", "20240710T190000", "20240710T170000Z"},
        {"a zoned start beside a floating end",
         "DTSTART;TZID=Europe/Brussels:20240710T180000\r\nDTEND:20240710T190000\r\n",
         "America/New_York", "20240710T160000Z", "20240710T190000", "20240710T170000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = documentWith(event(c.properties));
        const auto window = windowOf("20231201T000000Z", "20270101T000000Z", c.zone);
        const auto found = LXICalendarOccurrences::occurrencesOfDocument(*document, window);
        ASSERT_EQ(found.size(), 1u);
        const auto& occurrence = found.front();
        EXPECT_EQ(utcText(*occurrence.startInstant), c.start);
        EXPECT_EQ(occurrence.end->description(), c.end);
        EXPECT_EQ(utcText(*occurrence.endInstant), c.endInstant);
        const LXICalendarTimeZoneResolver resolver(document->objectAtIndex(0));
        const auto& component = *occurrence.component;
        EXPECT_EQ(resolver.startInstant(component, window.floatingZone)->instant,
                  *occurrence.startInstant);
        EXPECT_EQ(resolver.endInstant(component, window.floatingZone)->instant,
                  *occurrence.endInstant);
        if (!c.endRepeated) {
            EXPECT_EQ(resolver.instantOfDateTime(*occurrence.end, window.floatingZone).instant,
                      *occurrence.endInstant);
        }
    }
}

TEST(Occurrences, AnOverrideCarriesItsRecurrenceIDAndItsOwnComponent) {
    const auto document =
        documentWith(event(weekly) + override(":20240108T080000Z", ":20240108T120000Z"));
    const auto found = LXICalendarOccurrences::occurrencesOfDocument(
        *document, windowOf("20240108T000000Z", "20240109T000000Z"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().component, document->objectAtIndex(0)->events().back());
    EXPECT_EQ(found.front().recurrenceID, LXICalendarDateTime::utc(sys_days{2024y / 1 / 8} + 8h));
    // The same through the object and through the master with its overrides given.
    const auto object = document->objectAtIndex(0);
    const auto window = windowOf("20240101T000000Z", "20240201T000000Z");
    const auto ofObject = LXICalendarOccurrences::occurrencesOfObject(object, window);
    const LXICalendarTimeZoneResolver resolver(object);
    const auto ofComponent = LXICalendarOccurrences::occurrencesOfComponent(
        object->events().front(), {object->events().back()}, resolver, window);
    EXPECT_EQ(spans(ofObject), spans(ofComponent));
    EXPECT_EQ(spans(ofObject), (std::vector<std::string>{"20240101T080000Z/20240101T090000Z",
                                                         "20240108T120000Z/20240108T123000Z",
                                                         "20240115T080000Z/20240115T090000Z",
                                                         "20240122T080000Z/20240122T090000Z"}));
}

TEST(Occurrences, WindowRulesForEvents) {
    struct Case {
        std::string properties;
        const char* from;
        const char* to;
        bool inside;
    };
    const std::string hour = "DTSTART:20240101T090000Z\r\nDTEND:20240101T100000Z\r\n";
    const std::string instant = "DTSTART:20240101T090000Z\r\n";
    const std::string day = "DTSTART;VALUE=DATE:20240101\r\n";
    const std::vector<Case> cases = {
        {hour, "20240101T100000Z", "20240101T110000Z", false}, // ends as the window starts
        {hour, "20240101T095959Z", "20240101T110000Z", true},
        {hour, "20240101T080000Z", "20240101T090000Z", false},   // starts as the window ends
        {instant, "20240101T090000Z", "20240101T100000Z", true}, // no length: start included
        {instant, "20240101T080000Z", "20240101T090000Z", false},
        {day, "20240101T230000Z", "20240102T000000Z", true},
        {day, "20240102T000000Z", "20240103T000000Z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties + c.from);
        EXPECT_EQ(occurrencesIn(event(c.properties), windowOf(c.from, c.to)).size(),
                  c.inside ? 1u : 0u);
    }
}

TEST(Occurrences, WindowRulesForTodos) {
    struct Case {
        std::string properties;
        bool inside; // window 2024-01-10 00:00 to 2024-01-11 00:00
    };
    const std::vector<Case> cases = {
        {"DTSTART:20240109T090000Z\r\nDURATION:PT12H\r\n", false},
        {"DTSTART:20240109T090000Z\r\nDURATION:P1D\r\n", true},
        {"DTSTART:20240105T090000Z\r\nDUE:20240110T000000Z\r\n", false},
        {"DTSTART:20240105T090000Z\r\nDUE:20240110T000001Z\r\n", true},
        {"DTSTART:20240110T090000Z\r\n", true},
        {"DTSTART:20240109T090000Z\r\n", false},
        {"DUE:20240111T000000Z\r\n", true},
        {"DUE:20240110T000000Z\r\n", false},
        {"COMPLETED:20240110T120000Z\r\n", true},
        {"COMPLETED:20240109T120000Z\r\n", false},
        {"CREATED:20240110T235959Z\r\n", true},
        {"CREATED:20240111T000000Z\r\n", false},
        {"CREATED:20240101T000000Z\r\nCOMPLETED:20240112T000000Z\r\n", true},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        const auto todo =
            "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\n" + c.properties + "END:VTODO\r\n";
        EXPECT_EQ(occurrencesIn(todo, windowOf("20240110T000000Z", "20240111T000000Z")).size(),
                  c.inside ? 1u : 0u);
    }
}

TEST(Occurrences, WindowRulesForJournals) {
    struct Case {
        std::string properties;
        const char* from;
        const char* to;
        std::vector<std::string> expected; // START/END of each occurrence
    };
    const std::vector<Case> cases = {
        // A date covers its day; a date-time is its instant, whatever DTEND or DURATION says.
        {"DTSTART;VALUE=DATE:20240110\r\n",
         "20240110T230000Z",
         "20240111T000000Z",
         {"20240110T000000Z/20240111T000000Z"}},
        {"DTSTART;VALUE=DATE:20240110\r\n", "20240111T000000Z", "20240112T000000Z", {}},
        {"DTSTART:20240110T090000Z\r\nDURATION:PT2H\r\n",
         "20240110T090000Z",
         "20240110T090001Z",
         {"20240110T090000Z/20240110T090000Z"}},
        {"DTSTART:20240110T090000Z\r\nDURATION:PT2H\r\n",
         "20240110T090001Z",
         "20240110T120000Z",
         {}},
        // Journals recur as the others do; one without DTSTART lies in no window.
        {"DTSTART;VALUE=DATE:20240110\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n",
         "20240111T000000Z",
         "20250101T000000Z",
         {"20240117T000000Z/20240118T000000Z", "20240124T000000Z/20240125T000000Z"}},
        {"SUMMARY:undated\r\n", "19700101T000000Z", "99991231T000000Z", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties + c.from);
        const auto journal = "BEGIN:VJOURNAL\r\nUID:j\r\nDTSTAMP:20240101T000000Z\r\n" +
                             c.properties + "END:VJOURNAL\r\n";
        EXPECT_EQ(spans(occurrencesIn(journal, windowOf(c.from, c.to))), c.expected);
    }
}

TEST(Occurrences, WhatCannotBeReadIsNamedAndLeavesDTSTARTAlone) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RRULE:FREQ=SOMETIMES\r\n", "RRULE"},
        {"RRULE:FREQ=DAILY\r\nRDATE:2024-01-05\r\n", "RDATE"},
        {"RRULE:FREQ=DAILY\r\nEXDATE:yesterday\r\n", "EXDATE"},
        {"RRULE:FREQ=DAILY\r\nDURATION:one hour\r\n", "DURATION"},
    };
    for (const auto& [properties, name] : cases) {
        SCOPED_TRACE(properties);
        const auto document = documentWith(event("DTSTART:20240101T090000Z\r\n" + properties));
        LXICalendarFaults faults;
        const auto found = LXICalendarOccurrences::occurrencesOfDocument(
            *document, windowOf("20240101T000000Z", "20240201T000000Z"), &faults);
        EXPECT_EQ(starts(found), std::vector<std::string>{"20240101T090000Z"});
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(*faults.front().property->name(), name);
        EXPECT_TRUE(faults.front().reason.starts_with(name + " does not read as "))
            << faults.front().reason;
    }
}

TEST(Occurrences, AnOverrideWhoseRecurrenceIDCannotBeReadIsListedAlone) {
    LXICalendarFaults faults;
    const auto found = occurrencesIn(event(weekly) + override(":the eighth", ":20240108T120000Z"),
                                     windowOf("20240108T000000Z", "20240109T000000Z"), &faults);
    EXPECT_EQ(spans(found), (std::vector<std::string>{"20240108T080000Z/20240108T090000Z",
                                                      "20240108T120000Z/20240108T123000Z"}));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(*faults.front().property->name(), "RECURRENCE-ID");
}

TEST(Occurrences, SortedByStartThenUIDThenSummary) {
    // Two events of one UID and start in two calendar objects: each is its object's series.
    const auto calendar = [](const std::string& components) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + components +
               "END:VCALENDAR\r\n";
    };
    const auto document = LXICalendar::initWithString(
        calendar(event("DTSTART:20240101T100000Z\r\nSUMMARY:late\r\n", "a") +
                 event("DTSTART:20240101T090000Z\r\nSUMMARY:z\r\n", "b")) +
        calendar(event("DTSTART:20240101T090000Z\r\nSUMMARY:y\r\n", "b") +
                 event("DTSTART:20240101T090000Z\r\nSUMMARY:x\r\n", "c")));
    std::vector<std::string> order;
    for (const auto& occurrence : LXICalendarOccurrences::occurrencesOfDocument(
             *document, windowOf("20240101T000000Z", "20240102T000000Z")))
        order.push_back(*occurrence.component->summary());
    EXPECT_EQ(order, (std::vector<std::string>{"y", "z", "x", "late"}));
}

} // namespace
