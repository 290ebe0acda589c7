// Zones read from VTIMEZONE components: observances with DTSTART, RDATE and RRULE, zones of one
// observance and zones whose rules changed over the years (hand-written exports in
// data/timezones, checked against the system's zone of the same name from 1970 to 2100), the
// faults that refuse a component, and a calendar object's own VTIMEZONE taking precedence over
// the system's zone of the same name.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Builds zones from VTIMEZONE text and checks what they answer. calendarWith() wraps components in
// a calendar and parses it, firstTimeZone() picks out the component, and timeZoneWithComponent()
// turns that into a zone, or into null with a fault. The zone is then asked for offsets, periods
// and instants, which are compared with written-out values or with the system's zone. The resolver
// tests pass in the whole calendar object instead, since there the choice between its zones and
// the system's is what matters. The parameterised test at the end reads its calendars from data
// files.
std::shared_ptr<LXICalendarObject> calendarWith(const std::string& components) {
    const auto document = LXICalendar::initWithString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                                                      "PRODID:-//Test//EN\r\n" +
                                                      components + "END:VCALENDAR\r\n");
    return document->objectAtIndex(0);
}

// Without a VTIMEZONE the result is null, which timeZoneWithComponent answers with null. The
// shared pointer keeps the component alive once the temporary calendar object is gone.
std::shared_ptr<LXICalendarComponent> firstTimeZone(const std::string& text) {
    const auto zones = calendarWith(text)->timezones();
    return zones.empty() ? nullptr : zones.front();
}

sys_seconds utc(year_month_day day, hours h, minutes m = minutes{0}) {
    return sys_days{day} + h + m;
}
local_seconds wall(year_month_day day, hours h, minutes m = minutes{0}) {
    return local_days{day} + h + m;
}

// A single change with neither RDATE nor RRULE. DTSTART is a local time in the offset before the
// change, so midnight at +06:30 on 15 October 1945 is 17:30 UTC on the 14th.
const std::string kolkata = "BEGIN:VTIMEZONE\r\nTZID:Asia/Kolkata\r\n"
                            "BEGIN:STANDARD\r\nDTSTART:19451015T000000\r\nTZOFFSETFROM:+0630\r\n"
                            "TZOFFSETTO:+0530\r\nTZNAME:IST\r\nEND:STANDARD\r\n"
                            "END:VTIMEZONE\r\n";

// Two years of European changes given as dates, no rule.
const std::string changesByDate =
    "BEGIN:VTIMEZONE\r\nTZID:Test/Changes\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:20240331T020000\r\nRDATE:20250330T020000\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20231029T030000\r\nRDATE:20241027T030000,20251026T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

TEST(VTimeZone, OneObservanceGivesItsOffsetAfterItsStartAndTheOffsetFromBefore) {
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(kolkata));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->name(), "Asia/Kolkata");
    EXPECT_EQ(zone->offsetAt(utc(2024y / June / 1, hours{0})), hours{5} + minutes{30});
    // With no later observance the last one holds on without end.
    EXPECT_EQ(zone->abbreviationAt(utc(2100y / June / 1, hours{0})), "IST");
    // 1940 lies before the first DTSTART, so the offset comes from that observance's TZOFFSETFROM.
    EXPECT_EQ(zone->offsetAt(utc(1940y / June / 1, hours{0})), hours{6} + minutes{30});
    EXPECT_EQ(zone->instantOfLocalTime(wall(2024y / June / 1, hours{12})),
              utc(2024y / June / 1, hours{6}, minutes{30}));
}

