#include "format/Text.hpp"

#include "format/Simd.hpp"

#include <bit>

namespace morvik::detail {

namespace {

// The byte length of a newline character at the start (or the end) of the text, 0 when none.
std::size_t newlineAtStart(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (text.starts_with("\xC2\x85")) return 2;
    if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

std::size_t newlineAtEnd(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text.back());
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (text.ends_with("\xC2\x85")) return 2;
    if (text.ends_with("\xE2\x80\xA8") || text.ends_with("\xE2\x80\xA9")) return 3;
    return 0;
}

} // namespace

std::size_t findEither(std::string_view text, char first, char second, std::size_t from) {
    std::size_t at = from;
#if defined(MORVIK_SIXTEEN_BYTES)
    // Sixteen bytes at a time; the lowest bit of the mask is the first match in the block.
    for (; at + 16 <= text.size(); at += 16)
        if (const auto mask = bytesEqualTo(loadSixteenBytes(text.data() + at), first, second))
            return at + static_cast<std::size_t>(std::countr_zero(mask));
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time; the lowest flagged byte of a word is the first match in it.
        for (; at + 8 <= text.size(); at += 8) {
            const auto word = loadEightBytes(text.data() + at);
            if (const auto flagged = hasByte(word, first) | hasByte(word, second))
                return at + firstFlaggedByte(flagged);
        }
    }
    for (; at < text.size(); ++at)
        if (text[at] == first || text[at] == second) return at;
    return std::string_view::npos;
}

std::string_view trimNewlines(std::string_view text) {
    while (const auto n = newlineAtStart(text))
        text.remove_prefix(n);
    while (const auto n = newlineAtEnd(text))
        text.remove_suffix(n);
    return text;
}

std::size_t lineStartBlankLength(std::string_view text) {
    // Nearly every name starts with a printable ASCII character, which begins no blank and no
    // newline character.
    if (!text.empty() && text[0] > ' ' && text[0] < 0x7F) return 0;
    std::size_t length = 0;
    for (;;) {
        const std::string_view rest = text.substr(length);
        if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
            ++length;
        else if (const auto n = newlineAtStart(rest))
            length += n;
        else
            return length;
    }
}

std::size_t trailingNewlinesLength(std::string_view text) {
    const std::size_t size = text.size();
    while (const auto n = newlineAtEnd(text))
        text.remove_suffix(n);
    return size - text.size();
}

std::uint64_t utf16Length(std::string_view text) {
    std::uint64_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = characterAt(text, at);
        units += c.units;
        at += c.bytes;
    }
    return units;
}

std::size_t invalidUTF8Offset(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time; in a block that is not all ASCII, straight to its first
        // byte that is not.
        if (i + 8 <= n) {
            const std::uint64_t notAscii = loadEightBytes(bytes.data() + i) & highBits;
            if (notAscii == 0) {
                i += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                i += firstFlaggedByte(notAscii);
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n) return i;
        if (s[i + 1] < low || s[i + 1] > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (!isContinuationByte(s[i + k])) return i;
        i += length;
    }
    return std::string_view::npos;
}

} // namespace morvik::detail
