// A recurrence rule (RFC 5545 RECUR value, section 3.3.10) read into its parts and written back.
#pragma once

#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarFault.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class LXICalendarFrequency : std::int32_t {
    Secondly,
    Minutely,
    Hourly,
    Daily,
    Weekly,
    Monthly,
    Yearly,
};

// One BYDAY entry: a weekday with an optional ordinal (0: every such weekday; 20MO: ordinal 20,
// -1SU: ordinal -1).
struct LXICalendarWeekdayNumber {
    std::int32_t ordinal = 0;
    std::chrono::weekday weekday;
    friend bool operator==(const LXICalendarWeekdayNumber&,
                           const LXICalendarWeekdayNumber&) = default;
};

// What a rule does with a day its calendar lacks (RFC 7529 SKIP): a February 29th outside leap
// years, the 31st of a shorter month, a leap month in a common year.
enum class LXICalendarSkip : std::int32_t {
    Omit,     // no instance
    Backward, // the day (or month) before: the month's last day, the month without the L
    Forward,  // the day (or month) after: the next month's first day, the month after
};

struct LXICalendarRecurrenceRule {
    LXICalendarFrequency frequency = LXICalendarFrequency::Yearly;
    std::int64_t interval = 1;         // 1 to 2147483647
    std::optional<std::int64_t> count; // 1 to 2^63 - 1; never together with until
    // The UNTIL bound: a date, a floating date-time or a UTC date-time, never read zoned (UNTIL
    // has no TZID); a zoned one set by hand is written and bounded as floating.
    std::optional<LXICalendarDateTime> until;
    // The lists in the order of the text; empty is an absent part. Values are within their
    // ranges: seconds 0-60, minutes 0-59, hours 0-23, month days ±1-31, year days ±1-366,
    // week numbers ±1-53, months 1-12, set positions ±1-366, BYDAY ordinals ±1-53.
    std::vector<std::int32_t> bySecond, byMinute, byHour;
    std::vector<LXICalendarWeekdayNumber> byDay;
    std::vector<std::int32_t> byMonthDay, byYearDay, byWeekNo, byMonth, bySetPos;
    // BYMONTH's leap months, the numbers written with the suffix L (5L: the leap month after
    // month 5), 1-13, in the order of the text; written after the plain months.
    std::vector<std::int32_t> byLeapMonth;
    // RSCALE (RFC 7529): the calendar the rule counts its years, months and days in, by its CLDR
    // name in upper case (GREGORIAN, CHINESE, HEBREW, ...); empty when absent, which is the
    // Gregorian calendar. With RSCALE, months run 1-13.
    std::string scale;
    LXICalendarSkip skip = LXICalendarSkip::Omit;
    // True when SKIP was written: description() then writes it back even when it is OMIT.
    bool hasSkip = false;
    std::chrono::weekday weekStart = std::chrono::Monday;
    // True when WKST was written: description() then writes it back even when it is MO.
    bool hasWeekStart = false;

    // Reads a RECUR value. Part names and values are read without regard to case, in any order;
    // an empty part (a trailing ";") is skipped. A part given twice counts as its last one
    // (`FREQ=HOURLY;BYMINUTE=5;BYMINUTE=0,20` has minutes 0 and 20), as other readers take it;
    // `repeated`, when given, is then filled in with the first repeat's part name and position
    // (and left alone when no part repeats). Absent, with `fault` filled in when given, for a
    // text without FREQ, with an unknown part, an RSCALE naming a calendar this build does not
    // know (see isKnownScale), a value out of its range, a leap month or month 13 without RSCALE,
    // an empty list item, INTERVAL=0, COUNT=0 or both COUNT and UNTIL. Never throws.
    static std::optional<LXICalendarRecurrenceRule>
    ruleWithString(std::string_view text, LXICalendarFault* fault = nullptr,
                   LXICalendarFault* repeated = nullptr);

    // The rule as text, in a fixed order: RSCALE, FREQ, UNTIL or COUNT, INTERVAL (when not 1),
    // BYSECOND, BYMINUTE, BYHOUR, BYDAY, BYMONTHDAY, BYYEARDAY, BYWEEKNO, BYMONTH, BYSETPOS,
    // WKST, SKIP.
    std::string description() const;

    // Whether RSCALE may name `name` (any case): the calendars of CLDR that this build's ICU
    // computes, such as GREGORIAN, CHINESE, DANGI, HEBREW, ISLAMIC, ISLAMIC-CIVIL,
    // ISLAMIC-UMALQURA, PERSIAN, ETHIOPIC, COPTIC, INDIAN, BUDDHIST, JAPANESE and ROC.
    static bool isKnownScale(std::string_view name);
    // Whether the rule counts in the Gregorian calendar (no RSCALE, or GREGORIAN or ISO8601).
    bool isGregorian() const;

    friend bool operator==(const LXICalendarRecurrenceRule&,
                           const LXICalendarRecurrenceRule&) = default;
};
