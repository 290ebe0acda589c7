// Alarms of occurrences in a window: relative and END-related triggers, absolute triggers, REPEAT,
// overrides' own alarms, ACKNOWLEDGED and snoozed alarms, the window by trigger time, and faults.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

std::shared_ptr<LXICalendar> documentWith(const std::string& components) {
    return LXICalendar::initWithString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" +
                                       components + "END:VCALENDAR\r\n");
}

sys_seconds utcTime(const std::string& text) {
    return *LXICalendarDateTime::withDateTimeString(text)->utcInstant();
}

std::string alarm(const std::string& properties) {
    return "BEGIN:VALARM\r\n" + properties + "END:VALARM\r\n";
}

// A daily event of an hour at 10:00 UTC from 2024-03-01, five times, with the alarms given.
std::string dailyEvent(const std::string& alarms, const std::string& extra = "") {
    return "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:daily\r\n"
           "DTSTART:20240301T100000Z\r\nDTEND:20240301T110000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n" +
           extra + alarms + "END:VEVENT\r\n";
}

// Each firing as "INSTANT ACTION#REPETITION @OCCURRENCE-START".
std::vector<std::string> firings(const std::string& components, const std::string& from,
                                 const std::string& to, LXICalendarFaults* faults = nullptr) {
    const auto document = documentWith(components);
    std::vector<std::string> out;
    for (const auto& firing : LXICalendarAlarms::alarmsOfDocument(
             *document, {utcTime(from), utcTime(to), nullptr}, faults)) {
        std::string row = LXICalendarDateTime::utc(firing.trigger)->description() + " " +
                          firing.action.value_or("?") + "#" + std::to_string(firing.repetition);
        if (firing.occurrence.startInstant)
            row += " @" + LXICalendarDateTime::utc(*firing.occurrence.startInstant)->description();
        out.push_back(row);
    }
    return out;
}

struct AlarmCase {
    const char* name;
    std::string components;
    const char* from;
    const char* to;
    std::vector<std::string> expected;
};

// A case is shown by its name: printed byte by byte, as a type without a printer is, it would
// show the unused bytes of its strings' own rooms.
[[maybe_unused]] void PrintTo(const AlarmCase& c, std::ostream* out) {
    *out << c.name;
}

class AlarmCases : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmCases, FireAtTheirInstants) {
    const auto& c = GetParam();
    EXPECT_EQ(firings(c.components, c.from, c.to), c.expected) << c.name;
}

const std::string display = "ACTION:DISPLAY\r\nDESCRIPTION:x\r\n";

