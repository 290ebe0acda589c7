// Recurrence rules: reading every rule part, writing back in a fixed order, and refusing
// malformed rules with a reason and the offset of the fault.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace std::chrono;

// The rules of RFC 5545 section 3.8.5.3, each written back as read (they are already in the
// writer's order), plus a few in another order or case, written back in the fixed order.
struct RoundTrip {
    // Kept as written by a producer, so names and values may be in any case, the parts in any
    // order, and a semicolon may trail.
    const char* text;
    const char* written; // nullptr: the text itself
};

// Each row goes through the reader and then the writer. The writer leaves out an INTERVAL of 1 and
// the plus sign of +1MO, drops a trailing semicolon and upper-cases names and values, yet keeps
// WKST=MO. BYHOUR=8;BYMINUTE=30 comes back as BYMINUTE=30;BYHOUR=8. In the row with
// COUNT=9223372036854775807 two adjacent literals join into one rule that ends in
// BYYEARDAY=-366,366.
const RoundTrip roundTrips[] = {
    {"FREQ=DAILY;COUNT=10", nullptr},
    {"FREQ=DAILY;UNTIL=19971224T000000Z", nullptr},
    {"FREQ=DAILY;INTERVAL=2", nullptr},
    {"FREQ=DAILY;COUNT=5;INTERVAL=10", nullptr},
    {"FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", nullptr},
    {"FREQ=YEARLY;UNTIL=20000131T140000Z;BYDAY=SU,MO,TU,WE,TH,FR,SA;BYMONTH=1", nullptr},
    {"FREQ=WEEKLY;COUNT=10", nullptr},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=SU", nullptr},
    {"FREQ=WEEKLY;UNTIL=19971007T000000Z;BYDAY=TU,TH;WKST=SU", nullptr},
    {"FREQ=MONTHLY;COUNT=10;BYDAY=1FR", nullptr},
    {"FREQ=MONTHLY;COUNT=6;INTERVAL=2;BYDAY=1SU,-1SU", nullptr},
    {"FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", nullptr},
    {"FREQ=MONTHLY;BYMONTHDAY=-3", nullptr},
    {"FREQ=YEARLY;COUNT=9223372036854775807;INTERVAL=2147483647;BYDAY=-53MO,53SU;BYYEARDAY=-366,"
     "366",
     nullptr},
    {"FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", nullptr},
    {"FREQ=YEARLY;COUNT=10;INTERVAL=3;BYYEARDAY=1,100,200", nullptr},
    {"FREQ=YEARLY;BYDAY=20MO", nullptr},
    {"FREQ=YEARLY;BYDAY=MO;BYWEEKNO=20", nullptr},
    {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", nullptr},
    {"FREQ=YEARLY;INTERVAL=4;BYHOUR=8;BYMINUTE=30;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8;BYMONTH=11",
     "FREQ=YEARLY;INTERVAL=4;BYMINUTE=30;BYHOUR=8;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8;BYMONTH=11"},
    {"FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", nullptr},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", nullptr},
    {"FREQ=HOURLY;UNTIL=19970902T170000Z;INTERVAL=3", nullptr},
    {"FREQ=MINUTELY;COUNT=4;INTERVAL=15", nullptr},
    {"FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", nullptr},
    {"FREQ=MONTHLY;COUNT=5;BYMONTHDAY=15,30", nullptr},
    {"FREQ=SECONDLY;BYSECOND=0,60", nullptr},
    {"FREQ=YEARLY;UNTIL=20300101", nullptr},
    {"FREQ=YEARLY;UNTIL=20300101T120000", nullptr},
    {"FREQ=WEEKLY;WKST=MO", nullptr},
    {"WKST=SU;BYDAY=+1MO,-53SU;FREQ=YEARLY", "FREQ=YEARLY;BYDAY=1MO,-53SU;WKST=SU"},
    {"freq=weekly;byday=mo,we;interval=1", "FREQ=WEEKLY;BYDAY=MO,WE"},
    {"FREQ=DAILY;COUNT=3;", "FREQ=DAILY;COUNT=3"},
    {"BYSETPOS=+1;BYMONTH=12;FREQ=MONTHLY;BYDAY=FR", "FREQ=MONTHLY;BYDAY=FR;BYMONTH=12;BYSETPOS=1"},
    // RSCALE and SKIP (RFC 7529): RSCALE first, SKIP last, leap months after the plain ones.
    {"RSCALE=CHINESE;FREQ=YEARLY", nullptr},
    {"RSCALE=HEBREW;FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=5L;SKIP=FORWARD", nullptr},
    {"RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13", nullptr},
    {"rscale=islamic-civil;skip=omit;freq=yearly;bymonth=5l,6",
     "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYMONTH=6,5L;SKIP=OMIT"},
    {"FREQ=MONTHLY;SKIP=BACKWARD", nullptr},
};

// Two checks per row: the exact text pins the order of the parts, and a second reading shows that
// what the writer leaves out, such as INTERVAL=1, loses nothing.
TEST(RecurrenceRuleReading, RulesAreWrittenBackInTheFixedOrder) {
    for (const auto& c : roundTrips) {
        // Declared inside the loop so that a failing row prints its own reason and not one left by
        // an earlier row.
        LXICalendarFault fault;
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.text, &fault);
        // The rule is dereferenced below, so a refused text has to leave the test here; the rows
        // after it are then not run.
        ASSERT_TRUE(rule) << c.text << ": " << fault.reason << " at " << fault.position;
        EXPECT_EQ(rule->description(), c.written ? c.written : c.text);
        // The two results are compared whole, without dereferencing the new one, so a description
        // that cannot be read back fails the comparison.
        EXPECT_EQ(LXICalendarRecurrenceRule::ruleWithString(rule->description()), rule) << c.text;
    }
}

