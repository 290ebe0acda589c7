// The typed values DATE, DATE-TIME, DURATION, PERIOD and UTC-OFFSET: each read from its text and
// written back (RFC 5545's own examples first), and refused with a reason and a position.
#include <morvik/morvik.hpp>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Form = LXICalendarDateTime::Form;

// Nothing checks that the day exists. A day past the end of its month runs on into the next, so
// February 30 of 1997 would turn into March 2; pass real dates.
local_seconds wallClock(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    return local_days{year{y} / m / d} + hours{h} + minutes{min} + seconds{s};
}

struct Refusal {
    std::string_view text;
    std::size_t position;
    // Matching one word leaves the wording of the reasons free, but the word should be one that
    // tells the fault from its neighbours.
    std::string_view reasonWord; // a word the reason must hold
};

// Reads each text with `read` and checks it is refused at that position for that reason.
template <class Read> void expectRefusals(const std::vector<Refusal>& cases, Read read) {
    // Uses non-fatal checks throughout, so one wrong row does not hide the others. The reader
    // passed in must return something usable as a bool and take a pointer to the fault as its
    // second argument.
    for (const auto& c : cases) {
        LXICalendarFault error;
        EXPECT_FALSE(read(c.text, &error)) << c.text;
        EXPECT_EQ(error.position, c.position) << c.text << ": " << error.reason;
        EXPECT_NE(error.reason.find(c.reasonWord), std::string_view::npos)
            << c.text << ": " << error.reason;
    }
}

// ----- DATE and DATE-TIME -----

TEST(DateTimeValue, ReadsAndWritesTheFormsOfTheRFC) {
    struct Case {
        std::string_view text;
        Form form;
        local_seconds local;
        std::string_view written;
    };
    // Years 0 and 9999 are the ends of what four digits can hold, and February 29 of 2000 is a
    // leap day in a century year. The expected local time of a UTC row is its clock reading,
    // without any conversion.
    const Case cases[] = {
        {"19970714", Form::date, wallClock(1997, 7, 14), "19970714"},
        {"19980118T230000", Form::floating, wallClock(1998, 1, 18, 23), "19980118T230000"},
        {"19980119T070000Z", Form::utc, wallClock(1998, 1, 19, 7), "19980119T070000Z"},
        {"19970714T133000", Form::floating, wallClock(1997, 7, 14, 13, 30), "19970714T133000"},
        {"19970714T173000Z", Form::utc, wallClock(1997, 7, 14, 17, 30), "19970714T173000Z"},
        // The grammar's letters ignore case; the writer writes them in upper case.
        {"19970714t173000z", Form::utc, wallClock(1997, 7, 14, 17, 30), "19970714T173000Z"},
        {"00000101", Form::date, wallClock(0, 1, 1), "00000101"},
        {"99991231T235959Z", Form::utc, wallClock(9999, 12, 31, 23, 59, 59), "99991231T235959Z"},
        {"20000229T000000", Form::floating, wallClock(2000, 2, 29), "20000229T000000"},
    };
    for (const auto& c : cases) {
        const auto read = LXICalendarDateTime::withString(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->form(), c.form) << c.text;
        EXPECT_EQ(read->localTime(), c.local) << c.text;
        EXPECT_EQ(read->description(), c.written) << c.text;
        // The written text has to give an equal value, form included, so losing the Z would fail
        // here even though the clock time stayed the same.
        EXPECT_EQ(LXICalendarDateTime::withString(read->description()), read) << c.text;
    }
}

TEST(DateTimeValue, RefusesWithReasonAndPosition) {
    // A field outside its range is reported at its first digit: day 31 of February at 6, minute 60
    // at 11. A text that stops early is reported where the next digit should be, so 1997071 gives
    // 7. Second 60 has a reason of its own, apart from 99, though both point to 13. The year 1900
    // has no February 29, as it divides by 100 but not by 400.
    expectRefusals(
        {
            {"", 0, "year"},
            {"1997071", 7, "day"},
            {"1997-07-14", 4, "month"},
            {"19971314", 4, "month"},
            {"19970001", 4, "month"},
            {"19970231", 6, "day"},
            {"19000229", 6, "day"},
            {"19970714T", 9, "hour"},
            {"19970714 133000", 8, "T"},
            {"19970714T243000", 9, "hour"},
            {"19970714T136000", 11, "minute"},
            {"19970714T133060", 13, "leap"},
            {"19970714T133099", 13, "second"},
            {"19970714T1330", 13, "second"},
            {"19970714T133000+0100", 15, "Z"},
            {"19970714T133000ZZ", 16, "Z"},
            {"199707141", 8, "T"},
        },
        [](std::string_view text, LXICalendarFault* error) {
            // Reduces the optional result to a bool, which is what expectRefusals tests.
            return LXICalendarDateTime::withString(text, error).has_value();
        });
}