TEST(VTimeZone, ChangesGivenByDateMapLocalTimesAsTheRFCSays) {
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(changesByDate));
    ASSERT_NE(zone, nullptr);
    using enum LXICalendarLocalTimeKind;
    // The dates of both observances have to be merged into one sequence: October 2023, March and
    // October 2024, March and October 2025. Nothing follows the last, so noon in July is 10:00 UTC
    // in 2025 but 11:00 UTC in 2026.
    const struct {
        local_seconds local;
        sys_seconds instant;
        LXICalendarLocalTimeKind kind;
    } cases[] = {
        {wall(2024y / March / 31, hours{2}, minutes{30}),
         utc(2024y / March / 31, hours{1}, minutes{30}), skipped},
        {wall(2024y / March / 31, hours{3}), utc(2024y / March / 31, hours{1}), unique},
        {wall(2024y / October / 27, hours{2}, minutes{30}),
         utc(2024y / October / 27, hours{0}, minutes{30}), repeated},
        {wall(2025y / March / 30, hours{2}, minutes{30}),
         utc(2025y / March / 30, hours{1}, minutes{30}), skipped},
        {wall(2025y / July / 1, hours{12}), utc(2025y / July / 1, hours{10}), unique},
        {wall(2026y / July / 1, hours{12}), utc(2026y / July / 1, hours{11}), unique},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zone->instantOfLocalTime(c.local), c.instant)
            << c.local.time_since_epoch().count();
        EXPECT_EQ(zone->kindOfLocalTime(c.local), c.kind) << c.local.time_since_epoch().count();
    }
    const auto summer = zone->periodAt(utc(2024y / July / 1, hours{0}));
    // Both borders fall at 01:00 UTC, because each local time is read in its own TZOFFSETFROM:
    // 02:00 at +1 h in March and 03:00 at +2 h in October.
    EXPECT_EQ(summer.begin, utc(2024y / March / 31, hours{1}));
    EXPECT_EQ(summer.end, utc(2024y / October / 27, hours{1}));
    EXPECT_TRUE(summer.daylight);
    EXPECT_EQ(summer.abbreviation, "CEST");
}

TEST(VTimeZone, TimesWrittenInUTCAreTakenAsTheInstantsTheyName) {
    // As changesByDate, with the 2025 spring change written in UTC.
    std::string text = changesByDate;
    // 21 is the length of the old property text, "RDATE:" with 6 characters and the date-time with
    // 15. The new text is one longer for its Z.
    text.replace(text.find("RDATE:20250330T020000"), 21, "RDATE:20250330T010000Z");
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(text));
    ASSERT_NE(zone, nullptr);
    // 02:00 at +01:00 and 01:00Z are the same instant, so the change must not move. Reading the
    // new value as local time would put it at 00:00 UTC.
    EXPECT_EQ(zone->periodAt(utc(2025y / July / 1, hours{0})).begin,
              utc(2025y / March / 30, hours{1}));
    EXPECT_EQ(zone->instantOfLocalTime(wall(2025y / March / 30, hours{2}, minutes{30})),
              utc(2025y / March / 30, hours{1}, minutes{30}));
}

TEST(VTimeZone, RulesEndAfterTheirCount) {
    // COUNT includes DTSTART, so daylight time starts in March 2024 and March 2025 and then no
    // more. The STANDARD rule has no end, but its later onsets find the zone at +1 h already and
    // leave the offset as it is.
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(
        "BEGIN:VTIMEZONE\r\nTZID:Test/Counted\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20240331T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;"
        "COUNT=2\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20241027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->offsetAt(utc(2025y / July / 1, hours{0})), hours{2});
    EXPECT_EQ(zone->offsetAt(utc(2026y / July / 1, hours{0})), hours{1});
    EXPECT_EQ(zone->offsetAt(utc(2900y / July / 1, hours{0})), hours{1});
    // 29 March 2026 is the last Sunday of the month, so 02:30 would fall in a gap if the daylight
    // rule ran on past its count.
    EXPECT_EQ(zone->kindOfLocalTime(wall(2026y / March / 29, hours{2}, minutes{30})),
              LXICalendarLocalTimeKind::unique);
}

TEST(VTimeZone, RulesOfEndlessSecondsGiveADefinedZone) {
    std::string text = "BEGIN:VTIMEZONE\r\nTZID:Test/Seconds\r\n";
    // Starts run from second 10 to 59, which keeps the seconds at two digits, and the offset set
    // alternates between +1 h and +2 h. Onsets collide: the series from second 10 reaches second
    // 17 seven seconds later, where another series starts with the other offset.
    for (int i = 0; i < 200; ++i)
        text += "BEGIN:DAYLIGHT\r\nDTSTART:20240101T0000" + std::to_string(10 + i % 50) +
                "\r\nRRULE:FREQ=SECONDLY;INTERVAL=7\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0" +
                std::to_string(1 + i % 2) + "00\r\nEND:DAYLIGHT\r\n";
    text += "END:VTIMEZONE\r\n";
    const auto zone = LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(text));
    ASSERT_NE(zone, nullptr);
    // The instants lie before the first onset, about an hour into the stream of changes, and far
    // beyond it, where expanding a change every few seconds one by one would take very long.
    for (const auto instant : {utc(2023y / June / 1, hours{0}), utc(2024y / January / 1, hours{0}),
                               utc(3000y / June / 1, hours{0})}) {
        const auto offset = zone->offsetAt(instant);
        // Colliding onsets disagree about the offset, so the test accepts either of the two and
        // does not fix which one wins.
        EXPECT_TRUE(offset == hours{1} || offset == hours{2});
        const auto local = zone->localTimeOfInstant(instant);
        // The local time may be a repeated one, for which the first occurrence is returned; that
        // can be earlier than the instant but not later.
        EXPECT_LE(zone->instantOfLocalTime(local), instant);
    }
}

