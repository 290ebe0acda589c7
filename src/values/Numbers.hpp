// Numbers read from and written as text, independent of the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvik::detail {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one or more decimal digits at `at` into a non-negative 64-bit number, advancing `at`;
// false when there is no digit (`at` unmoved) or the number does not fit (`at` is then at the
// digit that made it too large). Every integer of the text forms is read with it.
bool unsignedNumber(std::string_view text, std::size_t& at, std::int64_t& number);
// Leading integer: white space, optional sign, ASCII digits; clamped to 64 bits; 0 when none.
std::int64_t leadingInteger(std::string_view text);
// Leading decimal number (point only, optional exponent); overflow gives an infinity, underflow
// 0; 0 when none.
float leadingFloat(std::string_view text);
// The number in decimal, without padding, with "-" before a negative one.
void appendNumber(std::string& out, std::int64_t number);
std::string integerText(std::int64_t number);
// 7 significant digits in the shortest of plain or exponent notation (0.5, 1.234568e+07).
std::string floatText(float number);

} // namespace morvik::detail
