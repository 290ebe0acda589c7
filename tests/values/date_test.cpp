// The two date text forms: the UTC form (19970714T173000Z), strictly read and always written in
// full, and the local form (1997-07-14 19:30:00) in the process's time zone, set here through
// POSIX TZ strings so that no time-zone database is needed.
#include <morvik/morvik.hpp>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <support/dates_and_locales.hpp>

namespace {

using namespace std::chrono;

using morvik_test::utc;

LXDate atSecond(std::int64_t second) {
    return LXDate{duration<double>{static_cast<double>(second)}};
}

// The UTC form of a whole second as the C library's own calendar gives it.
std::string referenceUTCForm(std::int64_t second) {
    const std::time_t t = static_cast<std::time_t>(second);
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

// The local form of that second, were the zone UTC (the fields of the UTC form, re-punctuated).
std::string utcFieldsInLocalLayout(std::int64_t second) {
    const auto u = referenceUTCForm(second);
    return u.substr(0, 4) + "-" + u.substr(4, 2) + "-" + u.substr(6, 2) + " " + u.substr(9, 2) +
           ":" + u.substr(11, 2) + ":" + u.substr(13, 2);
}

double secondsOf(const std::optional<LXDate>& date) {
    return date ? date->time_since_epoch().count() : std::nan("");
}

constexpr std::int64_t firstGregorianSecond = -12219292800; // 1582-10-15 00:00:00 UTC
constexpr std::int64_t lastSecondOf9999 = 253402300799;     // 9999-12-31 23:59:59 UTC

// Each test starts in the zone it sets and leaves the process's TZ as it found it.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

constexpr const char* zoneUTC = "UTC0";
constexpr const char* zoneTwoHoursAhead = "XST-2";
constexpr const char* zoneCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

// ----- the UTC form -----

TEST(DateUTCForm, WritesKnownInstants) {
    const struct {
        LXDate date;
        const char* text;
    } cases[] = {
        {utc(1997, 7, 14, 17, 30), "19970714T173000Z"},
        {utc(1997, 7, 14, 0, 30), "19970714T003000Z"},
        {utc(2024, 12, 30, 12), "20241230T120000Z"}, // the calendar year, not the ISO week year
        {utc(2021, 1, 1, 8), "20210101T080000Z"},
        {utc(1997, 7, 14, 17, 30, 0.999), "19970714T173000Z"},
        {utc(1582, 10, 15), "15821015T000000Z"},
        {utc(9999, 12, 31, 23, 59, 59.75), "99991231T235959Z"},
        {utc(2000, 2, 29, 23, 59, 59), "20000229T235959Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(descriptionICalendar(c.date), c.text);
}

TEST(DateUTCForm, CutsDownToTheStartOfTheSecondAlsoBefore1970) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-0.5, "19691231T235959Z"},      {-1e-9, "19691231T235959Z"},
        {-1.0, "19691231T235959Z"},      {-1.5, "19691231T235958Z"},
        {0.0, "19700101T000000Z"},       {0.999999, "19700101T000000Z"},
        {-86400.25, "19691230T235959Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(descriptionICalendar(LXDate{duration<double>{c.seconds}}), c.text) << c.seconds;
}

TEST(DateUTCForm, ReadsBackTheWholeSecond) {
    const auto read = dateWithICalendarString(std::string("19970714T173000Z"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, utc(1997, 7, 14, 17, 30));
    EXPECT_EQ(
        secondsOf(dateWithICalendarString(descriptionICalendar(utc(1997, 7, 14, 17, 30, 0.999)))),
        secondsOf(utc(1997, 7, 14, 17, 30)));
    EXPECT_EQ(dateWithICalendarString(std::string("20241230T120000Z")), utc(2024, 12, 30, 12));
    EXPECT_EQ(dateWithICalendarString(std::string("20210101T080000Z")), utc(2021, 1, 1, 8));
}

TEST(DateUTCForm, ReadsHour24AsHourZeroOfTheSameDay) {
    EXPECT_EQ(dateWithICalendarString(std::string("19970714T243000Z")), utc(1997, 7, 14, 0, 30));
    EXPECT_EQ(dateWithICalendarString(std::string("19971231T240000Z")), utc(1997, 12, 31));
    EXPECT_EQ(dateWithICalendarString(std::string("19971231T245959Z")),
              utc(1997, 12, 31, 0, 59, 59));
    EXPECT_FALSE(dateWithICalendarString(std::string("19970714T250000Z")));
}

TEST(DateUTCForm, ReadsOnlyDaysThatExist) {
    const struct {
        const char* text;
        bool exists;
    } cases[] = {
        {"20000229T120000Z", true},  {"20240229T120000Z", true},  {"19000229T120000Z", false},
        {"20230229T120000Z", false}, {"19970230T120000Z", false}, {"19970431T120000Z", false},
        {"19970731T120000Z", true},  {"19970732T120000Z", false}, {"19970700T120000Z", false},
        {"19970014T120000Z", false}, {"19971314T173000Z", false}, {"19971231T120000Z", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateWithICalendarString(std::string(c.text)).has_value(), c.exists) << c.text;
}

TEST(DateUTCForm, RejectsEveryOtherText) {
    const std::string rejected[] = {
        "",
        "19970714",
        "19970714T173000",   // a local time, as a value with a TZID holds it
        "19970714T173000Z ", // something after the Z
        "19970714T173000ZZ",
        " 19970714T173000Z",
        "19970714t173000z", // the letters are upper case
        "19970714 173000Z",
        "1997-07-14T17:30:00Z",
        "19970714T176000Z", // minute 60
        "19970714T173060Z", // second 60
        "1997071AT173000Z",
        "+9970714T173000Z",
        "19970714T-73000Z",
        std::string("19970714T17300\0Z", 16),
        "\xD9\xA1\xD9\xA9\xD9\xA9\xD9\xA7"
        "0714T173000Z", // Arabic-Indic digits
    };
    EXPECT_FALSE(dateWithICalendarString(std::nullopt));
    for (const auto& text : rejected)
        EXPECT_FALSE(dateWithICalendarString(text)) << text;
}

// Every day of the Gregorian range, each at another time of day and with a fraction of a second,
// is written as the C library's calendar has it and reads back cut down to its second. The step,
// a little less than a day, reaches every day.
TEST(DateUTCForm, EveryDateFrom1582To9999WritesAndReadsBack) {
    constexpr double step = 23 * 3600 + 7 * 60 + 7.375;
    std::int64_t mismatches = 0;
    for (double s = firstGregorianSecond + 0.625; s <= lastSecondOf9999; s += step) {
        const LXDate date{duration<double>{s}};
        const auto whole = static_cast<std::int64_t>(std::floor(s));
        const auto text = descriptionICalendar(date);
        const auto back = dateWithICalendarString(text);
        if (text != referenceUTCForm(whole) || !back || secondsOf(back) != double(whole)) {
            if (++mismatches <= 5) ADD_FAILURE() << s << " gives " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (const auto edge : {firstGregorianSecond, lastSecondOf9999}) {
        EXPECT_EQ(descriptionICalendar(atSecond(edge)), referenceUTCForm(edge));
        EXPECT_EQ(secondsOf(dateWithICalendarString(referenceUTCForm(edge))), double(edge));
    }
}

TEST(DateUTCForm, WritesAFullWidthTextForAnyDate) {
    const double seconds[] = {std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    for (const double s : seconds) {
        const auto text = descriptionICalendar(LXDate{duration<double>{s}});
        EXPECT_EQ(text.size(), 16u) << text;
        EXPECT_TRUE(dateWithICalendarString(text)) << text;
    }
}

TEST_F(LocalZone, UTCFormIgnoresTheLocalZone) {
    for (const char* zone : {zoneUTC, zoneTwoHoursAhead, zoneCentralEurope}) {
        useZone(zone);
        EXPECT_EQ(descriptionICalendar(utc(1997, 7, 14, 17, 30)), "19970714T173000Z") << zone;
        EXPECT_EQ(dateWithICalendarString(std::string("19970714T173000Z")),
                  utc(1997, 7, 14, 17, 30))
            << zone;
    }
}

// ----- the local form -----

TEST_F(LocalZone, WritesAndReadsInAZoneTwoHoursAhead) {
    useZone(zoneTwoHoursAhead);
    EXPECT_EQ(descriptionISO8601(utc(1997, 7, 14, 17, 30, 0.9)), "1997-07-14 19:30:00");
    EXPECT_EQ(dateWithICalendarISO8601(std::string("1997-07-14 19:30:00")),
              utc(1997, 7, 14, 17, 30));
    useZone(zoneUTC);
    EXPECT_EQ(descriptionISO8601(utc(1997, 7, 14, 17, 30)), "1997-07-14 17:30:00");
    EXPECT_EQ(dateWithICalendarISO8601(std::string("1997-07-14 19:30:00")),
              utc(1997, 7, 14, 19, 30));
}

TEST_F(LocalZone, FollowsDaylightSavingTime) {
    useZone(zoneCentralEurope);
    const struct {
        LXDate instant;
        const char* local;
    } cases[] = {
        {utc(1997, 7, 14, 17, 30), "1997-07-14 19:30:00"},    // summer time, two hours ahead
        {utc(1997, 1, 14, 17, 30), "1997-01-14 18:30:00"},    // winter time, one hour ahead
        {utc(1997, 3, 30, 0, 59, 59), "1997-03-30 01:59:59"}, // the last second before the change
        {utc(1997, 3, 30, 1), "1997-03-30 03:00:00"},         // the first second after it
        {utc(1997, 10, 26, 2), "1997-10-26 03:00:00"},        // back to winter time
        {utc(2100, 7, 1, 12), "2100-07-01 14:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(descriptionISO8601(c.instant), c.local);
        EXPECT_EQ(dateWithICalendarISO8601(std::string(c.local)), c.instant) << c.local;
    }
    // The hour from 02:00 to 03:00 of that October day comes twice: once in summer time, once
    // in winter time. (Which of the two the reader gives is its own choice.)
    EXPECT_EQ(descriptionISO8601(utc(1997, 10, 26, 0, 30)), "1997-10-26 02:30:00");
    EXPECT_EQ(descriptionISO8601(utc(1997, 10, 26, 1, 30)), "1997-10-26 02:30:00");
}

TEST_F(LocalZone, RereadsTheZoneAtEveryCall) {
    useZone(zoneUTC);
    EXPECT_EQ(descriptionISO8601(utc(1997, 7, 14, 17, 30)), "1997-07-14 17:30:00");
    // Only the environment changes here: the operations must notice it themselves.
    setenv("TZ", zoneTwoHoursAhead, 1);
    EXPECT_EQ(descriptionISO8601(utc(1997, 7, 14, 17, 30)), "1997-07-14 19:30:00");
    setenv("TZ", zoneUTC, 1);
    EXPECT_EQ(dateWithICalendarISO8601(std::string("1997-07-14 19:30:00")),
              utc(1997, 7, 14, 19, 30));
}

TEST_F(LocalZone, CutsDownToTheSecondBefore1970AndReadsTheSecondBeforeTheEpoch) {
    useZone(zoneUTC);
    EXPECT_EQ(descriptionISO8601(LXDate{duration<double>{-0.5}}), "1969-12-31 23:59:59");
    // mktime answers -1 both for this second and for failure.
    EXPECT_EQ(secondsOf(dateWithICalendarISO8601(std::string("1969-12-31 23:59:59"))), -1.0);
    useZone(zoneTwoHoursAhead);
    EXPECT_EQ(secondsOf(dateWithICalendarISO8601(std::string("1970-01-01 01:59:59"))), -1.0);
}

TEST_F(LocalZone, ReadsHour24AndRejectsEveryOtherText) {
    useZone(zoneTwoHoursAhead);
    EXPECT_EQ(dateWithICalendarISO8601(std::string("1997-07-14 24:30:00")),
              utc(1997, 7, 13, 22, 30));
    const std::string rejected[] = {
        "",
        "1997-07-14T19:30:00",
        "19970714T173000Z",
        "1997-07-14 19:30:00 ",
        "1997-07-14 19:30",
        "1997-02-30 12:00:00",
        "1997-13-01 12:00:00",
        "1997-07-14 19:60:00",
        "1997-07-14 25:00:00",
        "1997/07/14 19:30:00",
        "1997-7-14 19:30:00 ",
    };
    EXPECT_FALSE(dateWithICalendarISO8601(std::nullopt));
    for (const auto& text : rejected)
        EXPECT_FALSE(dateWithICalendarISO8601(text)) << text;
}

TEST_F(LocalZone, EveryDateFrom1582To9999WritesAndReadsBackInTheLocalForm) {
    useZone(zoneTwoHoursAhead);
    constexpr double step = 7 * 24 * 3600 + 13 * 3600 + 1.25;
    std::int64_t mismatches = 0;
    for (double s = firstGregorianSecond + 0.5; s <= lastSecondOf9999 - 7200; s += step) {
        const auto whole = static_cast<std::int64_t>(std::floor(s));
        const auto text = descriptionISO8601(LXDate{duration<double>{s}});
        const auto back = dateWithICalendarISO8601(text);
        if (text != utcFieldsInLocalLayout(whole + 7200) || secondsOf(back) != double(whole)) {
            if (++mismatches <= 5) ADD_FAILURE() << s << " gives " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(LocalZone, WritesAFullWidthTextForAnyDate) {
    useZone(zoneTwoHoursAhead);
    // The last hours of 9999 lie in the year 10000 here; the text stops at the last second.
    EXPECT_EQ(descriptionISO8601(utc(9999, 12, 31, 23)), "9999-12-31 23:59:59");
    const double seconds[] = {std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    for (const double s : seconds) {
        const auto text = descriptionISO8601(LXDate{duration<double>{s}});
        EXPECT_EQ(text.size(), 19u) << text;
        EXPECT_TRUE(dateWithICalendarISO8601(text)) << text;
    }
}

// ----- independence of the locale -----

namespace {

// Every date operation, checked against texts fixed in advance.
void expectDateFormsUnchanged() {
    EXPECT_EQ(descriptionICalendar(utc(1997, 7, 14, 17, 30, 0.5)), "19970714T173000Z");
    EXPECT_EQ(dateWithICalendarString(std::string("19970714T173000Z")), utc(1997, 7, 14, 17, 30));
    EXPECT_EQ(descriptionISO8601(utc(1997, 7, 14, 17, 30)), "1997-07-14 19:30:00");
    EXPECT_EQ(dateWithICalendarISO8601(std::string("1997-07-14 19:30:00")),
              utc(1997, 7, 14, 17, 30));
}

class CommaLocale : public LocalZone {
protected:
    void SetUp() override {
        LocalZone::SetUp();
        useZone(zoneTwoHoursAhead);
    }

private:
    morvik_test::LocaleGuard locales_;
};

} // namespace

TEST_F(CommaLocale, DateFormsIgnoreTheCppGlobalLocale) {
    morvik_test::useCommaCppLocale();
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    expectDateFormsUnchanged();
}

TEST_F(CommaLocale, DateFormsIgnoreTheCLocale) {
    const char* chosen = morvik_test::useCommaCLocale();
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
    expectDateFormsUnchanged();
}