TEST(VTimeZone, RefusesComponentsThatDoNotDefineAZoneAndSaysWhere) {
    // Cases with a broken observance put their lines between this head and tail, so the fault
    // under test is the one thing wrong. The cases without a TZID or an observance spell out the
    // whole component.
    const std::string observanceHead = "BEGIN:VTIMEZONE\r\nTZID:Test/Broken\r\nBEGIN:STANDARD\r\n";
    const std::string observanceTail = "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    const struct {
        const char* what;
        std::string text;
        const char* property; // "" when the fault is the component's
    } cases[] = {
        {"no observance", "BEGIN:VTIMEZONE\r\nTZID:Test/Empty\r\nEND:VTIMEZONE\r\n", ""},
        {"no TZID",
         "BEGIN:VTIMEZONE\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
         "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
         "TZID"},
        {"no DTSTART",
         observanceHead + "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n" + observanceTail, "DTSTART"},
        {"bad offset",
         observanceHead + "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+25\r\n" +
             observanceTail,
         "TZOFFSETTO"},
        {"no TZOFFSETFROM",
         observanceHead + "DTSTART:19700101T000000\r\nTZOFFSETTO:+0100\r\n" + observanceTail,
         "TZOFFSETFROM"},
        {"bad RDATE",
         observanceHead +
             "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
             "RDATE:1971-01-01\r\n" +
             observanceTail,
         "RDATE"},
        {"bad RRULE",
         observanceHead +
             "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
             "RRULE:FREQ=YEARLY;INTERVAL=0\r\n" +
             observanceTail,
         "RRULE"},
    };
    for (const auto& c : cases) {
        // A fresh fault for each case, so that a reason left from the previous one cannot satisfy
        // the checks.
        LXICalendarFault fault;
        EXPECT_EQ(LXICalendarTimeZone::timeZoneWithComponent(firstTimeZone(c.text), &fault),
                  nullptr)
            << c.what;
        EXPECT_EQ(fault.error().domain, "Morvik") << c.what;
        EXPECT_FALSE(fault.reason.empty()) << c.what;
        // A property's fault names it first; the component's own names none.
        const auto colon = fault.reason.find(": ");
        EXPECT_EQ(colon == std::string_view::npos ? "" : fault.reason.substr(0, colon), c.property)
            << c.what << ": " << fault.reason;
        // A null property is accepted, since a missing one, such as an absent TZID, has no object
        // to point to; the reason must still name it.
        if (fault.property) {
            EXPECT_EQ(fault.property->name(), c.property) << c.what;
        }
    }
    // A component of another type is refused as well, and so is null, here without the optional
    // fault argument.
    LXICalendarFault fault;
    EXPECT_EQ(LXICalendarTimeZone::timeZoneWithComponent(LXICalendarComponent::event(), &fault),
              nullptr);
    EXPECT_EQ(LXICalendarTimeZone::timeZoneWithComponent(nullptr), nullptr);
}

TEST(VTimeZoneResolution, TheObjectsOwnVTimeZoneComesBeforeTheSystemZone) {
    // A made-up Europe/Berlin of constant +0300, and a broken zone that leaves its name to the
    // system database.
    const auto object = calendarWith(
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nEND:VTIMEZONE\r\n" +
        kolkata);
    // The empty Asia/Tokyo component stands before Kolkata's, so the last check also shows that a
    // component which defines no zone does not keep later ones from being used.
    const LXICalendarTimeZoneResolver resolver(object);
    const auto berlin = resolver.resolve(std::string("Europe/Berlin"));
    EXPECT_EQ(berlin.source, LXICalendarTimeZoneSource::vtimezone);
    ASSERT_NE(berlin.zone, nullptr);
    // +3 h tells the two sources apart: the system's Berlin has +2 h in July.
    EXPECT_EQ(berlin.zone->offsetAt(utc(2024y / July / 1, hours{0})), hours{3});
    const auto tokyo = resolver.resolve(std::string("Asia/Tokyo"));
    EXPECT_EQ(tokyo.source, LXICalendarTimeZoneSource::iana);
    EXPECT_EQ(resolver.resolve(std::string("Asia/Kolkata")).source,
              LXICalendarTimeZoneSource::vtimezone);
}

