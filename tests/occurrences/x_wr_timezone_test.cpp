// X-WR-TIMEZONE as Google Calendar and Apple show it: UTC and floating times of VEVENTs become
// times of that zone (a weekly series keeps its wall-clock hour across daylight-saving
// changes), dates and to-dos stay, and a strict reading ignores it, in every way of reading
// occurrences.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace std::chrono;

std::shared_ptr<LXICalendar> calendarWith(const std::string& header, const std::string& body) {
    return LXICalendar::initWithString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" +
                                       header + body + "END:VCALENDAR\r\n");
}

const std::string berlin = "X-WR-TIMEZONE:Europe/Berlin\r\n";

sys_seconds utcTime(const std::string& text) {
    return *LXICalendarDateTime::withDateTimeString(text)->utcInstant();
}

// The start instants in the UTC form, for March 2024 (Berlin moves to +02:00 on the 31st).
std::vector<std::string> startsIn(const std::string& header, const std::string& body,
                                  LXICalendarReading reading = LXICalendarReading::shown) {
    const auto document = calendarWith(header, body);
    LXICalendarOccurrenceWindow window{utcTime("20240301T000000Z"), utcTime("20240410T000000Z"),
                                       nullptr, reading};
    std::vector<std::string> out;
    for (const auto& occurrence : LXICalendarOccurrences::occurrencesOfDocument(*document, window))
        out.push_back(LXICalendarDateTime::utc(*occurrence.startInstant)->description());
    return out;
}

std::string weekly(const std::string& start, const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:w\r\nDTSTAMP:20240101T000000Z\r\nDTSTART" + start +
           "\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n" + more + "END:VEVENT\r\n";
}

TEST(XWRTimeZone, WeeklySeriesKeepsItsWallClockHourAcrossTheChange) {
    // 08:00Z is 09:00 in Berlin in March; after the change 09:00 is 07:00Z.
    const std::vector<std::string> shown{"20240307T080000Z", "20240314T080000Z", "20240321T080000Z",
                                         "20240328T080000Z", "20240404T070000Z"};
    EXPECT_EQ(startsIn(berlin, weekly(":20240307T080000Z")), shown);
    // A floating 09:00 is 09:00 in Berlin.
    EXPECT_EQ(startsIn(berlin, weekly(":20240307T090000")), shown);
    // Read strictly, the UTC series stays at 08:00Z, the floating one at 09:00 in UTC.
    EXPECT_EQ(startsIn(berlin, weekly(":20240307T080000Z"), LXICalendarReading::strict).back(),
              "20240404T080000Z");
    EXPECT_EQ(startsIn(berlin, weekly(":20240307T090000"), LXICalendarReading::strict).back(),
              "20240404T090000Z");
    // Without X-WR-TIMEZONE, or with a name that is no zone, nothing changes.
    EXPECT_EQ(startsIn("", weekly(":20240307T080000Z")).back(), "20240404T080000Z");
    EXPECT_EQ(startsIn("X-WR-TIMEZONE:Nowhere/Else\r\n", weekly(":20240307T080000Z")).back(),
              "20240404T080000Z");
}

TEST(XWRTimeZone, ZonedValuesDatesAndOtherComponentsStay) {
    // A zoned DTSTART keeps its own zone.
    EXPECT_EQ(startsIn(berlin, weekly(";TZID=America/New_York:20240307T090000")).back(),
              "20240404T130000Z");
    // A date stays a date: its 00:00 in the floating zone (UTC here).
    EXPECT_EQ(startsIn(berlin, weekly(";VALUE=DATE:20240307")).back(), "20240404T000000Z");
    // A to-do is not a VEVENT.
    const auto todo = "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\n"
                      "DTSTART:20240404T080000\r\nEND:VTODO\r\n";
    EXPECT_EQ(startsIn(berlin, todo), std::vector<std::string>{"20240404T080000Z"});
}

