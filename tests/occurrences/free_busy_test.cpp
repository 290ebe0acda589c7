/*
 * Checks how calendar components turn into busy time within one UTC day. Small builders assemble
 * iCalendar text, which is parsed into a document and handed to the free/busy calculation together
 * with the shared window. The first test reduces the resulting periods to short strings of kind
 * and hours and compares them with a table; the second turns the periods into a VFREEBUSY
 * component and compares its exact text. Periods are computed first, since the component is built
 * from them.
 */
#include <morvik/LXICalendarFreeBusy.hpp>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

std::shared_ptr<LXICalendar> documentWith(const std::string& components) {
    return LXICalendar::initWithString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" +
                                       components + "END:VCALENDAR\r\n");
}

// The counter gives each call a new UID, so that several events in one document stay separate
// series instead of counting as revisions of one. No expectation depends on the number itself.
std::string event(const std::string& times, const std::string& more = "") {
    static int next = 0;
    return "BEGIN:VEVENT\r\nUID:e" + std::to_string(++next) + "\r\nDTSTAMP:20240101T000000Z\r\n" +
           times + more + "END:VEVENT\r\n";
}

std::string hours(int from, int to) {
    char text[96];
    // Hours are padded to two digits because the date-time form has fixed width: 9 becomes
    // T090000Z.
    std::snprintf(text, sizeof text, "DTSTART:20240110T%02d0000Z\r\nDTEND:20240110T%02d0000Z\r\n",
                  from, to);
    return text;
}

// Both results are dereferenced unchecked, so the text must be a readable date-time that has a UTC
// instant, such as one ending in Z.
sys_seconds at(const std::string& text) {
    return *LXICalendarDateTime::withDateTimeString(text)->utcInstant();
}

// The day of 2024-01-10 in UTC.
const LXICalendarOccurrenceWindow day{at("20240110T000000Z"), at("20240111T000000Z"), nullptr};

// Each period as "KIND START/END" with the hours of that day.
std::vector<std::string> busyOf(const std::string& components) {
    // The calculation receives a raw pointer, so this local keeps the document alive while the
    // periods are read.
    const auto document = documentWith(components);
    std::vector<std::string> out;
    for (const auto& period : LXICalendarFreeBusy::busyPeriods({document.get()}, day)) {
        const char* kind = period.type == LXICalendarBusyType::busy              ? "BUSY"
                           : period.type == LXICalendarBusyType::busyUnavailable ? "UNAVAILABLE"
                                                                                 : "TENTATIVE";
        // In 20240110T090000Z the hour is the two characters from index 9, here 09. Minutes and
        // date are dropped, so cases need whole hours.
        out.push_back(std::string(kind) + " " +
                      LXICalendarDateTime::utc(period.start)->description().substr(9, 2) + "-" +
                      LXICalendarDateTime::utc(period.end)->description().substr(9, 2));
    }
    return out;
}

