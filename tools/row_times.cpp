/*
 * Turns instants and calendar values into fixed-width digits in a buffer of the caller's, without
 * a terminating zero. Both public writers split a time into its day and the seconds since that
 * day's start, let writeDay fill the first eight characters, and add the time of day and the Z
 * behind them. The day's digits stay in the object between calls, so runs of times on one day skip
 * the calendar arithmetic.
 */
#include "row_times.hpp"

#include <cstring>
#include <string>

namespace morvik_cli {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::local_days;
using std::chrono::local_seconds;

// "00" to "99", two characters each.
constexpr auto digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The number must be 0 to 99, as it indexes the table unchecked: 47 copies the two characters at
// offset 94, '4' and '7'.
void writePair(char* at, long number) {
    std::memcpy(at, &digitPairs[static_cast<std::size_t>(2 * number)], 2);
}

// THHMMSS of a time of day under 24 hours.
void writeTimeOfDay(char* at, long seconds) {
    at[0] = 'T';
    // For 45296 seconds the three pairs are 12, 34 and 56.
    writePair(at + 1, seconds / 3600);
    writePair(at + 3, seconds / 60 % 60);
    writePair(at + 5, seconds % 60);
}

} // namespace

bool RowTimes::writeDay(char* at, local_days day) {
    if (!known_ || day != day_) {
        const std::chrono::year_month_day date{day};
        const int year = static_cast<int>(date.year());
        // Beyond this range year / 100 would no longer be an index into the table of pairs.
        inRange_ = year >= 0 && year <= 9999;
        if (inRange_) {
            writePair(dayDigits_.data(), year / 100);
            writePair(dayDigits_.data() + 2, year % 100);
            writePair(dayDigits_.data() + 4, static_cast<unsigned>(date.month()));
            writePair(dayDigits_.data() + 6, static_cast<unsigned>(date.day()));
        }
        // Remembered for a day out of range too, so that asking again gives false without a new
        // conversion.
        day_ = day;
        known_ = true;
    }
    if (inRange_) std::memcpy(at, dayDigits_.data(), dayDigits_.size());
    return inRange_;
}

std::size_t RowTimes::writeUTC(char* at, std::chrono::sys_seconds instant) {
    const local_seconds time{instant.time_since_epoch()};
    // Rounds down, also before 1970: one second before the epoch falls on the day before, at 86399
    // seconds, which is written T235959.
    const auto day = floor<days>(time);
    if (!writeDay(at, day)) return 0;
    writeTimeOfDay(at + 8, (time - day).count());
    at[15] = 'Z';
    return 16;
}

std::size_t RowTimes::writeValue(char* at, const LXICalendarDateTime& value) {
    const auto time = value.localTime();
    const auto day = floor<days>(time);
    if (!writeDay(at, day)) {
        // Not reached for a value the library made; its own text is the answer all the same.
        std::string text;
        value.appendDescription(text);
        // Cut to the size callers reserve, so that the copy cannot run past their buffer.
        const auto length = std::min(text.size(), longest);
        std::memcpy(at, text.data(), length);
        return length;
    }
    if (value.isDate()) return 8;
    writeTimeOfDay(at + 8, (time - day).count());
    if (!value.isUTC()) return 15;
    at[15] = 'Z';
    return 16;
}

} // namespace morvik_cli
