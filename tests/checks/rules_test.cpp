// The rules of iCalendar, each shown by a small calendar that keeps it and one that breaks it: a
// broken calendar gets exactly its findings (line and code), a sound one none.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What a test compares of a finding. Vectors of it are compared element by element, so the order
// in which the checks report counts as well as the content.
struct Found {
    // Counted from 1 in the calendar text; 0 stands for a text in which no calendar was found.
    std::uint64_t line;
    // An own copy, so it stays valid after the findings it was taken from are gone.
    std::string code;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found.
// A failed comparison then shows entries such as "9 repeated-property" instead of raw bytes.
[[maybe_unused]] void PrintTo(const Found& found, std::ostream* out) {
    *out << found.line << " " << found.code;
}

// The findings of the checks (the reading's own are not the subject here), as line and code.
std::vector<Found> checksOf(const std::string& text) {
    LXICalendar document;
    LXICalendarFaults findings;
    // Filled by the parse and handed to the checks, which need it to give a finding its line. It
    // belongs to the document of the same parse and cannot be reused for another.
    LXICalendarPropertyLines lines;
    // The result of the parse is not looked at: an empty text or one that is no calendar must
    // still reach the checks, which have findings of their own for both.
    document.parseWithString(text, findings, lines);
    // Has to stand between the two calls. Earlier, the reading's findings would mix with those of
    // the checks and break the exact comparisons; later, the checks' own would be lost.
    findings.clear();
    LXICalendarValueChecks::appendFaults(document, findings, lines);
    std::vector<Found> out;
    for (const auto& finding : findings) {
        // Applies to each calendar tested here: a finding has to name the section of the rule it
        // rests on. It is an EXPECT because the ASSERT forms return without a value, which this
        // function cannot do.
        EXPECT_FALSE(finding.section.empty()) << finding.reason;
        out.push_back({finding.line, std::string(finding.code)});
    }
    return out;
}

// Lines 1 to 3; the body starts at line 4.
std::string calendar(const std::string& body) {
    // The body is put in as it stands, so it must be empty or end with a line break; otherwise
    // END:VCALENDAR would join its last line.
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//T//EN\n" + body + "END:VCALENDAR\n";
}

// A sound event from line 4, its own lines from line 8.
std::string event(const std::string& lines, const std::string& uid = "e") {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20240101T000000Z\nDTSTART:20240110T100000Z\n" +
           lines + "END:VEVENT\n";
}

// A VTIMEZONE of TZID Own from line 4, with the lines in its STANDARD from line 7.
std::string zone(const std::string& lines = "", const std::string& tzid = "Own") {
    return "BEGIN:VTIMEZONE\nTZID:" + tzid +
           "\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n" +
           lines + "END:STANDARD\nEND:VTIMEZONE\n";
}

// One calendar with all the findings it must give, in the order they are reported.
struct Case {
    // Used only to name the case in the trace of a failure.
    const char* rule;
    std::string text;
    std::vector<Found> expected;
};

// Guards against checks that are too strict: a rule that refuses more than it should shows up
// here, while one that misses a fault shows up in the test of the broken calendars.
TEST(Rules, SoundCalendarsGiveNoFinding) {
    // Several values sit right at a limit and have a partner just beyond it among the broken
    // calendars: PRIORITY 9 and 10, SEQUENCE 0 and -1, PERCENT-COMPLETE 100 and 101. Others show
    // what is tolerated: lower-case enumeration values, x-names, an unregistered RELTYPE, and an
    // empty SUMMARY, where an empty CLASS or URL is a finding. The zoned override names the second
    // of three daily instances in the master's form, though its new DTSTART is in UTC.
    const std::vector<std::string> sound = {
        calendar(event("SUMMARY:a\nCLASS:x-secret\nSTATUS:confirmed\nTRANSP:OPAQUE\n"
                       "PRIORITY:9\nSEQUENCE:0\nGEO:37.386013;-122.082932\n"
                       "URL:https://example.com/a\nORGANIZER;CN=\"A, B\":mailto:a@example.com\n"
                       "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=TENTATIVE;RSVP=TRUE;"
                       "CUTYPE=X-THING;X-A=1:mailto:b@example.com\n"
                       "CATEGORIES:A,B\nRELATED-TO;RELTYPE=SNOOZE:other\nX-ANY;VALUE=X-T:?\n"
                       "COLOR:turquoise\nCONFERENCE;VALUE=URI:https://chat.example.com/x\n"
                       "IMAGE;VALUE=URI:https://example.com/i.png\n"
                       "ATTACH;FMTTYPE=text/plain;ENCODING=BASE64;VALUE=BINARY:SGVsbG8=\n"
                       "REQUEST-STATUS:2.0;Success\nDTEND:20240110T110000Z\n"
                       "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:d\nTRIGGER;RELATED=END:-PT5M\n"
                       "DURATION:PT5M\nREPEAT:2\nACKNOWLEDGED:20240110T095500Z\n"
                       "PROXIMITY:ARRIVE\nEND:VALARM\n"
                       "BEGIN:VALARM\nACTION:EMAIL\nDESCRIPTION:d\nSUMMARY:s\n"
                       "ATTENDEE:mailto:c@example.com\nTRIGGER:-PT1H\nEND:VALARM\n"
                       "BEGIN:VALARM\nACTION:X-VENDOR\nTRIGGER:-PT1H\nEND:VALARM\n")),
        // The calendar properties of RFC 7986; a METHOD (one with no table here) frees VEVENT of
        // its DTSTART.
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:p\nMETHOD:X-NOTE\nNAME:n\nUID:u\n"
        "REFRESH-INTERVAL;VALUE=DURATION:P1W\nSOURCE;VALUE=URI:https://example.com/c.ics\n"
        "BEGIN:VEVENT\nUID:1\nDTSTAMP:20240101T000000Z\nEND:VEVENT\nEND:VCALENDAR\n",
        // An iTIP request with what its method requires.
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:p\nMETHOD:REQUEST\nBEGIN:VEVENT\nUID:1\n"
        "DTSTAMP:20240101T000000Z\nDTSTART:20240110T100000Z\nSUMMARY:\n"
        "ORGANIZER:mailto:a@example.com\nATTENDEE:mailto:b@example.com\n"
        "ATTENDEE:mailto:c@example.com\nEND:VEVENT\nEND:VCALENDAR\n",
        // A to-do, a journal and a free/busy answer with their own enumerations.
        calendar("BEGIN:VTODO\nUID:t\nDTSTAMP:20240101T000000Z\nSTATUS:IN-PROCESS\n"
                 "PERCENT-COMPLETE:100\nDTSTART:20240110T100000Z\nDURATION:PT1H\n"
                 "ATTENDEE;PARTSTAT=COMPLETED:mailto:a@example.com\nEND:VTODO\n"
                 "BEGIN:VJOURNAL\nUID:j\nDTSTAMP:20240101T000000Z\nSTATUS:FINAL\n"
                 "DESCRIPTION:one\nDESCRIPTION:two\nEND:VJOURNAL\n"
                 "BEGIN:VFREEBUSY\nUID:f\nDTSTAMP:20240101T000000Z\n"
                 "FREEBUSY;FBTYPE=BUSY-TENTATIVE:20240110T100000Z/PT1H,20240111T100000Z/"
                 "20240111T110000Z\nEND:VFREEBUSY\n"),
        // A zoned series with its override, an all-day event of whole days.
        calendar(zone("RDATE:19800101T000000\nTZNAME:OWN\n") +
                 "BEGIN:VEVENT\nUID:s\nDTSTAMP:20240101T000000Z\n"
                 "DTSTART;TZID=Own:20240110T100000\nRRULE:FREQ=DAILY;COUNT=3\nEND:VEVENT\n"
                 "BEGIN:VEVENT\nUID:s\nDTSTAMP:20240101T000000Z\n"
                 "RECURRENCE-ID;TZID=Own:20240111T100000\nDTSTART:20240111T120000Z\n"
                 "END:VEVENT\n"
                 "BEGIN:VEVENT\nUID:d\nDTSTAMP:20240101T000000Z\n"
                 "DTSTART;VALUE=DATE:20240110\nDURATION:P1W\nEXDATE;VALUE=DATE:20240110\n"
                 "END:VEVENT\n"),
        // X-WR-TIMEZONE beside events of zoned times and dates only (and a floating to-do, which
        // it does not change) changes no time.
        calendar("X-WR-TIMEZONE:Europe/Berlin\n" + zone() +
                 "BEGIN:VEVENT\nUID:z\nDTSTAMP:20240101T000000Z\nDTSTART;TZID=Own:20240110T100000\n"
                 "RDATE;VALUE=DATE:20240112\nEND:VEVENT\n"
                 "BEGIN:VEVENT\nUID:d\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240110\n"
                 "END:VEVENT\n"
                 "BEGIN:VTODO\nUID:t\nDTSTAMP:20240101T000000Z\nDUE:20240110T100000\nEND:VTODO\n"),
    };
    for (const auto& text : sound) {
        // Holds until the end of the pass and also covers the expectation inside checksOf, so each
        // failure shows the calendar it came from.
        SCOPED_TRACE(text);
        // Compared with an empty vector instead of testing for emptiness, so that a failure lists
        // the unexpected findings.
        EXPECT_EQ(checksOf(text), std::vector<Found>{});
    }
}

// Each list is complete: a further finding fails the case just as a missing one does. The
// calendars are therefore sound apart from the rule shown, or list the side effects too. One case
// expects nothing at all, the single UTC time in a repeated hour; it is the counterpart of the
// case after it, where adding an RRULE to the same start brings the finding.
TEST(Rules, EachBrokenRuleGivesExactlyItsFindings) {
    const std::vector<Case> cases = {
        // What a component must hold, may hold once, and may not hold together.
        {"required",
         calendar("BEGIN:VEVENT\nDTSTART:20240110T100000Z\nEND:VEVENT\n"),
         {{4, "missing-property"}, {4, "missing-property"}}},
        {"calendar's required",
         "BEGIN:VCALENDAR\n" + event("") + "END:VCALENDAR\n",
         {{1, "missing-property"}, {1, "missing-property"}}},
        {"DTSTART without METHOD",
         calendar("BEGIN:VEVENT\nUID:e\nDTSTAMP:20240101T000000Z\nEND:VEVENT\n"),
         {{4, "missing-property"}}},
        {"at most once", calendar(event("SUMMARY:a\nSUMMARY:b\n")), {{9, "repeated-property"}}},
        {"one RRULE",
         calendar(event("RRULE:FREQ=DAILY\nRRULE:FREQ=WEEKLY\n")),
         {{9, "repeated-property"}}},
        {"DTEND or DURATION",
         calendar(event("DTEND:20240110T110000Z\nDURATION:PT1H\n")),
         {{9, "exclusive-properties"}}},
        {"DUE or DURATION",
         calendar("BEGIN:VTODO\nUID:t\nDTSTAMP:20240101T000000Z\nDTSTART:20240110T100000Z\n"
                  "DUE:20240110T110000Z\nDURATION:PT1H\nEND:VTODO\n"),
         {{9, "exclusive-properties"}}},
        {"DURATION needs DTSTART",
         calendar("BEGIN:VTODO\nUID:t\nDTSTAMP:20240101T000000Z\nDURATION:PT1H\nEND:VTODO\n"),
         {{7, "missing-companion"}}},
        {"alarm",
         calendar(event("BEGIN:VALARM\nTRIGGER:-PT5M\nREPEAT:1\nEND:VALARM\n")),
         {{8, "missing-property"}, {10, "missing-companion"}}},
        {"alarm by action",
         calendar(event("BEGIN:VALARM\nACTION:EMAIL\nTRIGGER:-PT5M\nEND:VALARM\n"
                        "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\nATTACH:ftp://a/b\n"
                        "ATTACH:ftp://a/c\nEND:VALARM\n")),
         {{8, "missing-property"},
          {8, "missing-property"},
          {8, "missing-property"},
          {16, "repeated-property"}}},
        {"time zone",
         calendar("BEGIN:VTIMEZONE\nEND:VTIMEZONE\nBEGIN:VTIMEZONE\nTZID:Own\nBEGIN:DAYLIGHT\n"
                  "DTSTART:19700101T000000\nEND:DAYLIGHT\nEND:VTIMEZONE\n"),
         {{4, "missing-property"},
          {4, "missing-observance"},
          {8, "missing-property"},
          {8, "missing-property"}}},
        {"two zones of one TZID", calendar(zone() + zone()), {{13, "duplicate-tzid"}}},
        {"a TZID without VTIMEZONE",
         calendar(event("DTEND;TZID=Europe/Berlin:20240110T120000\n")),
         {{8, "missing-vtimezone"}}},
        // Only the calendar's own VTIMEZONEs define its TZIDs, as they are resolved.
        {"a TZID whose VTIMEZONE is nested in an event",
         calendar(event("DTEND;TZID=Europe/Berlin:20240110T120000\n" + zone("", "Europe/Berlin"))),
         {{8, "missing-vtimezone"}}},
        // Values of each type as the property allows it.
        {"VALUE the property does not take",
         calendar(event("IMAGE;VALUE=TEXT:x\n")),
         {{8, "value-not-allowed"}}},
        {"empty value",
         calendar(event("CLASS:\nURL:\n")),
         {{8, "empty-value"}, {9, "empty-value"}}},
        {"INTEGER",
         calendar(event("PRIORITY:10\nSEQUENCE:-1\nREPEAT:x\n") +
                  "BEGIN:VTODO\nUID:t\nDTSTAMP:20240101T000000Z\nPERCENT-COMPLETE:101\n"
                  "END:VTODO\n"),
         {{8, "invalid-value"},
          {9, "invalid-value"},
          {10, "invalid-value"},
          {15, "invalid-value"}}},
        {"FLOAT, URI, CAL-ADDRESS, REQUEST-STATUS",
         calendar(event("GEO:1.5\nURL:www.example.com\nORGANIZER:a@example.com\n"
                        "REQUEST-STATUS:2;x\n")),
         {{8, "invalid-value"},
          {9, "invalid-value"},
          {10, "invalid-value"},
          {11, "invalid-value"}}},
        {"BINARY",
         calendar(
             event("ATTACH;VALUE=BINARY:SGVsbG8=\nATTACH;ENCODING=BASE64;VALUE=BINARY:SGVsbG8\n"
                   "ATTACH;ENCODING=BASE64;VALUE=BINARY:SG=sbG8=\n")),
         {{8, "invalid-value"}, {9, "invalid-value"}, {10, "invalid-value"}}},
        {"TEXT escapes", calendar(event("SUMMARY:a\\:b\n")), {{8, "invalid-value"}}},
        {"date without VALUE=DATE",
         calendar("BEGIN:VEVENT\nUID:e\nDTSTAMP:20240101T000000Z\nDTSTART:20240110\n"
                  "EXDATE:20240111,20240112\nEND:VEVENT\n"),
         {{7, "date-without-value"}, {8, "date-without-value"}}},
        {"date start, date-time end",
         calendar("BEGIN:VEVENT\nUID:e\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240110\n"
                  "DTEND:20240111T000000Z\nEND:VEVENT\n"),
         {{8, "end-type-mismatch"}}},
        {"date start, hour duration",
         calendar("BEGIN:VEVENT\nUID:e\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240110\n"
                  "DURATION:P1DT1H\nEND:VEVENT\n"),
         {{8, "date-duration"}}},
        {"observance times",
         calendar(zone("RDATE;VALUE=DATE:19800101\n")),
         {{10, "observance-local-time"}}},
        // Enumerations, with iana-tokens and x-names where they are allowed.
        {"STATUS per component",
         calendar(event("STATUS:MAYBE\n", "a") + event("STATUS:DRAFT\n", "b")),
         {{8, "invalid-token"}, {14, "invalid-token"}}},
        {"property enumerations",
         calendar(event("TRANSP:X-SOMETIMES\nCLASS:two words\n")),
         {{8, "invalid-token"}, {9, "invalid-token"}}},
        {"parameter enumerations",
         calendar(event("ATTENDEE;PARTSTAT=COMPLETED;RSVP=YES;ROLE=\"a b\":mailto:a@example.com\n"
                        "RECURRENCE-ID;RANGE=THISANDPRIOR:20240110T100000Z\n"
                        "ATTACH;ENCODING=QUOTED-PRINTABLE:ftp://a/b\n"
                        "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER;RELATED=MIDDLE:-PT5M\nEND:VALARM\n")),
         {{8, "invalid-token"},
          {8, "invalid-token"},
          {8, "invalid-token"},
          {9, "invalid-token"},
          {10, "invalid-token"},
          {13, "invalid-token"}}},
        {"names that are neither iana-token nor x-name",
         calendar(event("REFRESH - INTERVAL:P1D\nGROUP1.X-TEST:x\nX-A;X B=1:x\n")),
         {{8, "invalid-name"}, {9, "invalid-name"}, {10, "invalid-name"}}},
        // Across components: one series per UID, one override per instance, of the master's form.
        {"two masters",
         calendar(event("") + event("")),
         {{10, "duplicate-uid"}, {5, "older-revision"}}},
        {"two overrides of an instance",
         calendar(event("RRULE:FREQ=DAILY\n") + event("RECURRENCE-ID:20240111T100000Z\n") +
                  event("RECURRENCE-ID:20240111T100000Z\n")),
         {{20, "duplicate-override"}}},
        {"RECURRENCE-ID of another form",
         calendar(event("RRULE:FREQ=DAILY\n") + event("RECURRENCE-ID;VALUE=DATE:20240111\n") +
                  event("RECURRENCE-ID:20240112T100000\n")),
         {{14, "recurrence-id-form"}, {20, "recurrence-id-form"}}},
        // A METHOD's restrictions: what its components must hold, once, and must not.
        {"an iTIP reply",
         "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:p\nMETHOD:REPLY\n" +
             event("ATTENDEE:mailto:a@example.com\nATTENDEE:mailto:b@example.com\n") +
             "END:VCALENDAR\n",
         {{5, "method-missing-property"}, {10, "method-repeated-property"}}},
        {"an iTIP publication",
         "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:p\nMETHOD:publish\nBEGIN:VEVENT\nUID:1\n"
         "ORGANIZER:mailto:a@example.com\nATTENDEE:mailto:b@example.com\nEND:VEVENT\n"
         "END:VCALENDAR\n",
         {{5, "missing-property"},
          {5, "method-missing-property"},
          {5, "method-missing-property"},
          {8, "method-forbidden-property"}}},
        // X-WR-TIMEZONE, read as Google Calendar and Apple show it.
        {"X-WR-TIMEZONE beside UTC times",
         calendar("X-WR-TIMEZONE:Europe/Berlin\n" + event("")),
         {{4, "x-wr-timezone"}}},
        {"X-WR-TIMEZONE beside floating times",
         calendar("X-WR-TIMEZONE:Europe/Berlin\nBEGIN:VEVENT\nUID:f\nDTSTAMP:20240101T000000Z\n"
                  "DTSTART:20240110T100000\nEND:VEVENT\n"),
         {{4, "x-wr-timezone"}}},
        // A UTC time in the second pass of the hour Berlin repeats reads as the same instant
        // either way; as the start of a rule it still sets the rule's clock.
        {"X-WR-TIMEZONE beside a UTC time in the second pass of a repeated hour",
         calendar("X-WR-TIMEZONE:Europe/Berlin\nBEGIN:VEVENT\nUID:f\nDTSTAMP:20240101T000000Z\n"
                  "DTSTART:20241027T013000Z\nEND:VEVENT\n"),
         {}},
        {"X-WR-TIMEZONE beside a rule starting in the second pass of a repeated hour",
         calendar("X-WR-TIMEZONE:Europe/Berlin\nBEGIN:VEVENT\nUID:f\nDTSTAMP:20240101T000000Z\n"
                  "DTSTART:20241027T013000Z\nRRULE:FREQ=DAILY;COUNT=2\nEND:VEVENT\n"),
         {{4, "x-wr-timezone"}}},
        {"X-WR-TIMEZONE that names no zone",
         calendar("X-WR-TIMEZONE:Nowhere/Else\n" + event("")),
         {{4, "unknown-x-wr-timezone"}}},
        // The text as a whole.
        {"no calendar", "", {{0, "no-calendar"}}},
        {"not a VCALENDAR", event(""), {{1, "not-vcalendar"}}},
        {"a calendar of nothing", calendar(""), {{1, "empty-calendar"}}},
    };
    // Bound by reference, so no calendar text is copied; the names follow the order of the members
    // of Case.
    for (const auto& [rule, text, expected] : cases) {
        // Puts the rule's name above the calendar, since many of the texts differ by a single
        // line.
        SCOPED_TRACE(std::string(rule) + "\n" + text);
        // A failed case does not stop the loop, so one run shows all the cases that a change
        // affects.
        EXPECT_EQ(checksOf(text), expected);
    }
}

// An error breaks a MUST; a SHOULD, or a habit Morvik reads anyway, is a warning.
TEST(Rules, SeverityFollowsTheRule) {
    // Goes through the parse and the checks directly, because checksOf keeps only line and code
    // and drops the severity, section and reason compared here.
    LXICalendar document;
    LXICalendarFaults findings;
    LXICalendarPropertyLines lines;
    document.parseWithString(calendar(event("RRULE:FREQ=DAILY\nRRULE:FREQ=WEEKLY\nSUMMARY:a\n"
                                            "SUMMARY:b\n")),
                             findings, lines);
    // The findings are not cleared before this call, so the count below also includes what the
    // reading itself reported.
    LXICalendarValueChecks::appendFaults(document, findings, lines);
    // An ASSERT, because the lines below index both findings and would read past the end if one
    // were absent.
    ASSERT_EQ(findings.size(), 2u);
    // The SUMMARY finding comes first although its line is later in the text, so the indexes here
    // depend on the order of reporting.
    EXPECT_EQ(findings[0].severity, LXICalendarSeverity::error);
    EXPECT_EQ(findings[0].section, "RFC 5545 3.6.1");
    // The whole sentence is compared, so a change of wording in the checks has to be made here
    // too.
    EXPECT_EQ(findings[0].reason, "SUMMARY given again: VEVENT holds at most one");
    EXPECT_EQ(findings[1].severity, LXICalendarSeverity::warning);
    // The reason carries the same difference as the severity: "should hold" for the warning,
    // "holds" for the error.
    EXPECT_EQ(findings[1].reason, "RRULE given again: VEVENT should hold at most one");
}

} // namespace