INSTANTIATE_TEST_SUITE_P(
    Alarms, AlarmCases,
    ::testing::Values(
        // Fifteen minutes before each instance; the window is by trigger time, so an instance
        // starting after the window's end still fires inside it, one before its start does not.
        AlarmCase{"relative",
                  dailyEvent(alarm(display + "TRIGGER:-PT15M\r\n")),
                  "20240302T094500Z",
                  "20240304T095000Z",
                  {"20240302T094500Z DISPLAY#0 @20240302T100000Z",
                   "20240303T094500Z DISPLAY#0 @20240303T100000Z",
                   "20240304T094500Z DISPLAY#0 @20240304T100000Z"}},
        AlarmCase{"end-related",
                  dailyEvent(alarm(display + "TRIGGER;RELATED=END:PT5M\r\n")),
                  "20240301T000000Z",
                  "20240302T120000Z",
                  {"20240301T110500Z DISPLAY#0 @20240301T100000Z",
                   "20240302T110500Z DISPLAY#0 @20240302T100000Z"}},
        // A to-do's end is its DUE.
        AlarmCase{"to-do due",
                  "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240301T080000Z\r\n"
                  "DUE:20240301T170000Z\r\n" +
                      alarm("ACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT1H\r\n") +
                      alarm("ACTION:DISPLAY\r\nDESCRIPTION:s\r\nTRIGGER:PT0S\r\n") +
                      "END:VTODO\r\n",
                  "20240301T000000Z",
                  "20240302T000000Z",
                  {"20240301T080000Z DISPLAY#0 @20240301T080000Z",
                   "20240301T160000Z AUDIO#0 @20240301T080000Z"}},
        // A to-do without DTSTART comes after every other occurrence, but its DUE-related
        // alarm fires in its place among the others'.
        AlarmCase{"to-do without start",
                  dailyEvent(alarm(display + "TRIGGER:-PT15M\r\n")) +
                      "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\n"
                      "DUE:20240302T170000Z\r\n" +
                      alarm("ACTION:AUDIO\r\nTRIGGER;RELATED=END:-PT1H\r\n") + "END:VTODO\r\n",
                  "20240301T000000Z",
                  "20240304T000000Z",
                  {"20240301T094500Z DISPLAY#0 @20240301T100000Z",
                   "20240302T094500Z DISPLAY#0 @20240302T100000Z", "20240302T160000Z AUDIO#0",
                   "20240303T094500Z DISPLAY#0 @20240303T100000Z"}},
        // An absolute trigger fires once for the series, not once per instance.
        AlarmCase{"absolute",
                  dailyEvent(alarm(display + "TRIGGER;VALUE=DATE-TIME:20240303T070000Z\r\n")),
                  "20240301T000000Z",
                  "20240310T000000Z",
                  {"20240303T070000Z DISPLAY#0 @20240301T100000Z"}},
        // Three repetitions ten minutes apart; the window cuts the first and the last.
        AlarmCase{"repeat",
                  dailyEvent(alarm(display + "TRIGGER:-PT30M\r\nREPEAT:3\r\nDURATION:PT10M\r\n")),
                  "20240301T093500Z",
                  "20240301T100000Z",
                  {"20240301T094000Z DISPLAY#1 @20240301T100000Z",
                   "20240301T095000Z DISPLAY#2 @20240301T100000Z"}},
        // The override of the second instance moves it and carries its own alarm instead.
        AlarmCase{"override",
                  dailyEvent(alarm(display + "TRIGGER:-PT15M\r\n")) +
                      "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20240101T000000Z\r\n"
                      "RECURRENCE-ID:20240302T100000Z\r\nDTSTART:20240302T140000Z\r\n"
                      "DTEND:20240302T150000Z\r\n" +
                      alarm("ACTION:AUDIO\r\nTRIGGER:-PT1H\r\n") + "END:VEVENT\r\n",
                  "20240301T000000Z",
                  "20240303T000000Z",
                  {"20240301T094500Z DISPLAY#0 @20240301T100000Z",
                   "20240302T130000Z AUDIO#0 @20240302T140000Z"}},
        // Acknowledged at 09:55 on the first day: the first instance's trigger and its first
        // repetition are silenced, its last repetition and the next instance's fire.
        AlarmCase{"acknowledged",
                  dailyEvent(alarm(display + "TRIGGER:-PT10M\r\nREPEAT:2\r\nDURATION:PT5M\r\n"
                                             "ACKNOWLEDGED:20240301T095500Z\r\n")),
                  "20240301T000000Z",
                  "20240302T095100Z",
                  {"20240301T100000Z DISPLAY#2 @20240301T100000Z",
                   "20240302T095000Z DISPLAY#0 @20240302T100000Z"}},
        // The original alarm was acknowledged when snoozed; the snooze fires at its own trigger.
        AlarmCase{"snoozed",
                  "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20240101T000000Z\r\n"
                  "DTSTART:20240301T100000Z\r\nDTEND:20240301T110000Z\r\n" +
                      alarm(display + "UID:orig\r\nTRIGGER:-PT15M\r\n"
                                      "ACKNOWLEDGED:20240301T094600Z\r\n") +
                      alarm(display + "UID:snooze\r\nRELATED-TO;RELTYPE=SNOOZE:orig\r\n"
                                      "TRIGGER;VALUE=DATE-TIME:20240301T095100Z\r\n") +
                      "END:VEVENT\r\n",
                  "20240301T000000Z",
                  "20240302T000000Z",
                  {"20240301T095100Z DISPLAY#0 @20240301T100000Z"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (auto& c : name)
            if (c == '-' || c == ' ') c = '_';
        return name;
    });

// Firings of different alarms and instances come in order of their instants, also when a
// later instance's early alarm fires before an earlier instance's late one.
TEST(Alarms, ComeInOrderOfTheirInstants) {
    const auto rows = firings(dailyEvent(alarm("ACTION:AUDIO\r\nTRIGGER:PT20H\r\n") +
                                         alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                                               "TRIGGER:-PT2H\r\n")),
                              "20240301T000000Z", "20240303T000000Z");
    EXPECT_EQ(rows, (std::vector<std::string>{"20240301T080000Z DISPLAY#0 @20240301T100000Z",
                                              "20240302T060000Z AUDIO#0 @20240301T100000Z",
                                              "20240302T080000Z DISPLAY#0 @20240302T100000Z"}));
}

// The alarm's UID, the alarm it snoozes and PROXIMITY are given as written.
TEST(Alarms, NameTheirAlarmAndKeepProximity) {
    const auto document = documentWith(dailyEvent(
        alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nUID:al-1\r\nPROXIMITY:ARRIVE\r\n"
              "RELATED-TO;RELTYPE=SNOOZE:al-0\r\nTRIGGER;VALUE=DATE-TIME:20240301T090000Z\r\n")));
    const auto found = LXICalendarAlarms::alarmsOfDocument(
        *document, {utcTime("20240301T000000Z"), utcTime("20240302T000000Z"), nullptr});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uid, "al-1");
    EXPECT_EQ(found[0].snoozes, "al-0");
    EXPECT_EQ(found[0].proximity, "ARRIVE");
    ASSERT_TRUE(found[0].alarm);
    EXPECT_TRUE(found[0].alarm->isAlarm());
    ASSERT_TRUE(found[0].occurrence.component);
    EXPECT_EQ(found[0].occurrence.component->propertyTextForName("SUMMARY"), "daily");
}

// A trigger that cannot be read is a fault and the alarm does not fire; a START-related
// trigger of a to-do without DTSTART has nothing to count from; a huge REPEAT stays bounded
// by the window.
TEST(Alarms, UnreadableOrUnanchoredTriggersDoNotFire) {
    LXICalendarFaults faults;
    const auto rows =
        firings(dailyEvent(alarm(display + "TRIGGER:soon\r\n") +
                           alarm(display + "TRIGGER;VALUE=DATE-TIME:20240301T090000\r\n") +
                           alarm("ACTION:AUDIO\r\nTRIGGER:PT0S\r\nREPEAT:9223372036854775807\r\n"
                                 "DURATION:PT1S\r\n")) +
                    "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\nDUE:20240301T170000Z\r\n" +
                    alarm(display + "TRIGGER:-PT1H\r\n") + "END:VTODO\r\n",
                "20240301T100000Z", "20240301T100003Z", &faults);
    EXPECT_EQ(rows, (std::vector<std::string>{"20240301T100000Z AUDIO#0 @20240301T100000Z",
                                              "20240301T100001Z AUDIO#1 @20240301T100000Z",
                                              "20240301T100002Z AUDIO#2 @20240301T100000Z"}));
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].reason.substr(0, 9), "TRIGGER: ");
    EXPECT_EQ(faults[1].reason, "TRIGGER: an absolute trigger must be in UTC");
}

} // namespace
