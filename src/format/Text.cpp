#include "format/Text.hpp"

#include "platform/Pages.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

// The first CR or LF at or after `from`, or npos.
std::size_t findLineBreak(std::string_view text, std::size_t from) {
    return findEither(text, '\r', '\n', from);
}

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
#if defined(__SSE2__)
    // Sixteen bytes at a time (SSE2 is part of every x86-64); the lowest bit of the mask is the
    // first match in the block.
    for (; at + 16 <= text.size(); at += 16)
        if (const auto mask = bytesEqualTo(loadSixteenBytes(text.data() + at), first, second))
            return at + static_cast<std::size_t>(std::countr_zero(mask));
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time; the lowest flagged byte of a word is the first match in it.
        for (; at + 8 <= text.size(); at += 8) {
            const auto word = loadEightBytes(text.data() + at);
            if (const auto flagged = hasByte(word, first) | hasByte(word, second))
                return at + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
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
            std::uint64_t block;
            std::memcpy(&block, s + i, 8);
            const std::uint64_t notAscii = block & 0x8080808080808080ULL;
            if (notAscii == 0) {
                i += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<std::size_t>(std::countr_zero(notAscii)) / 8;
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

namespace {

// Appends the text up to its first CR or LF and returns that offset; appends all of it and
// returns npos when it has none. One pass: each block is stored as it is searched.
std::size_t copyUpToLineBreak(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const auto block = loadSixteenBytes(text.data() + at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
        if (const auto mask = bytesEqualTo(block, '\r', '\n')) {
            at += static_cast<std::size_t>(std::countr_zero(mask));
            out.resize(start + at);
            return at;
        }
    }
    // The last bytes: the block that ends with the text, overlapping the bytes already copied,
    // in place of a byte-at-a-time loop.
    if (at < text.size() && text.size() >= 16) {
        const std::size_t last = text.size() - 16;
        const auto block = loadSixteenBytes(text.data() + last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last), block);
        if (const auto mask = bytesEqualTo(block, '\r', '\n') >> (at - last)) {
            at += static_cast<std::size_t>(std::countr_zero(mask));
            out.resize(start + at);
            return at;
        }
        return std::string_view::npos;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // A text of 8 to 15 bytes (most names, many values): its first and its last eight bytes.
        // The lowest flagged byte of a word is the first line break in it, and the bytes the two
        // words share hold none when the first word has none.
        if (at == 0 && text.size() >= 8 && text.size() < 16) {
            const std::size_t last = text.size() - 8;
            const auto first = loadEightBytes(text.data()),
                       final = loadEightBytes(text.data() + last);
            std::memcpy(to, &first, 8);
            std::memcpy(to + last, &final, 8);
            std::size_t found = std::string_view::npos;
            if (const auto flagged = hasByte(first, '\r') | hasByte(first, '\n'))
                found = static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            else if (const auto flagged = hasByte(final, '\r') | hasByte(final, '\n'))
                found = last + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            if (found != std::string_view::npos) out.resize(start + found);
            return found;
        }
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r' || c == '\n') {
            out.resize(start + at);
            return at;
        }
        to[at] = c;
    }
    return std::string_view::npos;
}

} // namespace

void appendReplacingLineBreaks(std::string& out, std::string_view text,
                               std::string_view replacement) {
    std::size_t at = copyUpToLineBreak(out, text);
    if (at == std::string_view::npos) return;
    std::size_t done = at;
    while (at != std::string_view::npos) {
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = at + 1;
        if (text[at] == '\r' && done < text.size() && text[done] == '\n') ++done;
        at = findLineBreak(text, done);
    }
    out.append(text.substr(done));
}

void reserveText(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
    // A large buffer is filled front to back: in huge pages that costs a few dozen page faults
    // instead of many thousands. Only advice: when it is not taken, nothing changes.
    constexpr std::size_t large = std::size_t{8} << 20;
    if (text.capacity() >= large) adviseHugePages(text.data(), text.data() + text.capacity());
}

void populateText(std::string& text, std::size_t from, std::size_t to) {
    to = std::min(to, text.capacity());
    if (from >= to) return;
    // A buffer the heap hands out again may already be resident: asking for its pages would
    // walk their page tables for nothing. Pages are written front to back, so the range's last
    // byte stands for the range.
    if (isPageResident(reinterpret_cast<std::uintptr_t>(text.data() + to - 1))) return;
    populatePages(text.data() + from, text.data() + to);
}

} // namespace morvik::detail
