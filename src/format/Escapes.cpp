#include "format/Escapes.hpp"

#include "format/Simd.hpp"
#include "format/Text.hpp"

#include <bit>

namespace morvik::detail {

namespace {

// Appends the text up to its first CR or LF and returns that offset; appends all of it and
// returns npos when it has none. One pass: each block is stored as it is searched.
// Always inlined: the value writer's inner step, which a call of its own makes slower.
[[gnu::always_inline]] inline std::size_t copyUpToLineBreak(std::string& out,
                                                            std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    std::size_t at = 0;
#if defined(MORVIK_SIXTEEN_BYTES)
    for (; at + 16 <= text.size(); at += 16) {
        const auto block = loadSixteenBytes(text.data() + at);
        storeSixteenBytes(to + at, block);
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
        storeSixteenBytes(to + last, block);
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
                found = firstFlaggedByte(flagged);
            else if (const auto flagged = hasByte(final, '\r') | hasByte(final, '\n'))
                found = last + firstFlaggedByte(flagged);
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
        at = findEither(text, '\r', '\n', done);
    }
    out.append(text.substr(done));
}

// The escaped form of a content line's value (LXICalendarContentLine::description): only line
// breaks, ";" and "," are escaped. A backslash is left as it stands, unlike the TEXT encoder
// (appendEncodedText in ValueText), since that is the form content lines have always been
// written in, and what callers and stored files hold. The line breaks of each run between the
// ";" and "," are written by the one rule: neither byte is part of a line break, so none is
// split.
void appendEscapedText(std::string& out, std::string_view value) {
    std::size_t start = 0;
    for (auto at = findEither(value, ';', ','); at != std::string_view::npos;
         at = findEither(value, ';', ',', start)) {
        appendValue(out, value.substr(start, at - start));
        out.push_back('\\');
        out.push_back(value[at]);
        start = at + 1;
    }
    appendValue(out, value.substr(start));
}

} // namespace morvik::detail
