// The checks of a document's values: each fault found once, at its property's line, with its
// reason; sound values of every checked form give nothing.
#include <morvik/morvik.hpp>

#include "support/findings_shown.hpp"

#include <gtest/gtest.h>

namespace {

const std::string valuesFixture = std::string(MORVIK_TEST_DATA) + "/checks/values.ics";

using Expected = morvik_test::ShownFinding;
using morvik_test::shown;
using morvik_test::shownWithCodes;

// The value findings of a text, read with the lines of its properties.
LXICalendarFaults checksOf(const std::string& text) {
    LXICalendar document;
    LXICalendarFaults findings;
    LXICalendarPropertyLines lines;
    document.parseWithString(text, findings, lines);
    EXPECT_TRUE(findings.empty()) << findings.front().reason;
    LXICalendarValueChecks::appendFaults(document, findings, lines);
    return findings;
}

// The findings of one rule's code alone.
LXICalendarFaults withCode(LXICalendarFaults findings, std::string_view code) {
    std::erase_if(findings, [&](const LXICalendarFault& finding) { return finding.code != code; });
    return findings;
}

std::string calendarWith(const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n" + lines + "END:VCALENDAR\r\n";
}

TEST(ValueChecks, FindEachFaultOfTheFixtureAtItsPropertysLine) {
    LXICalendar document;
    LXICalendarFaults findings;
    LXICalendarPropertyLines lines;
    ASSERT_TRUE(document.parseWithPath(valuesFixture, findings, lines));
    ASSERT_TRUE(findings.empty());
    LXICalendarValueChecks::appendFaults(document, findings, lines);
    const std::vector<Expected> expected = {
        {"9", "TZOFFSETTO does not read as UTC-OFFSET: -0000 is not allowed: zero is +0000, at "
              "byte 1 of the value"},
        {"10", "RRULE UNTIL must be in UTC in a time-zone observance"},
        {"15", "DTSTAMP does not read as a UTC DATE-TIME: the time is not in the UTC form"},
        {"16", "DTSTART does not read as DATE or DATE-TIME: the hour is out of range, at byte "
               "10 of the value"},
        // The file's own VTIMEZONE of that name does not read, and no other zone has it.
        {"16", "TZID 'Local/Own' names no time zone: read as floating"},
        {"17", "DTEND does not read as DATE or DATE-TIME: a date ends after its eight digits, at "
               "byte 9 of the value"},
        {"18", "EXDATE does not read as a list of DATE or DATE-TIME: the list mixes dates and "
               "date-times, at byte 10 of the value"},
        {"19", "DURATION does not read as DURATION: W or D was expected after the number, at "
               "byte 3 of the value"},
        {"20", "RRULE does not read as RECUR: INTERVAL: 0 is out of range, at byte 21 of the "
               "value"},
        {"19", "both DTEND and DURATION: only one of them may be given, DTEND is used"},
        {"23", "TRIGGER does not read as a UTC DATE-TIME: the time is not in the UTC form"},
        {"21", "VALARM of ACTION DISPLAY has no DESCRIPTION"},
        {"28", "TZID 'Mars/Olympus' names no time zone: read as floating"},
        {"30", "RDATE does not read as a list of PERIOD: a period needs a / between its start "
               "and its end, at the end of the value"},
        {"26", "VEVENT has no DTSTAMP"},
        {"32", "VEVENT has no DTSTAMP"},
        {"35", "DTEND is before DTSTART"},
        {"36", "RRULE UNTIL must be in UTC, as DTSTART is in UTC or zoned"},
        {"38", "VTODO has no DTSTAMP"},
        {"45", "VTODO has no DTSTAMP"},
        {"49", "both DUE and DURATION: only one of them may be given"},
        {"48", "DUE is before DTSTART"},
        {"50", "EXRULE UNTIL must be a date, as DTSTART is"},
        // Found once all components are read: the first use of each zone without a VTIMEZONE.
        {"29", "TZID 'Europe/Berlin' has no VTIMEZONE in the calendar"},
    };
    EXPECT_EQ(shown(findings), expected);
    // The content line is the property's own line, unfolded.
    EXPECT_EQ(findings[1].contentLine,
              "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20301027T030000");
}

// Every checked form in a shape RFC 5545 allows, including those a check could mistake for a
// fault: the VALUE parameter in either case, a quoted TZID, zone names found by the resolver's
// later steps, an end equal to the start, and an end earlier on the wall clock but later as an
// instant.
TEST(ValueChecks, SoundValuesGiveNoFinding) {
    const std::vector<std::string> components = {
        "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20240101T120000Z\r\nDTSTART;VALUE=date:20240110\r\n"
        "DTEND;VALUE=DATE:20240110\r\nRRULE:FREQ=DAILY;UNTIL=20240120\r\n"
        "EXDATE;VALUE=DATE:20240111,20240112\r\nRDATE;VALUE=DATE:20240125\r\nEND:VEVENT\r\n",
        "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20240101T120000Z\r\nDTSTART;TZID=\"Europe/"
        "Berlin\":20240110T100000\r\n"
        "DTEND;TZID=America/New_York:20240110T050000\r\n"
        "RRULE:FREQ=WEEKLY;UNTIL=20240301T090000Z\r\nEXRULE:FREQ=MONTHLY;COUNT=2\r\n"
        "RDATE;VALUE=PERIOD;TZID=W. Europe Standard Time:20240110T090000/PT1H,"
        "20240111T090000/20240111T100000\r\nEND:VEVENT\r\n",
        "BEGIN:VEVENT\r\nUID:3\r\nDTSTAMP:20240101T120000Z\r\nDTSTART:20240110T100000\r\nDURATION:"
        "P1W\r\n"
        "RRULE:FREQ=DAILY;UNTIL=20240120T100000\r\n"
        "RECURRENCE-ID;TZID=/mozilla.org/20050126_1/Europe/Berlin:20240110T100000\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\nBEGIN:"
        "VALARM\r\n"
        "ACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20240110T080000Z\r\nEND:VALARM\r\nEND:VEVENT\r\n",
        "BEGIN:VTODO\r\nUID:4\r\nDTSTAMP:20240101T120000Z\r\nDTSTART:20240110T100000Z\r\nDUE:"
        "20240110T100000Z\r\n"
        "COMPLETED:20240111T120000Z\r\nCREATED:20240101T000000Z\r\n"
        "LAST-MODIFIED:20240102T000000Z\r\nEND:VTODO\r\n",
        "BEGIN:VTIMEZONE\r\nTZID:Own\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20301027T010000Z\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:5\r\nDTSTAMP:20240101T120000Z\r\nDTSTART;TZID=Own:"
        "20240110T100000\r\nEND:VEVENT\r\n",
    };
    for (const auto& component : components) {
        SCOPED_TRACE(component);
        // Zones found in the system's database have no VTIMEZONE here: only that is reported.
        const auto findings = checksOf(calendarWith(component));
        EXPECT_EQ(shown(findings), shownWithCodes(findings, {"missing-vtimezone"}));
    }
}

// A rule that gives a part twice is read with the last one, and the check says so at its line.
TEST(ValueChecks, ARepeatedRulePartIsReported) {
    const auto findings = checksOf(
        calendarWith("BEGIN:VEVENT\r\nDTSTART:20240110T100000\r\n"
                     "RRULE:FREQ=HOURLY;BYMINUTE=5;BYMINUTE=0,20,40;COUNT=9\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(shownWithCodes(findings, {"repeated-rule-part"}),
              (std::vector<Expected>{{"6", "RRULE repeated rule part BYMINUTE: the last one is "
                                           "used, at byte 24 of the value"}}));
}

// A floating DTSTART or DTEND beside a zoned one is read in that one's zone: 18:00 floating
// before 19:00 in Brussels is an hour, not an end an hour before its start.
TEST(ValueChecks, AFloatingStartOrEndBesideAZonedOneIsReadInItsZone) {
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {"DTSTART:20240710T180000\r\nDTEND;TZID=Europe/Brussels:20240710T190000\r\n", {}},
        {"DTSTART;TZID=Europe/Brussels:20240710T180000\r\nDTEND:20240710T190000\r\n", {}},
        {"DTSTART:20240710T200000\r\nDTEND;TZID=Europe/Brussels:20240710T190000\r\n",
         {{"6", "DTEND is before DTSTART"}}},
        {"DTSTART;TZID=Europe/Brussels:20240710T180000\r\nDTEND:20240710T170000\r\n",
         {{"6", "DTEND is before DTSTART"}}},
        {"DTSTART:20240710T180000\r\nDUE;TZID=Europe/Brussels:20240710T190000\r\n", {}},
    };
    for (const auto& [times, expected] : cases) {
        SCOPED_TRACE(times);
        const std::string type = times.find("DUE") == std::string::npos ? "VEVENT" : "VTODO";
        const auto text = calendarWith("BEGIN:" + type + "\r\n" + times + "END:" + type + "\r\n");
        EXPECT_EQ(shown(withCode(checksOf(text), "end-before-start")), expected);
    }
}

// Of several masters of one UID, each older revision is named at its UID's line with the
// series'; an override and a to-do of the same UID are no revisions of the event.
TEST(ValueChecks, OlderRevisionsAreReportedWithTheSeries) {
    const auto master = [](const char* sequence) {
        return "BEGIN:VEVENT\r\nUID:r\r\nSEQUENCE:" + std::string(sequence) +
               "\r\nDTSTART:20240110T100000Z\r\nEND:VEVENT\r\n";
    };
    const auto findings =
        checksOf(calendarWith(master("1") + master("2") +
                              "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID:20240110T100000Z\r\n"
                              "DTSTART:20240110T110000Z\r\nEND:VEVENT\r\n"
                              "BEGIN:VTODO\r\nUID:r\r\nEND:VTODO\r\n"));
    EXPECT_EQ(shown(withCode(findings, "older-revision")),
              (std::vector<Expected>{{"5", "an older revision of UID 'r': the VEVENT of "
                                           "SEQUENCE 2 is the series, and this one is not "
                                           "listed"}}));
}

// A zone found by guessing is reported once per TZID, at its first property, with what it was
// taken for; names the resolver knows exactly are not.
TEST(ValueChecks, ReportEachGuessedZoneOnce) {
    const auto findings = checksOf(calendarWith(
        "BEGIN:VEVENT\r\n"
        "DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\":"
        "20240110T100000\r\n"
        "DTEND;TZID=\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\":"
        "20240110T110000\r\n"
        "EXDATE;TZID=Eastern Standard Time 1:20240117T100000\r\n"
        "RDATE;TZID=Pacific Time:20240118T100000\r\n"
        "RDATE;TZID=GMT+0530:20240119T100000\r\n"
        "RDATE;TZID=europe/berlin:20240120T100000\r\n"
        "RDATE;TZID=\"tzone://Microsoft/Utc\":20240121T100000\r\n"
        "RDATE;TZID=W. Europe Standard Time:20240122T100000\r\n"
        "END:VEVENT\r\n"));
    const std::vector<Expected> expected = {
        {"5", "TZID '(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna' read as "
              "Europe/Amsterdam (a display name)"},
        {"7", "TZID 'Eastern Standard Time 1' read as America/New_York (a numbered Windows name)"},
        {"8", "TZID 'Pacific Time' read as America/Los_Angeles (a CLDR zone name)"},
        {"9", "TZID 'GMT+0530' read as UTC+05:30 (a fixed offset)"},
        {"10", "TZID 'europe/berlin' read as Europe/Berlin (an IANA name in another letter case)"},
        {"11", "TZID 'tzone://Microsoft/Utc' read as UTC (a tzone://Microsoft name)"},
    };
    EXPECT_EQ(shownWithCodes(findings, {"guessed-tzid"}), expected);
    // Read anyway: warnings, not errors.
    for (const auto& finding : findings) {
        if (finding.code == "guessed-tzid") {
            EXPECT_EQ(finding.severity, LXICalendarSeverity::warning);
        }
    }
}

// A time in the UTC form beside a TZID is read in the TZID's zone and reported, once per
// property, in every form that holds date-times; a date or a UTC time alone is not.
TEST(ValueChecks, ReportUTCFormTimesBesideATZID) {
    const auto findings = checksOf(
        calendarWith("BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20211222T170000Z\r\n"
                     "DTEND;TZID=America/New_York:20211222T180000\r\n"
                     "EXDATE;TZID=America/New_York:20211229T170000,20220105T170000z\r\n"
                     "RDATE;VALUE=PERIOD;TZID=America/New_York:20220110T170000/PT1H,"
                     "20220111T170000/20220111T180000Z\r\n"
                     "RECURRENCE-ID;TZID=America/New_York;VALUE=DATE:20211222\r\n"
                     "DTSTAMP:20211201T000000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20220301T000000Z\r\n"
                     "END:VEVENT\r\n"));
    const std::vector<Expected> expected = {
        {"5", "DTSTART is in the UTC form beside TZID 'America/New_York': read as wall-clock "
              "time in that zone"},
        {"7", "EXDATE is in the UTC form beside TZID 'America/New_York': read as wall-clock "
              "time in that zone"},
        {"8", "RDATE is in the UTC form beside TZID 'America/New_York': read as wall-clock "
              "time in that zone"},
    };
    EXPECT_EQ(shownWithCodes(findings, {"utc-time-with-tzid"}), expected);
    // Read anyway: warnings, not errors.
    for (const auto& finding : findings) {
        if (finding.code == "utc-time-with-tzid") {
            EXPECT_EQ(finding.severity, LXICalendarSeverity::warning);
        }
    }
}

// Each TZID is resolved for the calendar object that holds it: a VTIMEZONE of one object does
// not name the zone of another.
TEST(ValueChecks, ResolveTZIDsWithinTheirOwnObject) {
    const std::string own = "BEGIN:VTIMEZONE\r\nTZID:Own\r\nBEGIN:STANDARD\r\n"
                            "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
                            "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string event = "BEGIN:VEVENT\r\nDTSTART;TZID=Own:20240110T100000\r\nEND:VEVENT\r\n";
    const auto findings = checksOf(calendarWith(own) + calendarWith(event));
    EXPECT_EQ(shownWithCodes(findings, {"unknown-tzid"}),
              (std::vector<Expected>{{"17", "TZID 'Own' names no time zone: read as floating"}}));
}

// A tree made by a caller has no lines: its findings stand at line 0 with the property's text;
// a component that holds itself is checked once, and the walk ends.
TEST(ValueChecks, ATreeWithoutLinesAndOneThatHoldsItself) {
    const auto event = LXICalendarComponent::event();
    event->setPropertyValue(std::string("P1"), std::string("DURATION"));
    event->addComponent(event);
    const auto object = LXICalendarObject::object();
    object->addComponent(event);
    LXICalendar document;
    document.addObject(object);
    LXICalendarFaults findings;
    LXICalendarValueChecks::appendFaults(document, findings);
    EXPECT_EQ(shownWithCodes(findings, {"invalid-value"}),
              (std::vector<Expected>{{"0", "DURATION does not read as DURATION: a letter was "
                                           "expected after the number, at the end of the value"}}));
    EXPECT_EQ(findings.front().contentLine, "DURATION:P1");
    event->setComponents(nullptr); // breaks the cycle, so the tree is freed
}

// The reading records the first physical line of every property, folded lines and the VERSION
// and PRODID filled into the defaults included, and the BEGIN line of every component.
TEST(ValueChecks, TheReadingRecordsEveryPropertysLine) {
    LXICalendar document;
    LXICalendarFaults findings;
    LXICalendarPropertyLines lines{{nullptr, 7}};
    document.parseWithString("BEGIN:VCALENDAR\nPRODID:x\nVERSION:2.0\nBEGIN:VEVENT\n"
                             "SUMMARY:a\n b\nUID:1\nEND:VEVENT\nEND:VCALENDAR\n",
                             findings, lines);
    const auto object = document.objectAtIndex(0);
    const auto event = object->componentAtIndex(0);
    EXPECT_EQ(lines.size(), 6u); // emptied first
    EXPECT_EQ(lines.at(object.get()), 1u);
    EXPECT_EQ(lines.at(event.get()), 4u);
    EXPECT_EQ(lines.at(object->propertyForName(std::string("VERSION")).get()), 3u);
    EXPECT_EQ(lines.at(object->propertyForName(std::string("PRODID")).get()), 2u);
    EXPECT_EQ(lines.at(event->propertyForName(std::string("SUMMARY")).get()), 5u);
    EXPECT_EQ(lines.at(event->propertyForName(std::string("UID")).get()), 7u);
}

} // namespace
