// The row writer's times against the library's own text of the same values: the writer keeps a
// day's digits between rows and writes the rest from digit pairs, so it is held to the text
// LXICalendarDateTime writes on instants around every place a cached day or a field changes.
#include "../../tools/row_times.hpp"
#include "../support/seeded_sequence.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using morvik_cli::RowTimes;

std::string utcText(RowTimes& times, sys_seconds instant) {
    char text[RowTimes::longest];
    return {text, times.writeUTC(text, instant)};
}

std::string valueText(RowTimes& times, const LXICalendarDateTime& value) {
    char text[RowTimes::longest];
    return {text, times.writeValue(text, value)};
}

// The instants of the test: the ends of years 0000 and 9999, just outside them, the turns of days,
// months, leap days and centuries, runs within one day and across days, and seeded ones.
std::vector<sys_seconds> instants() {
    std::vector<sys_seconds> list;
    const sys_seconds first = sys_days{year{0} / January / 1};
    const sys_seconds last =
        sys_days{year{9999} / December / 31} + hours{23} + minutes{59} + seconds{59};
    for (const auto at : {first, last})
        for (const auto step : {seconds{-1}, seconds{0}, seconds{1}})
            list.push_back(at + step);
    for (const auto day :
         {sys_days{year{1900} / February / 28}, sys_days{year{2000} / February / 29},
          sys_days{year{2024} / December / 31}, sys_days{year{1969} / December / 31}})
        for (int step = -2; step <= 2; ++step)
            list.push_back(sys_seconds{day} + hours{24} + seconds{step});
    // Two hours apart within a day, then daily: the cached day kept, then replaced.
    for (int i = 0; i < 30; ++i)
        list.push_back(sys_days{year{1997} / July / 14} + hours{2 * i} + minutes{i});
    morvik_test::SeededSequence sequence(20240301);
    for (int i = 0; i < 2000; ++i)
        list.push_back(first + seconds{static_cast<long long>(sequence.below(
                                   static_cast<std::size_t>((last - first).count())))});
    return list;
}

TEST(RowTimes, UTCTextsAreTheLibrarysForEveryInstant) {
    RowTimes times;
    for (const auto instant : instants()) {
        SCOPED_TRACE(instant.time_since_epoch().count());
        const auto value = LXICalendarDateTime::utc(instant);
        // Outside years 0000 to 9999 there is no text, and the field stays empty.
        EXPECT_EQ(utcText(times, instant), value ? value->description() : "");
    }
}

TEST(RowTimes, ValueTextsAreTheLibrarysInEveryForm) {
    RowTimes times;
    for (const auto instant : instants()) {
        const local_seconds local{instant.time_since_epoch()};
        SCOPED_TRACE(instant.time_since_epoch().count());
        // Every instant of the list lies in years 0000 to 9999 but those just outside them.
        if (!LXICalendarDateTime::utc(instant)) continue;
        for (const auto form :
             {LXICalendarDateTime::Form::date, LXICalendarDateTime::Form::floating,
              LXICalendarDateTime::Form::utc, LXICalendarDateTime::Form::zoned}) {
            const auto value = LXICalendarDateTime::withForm(form, local, "Europe/Berlin");
            ASSERT_TRUE(value);
            EXPECT_EQ(valueText(times, *value), value->description());
        }
    }
}

} // namespace
