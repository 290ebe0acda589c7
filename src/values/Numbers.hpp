// Numbers read from and written as text, independent of the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvik::detail {

// Leading integer: white space, optional sign, ASCII digits; clamped to 64 bits; 0 when none.
std::int64_t leadingInteger(std::string_view text);
// Leading decimal number (point only, optional exponent); overflow gives an infinity, underflow
// 0; 0 when none.
float leadingFloat(std::string_view text);
std::string integerText(std::int64_t number);
// 7 significant digits in the shortest of plain or exponent notation (0.5, 1.234568e+07).
std::string floatText(float number);

} // namespace morvik::detail