// Every month and day number of leap and common years, and every hour, minute and second
// number: a date-time reads exactly when the calendar has that day and the clock that time.
TEST(DateTimeValue, ReadsExactlyTheDaysAndTimesThatExist) {
    // The longest text printed here is 16 characters, such as 20240229T120000Z, plus the closing
    // null, so 24 bytes leave room.
    char text[24];
    // The years cover both century rules: 1900 is a common year, 0 and 2000 are leap years. Months
    // run from 0 to 13 and days from 0 to 32, so each range is overstepped at both ends.
    for (const int y : {0, 1900, 2000, 2023, 2024, 9999})
        for (unsigned m = 0; m <= 13; ++m)
            for (unsigned d = 0; d <= 32; ++d) {
                std::snprintf(text, sizeof text, "%04d%02u%02uT120000Z", y, m, d);
                // The expected answer comes from the calendar of the standard library, independent
                // of the reader under test.
                const bool exists = year_month_day{year{y}, month{m}, day{d}}.ok();
                const auto read = LXICalendarDateTime::withDateTimeString(text);
                // Fatal on purpose: with thousands of combinations, one broken rule would
                // otherwise print a flood of failures.
                ASSERT_EQ(read.has_value(), exists) << text;
                if (read) {
                    EXPECT_EQ(read->day(), (year_month_day{year{y}, month{m}, day{d}}));
                }
                // The first 8 characters are the bare date, so the date reader is held to the same
                // calendar without printing a second text.
                EXPECT_EQ(
                    LXICalendarDateTime::withDateString(std::string_view(text, 8)).has_value(),
                    exists)
                    << text;
            }
    for (int h = 0; h <= 25; ++h)
        for (int min = 0; min <= 61; ++min)
            for (const int sec : {0, 59, 60, 99}) {
                // The date is a real leap day, so a refusal can come only from the time. Without a
                // Z this also covers the floating form.
                std::snprintf(text, sizeof text, "20240229T%02d%02d%02d", h, min, sec);
                const auto read = LXICalendarDateTime::withDateTimeString(text);
                ASSERT_EQ(read.has_value(), h < 24 && min < 60 && sec < 60) << text;
                if (read) {
                    EXPECT_EQ(read->timeOfDay(), hours{h} + minutes{min} + seconds{sec});
                }
            }
}

// withString accepts both forms; these two narrow it down. Position 8 is where they part: the date
// reader finds a T it does not want, and the date-time reader finds the end where it needs one.
TEST(DateTimeValue, DateAndDateTimeReadersTakeOnlyTheirForm) {
    LXICalendarFault error;
    EXPECT_FALSE(LXICalendarDateTime::withDateString("19970714T133000", &error));
    EXPECT_EQ(error.position, 8u);
    EXPECT_FALSE(LXICalendarDateTime::withDateTimeString("19970714", &error));
    EXPECT_EQ(error.position, 8u);
    EXPECT_TRUE(LXICalendarDateTime::withDateString("19970714"));
    EXPECT_TRUE(LXICalendarDateTime::withDateTimeString("19970714T133000"));
}

TEST(DateTimeValue, FactoriesRefuseWhatNoTextCanHold) {
    // The factories keep the same limits as the reader, so a value that exists can be written: a
    // day missing from the calendar, a year of five digits or below 0, and a zoned time without a
    // zone name are all refused.
    EXPECT_FALSE(LXICalendarDateTime::date(year{1997} / 2 / 30));
    EXPECT_FALSE(LXICalendarDateTime::date(year{10000} / 1 / 1));
    EXPECT_FALSE(LXICalendarDateTime::floating(wallClock(-1, 12, 31, 23)));
    EXPECT_FALSE(LXICalendarDateTime::zoned(wallClock(1997, 7, 14), ""));
    EXPECT_FALSE(LXICalendarDateTime::utc(sys_days{year{10000} / 1 / 1}));

    const auto zoned = LXICalendarDateTime::zoned(wallClock(1997, 7, 14, 13, 30), "Europe/Berlin");
    ASSERT_TRUE(zoned);
    EXPECT_EQ(zoned->timeZoneID(), "Europe/Berlin");
    // The zone name is not part of the text. Whoever writes the value has to store it separately,
    // or it reads back as a floating time.
    EXPECT_EQ(zoned->description(), "19970714T133000");
    // A wall clock time with just a zone name does not fix an instant, because the rules of the
    // zone are needed to work it out; callers have to expect an empty result.
    EXPECT_FALSE(zoned->utcInstant());
    // Same clock time but a different form, so not equal.
    EXPECT_NE(zoned, LXICalendarDateTime::floating(wallClock(1997, 7, 14, 13, 30)));

    // A date keeps its day only; a UTC time is its own instant.
    const auto day = LXICalendarDateTime::withForm(Form::date, wallClock(1997, 7, 14, 13, 30));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->description(), "19970714");
    // The 13:30 passed in is dropped when the value is made, so two dates made from different
    // times of one day do not differ in a hidden part.
    EXPECT_EQ(day->timeOfDay(), seconds{0});
    const auto utc = LXICalendarDateTime::utc(sys_days{year{1997} / 7 / 14} + hours{17});
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->utcInstant(), sys_days{year{1997} / 7 / 14} + hours{17});
    EXPECT_EQ(utc->timeOfDay(), hours{17});
}

