// The START and END texts of the listing's rows, made without a value or a string per row: a
// listing writes millions of them.
#pragma once

#include <morvik/morvik.hpp>

#include <array>
#include <chrono>
#include <cstddef>

namespace morvik_cli {

// Writes times in the forms of the library's text (YYYYMMDD, YYYYMMDDTHHMMSS, with Z for UTC).
// Digits are written in pairs from a table; a day's eight are kept while the next times fall
// on it (hourly rules, the end of an instance on its start's day).
class RowTimes {
public:
    // The longest text written: YYYYMMDDTHHMMSSZ.
    static constexpr std::size_t longest = 16;

    // Writes the instant's UTC text at `at`; gives its length, 0 for an instant outside years
    // 0000 to 9999, which has no text.
    std::size_t writeUTC(char* at, std::chrono::sys_seconds instant);
    // Writes the value's own text (its wall-clock time, without a zone's name) at `at`; gives its
    // length.
    std::size_t writeValue(char* at, const LXICalendarDateTime& value);

private:
    // Writes the day's digits at `at`; false for a day outside years 0000 to 9999.
    bool writeDay(char* at, std::chrono::local_days day);

    std::chrono::local_days day_{};
    std::array<char, 8> dayDigits_{};
    bool known_ = false, inRange_ = false;
};

} // namespace morvik_cli