TEST(FreeBusy, BusyTimeByTransparencyStatusAndType) {
    struct Case {
        const char* name;
        std::string components;
        std::vector<std::string> expected;
    };
    // Left open on purpose: the case that uses it appends its FREEBUSY lines and the
    // END:VFREEBUSY.
    const std::string freebusy = "BEGIN:VFREEBUSY\r\nUID:f\r\nDTSTAMP:20240101T000000Z\r\n";
    // Expected periods are in time order, with kinds interleaved. Tentative 10-14 beside busy
    // 09-11 keeps only 11-14. The availability spans 06-20; taking out the slots 09-12 and 13-17
    // leaves 06-09, 12-13 and 17-20, and the event at 10-11 is busy inside a slot.
    const std::vector<Case> cases = {
        {"an opaque event", event(hours(9, 10)), {"BUSY 09-10"}},
        {"transparent and cancelled events hold no time",
         event(hours(9, 10), "TRANSP:TRANSPARENT\r\n") +
             event(hours(11, 12), "STATUS:CANCELLED\r\n"),
         {}},
        {"a tentative event", event(hours(9, 10), "STATUS:TENTATIVE\r\n"), {"TENTATIVE 09-10"}},
        {"overlapping and touching events merge",
         event(hours(9, 11)) + event(hours(10, 12)) + event(hours(12, 13)),
         {"BUSY 09-13"}},
        {"busy time wins over tentative time",
         event(hours(9, 11)) + event(hours(10, 14), "STATUS:TENTATIVE\r\n"),
         {"BUSY 09-11", "TENTATIVE 11-14"}},
        {"cut to the window",
         event("DTSTART:20240109T220000Z\r\nDTEND:20240110T020000Z\r\n"),
         {"BUSY 00-02"}},
        {"a recurring event holds each instance",
         event("DTSTART:20240110T080000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=HOURLY;INTERVAL=4;COUNT="
               "3\r\n"),
         {"BUSY 08-09", "BUSY 12-13", "BUSY 16-17"}},
        {"FREEBUSY periods by FBTYPE; FREE is free; unknown types are busy",
         freebusy + "FREEBUSY:20240110T010000Z/PT1H\r\n"
                    "FREEBUSY;FBTYPE=BUSY-UNAVAILABLE:20240110T030000Z/20240110T050000Z\r\n"
                    "FREEBUSY;FBTYPE=FREE:20240110T060000Z/PT1H\r\n"
                    "FREEBUSY;FBTYPE=X-OUT:20240110T070000Z/PT1H,20240110T200000Z/PT1H\r\n"
                    "END:VFREEBUSY\r\n",
         {"BUSY 01-02", "UNAVAILABLE 03-05", "BUSY 07-08", "BUSY 20-21"}},
        {"a VAVAILABILITY is unavailable outside its AVAILABLE slots",
         "BEGIN:VAVAILABILITY\r\nUID:v\r\nDTSTAMP:20240101T000000Z\r\n"
         "DTSTART:20240110T060000Z\r\nDTEND:20240110T200000Z\r\n"
         "BEGIN:AVAILABLE\r\nUID:s\r\nDTSTAMP:20240101T000000Z\r\n" +
             hours(9, 12) +
             "RRULE:FREQ=DAILY\r\nEND:AVAILABLE\r\n"
             "BEGIN:AVAILABLE\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\n" +
             hours(13, 17) + "END:AVAILABLE\r\nEND:VAVAILABILITY\r\n" + event(hours(10, 11)),
         {"UNAVAILABLE 06-09", "BUSY 10-11", "UNAVAILABLE 12-13", "UNAVAILABLE 17-20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(busyOf(c.components), c.expected);
    }
}

TEST(FreeBusy, TheComponentHoldsOneLinePerKindInUTC) {
    // The gap from 10 to 11 keeps the two opaque events from merging, so one FREEBUSY line has to
    // carry two periods.
    const auto document = documentWith(event(hours(9, 10)) + event(hours(11, 12)) +
                                       event(hours(14, 15), "STATUS:TENTATIVE\r\n"));
    const auto periods = LXICalendarFreeBusy::busyPeriods({document.get()}, day);
    const auto component = LXICalendarFreeBusy::component(periods, day, at("20240101T120000Z"));
    // Long lines fold after 75 octets and continue after a space. The BUSY line has 34 characters
    // up to its colon, 33 for the first period and a comma, leaving 7 for "2024011".
    EXPECT_EQ(component->description(),
              "BEGIN:VFREEBUSY\r\nDTSTAMP:20240101T120000Z\r\nDTSTART:20240110T000000Z\r\n"
              "DTEND:20240111T000000Z\r\n"
              "FREEBUSY;FBTYPE=BUSY;VALUE=PERIOD:20240110T090000Z/20240110T100000Z,2024011\r\n"
              " 0T110000Z/20240110T120000Z\r\n"
              "FREEBUSY;FBTYPE=BUSY-TENTATIVE;VALUE=PERIOD:20240110T140000Z/20240110T15000\r\n"
              " 0Z\r\n"
              "END:VFREEBUSY\r\n");
}

} // namespace
