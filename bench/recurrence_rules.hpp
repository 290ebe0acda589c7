// The recurrence rules the benchmarks expand, the same for Morvik, libical and dateutil
// (bench/recurrence_dateutil.py repeats this table).
#pragma once

namespace morvik_bench {

struct RecurrenceCase {
    const char* name;
    const char* start; // wall-clock DTSTART
    const char* rule;
    bool zoned; // DTSTART in America/New_York, every instance turned into an instant
};

inline constexpr RecurrenceCase recurrenceCases[] = {
    {"daily_100_years", "20000103T090000", "FREQ=DAILY;UNTIL=20991231T235959", false},
    {"weekly_mo_we_fr", "20000103T090000", "FREQ=WEEKLY;UNTIL=20991231T235959;BYDAY=MO,WE,FR",
     false},
    {"monthly_last_weekday", "20000131T090000",
     "FREQ=MONTHLY;UNTIL=20991231T235959;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", false},
    {"yearly_4th_thursday_nov", "20001123T090000",
     "FREQ=YEARLY;UNTIL=20991231T235959;BYDAY=4TH;BYMONTH=11", false},
    {"yearly_feb_29", "20000229T090000", "FREQ=YEARLY;UNTIL=23991231T235959", false},
    {"hourly_9_and_17", "20000103T090000", "FREQ=HOURLY;UNTIL=20091231T235959;BYHOUR=9,17", false},
    {"zoned_daily_dst", "20000103T090000", "FREQ=DAILY;UNTIL=20291231T235959Z", true},
    // RFC 7529 rules (dateutil has no RSCALE): the Gregorian one costs what yearly_feb_29 does,
    // the Chinese and Hebrew ones are reckoned by ICU.
    {"rscale_gregorian_feb_29", "20000229T090000",
     "RSCALE=GREGORIAN;FREQ=YEARLY;UNTIL=23991231T235959", false},
    {"rscale_chinese_new_year", "20130210T090000",
     "RSCALE=CHINESE;FREQ=YEARLY;UNTIL=21001231T235959", false},
    {"rscale_hebrew_adar_8", "20140208T090000",
     "RSCALE=HEBREW;FREQ=YEARLY;UNTIL=21001231T235959;BYMONTHDAY=8;BYMONTH=5L;SKIP=FORWARD", false},
    {"rscale_hebrew_monthly_30", "20140101T090000",
     "RSCALE=HEBREW;FREQ=MONTHLY;UNTIL=20501231T235959;BYMONTHDAY=30;SKIP=BACKWARD", false},
};

// The window case: a daily rule from 1990, asked for one week of 2030.
inline constexpr const char* windowStart = "19900101T090000";
inline constexpr const char* windowRule = "FREQ=DAILY";
inline constexpr const char* windowFrom = "20300107T000000";
inline constexpr int windowDays = 7;

} // namespace morvik_bench