// ----- DURATION -----

TEST(DurationValue, ReadsAndWritesTheExamplesOfTheRFC) {
    struct Case {
        std::string_view text;
        std::int64_t nominalDays;
        // Kept apart from the days: hours, minutes and seconds are summed here and carry the sign
        // of the whole duration.
        std::int64_t exactSeconds;
        std::string_view written;
    };
    // P15DT5H0M20S keeps its 0M because it stands between hours and seconds, while PT1H0M0S loses
    // both zeros at the end. Nothing at all is written as PT0S, also when it was read as P0D.
    // Seven weeks are held as 49 days and written as weeks again. Leading zeros and a plus sign
    // are dropped.
    const Case cases[] = {
        {"P15DT5H0M20S", 15, 5 * 3600 + 20, "P15DT5H0M20S"},
        {"P7W", 49, 0, "P7W"},
        {"PT1H0M0S", 0, 3600, "PT1H"},
        {"-PT15M", 0, -900, "-PT15M"},
        {"-P2D", -2, 0, "-P2D"},
        {"PT5M", 0, 300, "PT5M"},
        {"+P1D", 1, 0, "P1D"},
        {"P1DT12H", 1, 12 * 3600, "P1DT12H"},
        {"PT30S", 0, 30, "PT30S"},
        {"PT1M30S", 0, 90, "PT1M30S"},
        {"P0D", 0, 0, "PT0S"},
        {"pt1h", 0, 3600, "PT1H"},
        {"P0010D", 10, 0, "P10D"},
    };
    for (const auto& c : cases) {
        const auto read = LXICalendarDuration::withString(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->nominalDays(), days{c.nominalDays}) << c.text;
        EXPECT_EQ(read->exactTime(), seconds{c.exactSeconds}) << c.text;
        EXPECT_EQ(read->description(), c.written) << c.text;
        EXPECT_EQ(LXICalendarDuration::withString(read->description()), read) << c.text;
    }
}

TEST(DurationValue, RefusesWithReasonAndPosition) {
    // An order fault points to the letter and not to the number: in PT1H30S the S is at 6, refused
    // because minutes may not be skipped between hours and seconds. A number with too many digits
    // is reported where it starts, at 1. One that can be read but makes the duration too long is
    // reported at 0, for the value as a whole.
    expectRefusals(
        {
            {"", 0, "P"},
            {"1D", 0, "P"},
            {"-", 1, "P"},
            {"P", 1, "after P"},
            {"PT", 2, "after T"},
            {"P1DT", 4, "after T"},
            {"P1", 2, "letter"},
            {"P1H", 2, "W or D"},
            {"P1W2D", 3, "weeks"},
            {"P1D2H", 3, "T"},
            {"PT1H30S", 6, "order"},
            {"PT1S1M", 5, "order"},
            {"PT1H1H", 5, "order"},
            {"PT1HX", 4, "number"},
            {"P99999999999999999999D", 1, "too large"},
            {"P9999999999999999W", 0, "too long"},
        },
        [](std::string_view text, LXICalendarFault* error) {
            return LXICalendarDuration::withString(text, error).has_value();
        });
}