// A rule set by hand outside the ranges is still written whole, the lowest numbers included.
TEST(RecurrenceRuleReading, NumbersOutsideTheRangesAreWrittenAsSet) {
    // The frequency is left alone: a new rule is yearly, which is why the expected text opens with
    // FREQ=YEARLY.
    LXICalendarRecurrenceRule rule;
    // The lowest 64-bit number has no positive counterpart, so a writer that negated it to print a
    // minus sign and digits would overflow.
    rule.count = std::numeric_limits<std::int64_t>::min();
    rule.interval = -2;
    // The first number is the same edge for 32 bits. The second is past the reader's limit, which
    // already refuses -32.
    rule.byMonthDay = {std::numeric_limits<std::int32_t>::min(), -40};
    // The writer neither clamps nor refuses, so code that fills the fields itself can get a text
    // that ruleWithString would not take back.
    EXPECT_EQ(rule.description(),
              "FREQ=YEARLY;COUNT=-9223372036854775808;INTERVAL=-2;BYMONTHDAY=-2147483648,-40");
}

// The values differ from part to part, so a number stored in the wrong field shows up. The parts
// are also not in the writer's order, since INTERVAL stands before COUNT here.
TEST(RecurrenceRuleReading, PartsLandInTheirFields) {
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(
        "FREQ=MONTHLY;INTERVAL=2;COUNT=7;BYDAY=-1SU,2MO,TH;BYMONTHDAY=-3,15;BYSETPOS=-1;WKST=SU");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->frequency, LXICalendarFrequency::Monthly);
    EXPECT_EQ(rule->interval, 2);
    EXPECT_EQ(rule->count, 7);
    // A rule may carry COUNT or UNTIL but not both, so the end time has to stay unset here.
    EXPECT_FALSE(rule->until);
    // A weekday without a number is held with 0. That cannot clash with a number from a text,
    // because the reader refuses 0MO. The list keeps the order of the text: -1, 2, then 0.
    const std::vector<LXICalendarWeekdayNumber> days{{-1, Sunday}, {2, Monday}, {0, Thursday}};
    EXPECT_EQ(rule->byDay, days);
    EXPECT_EQ(rule->byMonthDay, (std::vector<std::int32_t>{-3, 15}));
    EXPECT_EQ(rule->bySetPos, (std::vector<std::int32_t>{-1}));
    // The field must tell an absent WKST from WKST=MO, since the round trips write the second back
    // and add nothing for the first.
    EXPECT_EQ(rule->weekStart, Sunday);
}

