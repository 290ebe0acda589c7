// UTF-8 text services: characters and their UTF-16 length, the UTF-8 check, newline characters,
// and the search for either of two bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvik::detail {

// ----- searches -----

// The index of the first byte at or after `from` that is either character; npos when none is.
std::size_t findEither(std::string_view text, char first, char second, std::size_t from = 0);

// ----- characters -----

inline bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The continuation bytes that a lead byte takes: 0 for a byte that leads no sequence (ASCII, a
// continuation byte, C0, C1, F5 and above).
constexpr std::size_t continuationBytesOfLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

struct Character {
    std::size_t bytes;
    std::uint64_t units;
};

// The character that starts at `at`: a well-formed lead byte with its continuation bytes (one
// UTF-16 unit, two for a 4-byte sequence), or a byte that starts no sequence, which counts one
// unit together with the continuation bytes that follow it, even when they are too few. Never
// reads past the end of the text.
// Inline: the folding of every written line calls it once per character that is not ASCII.
inline Character characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, 1};
    const std::size_t expected = continuationBytesOfLead(lead);
    std::size_t found = 0;
    while (found < expected && at + 1 + found < text.size() &&
           isContinuationByte(static_cast<unsigned char>(text[at + 1 + found])))
        ++found;
    if (found < expected) return {1 + found, 1};
    return {1 + found, expected == 3 ? 2u : 1u};
}

// The number of UTF-16 code units of UTF-8 text, counted as characterAt counts them.
std::uint64_t utf16Length(std::string_view text);

// The byte offset at which the text stops being well-formed UTF-8 (an overlong form, a
// surrogate, a value past U+10FFFF, a missing or stray continuation byte); npos when it is
// well-formed throughout.
std::size_t invalidUTF8Offset(std::string_view bytes);
inline bool isValidUTF8(std::string_view bytes) {
    return invalidUTF8Offset(bytes) == std::string_view::npos;
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The bytes without a leading UTF-8 byte-order mark.
inline std::string_view dropByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    return bytes;
}

// ----- newline characters and blanks -----

// The text without newline characters (U+000A..U+000D, U+0085, U+2028, U+2029) at either end.
std::string_view trimNewlines(std::string_view text);
// The byte length of the spaces, tabs and newline characters that begin the text.
std::size_t lineStartBlankLength(std::string_view text);
// The byte length of the newline characters that end the text.
std::size_t trailingNewlinesLength(std::string_view text);

} // namespace morvik::detail