TEST(DurationValue, DaysAreNominalAndHoursExact) {
    const auto day = LXICalendarDuration::withString("P1DT1H");
    ASSERT_TRUE(day);
    const local_seconds start = wallClock(2026, 3, 28, 12);
    // The nominal part moves the wall clock to the same time of the next day; the exact hour is
    // left for the zone to add to the instant.
    EXPECT_EQ(day->addNominalTo(start), wallClock(2026, 3, 29, 12));
    // A wall clock time takes both parts as they are: one day leads to March 29 at 12:00, and the
    // hour to 13:00.
    EXPECT_EQ(day->addedTo(start), wallClock(2026, 3, 29, 13));
    const sys_seconds instant = sys_days{year{2026} / 3 / 28} + hours{12};
    // On an instant the nominal day counts as 24 hours, since no zone is given that could make it
    // shorter or longer.
    EXPECT_EQ(day->addedTo(instant), sys_days{year{2026} / 3 / 29} + hours{13});
    const auto back = LXICalendarDuration::withString("-P1W");
    // The sign covers the weeks: seven days back from March 28 is March 21, at the same clock
    // time.
    EXPECT_EQ(back->addedTo(start), wallClock(2026, 3, 21, 12));

    // Equal when the signed nominal days and exact time are.
    EXPECT_EQ(LXICalendarDuration::withString("P1W"), LXICalendarDuration::withString("P7D"));
    EXPECT_EQ(LXICalendarDuration::withString("PT1H"), LXICalendarDuration::withString("PT60M"));
    // A day can last 23 or 25 hours where the clocks change, so it must not equal 24 exact hours.
    // Code that compares or stores durations cannot turn one into the other.
    EXPECT_NE(LXICalendarDuration::withString("P1D"), LXICalendarDuration::withString("PT24H"));
}

TEST(DurationValue, FactoriesWriteValidText) {
    // 3725 seconds split into 3600 + 120 + 5, with one sign in front for the whole value.
    EXPECT_EQ(LXICalendarDuration::withExactTime(seconds{-3725})->description(), "-PT1H2M5S");
    // The zero minutes must be written: PT1H5S is a text that the reader refuses as out of order.
    EXPECT_EQ(LXICalendarDuration::withExactTime(seconds{3605})->description(), "PT1H0M5S");
    EXPECT_EQ(LXICalendarDuration::withNominalDays(days{-3})->description(), "-P3D");
    // Weeks beside other parts are written as days, since the text cannot hold both.
    EXPECT_EQ(LXICalendarDuration::withParts(false, 1, 2, 0, 0, 0)->description(), "P9D");
    // Even a single second beside the week is enough to turn it into 7 days.
    EXPECT_EQ(LXICalendarDuration::withParts(false, 1, 0, 0, 0, 1)->description(), "P7DT1S");
    // A single negative part is refused, since the text has one sign for the whole duration and
    // none for its parts.
    EXPECT_FALSE(LXICalendarDuration::withParts(false, -1, 0, 0, 0, 0));
    // The limit itself is still allowed, as the next check shows; one second more is not.
    EXPECT_FALSE(
        LXICalendarDuration::withParts(false, 0, 0, 0, 0, LXICalendarDuration::longestSeconds + 1));
    EXPECT_TRUE(
        LXICalendarDuration::withParts(false, 0, 0, 0, 0, LXICalendarDuration::longestSeconds));
}

// ----- PERIOD -----

TEST(PeriodValue, ReadsAndWritesTheExamplesOfTheRFC) {
    const auto explicitEnd = LXICalendarPeriod::withString("19970101T180000Z/19970102T070000Z");
    ASSERT_TRUE(explicitEnd);
    EXPECT_EQ(explicitEnd->start().description(), "19970101T180000Z");
    ASSERT_TRUE(explicitEnd->end());
    EXPECT_EQ(explicitEnd->end()->description(), "19970102T070000Z");
    // A period keeps the form it was read in: either an end or a duration is set, and the other
    // stays empty. Code that wants the end has to handle both.
    EXPECT_FALSE(explicitEnd->duration());
    EXPECT_EQ(explicitEnd->description(), "19970101T180000Z/19970102T070000Z");

    const auto withDuration = LXICalendarPeriod::withString("19970101T180000Z/PT5H30M");
    ASSERT_TRUE(withDuration);
    ASSERT_TRUE(withDuration->duration());
    // 5 hours and 30 minutes are 300 + 30 minutes.
    EXPECT_EQ(withDuration->duration()->exactTime(), minutes{330});
    EXPECT_FALSE(withDuration->end());
    EXPECT_EQ(withDuration->description(), "19970101T180000Z/PT5H30M");

    // Start and end are equal here: an empty period is accepted, and just an end before the start
    // is refused.
    const auto local = LXICalendarPeriod::withString("19970101T180000/19970101T180000");
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->start().isFloating());
}