TEST(XWRTimeZone, ExdateEndAndOverrideFollowTheShownZone) {
    // The floating EXDATE removes the 09:00 Berlin instance after the change; the override names
    // the 28 March instance in UTC and moves it to a floating 11:00, that is 11:00 in Berlin.
    const auto body = weekly(":20240307T080000Z", "EXDATE:20240404T090000\r\n"
                                                  "DTEND:20240307T100000\r\n") +
                      "BEGIN:VEVENT\r\nUID:w\r\nDTSTAMP:20240101T000000Z\r\n"
                      "RECURRENCE-ID:20240328T080000Z\r\nDTSTART:20240328T110000\r\n"
                      "DTEND:20240328T120000\r\nEND:VEVENT\r\n";
    EXPECT_EQ(startsIn(berlin, body),
              (std::vector<std::string>{"20240307T080000Z", "20240314T080000Z", "20240321T080000Z",
                                        "20240328T100000Z"}));
    // The floating DTEND 10:00 beside the UTC start is 10:00 in Berlin: one hour long.
    const auto document = calendarWith(berlin, body);
    const LXICalendarTimeZoneResolver resolver(document->objects()->front());
    const auto& master = *document->objects()->front()->components()->front();
    EXPECT_EQ(resolver.endInstant(master)->instant - resolver.startInstant(master)->instant,
              hours{1});
    EXPECT_EQ(resolver.asShown(master, *LXICalendarDateTime::withString("20240307T080000Z")),
              *LXICalendarDateTime::zoned(local_days{2024y / 3 / 7} + 9h, "Europe/Berlin"));
}

// The night Berlin falls back, 02:00 to 03:00 is shown twice: 01:15Z is the second 02:15 (CET),
// an hour after 00:15Z, the first (CEST). A UTC time read as shown keeps its instant.
TEST(XWRTimeZone, AUTCTimeInTheRepeatedHourKeepsItsInstant) {
    const auto secondPass = *LXICalendarDateTime::withString("20241027T011500Z");
    const auto document =
        calendarWith(berlin, "BEGIN:VEVENT\r\nUID:e\r\n"
                             "DTSTAMP:20240101T000000Z\r\nDTSTART:20241027T011500Z\r\n"
                             "DTEND:20241027T014500Z\r\nEND:VEVENT\r\n");
    const LXICalendarTimeZoneResolver resolver(document->objects()->front());
    const auto& event = *document->objects()->front()->components()->front();
    const auto shown = resolver.asShown(event, secondPass);
    const auto wallClock = local_days{2024y / 10 / 27} + 2h + 15min;
    EXPECT_EQ(shown.localTime(), wallClock);
    EXPECT_TRUE(shown.isLaterPass());
    EXPECT_EQ(shown.description(), "20241027T021500");
    EXPECT_NE(shown, *LXICalendarDateTime::zoned(wallClock, "Europe/Berlin"));
    EXPECT_EQ(resolver.instantOfDateTime(shown).instant, utcTime("20241027T011500Z"));
    EXPECT_EQ(resolver.startInstant(event)->instant, utcTime("20241027T011500Z"));
    EXPECT_EQ(resolver.endInstant(event)->instant, utcTime("20241027T014500Z"));
    // The occurrence's values name the instants it holds.
    const auto occurrences = LXICalendarOccurrences::occurrencesOfDocument(
        *document, {utcTime("20241027T000000Z"), utcTime("20241028T000000Z"), nullptr,
                    LXICalendarReading::shown});
    ASSERT_EQ(occurrences.size(), 1u);
    EXPECT_EQ(occurrences[0].start, shown);
    EXPECT_TRUE(occurrences[0].end->isLaterPass());
    // The first pass is a time like any other.
    EXPECT_FALSE(resolver.asShown(event, *LXICalendarDateTime::withString("20241027T001500Z"))
                     .isLaterPass());
    // The zone's later instant of a repeated time, and of a time shown once.
    const auto zone = LXICalendarTimeZone::timeZoneWithName(std::string("Europe/Berlin"));
    EXPECT_EQ(zone->laterInstantOfLocalTime(wallClock), utcTime("20241027T011500Z"));
    EXPECT_EQ(zone->laterInstantOfLocalTime(wallClock + 1h), utcTime("20241027T021500Z"));
}

