// A zone written as a VTIMEZONE for a span: which observances it gets, where a yearly rule
// becomes an RRULE and where the changes stay RDATEs. That the written zones give zoneinfo's
// offsets in Morvik, libical and Python icalendar, for every zone, is shown in zoneinfo/.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

sys_seconds startOfYear(int y) {
    return sys_days{year{y} / January / 1};
}

// One line per observance: its type, DTSTART, offsets, TZNAME, then its RRULE or its number of
// RDATEs.
std::vector<std::string> observancesOf(const LXICalendarComponent& component) {
    std::vector<std::string> lines;
    for (const auto& observance : *component.components()) {
        std::string line = *observance->type() + " " +
                           observance->propertyValueForName("DTSTART").value_or("") + " " +
                           observance->propertyValueForName("TZOFFSETFROM").value_or("") + ">" +
                           observance->propertyValueForName("TZOFFSETTO").value_or("") + " " +
                           observance->propertyValueForName("TZNAME").value_or("-");
        std::size_t rdates = 0;
        for (const auto& property : *observance->properties())
            rdates += property->name() == "RDATE";
        if (const auto rule = observance->propertyValueForName("RRULE"))
            line += " " + *rule;
        else if (rdates > 0)
            line += " +" + std::to_string(rdates);
        lines.push_back(line);
    }
    return lines;
}

struct WrittenCase {
    const char* zone;
    int from, to;
    std::vector<std::string> observances;
};

TEST(VTimeZoneWriting, ObservancesOfZonesAndSpans) {
    const WrittenCase cases[] = {
        // A rule that holds on: one RRULE per kind, starting at the change before the span that
        // gives its first offset.
        {"Europe/Berlin",
         2020,
         2030,
         {"STANDARD 20191027T030000 +0200>+0100 CET FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10",
          "DAYLIGHT 20200329T020000 +0100>+0200 CEST FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"}},
        // "The Friday before the last Sunday" is a weekday within seven days of the month.
        {"Asia/Jerusalem",
         2020,
         2030,
         {"STANDARD 20191027T020000 +0300>+0200 IST FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10",
          "DAYLIGHT 20200327T020000 +0200>+0300 IDT "
          "FREQ=YEARLY;BYDAY=FR;BYMONTHDAY=23,24,25,26,27,28,29;BYMONTH=3"}},
        // Daylight saving time ended in 2019: the changes before are RDATEs, no rule goes on.
        {"America/Sao_Paulo",
         2010,
         2030,
         {"DAYLIGHT 20091018T000000 -0300>-0200 -02 +9",
          "STANDARD 20100221T000000 -0200>-0300 -03 +9"}},
        // A rule of the span that the zone gives up later (in 2007) stays RDATEs.
        {"America/New_York",
         1990,
         2000,
         {"STANDARD 19891029T020000 -0400>-0500 EST +10",
          "DAYLIGHT 19900401T020000 -0500>-0400 EDT +9"}},
        // Before the zone's first change: its offset from the span's start, seconds kept.
        {"Europe/Berlin", 1800, 1850, {"STANDARD 18000101T005328 +005328>+005328 LMT"}},
        {"UTC", 2000, 2001, {"STANDARD 20000101T000000 +0000>+0000 UTC"}},
    };
    for (const auto& c : cases) {
        const auto zone = LXICalendarTimeZone::timeZoneWithName(std::string(c.zone));
        ASSERT_TRUE(zone) << c.zone;
        const auto component = zone->timeZoneComponent(startOfYear(c.from), startOfYear(c.to));
        ASSERT_TRUE(component) << c.zone;
        EXPECT_EQ(component->propertyValueForName("TZID"), c.zone);
        EXPECT_EQ(observancesOf(*component), c.observances) << c.zone << " " << c.from;
    }
}

TEST(VTimeZoneWriting, AZoneReadFromAVTimeZoneIsWrittenWithItsRules) {
    // A zone's rules are found from its changes, whatever its source.
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString("BEGIN:VTIMEZONE\r\n"
                                         "TZID:Custom\r\n"
                                         "BEGIN:STANDARD\r\n"
                                         "DTSTART:20001105T020000\r\n"
                                         "TZOFFSETFROM:-0400\r\n"
                                         "TZOFFSETTO:-0500\r\n"
                                         "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
                                         "END:STANDARD\r\n"
                                         "BEGIN:DAYLIGHT\r\n"
                                         "DTSTART:20010330T020000\r\n"
                                         "TZOFFSETFROM:-0500\r\n"
                                         "TZOFFSETTO:-0400\r\n"
                                         "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1FR\r\n"
                                         "END:DAYLIGHT\r\n"
                                         "END:VTIMEZONE\r\n"));
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(document.objects()->front());
    ASSERT_TRUE(zone);
    const auto component = zone->timeZoneComponent(startOfYear(2001), startOfYear(2010));
    ASSERT_TRUE(component);
    EXPECT_EQ(observancesOf(*component),
              (std::vector<std::string>{
                  "STANDARD 20001105T020000 -0400>-0500 - FREQ=YEARLY;BYDAY=1SU;BYMONTH=11",
                  "DAYLIGHT 20010330T020000 -0500>-0400 - FREQ=YEARLY;BYDAY=-1FR;BYMONTH=3"}));
}

TEST(VTimeZoneWriting, AnEmptySpanGivesNoComponent) {
    const auto zone = LXICalendarTimeZone::timeZoneWithName("Europe/Berlin");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->timeZoneComponent(startOfYear(2020), startOfYear(2020)), nullptr);
    EXPECT_EQ(zone->timeZoneComponent(startOfYear(2021), startOfYear(2020)), nullptr);
}

} // namespace