TEST(PeriodValue, RefusesWithReasonAndPosition) {
    // Faults in the second half count from the start of the whole text. The start takes 16
    // characters and the slash one, so a fault at 2 in PT becomes 19, and the time missing after
    // 19970102 is reported at 17 + 8 = 25. A period needs times on both sides, so a bare date is
    // refused even though it is a sound DATE.
    expectRefusals(
        {
            {"19970101T180000Z", 16, "/"},
            {"19970101/19970102", 8, "time"},
            {"19970101T180000Z/", 17, "year"},
            {"19970101T180000Z/19970102", 25, "time"},
            {"19970101T180000Z/19970101T170000Z", 17, "before"},
            {"19970101T180000Z/-PT1H", 17, "negative"},
            {"19970101T180000Z/PT", 19, "after T"},
            {"19970101T250000Z/PT1H", 9, "hour"},
        },
        [](std::string_view text, LXICalendarFault* error) {
            return LXICalendarPeriod::withString(text, error).has_value();
        });
    // Times of different forms are not compared: a local end may lie before a UTC start.
    EXPECT_TRUE(LXICalendarPeriod::withString("19970101T180000Z/19970101T170000"));
}

TEST(PeriodValue, FactoriesRefuseDatesAndBackwardPeriods) {
    // Dereferenced unchecked, which holds because the texts are fixed and readable.
    const auto start = *LXICalendarDateTime::withString("19970101T180000Z");
    const auto earlier = *LXICalendarDateTime::withString("19970101T170000Z");
    const auto day = *LXICalendarDateTime::withString("19970101");
    // The factories apply the reader's rules to values made in code: no end before the start, no
    // bare date, no negative duration. The last check swaps the first pair to show that its order
    // alone was the reason.
    EXPECT_FALSE(LXICalendarPeriod::withEnd(start, earlier));
    EXPECT_FALSE(LXICalendarPeriod::withEnd(day, start));
    EXPECT_FALSE(LXICalendarPeriod::withDuration(start, *LXICalendarDuration::withString("-P1D")));
    EXPECT_TRUE(LXICalendarPeriod::withEnd(earlier, start));
}

// ----- UTC-OFFSET -----

TEST(UTCOffsetValue, ReadsAndWritesTheExamplesOfTheRFC) {
    struct Case {
        std::string_view text;
        // Shares its name with the chrono type, but hides it just inside this struct; the check
        // below still uses both.
        std::int64_t seconds;
        std::string_view written;
    };
    // Seconds are written when they are not zero: +053000 comes back as +0530, while -002539 keeps
    // all six digits. Its sign covers the whole number, so it is -(25 * 60 + 39) = -1539 seconds.
    const Case cases[] = {
        {"-0500", -5 * 3600, "-0500"},
        {"+0100", 3600, "+0100"},
        {"+0000", 0, "+0000"},
        {"+000000", 0, "+0000"},
        {"+053000", 19800, "+0530"},
        {"-002539", -(25 * 60 + 39), "-002539"},
        {"+2359", 23 * 3600 + 59 * 60, "+2359"},
        {"+1345", 13 * 3600 + 45 * 60, "+1345"},
    };
    for (const auto& c : cases) {
        const auto read = LXICalendarUTCOffset::withString(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->offset(), seconds{c.seconds}) << c.text;
        EXPECT_EQ(read->description(), c.written) << c.text;
    }
}

TEST(UTCOffsetValue, RefusesWithReasonAndPosition) {
    // Zero has one spelling: +0000 is read and -0000 is refused, with or without seconds. Seconds
    // come as two digits or not at all, so +01000 lacks a digit at 6, and +0100000 has one too
    // many at 7. The hours have their limit at 23, as on a clock.
    expectRefusals(
        {
            {"", 0, "+ or -"},
            {"0100", 0, "+ or -"},
            {"-0000", 0, "-0000"},
            {"-000000", 0, "-0000"},
            {"+01", 3, "digit"},
            {"+2400", 1, "hours"},
            {"+0160", 3, "minutes"},
            {"+010060", 5, "seconds"},
            {"+01000", 6, "digit"},
            {"+0100000", 7, "ends"},
            {"+01:00", 3, "digit"},
        },
        [](std::string_view text, LXICalendarFault* error) {
            return LXICalendarUTCOffset::withString(text, error).has_value();
        });
    // The text reaches no further than 23:59:59 either way, so a full day is refused on both
    // sides.
    EXPECT_FALSE(LXICalendarUTCOffset::withSeconds(hours{24}));
    EXPECT_FALSE(LXICalendarUTCOffset::withSeconds(-hours{24}));
    // One second is enough to need the long form, and the minus sign is kept although hours and
    // minutes are zero.
    EXPECT_EQ(LXICalendarUTCOffset::withSeconds(-seconds{1})->description(), "-000001");
}

} // namespace