// One fixture per value: each occurrence's start and end instants, read as shown and strictly.
// A single event's instants are those of its UTC times either way; a series keeps the instant of
// its DTSTART and runs on Berlin's wall clock (02:15 in summer 2025 is 00:15Z), where strictly it
// runs on UTC's; a RECURRENCE-ID names the instance of its instant, an evening instance of a New
// York series.
TEST(XWRTimeZone, ValuesInTheRepeatedHourKeepTheirInstantsInOccurrences) {
    const auto event = [](const std::string& uid, const std::string& lines) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\n" + lines +
               "END:VEVENT\r\n";
    };
    const auto occurrencesOf = [&](const std::string& body, LXICalendarReading reading) {
        const auto document = calendarWith(berlin, body);
        const LXICalendarOccurrenceWindow window{utcTime("20241020T000000Z"),
                                                 utcTime("20250601T000000Z"), nullptr, reading};
        std::vector<std::string> out;
        for (const auto& occurrence :
             LXICalendarOccurrences::occurrencesOfDocument(*document, window))
            out.push_back(LXICalendarDateTime::utc(*occurrence.startInstant)->description() + "/" +
                          LXICalendarDateTime::utc(*occurrence.endInstant)->description());
        return out;
    };
    using Rows = std::vector<std::string>;
    const struct {
        const char* value;
        std::string body;
        Rows shown, strict;
    } cases[] = {
        {"DTSTART", event("s", "DTSTART:20241027T011500Z\r\nDTEND:20241027T014500Z\r\n"),
         Rows{"20241027T011500Z/20241027T014500Z"}, Rows{"20241027T011500Z/20241027T014500Z"}},
        // 00:30Z is the first 02:30, 01:30Z the second.
        {"DTEND", event("e", "DTSTART:20241027T003000Z\r\nDTEND:20241027T013000Z\r\n"),
         Rows{"20241027T003000Z/20241027T013000Z"}, Rows{"20241027T003000Z/20241027T013000Z"}},
        {"DTSTART of a series",
         event("r", "DTSTART:20241027T011500Z\r\nDTEND:20241027T014500Z\r\n"
                    "RRULE:FREQ=MONTHLY;INTERVAL=6;COUNT=2\r\n"),
         Rows{"20241027T011500Z/20241027T014500Z", "20250427T001500Z/20250427T004500Z"},
         Rows{"20241027T011500Z/20241027T014500Z", "20250427T011500Z/20250427T014500Z"}},
        // A UTC EXDATE names the instance of DTSTART's instant.
        {"EXDATE of a series' DTSTART",
         event("x", "DTSTART:20241027T011500Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
                    "EXDATE:20241027T011500Z\r\n"),
         Rows{"20241028T011500Z/20241028T011500Z"}, Rows{"20241028T011500Z/20241028T011500Z"}},
        {"RECURRENCE-ID",
         event("m", "DTSTART;TZID=America/New_York:20241026T211500\r\nDURATION:PT30M\r\n"
                    "RRULE:FREQ=DAILY;COUNT=2\r\n") +
             event("m", "RECURRENCE-ID:20241027T011500Z\r\nDTSTART:20241027T050000Z\r\n"
                        "DURATION:PT30M\r\n"),
         Rows{"20241027T050000Z/20241027T053000Z", "20241028T011500Z/20241028T014500Z"},
         Rows{"20241027T050000Z/20241027T053000Z", "20241028T011500Z/20241028T014500Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(occurrencesOf(c.body, LXICalendarReading::shown), c.shown);
        EXPECT_EQ(occurrencesOf(c.body, LXICalendarReading::strict), c.strict);
    }
}

// Every way of reading occurrences takes the strict reading: the 4 April instance of a weekly
// 08:00Z series in a Berlin calendar is at 07:00Z as shown and at 08:00Z strictly, in the
// streams from and before an instant, in the alarms (a quarter of an hour before) and in the
// busy time.
TEST(XWRTimeZone, StreamsAlarmsAndBusyTimeTakeTheReading) {
    const auto document = calendarWith(
        berlin, weekly(":20240307T080000Z", "DTEND:20240307T090000Z\r\nBEGIN:VALARM\r\n"
                                            "ACTION:DISPLAY\r\nDESCRIPTION:d\r\nTRIGGER:-PT15M\r\n"
                                            "END:VALARM\r\n"));
    const std::vector<const LXICalendar*> documents{document.get()};
    const auto april = utcTime("20240404T000000Z");
    const auto text = [](sys_seconds instant) {
        return LXICalendarDateTime::utc(instant)->description();
    };
    using Reading = LXICalendarReading;
    for (const auto& [reading, start, alarm] :
         {std::tuple{Reading::shown, "20240404T070000Z", "20240404T064500Z"},
          std::tuple{Reading::strict, "20240404T080000Z", "20240404T074500Z"}}) {
        SCOPED_TRACE(start);
        auto from = LXICalendarOccurrenceStream::startingFrom(documents, april, nullptr, nullptr,
                                                              {}, reading);
        EXPECT_EQ(text(*from.next()->startInstant), start);
        auto before = LXICalendarOccurrenceStream::startingBefore(
            documents, utcTime("20240405T000000Z"), nullptr, nullptr, {}, reading);
        EXPECT_EQ(text(*before.next()->startInstant), start);
        const LXICalendarOccurrenceWindow window{april, april + days{1}, nullptr, reading};
        const auto alarms = LXICalendarAlarms::alarmsOfDocument(*document, window);
        ASSERT_EQ(alarms.size(), 1u);
        EXPECT_EQ(text(alarms.front().trigger), alarm);
        const auto busy = LXICalendarFreeBusy::busyPeriods(documents, window);
        ASSERT_EQ(busy.size(), 1u);
        EXPECT_EQ(text(busy.front().start), start);
    }
}

} // namespace