// RSCALE names the calendars of CLDR that ICU computes, in any case; no RSCALE, GREGORIAN and
// ISO8601 are the Gregorian calendar.
TEST(RecurrenceRuleReading, ScalesAreTheCalendarsICUKnows) {
    // The mixed case is deliberate: a name must be known in lower case as well as in upper case.
    for (const char* name :
         {"GREGORIAN", "chinese", "DANGI", "HEBREW", "ETHIOPIC", "COPTIC", "INDIAN", "ISLAMIC",
          "ISLAMIC-CIVIL", "ISLAMIC-UMALQURA", "PERSIAN", "BUDDHIST", "JAPANESE", "ROC", "ISO8601"})
        EXPECT_TRUE(LXICalendarRecurrenceRule::isKnownScale(name)) << name;
    // The whole name has to match. A known name with a suffix or a trailing space is as unknown as
    // an empty one.
    for (const char* name : {"", "MARTIAN", "GREGORIAN-X", "CHINESE "})
        EXPECT_FALSE(LXICalendarRecurrenceRule::isKnownScale(name)) << name;
    // Gives true for a Gregorian rule. The result of the reading is dereferenced unchecked, so
    // pass only texts that the reader accepts.
    const auto scaled = [](const char* text) {
        return LXICalendarRecurrenceRule::ruleWithString(text)->isGregorian();
    };
    EXPECT_TRUE(scaled("FREQ=DAILY"));
    EXPECT_TRUE(scaled("RSCALE=gregorian;FREQ=DAILY"));
    // ISO8601 is a scale of its own name, yet it counts as Gregorian; testing the scale for
    // GREGORIAN alone would miss it.
    EXPECT_TRUE(scaled("RSCALE=ISO8601;FREQ=DAILY"));
    EXPECT_FALSE(scaled("RSCALE=HEBREW;FREQ=DAILY"));
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(
        "RSCALE=Chinese;FREQ=YEARLY;BYMONTH=6L,1;SKIP=backward");
    ASSERT_TRUE(rule);
    // The scale is stored in upper case however it was written, so code may compare it with
    // upper-case names.
    EXPECT_EQ(rule->scale, "CHINESE");
    // One BYMONTH list fills two fields: from 6L,1 the plain month 1 goes here and 6L goes to
    // byLeapMonth as a bare 6. Code that looks at byMonth alone misses the leap months, and the
    // order between the two kinds is not kept.
    EXPECT_EQ(rule->byMonth, std::vector<std::int32_t>{1});
    EXPECT_EQ(rule->byLeapMonth, std::vector<std::int32_t>{6});
    EXPECT_EQ(rule->skip, LXICalendarSkip::Backward);
}

TEST(RecurrenceRuleReading, UntilKeepsItsForm) {
    struct Case {
        const char* text;
        local_seconds time;
        // The two flags tell three forms apart: a date sets the first, a UTC time the second, and
        // a local time without a zone neither.
        bool isDate, isUTC;
    };
    // The expected times are built from calendar days plus hours, not by the reader, so an error
    // in the reader cannot hide in them.
    const Case cases[] = {
        {"19971224", local_days{1997y / 12 / 24}, true, false},
        {"19971224T093000", local_days{1997y / 12 / 24} + 9h + 30min, false, false},
        {"19971224T235959Z", local_days{1997y / 12 / 24} + 23h + 59min + 59s, false, true},
        {"20000229T000000Z", local_days{2000y / 2 / 29}, false, true},
    };
    for (const auto& c : cases) {
        const auto rule =
            LXICalendarRecurrenceRule::ruleWithString(std::string("FREQ=DAILY;UNTIL=") + c.text);
        // Checks both levels before the dereference below: the rule may be refused, or be read
        // without an end.
        ASSERT_TRUE(rule && rule->until) << c.text;
        const auto& until = *rule->until;
        // localTime() holds the digits of the text in every form, also for UTC: 19971224T235959Z
        // gives 23:59:59 with no shift to another zone.
        EXPECT_EQ(until.localTime(), c.time) << c.text;
        EXPECT_EQ(until.isDate(), c.isDate) << c.text;
        EXPECT_EQ(until.isUTC(), c.isUTC) << c.text;
        EXPECT_EQ(until.description(), c.text);
    }
}

