/*
 * Scans a text from left to right against the grammar of one value type. The checks move byte
 * offsets forward with the small helpers and return at the first mismatch, so a text with several
 * faults reports one. A result of nullopt means the form holds. Nothing is converted for the
 * caller or kept between calls, so the checks can run in any order; the GEO check runs the float
 * check on each half.
 */
#include "checks/ValueSyntax.hpp"

#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

namespace morvik::detail {

namespace {

// Plain ranges keep the answer independent of the locale, and bytes of multi-byte UTF-8 characters
// are not letters.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Digits from `at`; gives the offset after them.
std::size_t skipDigits(std::string_view text, std::size_t at) {
    // Without a digit at the start, the offset comes back unchanged; callers compare the two to
    // find a missing number.
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

std::size_t skipSign(std::string_view text) {
    return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

// The fault keeps only a view of the reason, so pass a string literal: a temporary string would
// dangle.
SyntaxCheck fault(std::string_view reason, std::size_t at) {
    return SyntaxFault{reason, at};
}

} // namespace

SyntaxCheck integerSyntax(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
    const std::size_t digits = skipSign(text);
    const std::size_t end = skipDigits(text, digits);
    if (end == digits) return fault("a digit was expected", digits);
    if (end != text.size()) return fault("only digits may follow", end);
    // More digits than any bound has are out of range whatever they say.
    if (end - digits > 18) return fault("the number is out of range", 0);
    // At most 18 digits get here, so the sum stays below 10^18 and neither it nor its negation can
    // overflow. Leading zeros count among the 18.
    std::int64_t number = 0;
    for (std::size_t at = digits; at < end; ++at)
        number = number * 10 + (text[at] - '0');
    if (text[0] == '-') number = -number;
    if (number < minimum || number > maximum) return fault("the number is out of range", 0);
    return std::nullopt;
}

SyntaxCheck floatSyntax(std::string_view text) {
    const std::size_t digits = skipSign(text);
    std::size_t end = skipDigits(text, digits);
    if (end == digits) return fault("a digit was expected", digits);
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = end + 1;
        end = skipDigits(text, fraction);
        // "5." fails here at offset 2: a point needs digits on both sides.
        if (end == fraction) return fault("a digit was expected after the point", fraction);
    }
    if (end != text.size()) return fault("a number ends with its digits", end);
    return std::nullopt;
}

SyntaxCheck geoSyntax(std::string_view text) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos)
        return fault("a latitude and a longitude need a ; between them", text.size());
    if (const auto latitude = floatSyntax(text.substr(0, semicolon))) return latitude;
    if (auto longitude = floatSyntax(text.substr(semicolon + 1))) {
        // The fault counts from the start of the longitude; shift it to the whole text. In "1.5;x"
        // offset 0 becomes 4.
        longitude->position += semicolon + 1;
        return longitude;
    }
    return std::nullopt;
}

SyntaxCheck booleanSyntax(std::string_view text) {
    if (equalsIgnoringCase(text, "TRUE") || equalsIgnoringCase(text, "FALSE")) return std::nullopt;
    return fault("TRUE or FALSE was expected", 0);
}

SyntaxCheck uriSyntax(std::string_view text) {
    if (text.empty() || !isAsciiLetter(text[0])) return fault("a URI starts with its scheme", 0);
    std::size_t at = 1;
    while (at < text.size() && (isAsciiLetter(text[at]) || isDigit(text[at]) || text[at] == '+' ||
                                text[at] == '-' || text[at] == '.'))
        ++at;
    if (at == text.size() || text[at] != ':') return fault("a URI's scheme ends with a colon", at);
    // Starts at the colon, and nothing need follow it. The unsigned cast keeps bytes from 0x80 up
    // from comparing as negative where char is signed.
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) < 0x20 || text[at] == 0x7F)
            return fault("a URI holds no control characters", at);
    return std::nullopt;
}

SyntaxCheck base64Syntax(std::string_view text) {
    const auto isBase64 = [](char c) {
        return isAsciiLetter(c) || isDigit(c) || c == '+' || c == '/';
    };
    std::size_t padding = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Padding may stand only in the last two places and as the third or fourth of its group:
        // "QQ==" passes, "Q===" fails at offset 1.
        if (c == '=' && at + 2 >= text.size() && at % 4 >= 2) {
            ++padding;
            continue;
        }
        // Once padding has begun, only more padding may follow: "QQ=A" fails at offset 3.
        if (padding != 0 || !isBase64(c)) return fault("not a base64 character here", at);
    }
    if (text.size() % 4 != 0)
        return fault("base64 comes in groups of four characters", text.size());
    return std::nullopt;
}

SyntaxCheck timeSyntax(std::string_view text) {
    const std::size_t end =
        text.size() == 7 && (text[6] == 'Z' || text[6] == 'z') ? 6 : text.size();
    if (end != 6 || skipDigits(text, 0) != 6) return fault("HHMMSS was expected", 0);
    // Reads two digits; the check above has made sure that offsets 0 to 5 are digits.
    const auto number = [&](std::size_t at) {
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    if (number(0) > 23) return fault("the hour is out of range", 0);
    if (number(2) > 59) return fault("the minute is out of range", 2);
    if (number(4) > 60) return fault("the second is out of range", 4);
    return std::nullopt;
}

SyntaxCheck requestStatusSyntax(std::string_view text) {
    std::size_t at = skipDigits(text, 0);
    if (at != 1) return fault("a status code starts with one digit", 0);
    int parts = 0;
    while (at < text.size() && text[at] == '.') {
        const std::size_t end = skipDigits(text, at + 1);
        if (end == at + 1) return fault("a digit was expected", at + 1);
        at = end;
        ++parts;
    }
    // Counts the numbers after the first: "2.0;Success" has one, "3.1.2;Text" two, and "2;Text"
    // fails with none.
    if (parts < 1 || parts > 2) return fault("a status code has two or three numbers", at);
    if (at == text.size() || text[at] != ';')
        return fault("a status code is followed by ; and its description", at);
    return std::nullopt;
}

bool isToken(std::string_view text) {
    // The loop below would accept an empty text.
    if (text.empty()) return false;
    for (const char c : text)
        if (!isAsciiLetter(c) && !isDigit(c) && c != '-') return false;
    return true;
}

} // namespace morvik::detail