// Europe/Berlin's changes since 1996 as three observances of each kind, each every third year:
// rules that do not repeat with the 400-year calendar, expanded only as far as asked.
std::string everyThirdYearBerlin() {
    // The three series interleave, 1996, 1999 and so on, then 1997, 2000 and 1998, 2001, so that
    // together they cover each year. As 400 is not a multiple of 3, a given series falls on
    // different years in the next 400-year cycle.
    std::string text = "BEGIN:VTIMEZONE\r\nTZID:Test/Thirds\r\n";
    for (const char* year : {"1996", "1997", "1998"})
        text += std::string("BEGIN:DAYLIGHT\r\nDTSTART:") + year +
                "0331T020000\r\nRRULE:FREQ=YEARLY;INTERVAL=3;BYMONTH=3;BYDAY=-1SU\r\n"
                "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
                "BEGIN:STANDARD\r\nDTSTART:" +
                year +
                "1027T030000\r\nRRULE:FREQ=YEARLY;INTERVAL=3;BYMONTH=10;BYDAY=-1SU\r\n"
                "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n";
    return text + "END:VTIMEZONE\r\n";
}

TEST(VTimeZone, AnswersTheSameInWhateverOrderTheYearsAreAsked) {
    const auto berlin = LXICalendarTimeZone::timeZoneWithName(std::string("Europe/Berlin"));
    ASSERT_NE(berlin, nullptr);
    const auto component = firstTimeZone(everyThirdYearBerlin());
    // The spring change of 2090 is asked at its first second and a minute before it. The last
    // entry is a minute before the autumn change of 2024, when the clock shows 02:59 for the first
    // of two times.
    const sys_seconds instants[] = {
        utc(2024y / July / 1, hours{0}), utc(2090y / March / 26, hours{1}),
        utc(2090y / March / 26, hours{0}, minutes{59}), utc(2090y / December / 1, hours{0}),
        utc(2024y / October / 27, hours{0}, minutes{59})};
    for (const bool latestFirst : {false, true}) {
        // Each order gets a newly built zone, so that years expanded for one order cannot help the
        // other.
        const auto zone = LXICalendarTimeZone::timeZoneWithComponent(component);
        ASSERT_NE(zone, nullptr);
        std::vector<sys_seconds> order(std::begin(instants), std::end(instants));
        // Sorting through reverse iterators puts the latest instant first. The other pass keeps
        // the order of the list, which goes from 2024 to 2090 and back.
        if (latestFirst) std::sort(order.rbegin(), order.rend());
        for (const auto instant : order) {
            const auto period = zone->periodAt(instant);
            const auto expected = berlin->periodAt(instant);
            EXPECT_EQ(period.offset, expected.offset) << instant.time_since_epoch().count();
            EXPECT_EQ(period.begin, expected.begin) << instant.time_since_epoch().count();
            EXPECT_EQ(period.end, expected.end) << instant.time_since_epoch().count();
            const auto local = berlin->localTimeOfInstant(instant);
            EXPECT_EQ(zone->instantOfLocalTime(local), berlin->instantOfLocalTime(local));
        }
    }
}

TEST(VTimeZoneResolution, RemembersTheObjectsZonesAfterManyOtherNames) {
    const LXICalendarTimeZoneResolver resolver(calendarWith(kolkata));
    // Thousands of different names that resolve to nothing would fill any store of past answers;
    // they must not push out the zones that came with the object.
    for (int name = 0; name < 5000; ++name)
        EXPECT_EQ(resolver.resolve("Made/Up" + std::to_string(name)).zone, nullptr);
    const auto first = resolver.resolve(std::string("Asia/Kolkata"));
    EXPECT_EQ(first.source, LXICalendarTimeZoneSource::vtimezone);
    ASSERT_NE(first.zone, nullptr);
    // Equal pointers show that the second answer is the same zone, not one built again.
    EXPECT_EQ(resolver.resolve(std::string("Asia/Kolkata")).zone, first.zone);
}

// The instants where the offset changes, with the offset and abbreviation after each.
struct Change {
    sys_seconds at;
    seconds offset;
    std::string abbreviation;
    // The defaulted comparison covers all three members and lets whole vectors of changes be
    // compared in one expectation.
    bool operator==(const Change&) const = default;
};

