/*
 * Reads decimal text into integers and floats and writes them back. Both readers let
 * skipSpaceAndSign move a shared offset past the prefix, read a non-negative magnitude from there
 * and put the sign back last. The integer reader relies on where unsignedNumber leaves that offset
 * to tell text without digits from a number that is too large. The float reader first marks out
 * where the number ends and then gives std::from_chars exactly that stretch. The writers format
 * into a stack buffer and copy out what was used.
 */
#include "values/Numbers.hpp"

#include <array>
#include <charconv>
#include <limits>

namespace morvik::detail {

namespace {

// The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
// return.
bool isAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

bool unsignedNumber(std::string_view text, std::size_t& at, std::int64_t& number) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    if (at >= text.size() || !isDigit(text[at])) return false;
    number = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        // Tested before multiplying, because signed overflow is undefined. After
        // 922337203685477580 a 7 passes, as (largest - 7) / 10 is that same number; an 8 gives a
        // limit one lower and is refused.
        if (number > (largest - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

namespace {

// Moves past leading white space and an optional sign; true when the sign is '-'.
bool skipSpaceAndSign(std::string_view text, std::size_t& at) {
    while (at < text.size() && isAsciiWhiteSpace(text[at]))
        ++at;
    // The increment runs only once a sign is known to be there, and it steps over '+' as well as
    // '-'. One sign is taken: "--5" stops at the second '-' and reads as 0.
    return at < text.size() && (text[at] == '+' || text[at] == '-') && text[at++] == '-';
}

} // namespace

std::int64_t leadingInteger(std::string_view text) {
    std::size_t at = 0;
    const bool negative = skipSpaceAndSign(text, at);
    const std::size_t start = at;
    std::int64_t magnitude = 0;
    if (unsignedNumber(text, at, magnitude)) return negative ? -magnitude : magnitude;
    if (at == start) return 0;
    // Too large for 64 bits: the nearest bound, which for a negative number is -2^63 itself.
    return negative ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
}

float leadingFloat(std::string_view text) {
    std::size_t at = 0;
    const bool negative = skipSpaceAndSign(text, at);
    const std::size_t start = at;
    auto digitsFrom = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        return end;
    };
    const std::size_t integerEnd = digitsFrom(start);
    std::size_t end = integerEnd;
    std::size_t fractionEnd = integerEnd;
    if (end < text.size() && text[end] == '.') fractionEnd = digitsFrom(end + 1);
    const std::size_t integerDigits = integerEnd - start;
    // A point adds one to fractionEnd, which is taken off here; without a point the subtraction
    // would wrap. "5." has 0 fraction digits and still reads as 5.
    const std::size_t fractionDigits = fractionEnd > integerEnd ? fractionEnd - integerEnd - 1 : 0;
    if (integerDigits + fractionDigits == 0) return 0.0f;
    end = fractionEnd;
    long long exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            negativeExponent = text[e++] == '-';
        const std::size_t exponentEnd = digitsFrom(e);
        // An 'e' without digits after it is no exponent: "2em" reads as 2, with end left before
        // the 'e'.
        if (exponentEnd > e) {
            // Saturates far beyond the length of any text, so that the sign of magnitude +
            // exponent below stays exact however many digits come before the exponent.
            constexpr long long exponentBound = 1'000'000'000'000'000;
            for (std::size_t k = e; k < exponentEnd && exponent < exponentBound; ++k)
                exponent = exponent * 10 + (text[k] - '0');
            if (negativeExponent) exponent = -exponent;
            end = exponentEnd;
        }
    }
    const std::string_view number = text.substr(start, end - start);
    float value = 0.0f;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    // from_chars leaves value unchanged here, so the power of ten of the first non-zero digit
    // decides: "1e39" gives 0 + 39 and an infinity, "0.001e-50" gives -3 - 50 and 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range: an infinity when the number is large, 0 when it is tiny.
        long long magnitude = 0;
        bool found = false;
        for (std::size_t k = start; k < integerEnd && !found; ++k)
            if (text[k] != '0') {
                magnitude = static_cast<long long>(integerEnd - k) - 1;
                found = true;
            }
        for (std::size_t k = integerEnd + 1; k < fractionEnd && !found; ++k)
            if (text[k] != '0') {
                magnitude = -static_cast<long long>(k - integerEnd);
                found = true;
            }
        value = found && magnitude + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (result.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

void appendNumber(std::string& out, std::int64_t number) {
    std::array<char, 20> digits{}; // the 19 digits and the sign of the lowest number
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out.append(digits.data(), result.ptr);
}

std::string integerText(std::int64_t number) {
    std::string out;
    appendNumber(out, number);
    return out;
}

std::string floatText(float number) {
    // Also true for -0.0f, which is so written without a minus sign.
    if (number == 0.0f) return "0";
    std::array<char, 48> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::general, 7);
    return std::string(buffer.data(), result.ptr);
}

} // namespace morvik::detail