// A part given twice counts as its last one (python-dateutil reads such rules so; libical 3.0
// refuses them), and the first repeat is told to the caller with its position.
TEST(RecurrenceRuleReading, ARepeatedPartCountsAsItsLast) {
    struct Case {
        const char* text;
        const char* written;
        // The full note for the first repeat. It names the part in upper case even where the text
        // has byday.
        const char* repeat;
        std::size_t position;
    };
    // The position is where the name of the repeated part starts: FREQ=HOURLY; takes 12 characters
    // and BYMINUTE=5; takes 11, which gives 23. In the third row BYDAY comes back again at 32, and
    // in the last WKST repeats too, but the note stays with the first repeat.
    const Case cases[] = {
        {"FREQ=HOURLY;BYMINUTE=5;BYMINUTE=0,20,40", "FREQ=HOURLY;BYMINUTE=0,20,40",
         "repeated rule part BYMINUTE: the last one is used", 23},
        {"FREQ=DAILY;FREQ=WEEKLY;COUNT=3", "FREQ=WEEKLY;COUNT=3",
         "repeated rule part FREQ: the last one is used", 11},
        {"FREQ=DAILY;BYDAY=MO,WE;byday=TU;BYDAY=FR", "FREQ=DAILY;BYDAY=FR",
         "repeated rule part BYDAY: the last one is used", 23},
        {"FREQ=YEARLY;COUNT=2;COUNT=5;WKST=SU;WKST=MO", "FREQ=YEARLY;COUNT=5;WKST=MO",
         "repeated rule part COUNT: the last one is used", 20},
    };
    for (const auto& c : cases) {
        LXICalendarFault repeated;
        // A repeat goes to the third argument and not to the fault in the second, because the rule
        // is still accepted.
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.text, nullptr, &repeated);
        ASSERT_TRUE(rule) << c.text;
        EXPECT_EQ(rule->description(), c.written);
        EXPECT_EQ(repeated.reason, c.repeat) << c.text;
        EXPECT_EQ(repeated.position, c.position) << c.text;
    }
    // A repeat still has to read: its fault refuses the rule.
    LXICalendarFault fault;
    // The first BYHOUR is sound and the second is not, so a repeat is checked as strictly as a
    // first part.
    EXPECT_FALSE(
        LXICalendarRecurrenceRule::ruleWithString("FREQ=DAILY;BYHOUR=1;BYHOUR=25", &fault));
    EXPECT_EQ(fault.reason, "BYHOUR: 25 is out of range");
    // A rule without repeats leaves the note alone.
    LXICalendarFault untouched("kept", 7);
    // A caller that reuses one object for several rules has to clear it between them, or a note
    // from an earlier rule looks like one about the current rule.
    EXPECT_TRUE(LXICalendarRecurrenceRule::ruleWithString("FREQ=DAILY", nullptr, &untouched));
    EXPECT_EQ(untouched.reason, "kept");
}

struct Refusal {
    const char* text;
    // Compared as a whole, so rewording a reason in the reader means changing it here too.
    const char* reason;
    // Zero-based offset into the rule. It points at the faulty value or list item, at the name for
    // an unknown part or one without '=', and is 0 for faults of the whole rule, such as a missing
    // FREQ.
    std::size_t position;
};