// Steps from period to period by asking for the one at the previous end. A change exactly at from
// is not listed, as it opens the first period, and one at to is left out as well.
std::vector<Change> changesBetween(const LXICalendarTimeZone& zone, sys_seconds from,
                                   sys_seconds to) {
    std::vector<Change> changes;
    auto period = zone.periodAt(from);
    while (period.end < to) {
        const auto next = zone.periodAt(period.end);
        // A border where offset and abbreviation both stay the same is passed over, so two sources
        // that split time differently still give equal lists. The daylight flag is not compared.
        if (next.offset != period.offset || next.abbreviation != period.abbreviation)
            changes.push_back({next.begin, next.offset, next.abbreviation});
        period = next;
    }
    return changes;
}

// Needs no state of its own; it exists to hand the zone's name to the test as its parameter.
class VTimeZoneAgainstSystemZone : public ::testing::TestWithParam<const char*> {};

TEST_P(VTimeZoneAgainstSystemZone, GivesTheSameChangesAndInstantsFrom1970To2100) {
    const std::string name = GetParam();
    std::string file = name;
    // Zone names hold slashes and file names cannot, so America/New_York is read from
    // America_New_York.ics. The unchanged name is kept for the system lookup.
    std::replace(file.begin(), file.end(), '/', '_');
    const auto document =
        LXICalendar::initWithPath(std::string(MORVIK_TEST_DATA) + "/timezones/" + file + ".ics");
    ASSERT_NE(document->objectAtIndex(0), nullptr);
    const auto components = document->objectAtIndex(0)->timezones();
    // With exactly one VTIMEZONE in the file, front() is certain to be the zone under test.
    ASSERT_EQ(components.size(), 1u);
    LXICalendarFault fault;
    const auto fromText = LXICalendarTimeZone::timeZoneWithComponent(components.front(), &fault);
    ASSERT_NE(fromText, nullptr) << fault.reason;
    const auto system = LXICalendarTimeZone::timeZoneWithName(name);
    ASSERT_NE(system, nullptr);

    const sys_seconds from = sys_days{1970y / January / 1};
    const sys_seconds to = sys_days{2100y / January / 1};
    const auto expected = changesBetween(*system, from, to);
    EXPECT_EQ(changesBetween(*fromText, from, to), expected);
    // The lists hold changes after the start, so the offset in force at the start needs its own
    // comparison.
    EXPECT_EQ(fromText->offsetAt(from), system->offsetAt(from));

    // Wall-clock times every quarter of an hour for three hours around each change, and on a
    // coarse grid through the years.
    std::vector<local_seconds> locals;
    for (const auto& change : expected) {
        // The window is centred on the clock just after the change. For Berlin in spring that is
        // 03:00, so the times from 00:00 to 06:00 take in the gap from 02:00; in autumn it is
        // 02:00, the start of the repeated hour.
        const auto local = system->localTimeOfInstant(change.at);
        for (auto t = local - hours{3}; t <= local + hours{3}; t += minutes{15})
            locals.push_back(t);
    }
    // The step is no whole number of days or weeks, so the samples drift through the times of day
    // and the weekdays. The bounds reuse the UTC counts as local times without converting them,
    // which is close enough for a grid.
    for (auto t = local_seconds{from.time_since_epoch()}; t < local_seconds{to.time_since_epoch()};
         t += days{5} + hours{7} + minutes{13})
        locals.push_back(t);
    // All differences are counted but just the first three are printed, so a zone that is wrong
    // throughout does not flood the output.
    int differences = 0;
    for (const auto& local : locals)
        if (fromText->instantOfLocalTime(local) != system->instantOfLocalTime(local) ||
            fromText->kindOfLocalTime(local) != system->kindOfLocalTime(local))
            if (++differences <= 3)
                ADD_FAILURE() << name << ": local " << local.time_since_epoch().count();
    EXPECT_EQ(differences, 0);

    // The endless rules go on to year 9999 as the system zone's footer rule does.
    int laterDifferences = 0;
    // A step about eight days longer than a year moves the sample through the seasons, so both
    // offsets are met again and again in some 7,700 samples. The counter comes after the
    // comparison in the condition and so grows only when the offsets differ.
    for (auto t = to; t < sys_days{9999y / December / 1}; t += days{373} + hours{5})
        if (fromText->offsetAt(t) != system->offsetAt(t) && ++laterDifferences <= 3)
            ADD_FAILURE() << name << ": offset at " << t.time_since_epoch().count();
    EXPECT_EQ(laterDifferences, 0);
}

INSTANTIATE_TEST_SUITE_P(HandWrittenExports, VTimeZoneAgainstSystemZone,
                         ::testing::Values("Europe/Berlin", "America/New_York", "Australia/Sydney",
                                           "Asia/Kolkata", "Pacific/Chatham", "Europe/Dublin"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in the name
                             // of a parameterised test, so the slash has to be replaced here too.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

} // namespace
