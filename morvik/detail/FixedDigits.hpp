// Fixed-width decimal fields of the date and time texts (19970714T173000Z).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvik::detail {

// Appends `number` (0 or more) as exactly `width` digits, with leading zeros.
inline void appendDigits(std::string& out, int number, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i, number /= 10)
        digits[i] = static_cast<char>('0' + number % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

// Reads `width` ASCII digits at `at` (the caller has checked the length); -1 when any of them is
// not a digit.
inline int readDigits(std::string_view text, std::size_t at, std::size_t width) {
    int number = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

} // namespace morvik::detail
