// TZID resolution for a calendar object: IANA names, vendor-prefixed names by their IANA tail,
// Windows names by CLDR's table, then the guesses for the names real feeds write; anything else
// unresolved. Date-times and a component's start,
// end, due and recurrence id as instants through it.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Source = LXICalendarTimeZoneSource;
using Basis = LXICalendarInstantBasis;

// Adding hours to a sys_days value counts from midnight UTC, so the expected instants in the
// tables hold no zone rule of their own and can't share a mistake with the resolver under test.
sys_seconds utc(year_month_day day, hours h, minutes m = minutes{0}) {
    return sys_days{day} + h + m;
}

// Parses a one-event calendar and returns its event by shared pointer, so the event outlives the
// local document. The lines are spliced in just before END:VEVENT, so the last one must bring its
// own CRLF; without it, END:VEVENT would join that property's value and the event would not be
// closed.
std::shared_ptr<LXICalendarComponent> eventWith(const std::string& lines) {
    const auto document = LXICalendar::initWithString(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n" +
        lines + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    return document->objectAtIndex(0)->events().front();
}

// The expected source is checked as well as the zone, so a name that reaches the right zone by the
// wrong reading still fails. That matters where two readings could fit, as with "Central European
// Standard Time", which is both a Windows name and a CLDR one.
TEST(TimeZoneResolver, ResolvesEachKindOfNameToItsIANAZone) {
    struct Case {
        const char* tzid;
        Source source;
        // The name the resolved zone reports. An IANA alias is kept as written ("US/Pacific" stays
        // "US/Pacific"), while the other readings give the IANA name they map to.
        const char* zone;
    } cases[] = {
        {"Europe/Berlin", Source::iana, "Europe/Berlin"},
        {"US/Pacific", Source::iana, "US/Pacific"},
        {"/mozilla.org/20050126_1/Europe/Berlin", Source::vendorPrefix, "Europe/Berlin"},
        {"/freeassociation.sourceforge.net/Europe/Berlin", Source::vendorPrefix, "Europe/Berlin"},
        {"/freeassociation.sourceforge.net/Tzfile/Europe/London", Source::vendorPrefix,
         "Europe/London"},
        {"/citadel.org/20190914_1/America/Argentina/Buenos_Aires", Source::vendorPrefix,
         "America/Argentina/Buenos_Aires"},
        {"/softwarestudio.org/Olson_20011030_5/America/New_York", Source::vendorPrefix,
         "America/New_York"},
        {"W. Europe Standard Time", Source::windows, "Europe/Berlin"},
        {"Eastern Standard Time", Source::windows, "America/New_York"},
        {"AUS Eastern Standard Time", Source::windows, "Australia/Sydney"},
        {"India Standard Time", Source::windows, "Asia/Calcutta"},
        {"UTC", Source::iana, "UTC"},
        // The raw parameter text of TZID="W. Europe Standard Time".
        {"\"W. Europe Standard Time\"", Source::windows, "Europe/Berlin"},
        // The guesses for the names Outlook, Exchange, Webex and others write without a
        // VTIMEZONE, each by its own reading.
        {"Eastern Standard Time 1", Source::numberedWindows, "America/New_York"},
        {"W. Europe Standard Time 12", Source::numberedWindows, "Europe/Berlin"},
        {"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", Source::windowsDisplayName,
         "Europe/Amsterdam"},
        // Canberra is no exemplar city; Melbourne is the first that is.
        {"(UTC+10:00) Canberra, Melbourne, Sydney", Source::windowsDisplayName,
         "Australia/Melbourne"},
        // Dublin's standard offset is its winter one, though its rules call winter the exception.
        {"(UTC+00:00) Dublin, Edinburgh, Lisbon, London", Source::windowsDisplayName,
         "Europe/Dublin"},
        {"(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi", Source::windowsDisplayName,
         "Asia/Calcutta"},
        {"(GMT-05:00) Eastern Time (US & Canada)", Source::windowsDisplayName, "America/New_York"},
        {"(UTC-08:00) Pacific Time (US & Canada)", Source::windowsDisplayName,
         "America/Los_Angeles"},
        {"(UTC) Coordinated Universal Time", Source::windowsDisplayName, "Etc/UTC"},
        {"Pacific Time", Source::metazone, "America/Los_Angeles"},
        {"Eastern Daylight Time", Source::metazone, "America/New_York"},
        {"Central European Summer Time", Source::metazone, "Europe/Paris"},
        // Also a Windows name, which comes first.
        {"Central European Standard Time", Source::windows, "Europe/Warsaw"},
        {"europe/berlin", Source::ianaOtherCase, "Europe/Berlin"},
        {"AMERICA/ARGENTINA/BUENOS_AIRES", Source::ianaOtherCase, "America/Argentina/Buenos_Aires"},
        {"tzone://Microsoft/Utc", Source::microsoftURI, "UTC"},
        {"tzone://Microsoft/Eastern Standard Time", Source::microsoftURI, "America/New_York"},
    };
    // Half a year apart, so that a zone with daylight saving is compared at both of its offsets:
    // Berlin is one hour ahead in January and two in July, and a zone fixed at +1 would pass the
    // first check but fail the second.
    const sys_seconds winter = utc(2024y / January / 15, 12h), summer = utc(2024y / July / 15, 12h);
    // No VTIMEZONE is added to this object, so the names have to resolve by their text alone. The
    // other tests pass null for the object instead.
    const LXICalendarTimeZoneResolver resolver(LXICalendarObject::object());
    for (const auto& c : cases) {
        const auto resolution = resolver.resolve(std::string(c.tzid));
        EXPECT_EQ(resolution.source, c.source) << c.tzid;
        // ASSERT, because the zone is dereferenced next. It leaves the whole test, so the rows
        // after a null zone are not run.
        ASSERT_NE(resolution.zone, nullptr) << c.tzid;
        EXPECT_EQ(resolution.zone->name(), c.zone) << c.tzid;
        // The zone behaves as the one of that name, offsets and all.
        const auto named = LXICalendarTimeZone::timeZoneWithName(std::string(c.zone));
        ASSERT_NE(named, nullptr) << c.zone;
        EXPECT_EQ(resolution.zone->offsetAt(winter), named->offsetAt(winter)) << c.tzid;
        EXPECT_EQ(resolution.zone->offsetAt(summer), named->offsetAt(summer)) << c.tzid;
    }
}

// Near misses of names that do resolve: a vendor path without its leading slash, a Windows name in
// lower case or with a trailing space, a zone name with a trailing slash. Other case is accepted
// for IANA names ("europe/berlin" above) but not for Windows names.
TEST(TimeZoneResolver, LeavesEverythingElseUnresolved) {
    const auto resolver = LXICalendarTimeZoneResolver::resolverWithObject(nullptr);
    for (const LXText& tzid :
         {LXText(), LXText(""), LXText("\"\""), LXText("Mars/Olympus_Mons"), LXText("/"),
          LXText("/mozilla.org/"), LXText("mozilla.org/20050126_1/Europe/Berlin"),
          LXText("w. europe standard time"), LXText("W. Europe Standard Time "),
          LXText("Europe/Berlin/")}) {
        const auto resolution = resolver->resolve(tzid);
        EXPECT_EQ(resolution.source, Source::unresolved) << tzid.value_or("absent");
        EXPECT_EQ(resolution.zone, nullptr) << tzid.value_or("absent");
        // The shortcut that returns just the zone has to agree with resolve: null for an
        // unresolved name.
        EXPECT_EQ(resolver->timeZoneForTZID(tzid), nullptr);
    }
}

// A prefix of many parts is looked past: only the tails short enough to be zone names are
// tried, the longest first, which must still find a name of three parts.
TEST(TimeZoneResolver, FindsTheZoneAfterAPrefixOfManySlashes) {
    // Builds "/0/1/2/3/4/5/6/0..." with 20,000 parts of two characters each, 40,000 characters in
    // all. It starts with the slash that a vendor prefix needs, and its one-digit parts are no
    // zone names, so a match can come just from what a case appends.
    std::string prefix;
    for (int part = 0; part < 20000; ++part)
        prefix += "/" + std::to_string(part % 7);
    const struct {
        std::string tzid;
        const char* zone; // nullptr: unresolved
    } cases[] = {
        {prefix + "/Europe/Berlin", "Europe/Berlin"},
        {prefix + "/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {prefix + "//America/New_York", "America/New_York"},
        {prefix + "/Europe/Berlin/", nullptr},
        {prefix + "/Nowhere", nullptr},
        {prefix, nullptr},
    };
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (const auto& c : cases) {
        const auto resolution = resolver.resolve(c.tzid);
        // Failure messages show what follows the prefix, not all 40,000 characters. For the case
        // that is the bare prefix, substr starts exactly at the end, which is allowed and gives an
        // empty string.
        const auto tail = c.tzid.substr(prefix.size());
        // Unresolved cases stop here, since the checks below dereference the zone.
        if (!c.zone) {
            EXPECT_EQ(resolution.zone, nullptr) << tail;
            continue;
        }
        EXPECT_EQ(resolution.source, Source::vendorPrefix) << tail;
        ASSERT_NE(resolution.zone, nullptr) << tail;
        EXPECT_EQ(resolution.zone->name(), c.zone) << tail;
    }
}

// A fixed offset is ahead of UTC for "+" (ISO 8601), the reverse of POSIX's Etc/GMT+5.
TEST(TimeZoneResolver, ReadsFixedOffsetsAheadOfUTCForPlus) {
    struct Case {
        const char* tzid;
        minutes offset;
        // The name is normalised to a sign, two-digit hours and two-digit minutes, whatever form
        // was read: "GMT -5" and "UTC-05:00" both give "UTC-05:00".
        const char* name;
    } cases[] = {
        {"GMT+0100", 60min, "UTC+01:00"},      {"UTC-05:00", -300min, "UTC-05:00"},
        {"GMT -5", -300min, "UTC-05:00"},      {"UTC+5:30", 330min, "UTC+05:30"},
        {"gmt+1", 60min, "UTC+01:00"},         {"GMT+0000", 0min, "UTC+00:00"},
        {"UTC - 03:30", -210min, "UTC-03:30"}, {"GMT+18", 18h, "UTC+18:00"},
    };
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (const auto& c : cases) {
        const auto resolution = resolver.resolve(std::string(c.tzid));
        EXPECT_EQ(resolution.source, Source::fixedOffset) << c.tzid;
        ASSERT_NE(resolution.zone, nullptr) << c.tzid;
        EXPECT_EQ(resolution.zone->name(), c.name) << c.tzid;
        // More than a century apart, to show that the offset doesn't change with the date.
        for (const auto instant : {utc(1900y / January / 1, 0h), utc(2024y / July / 1, 0h)})
            EXPECT_EQ(resolution.zone->offsetAt(instant), c.offset) << c.tzid;
        // Local and UTC times are separate types in chrono, so the expected value takes the bare
        // count of the local time and subtracts the offset. For "GMT -5", 12:00 minus -5 hours is
        // 17:00 UTC; a wrong sign would give 07:00.
        const auto noon = local_days{2024y / July / 1} + 12h;
        EXPECT_EQ(resolution.zone->instantOfLocalTime(noon),
                  sys_seconds{noon.time_since_epoch()} - c.offset)
            << c.tzid;
    }
    // The IANA name itself keeps its POSIX meaning: five hours behind.
    EXPECT_EQ(resolver.resolve(std::string("Etc/GMT+5")).zone->offsetAt(utc(2024y / July / 1, 0h)),
              -5h);
}

// Marks the edges of the guesses. "GMT+18" resolves above but "GMT+19" does not; "UTC+5:30" may
// have a one-digit hour, but "GMT+1:5" may not have a one-digit minute; and "GMT 5" lacks the
// sign. A looser reading that accepts one of these would put events at a wrong time instead of
// reporting the zone as unresolved.
TEST(TimeZoneResolver, LeavesNamesNoReadingFitsUnresolved) {
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (const char* tzid : {
             "(UTC+05:00) Amsterdam",         // Amsterdam does not have that offset
             "(UTC+01:00) Nowhere, Atlantis", // no city, no CLDR name
             "(UTC+01:00 Amsterdam",          // no closing parenthesis
             "(UTC+25:00) Amsterdam",         // no such offset
             "Eastern Standard Time1",        // the number needs its space
             "Eastern Standard Time 1a", "Nowhere Standard Time 1", "GMT+19", "GMT+1:5",
             "GMT+01:60", "GMT+12345", "GMT+", "GMT 5", "UTC+01:00 x",
             "pacific time", // CLDR names only as written
             "tzone://Microsoft/Custom",
             "tzone://Microsoft/tzone://Microsoft/Utc", // one prefix only
         }) {
        const auto resolution = resolver.resolve(std::string(tzid));
        EXPECT_EQ(resolution.source, Source::unresolved) << tzid;
        EXPECT_EQ(resolution.zone, nullptr) << tzid;
    }
}

TEST(TimeZoneResolver, GivesTheSameZoneOnEveryCall) {
    const LXICalendarTimeZoneResolver resolver(nullptr);
    const auto first = resolver.timeZoneForTZID(std::string("Romance Standard Time"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Europe/Paris");
    // Compares the pointers, not the names: the second call must return the same zone object.
    EXPECT_EQ(resolver.timeZoneForTZID(std::string("Romance Standard Time")), first);
}

// A skipped time takes the offset from before the gap: 02:30 in Berlin on 31 March 2024 doesn't
// exist, and at +1 it is 01:30 UTC. A repeated time takes its first occurrence: 01:30 in New York
// on 3 November at -4 is 05:30 UTC, not 06:30. A date counts from its midnight, so 1 June in Tokyo
// starts on 31 May at 15:00 UTC.
TEST(Instants, EachFormOfDateTimeBecomesAnInstantAndSaysHow) {
    // Nine hours ahead of UTC with no daylight saving, so a floating zone used where it shouldn't
    // be, or ignored where it should count, shifts the result by a visible nine hours.
    const auto tokyo = LXICalendarTimeZone::timeZoneWithName(std::string("Asia/Tokyo"));
    const struct {
        const char* dtstart;
        // The caller's zone for times that name none, or name one that can't be resolved. With
        // null such times are read as UTC: 12:00 stays 12:00, where Tokyo makes it 03:00. Times in
        // UTC or in a resolved zone must ignore it, which is why those rows set Tokyo too.
        std::shared_ptr<const LXICalendarTimeZone> floatingZone;
        sys_seconds instant;
        Basis basis;
        LXICalendarLocalTimeKind kind;
    } cases[] = {
        {"DTSTART:20240331T023000Z", tokyo, utc(2024y / March / 31, hours{2}, minutes{30}),
         Basis::utc, LXICalendarLocalTimeKind::unique},
        {"DTSTART;TZID=W. Europe Standard Time:20240331T023000", tokyo,
         utc(2024y / March / 31, hours{1}, minutes{30}), Basis::zoned,
         LXICalendarLocalTimeKind::skipped},
        {"DTSTART;TZID=/mozilla.org/20050126_1/America/New_York:20241103T013000", nullptr,
         utc(2024y / November / 3, hours{5}, minutes{30}), Basis::zoned,
         LXICalendarLocalTimeKind::repeated},
        {"DTSTART:20240601T120000", tokyo, utc(2024y / June / 1, hours{3}), Basis::floating,
         LXICalendarLocalTimeKind::unique},
        {"DTSTART:20240601T120000", nullptr, utc(2024y / June / 1, hours{12}), Basis::floating,
         LXICalendarLocalTimeKind::unique},
        {"DTSTART;VALUE=DATE:20240601", tokyo, utc(2024y / May / 31, hours{15}), Basis::floating,
         LXICalendarLocalTimeKind::unique},
        {"DTSTART;TZID=Mars/Olympus_Mons:20240601T120000", tokyo, utc(2024y / June / 1, hours{3}),
         Basis::unresolvedZone, LXICalendarLocalTimeKind::unique},
    };
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (const auto& c : cases) {
        // The rows hold a bare property line, so the line ending that eventWith needs is added
        // here.
        const auto event = eventWith(std::string(c.dtstart) + "\r\n");
        const auto start = resolver.startInstant(*event, c.floatingZone);
        ASSERT_TRUE(start) << c.dtstart;
        EXPECT_EQ(start->instant, c.instant) << c.dtstart;
        EXPECT_EQ(start->basis, c.basis) << c.dtstart;
        EXPECT_EQ(start->kind, c.kind) << c.dtstart;
        // The same question asked without computing an instant; its basis has to match the one
        // startInstant reported.
        const auto [zone, basis] = resolver.zoneOfDateTime(*event->startDateTime(), c.floatingZone);
        EXPECT_EQ(basis, c.basis) << c.dtstart;
        // An unresolved TZID is read just like a floating time; the basis is what lets a caller
        // tell the two apart.
        const bool readsInFloatingZone =
            c.basis == Basis::floating || c.basis == Basis::unresolvedZone;
        // A null zone is expected in exactly two situations: the time is in UTC, or it falls back
        // to a floating zone that was not given. A zoned time must come with its zone.
        EXPECT_EQ(zone == nullptr,
                  c.basis == Basis::utc || (readsInFloatingZone && !c.floatingZone))
            << c.dtstart;
        if (readsInFloatingZone) {
            EXPECT_EQ(zone, c.floatingZone) << c.dtstart;
        }
    }
}

// Noon in Berlin on 30 March is 11:00 UTC. P1D moves the wall clock to noon on the 31st, now at
// +2, so 10:00 UTC; PT24H adds to the instant and gives 11:00 UTC. P1DT1H takes the day first and
// then the hour: 10:00 plus one is 11:00. A DTEND is read in its own zone, not the start's: noon
// in New York at -4 is 16:00 UTC.
TEST(Instants, EndsAddNominalDaysOnTheWallClockAndExactTimeToTheInstant) {
    const struct {
        const char* lines;
        sys_seconds end;
    } cases[] = {
        // Berlin springs forward in the night: one day later is 23 hours later, PT24H is not.
        {"DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDURATION:P1D\r\n",
         utc(2024y / March / 31, hours{10})},
        {"DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDURATION:PT24H\r\n",
         utc(2024y / March / 31, hours{11})},
        {"DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDURATION:P1DT1H\r\n",
         utc(2024y / March / 31, hours{11})},
        {"DTSTART;TZID=Europe/Berlin:20240330T120000\r\nDTEND;TZID=America/New_York:"
         "20240330T120000\r\n",
         utc(2024y / March / 30, hours{16})},
        // A date lasts a day; a date-time without an end, none.
        {"DTSTART;VALUE=DATE:20240330\r\n", utc(2024y / March / 31, hours{0})},
        {"DTSTART;TZID=Europe/Berlin:20240330T120000\r\n", utc(2024y / March / 30, hours{11})},
    };
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (const auto& c : cases) {
        // No floating zone is passed, so the row with a bare date ends at midnight UTC. The
        // temporary event lives until the end of this statement, long enough for the call.
        const auto end = resolver.endInstant(*eventWith(c.lines));
        ASSERT_TRUE(end) << c.lines;
        EXPECT_EQ(end->instant, c.end) << c.lines;
    }
}

TEST(Instants, DueAndRecurrenceIDAndMissingProperties) {
    // eventWith wraps these lines in a VEVENT, so this also shows that DUE is read from whatever
    // component holds it. Noon in Kolkata, at +5:30, is 06:30 UTC.
    const auto todo = eventWith("DUE;TZID=Asia/Kolkata:20240601T120000\r\n"
                                "RECURRENCE-ID:20240601T000000Z\r\n");
    const LXICalendarTimeZoneResolver resolver(nullptr);
    EXPECT_EQ(resolver.dueInstant(*todo)->instant, utc(2024y / June / 1, hours{6}, minutes{30}));
    EXPECT_EQ(resolver.recurrenceIDInstant(*todo)->instant, utc(2024y / June / 1, hours{0}));
    // The component has no DTSTART: the result is empty and the reason is written to the fault
    // passed in.
    LXICalendarFault error;
    EXPECT_FALSE(resolver.startInstant(*todo, nullptr, &error));
    EXPECT_FALSE(error.reason.empty());
    // A DTSTART that is present but malformed gives an empty result as well, and the fault
    // argument may be left out.
    EXPECT_FALSE(resolver.startInstant(*eventWith("DTSTART:2024-06-01\r\n")));
}

} // namespace
