// UTF-8 text services: characters and their UTF-16 length, the UTF-8 check, newline characters,
// and byte searches eight bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvik::detail {

// ----- eight bytes at a time -----

constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101ULL * byte;
}

inline std::uint64_t loadEightBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Nonzero exactly when one of the eight bytes of the word is zero.
constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
    return (word - everyByte(0x01)) & ~word & everyByte(0x80);
}

// The high bit set in each byte of the word that equals the byte (and perhaps in a byte above
// one that does: only the lowest flagged byte is exact).
constexpr std::uint64_t hasByte(std::uint64_t word, char byte) {
    return hasZeroByte(word ^ everyByte(static_cast<unsigned char>(byte)));
}

#if defined(__SSE2__)
// The sixteen bytes from `bytes` on (SSE2 is part of every x86-64), unaligned.
inline __m128i loadSixteenBytes(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// One bit for each byte of the block that equals one of the given bytes, the first byte lowest.
template <class... Bytes> unsigned bytesEqualTo(__m128i block, Bytes... bytes) {
    __m128i equal = _mm_setzero_si128();
    ((equal = _mm_or_si128(equal, _mm_cmpeq_epi8(block, _mm_set1_epi8(bytes)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(equal));
}
#endif

// The index of the first byte at or after `from` that is either character; npos when none is.
std::size_t findEither(std::string_view text, char first, char second, std::size_t from = 0);

// ----- characters -----

inline bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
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
    std::size_t expected = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        expected = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        expected = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        expected = 3;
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
// Appends the text with every CR LF, CR or LF replaced by the replacement.
void appendReplacingLineBreaks(std::string& out, std::string_view text,
                               std::string_view replacement);

// Reserves room for a text about to be written, with a hint to the system to back a large
// buffer with huge pages.
void reserveText(std::string& text, std::size_t capacity);

// Asks the system for the whole pages of text's room between the offsets from and to (clipped to
// its capacity) in one call, ahead of writing them, instead of one page fault each; nothing when
// the range's last page is already resident (a buffer reused from the heap). Only advice:
// where the system does not take it (before Linux 5.14, elsewhere), nothing changes.
void populateText(std::string& text, std::size_t from, std::size_t to);

} // namespace morvik::detail