// In BYMONTH=3,5L the list starts at 20, so its second item is reported at 22. Faults in UNTIL
// count from the start of the rule: the month missing after 2000 is 4 characters into a value that
// starts at 18, hence 22. A number too long to be held at all gets another reason than one that is
// merely outside its range. The limit of BYMONTH depends on RSCALE: 13 is refused without it, and
// 14 even with it.
const Refusal refusals[] = {
    {"", "no FREQ", 0},
    {"COUNT=3", "no FREQ", 0},
    {"FREQ=DAILY;INTERVAL=0", "INTERVAL: 0 is out of range", 20},
    {"FREQ=DAILY;INTERVAL=2147483648", "INTERVAL: 2147483648 is out of range", 20},
    {"FREQ=DAILY;COUNT=0", "COUNT: 0 is out of range", 17},
    {"FREQ=DAILY;COUNT=99999999999999999999", "COUNT: number out of range", 17},
    {"FREQ=DAILY;COUNT=-1", "COUNT: not a number", 17},
    {"FREQ=DAILY;COUNT=2;UNTIL=20000101", "both COUNT and UNTIL", 0},
    {"FREQ=DAILY;RSCALE=MARTIAN", "RSCALE: no calendar is named MARTIAN", 18},
    {"FREQ=DAILY;RSCALE=", "RSCALE: no calendar is named ", 18},
    {"RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=14", "BYMONTH: 14 is out of range", 34},
    {"RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=5,L", "BYMONTH: a number is missing", 37},
    {"RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=5LL", "BYMONTH: not a number", 36},
    {"FREQ=YEARLY;BYMONTH=3,5L", "BYMONTH: 5L is out of range without RSCALE", 22},
    {"FREQ=YEARLY;SKIP=SIDEWAYS", "SKIP: not OMIT, BACKWARD or FORWARD", 17},
    {"FREQ=DAILY;X-NAME=1", "unknown rule part X-NAME", 11},
    {"FREQ=FORTNIGHTLY", "FREQ: unknown frequency", 5},
    {"FREQ=DAILY;BYHOUR", "rule part without '='", 11},
    {"FREQ=DAILY;BYSECOND=61", "BYSECOND: 61 is out of range", 20},
    {"FREQ=DAILY;BYMINUTE=60", "BYMINUTE: 60 is out of range", 20},
    {"FREQ=DAILY;BYHOUR=24", "BYHOUR: 24 is out of range", 18},
    {"FREQ=DAILY;BYHOUR=1,,2", "BYHOUR: empty list item", 20},
    {"FREQ=DAILY;BYHOUR=", "BYHOUR: empty list item", 18},
    {"FREQ=MONTHLY;BYMONTHDAY=0", "BYMONTHDAY: 0 is out of range", 24},
    {"FREQ=MONTHLY;BYMONTHDAY=-32", "BYMONTHDAY: -32 is out of range", 24},
    {"FREQ=YEARLY;BYYEARDAY=367", "BYYEARDAY: 367 is out of range", 22},
    {"FREQ=YEARLY;BYWEEKNO=54", "BYWEEKNO: 54 is out of range", 21},
    {"FREQ=YEARLY;BYMONTH=13", "BYMONTH: 13 is out of range without RSCALE", 20},
    {"FREQ=YEARLY;BYMONTH=-1", "BYMONTH: not a number", 20},
    {"FREQ=YEARLY;BYSETPOS=0", "BYSETPOS: 0 is out of range", 21},
    {"FREQ=YEARLY;BYDAY=54MO", "BYDAY: 54 is out of range", 18},
    {"FREQ=YEARLY;BYDAY=0MO", "BYDAY: 0 is out of range", 18},
    {"FREQ=YEARLY;BYDAY=MO,1XX", "BYDAY: not a weekday", 22},
    {"FREQ=YEARLY;BYDAY=M", "BYDAY: not a weekday", 18},
    {"FREQ=YEARLY;BYDAY=+MO", "BYDAY: a number is missing", 18},
    {"FREQ=YEARLY;WKST=XX", "WKST: not a weekday", 17},
    {"FREQ=YEARLY;UNTIL=2000", "UNTIL: a digit of the month was expected", 22},
    {"FREQ=YEARLY;UNTIL=20000230", "UNTIL: the day does not exist in that month", 24},
    {"FREQ=YEARLY;UNTIL=20000101T250000Z", "UNTIL: the hour is out of range", 27},
    {"FREQ=YEARLY;UNTIL=20000101T235960Z", "UNTIL: a leap second cannot be held", 31},
    {"FREQ=YEARLY;UNTIL=20000101X000000", "UNTIL: a T was expected between the date and the time",
     26},
    {"FREQ=YEARLY;UNTIL=20000101T000000+", "UNTIL: only a Z may follow the time", 33},
};

TEST(RecurrenceRuleReading, MalformedRulesAreRefusedWithReasonAndPosition) {
    for (const auto& c : refusals) {
        // A fresh object for each row; otherwise a refusal that set nothing would pass on the
        // reason of the row before.
        LXICalendarFault fault;
        EXPECT_FALSE(LXICalendarRecurrenceRule::ruleWithString(c.text, &fault)) << c.text;
        EXPECT_EQ(fault.reason, c.reason) << c.text;
        EXPECT_EQ(fault.position, c.position) << c.text;
    }
}

} // namespace
