// TZID resolution for a calendar object: IANA names, vendor-prefixed names by their IANA tail,
// Windows names by CLDR's table; anything else unresolved.
#include <gtest/gtest.h>
#include <morvik/morvik.hpp>

namespace {

using Source = LXICalendarTimeZoneSource;

// Each row fixes the rule that answered as well as the zone it led to. An alias such as
// "US/Pacific" keeps its own name. The vendor rows put one or two segments before the zone, and
// the zone itself can have three, as in America/Argentina/Buenos_Aires, so cutting off a fixed
// number of segments would fail some of them.
TEST(TimeZoneResolver, ResolvesEachKindOfNameToItsIANAZone) {
    struct Case {
        const char* tzid;
        Source source;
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
    };
    const LXICalendarTimeZoneResolver resolver(LXICalendarObject::object());
    for (const auto& c : cases) {
        const auto resolution = resolver.resolve(std::string(c.tzid));
        EXPECT_EQ(resolution.source, c.source) << c.tzid;
        // This has to stop the test, since the next line dereferences the zone.
        ASSERT_NE(resolution.zone, nullptr) << c.tzid;
        EXPECT_EQ(resolution.zone->name(), c.zone) << c.tzid;
    }
}

// Most rows are near misses: a vendor path without its leading slash, a Windows name in lower case
// or with a trailing space, an IANA name with a trailing slash. They pin down that names are
// matched exactly, without trimming or case folding.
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
        // The direct lookup must agree with resolve() and give null as well.
        EXPECT_EQ(resolver->timeZoneForTZID(tzid), nullptr);
    }
}

TEST(TimeZoneResolver, GivesTheSameZoneOnEveryCall) {
    const LXICalendarTimeZoneResolver resolver(nullptr);
    const auto first = resolver.timeZoneForTZID(std::string("Romance Standard Time"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Europe/Paris");
    // Compares the two pointers, so a second, equal zone object would not pass.
    EXPECT_EQ(resolver.timeZoneForTZID(std::string("Romance Standard Time")), first);
}

} // namespace
