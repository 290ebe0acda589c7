#include "detail/LineFormat.hpp"

#include "detail/Text.hpp"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvik::detail {

// ----- values -----

void appendValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "\\n");
}

void appendParameterValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "^n");
}

// The escaped form of a content line's value (LXICalendarContentLine::description): only line
// breaks, ";" and "," are escaped. A backslash is left as it stands, unlike the TEXT encoder
// (appendEncodedText in ValueText), since that is the form content lines have always been
// written in, and what callers and stored files hold.
void appendEscapedText(std::string& out, std::string_view value) {
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '\r' || c == '\n') {
            out.append("\\n");
            if (c == '\r' && at + 1 < value.size() && value[at + 1] == '\n') ++at;
        } else if (c == ';' || c == ',') {
            out.push_back('\\');
            out.push_back(c);
        } else {
            out.push_back(c);
        }
    }
}

// ----- folding -----

namespace {

// ----- eight bytes at a time -----

constexpr auto highBits = everyByte(0x80);

// Plain bytes are ASCII characters other than backslash and caret: each counts one unit, and
// none starts an escape.
bool isPlainByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80 && byte != '\\' && byte != '^';
}

// The high bit of each byte of the word that is not plain.
std::uint64_t notPlainBytes(std::uint64_t word) {
    return (word & everyByte(0x80)) | hasByte(word, '\\') | hasByte(word, '^');
}

// How many bytes from `at` on, at most `limit` (which must not reach past the end), are plain.
// Eight bytes at a time; the lowest flagged byte of a word is the first that is not plain.
std::size_t plainRunLength(std::string_view text, std::size_t at, std::size_t limit) {
    std::size_t length = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the byte mask holds the high bits as they are, and the bytes
    // equal to a backslash or a caret.
    const auto backslashes = _mm_set1_epi8('\\'), carets = _mm_set1_epi8('^');
    while (length < limit && at + length + 16 <= text.size()) {
        const auto block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + length));
        const auto escapes =
            _mm_or_si128(_mm_cmpeq_epi8(block, backslashes), _mm_cmpeq_epi8(block, carets));
        if (const auto flagged =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(block, escapes))))
            return std::min(limit, length + static_cast<std::size_t>(std::countr_zero(flagged)));
        length += 16;
    }
    if (length >= limit) return limit;
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (length < limit && at + length + 8 <= text.size()) {
            const auto flagged = notPlainBytes(loadEightBytes(text.data() + at + length));
            if (flagged)
                return std::min(limit,
                                length + static_cast<std::size_t>(std::countr_zero(flagged)) / 8);
            length += 8;
        }
        if (length >= limit) return limit;
    }
    while (length < limit && isPlainByte(text[at + length]))
        ++length;
    return length;
}

// What the scan of one word found: how many of its first bytes may be taken, the UTF-16 units of
// its bytes summed into every byte from the first one on (at most 16 per byte, so the sums never
// carry into each other), and the continuation bytes its last lead bytes still expect in the
// next word (in that word's low bytes). The room left in the piece is the caller's business, so
// that the scans of consecutive words do not wait on each other.
struct WordScan {
    std::size_t bytes;
    std::uint64_t unitsSoFar;
    std::uint64_t pending;
};

// Scans the eight bytes of a word whose low bytes must be the continuation bytes `expected`
// (left open by the word before). Bytes may be taken while they are well-formed UTF-8 structure
// as characterAt reads it (ASCII, a lead byte C2..F4 followed by its continuation bytes) and
// start no escape (no backslash, no caret). Every byte but a continuation byte counts one unit,
// a 4-byte lead one more. The bytes taken may end inside a character; the caller moves back to
// its start. Only the first `available` bytes are looked at.
WordScan scanWord(std::uint64_t word, std::size_t available, std::uint64_t expected) {
    const auto high = word & highBits;
    const auto bit6 = (word << 1) & highBits, bit5 = (word << 2) & highBits,
               bit4 = (word << 3) & highBits;
    const auto continuation = high & ~bit6;
    const auto lead = high & bit6;
    const auto lead2 = lead & ~bit5, lead3 = lead & bit5 & ~bit4, lead4 = lead & bit5 & bit4;
    // C0 and C1 would begin overlong forms; F5 and above begin no sequence: characterAt counts
    // them alone, as does the byte-at-a-time path.
    const auto leadC0C1 = hasByte(word & everyByte(0xFE), static_cast<char>(0xC0));
    const auto aboveF4 = ((word & everyByte(0x7F)) + everyByte(0x0B)) & high;
    // Shifting up by eight bits moves a flag to the next byte.
    const auto follows1 = lead2 | lead3 | lead4, follows2 = lead3 | lead4, follows3 = lead4;
    const auto expectedHere = expected | (follows1 << 8) | (follows2 << 16) | (follows3 << 24);
    const auto pending = (follows1 >> 56) | (follows2 >> 48) | (follows3 >> 40);
    // The lowest flagged byte of each of these masks is exact.
    const auto beyond = available < 8 ? highBits & (~0ULL << (8 * available)) : 0;
    const auto stop = (expectedHere ^ continuation) | leadC0C1 | aboveF4 | hasByte(word, '\\') |
                      hasByte(word, '^') | beyond;
    const auto byteUnits = ((~continuation & highBits) >> 7) + (lead4 >> 7);
    return {stop ? static_cast<std::size_t>(std::countr_zero(stop)) / 8 : 8,
            byteUnits * everyByte(0x01), pending};
}

// How many of the first bytes of a word have their units, summed from the first byte on, within
// the room (at most 75): the bytes past it are a run of the top bytes, as the sums only grow.
std::size_t bytesWithinRoom(std::uint64_t unitsSoFar, std::uint64_t room) {
    const auto past =
        ((unitsSoFar | highBits) - everyByte(static_cast<unsigned char>(room + 1))) & highBits;
    return past ? static_cast<std::size_t>(std::countr_zero(past)) / 8 : 8;
}

// The continuation bytes that a lead byte takes, as characterAt reads it: 0 for a byte that
// leads no sequence.
std::size_t continuationBytesOfLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

// The eight bytes of the line from `at` on; past its end, zero bytes.
std::uint64_t wordAt(std::string_view line, std::size_t at) {
    if (at + 8 <= line.size()) return loadEightBytes(line.data() + at);
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, line.size() - at);
    return word;
}

// The bytes of whole characters from `at` on, none starting an escape, whose units fit in
// `room`, eight bytes at a time, and their units. Ends at the start of a character.
struct Run {
    std::size_t bytes;
    std::uint64_t units;
};
Run scanLine(std::string_view line, std::size_t at, std::uint64_t room) {
    Run run{0, 0};
    std::uint64_t expected = 0;
    while (at + run.bytes < line.size()) {
        const auto from = at + run.bytes;
        const auto scan = scanWord(wordAt(line, from), line.size() - from, expected);
        if (scan.bytes == 8 && run.units + (scan.unitsSoFar >> 56) <= room) {
            run.bytes += 8;
            run.units += scan.unitsSoFar >> 56;
            expected = scan.pending;
            continue;
        }
        const auto bytes = std::min(scan.bytes, bytesWithinRoom(scan.unitsSoFar, room - run.units));
        if (bytes != 0) {
            run.bytes += bytes;
            run.units += (scan.unitsSoFar >> (8 * (bytes - 1))) & 0xFF;
        }
        break;
    }
    // A run that ends inside a character gives it back: the continuation bytes taken counted
    // nothing, its lead one unit, or two for a 4-byte lead.
    const std::size_t end = at + run.bytes;
    std::size_t lead = end;
    while (lead > at && end - lead < 4 &&
           isContinuationByte(static_cast<unsigned char>(line[lead - 1])))
        --lead;
    if (lead > at) {
        --lead;
        const auto expected = continuationBytesOfLead(static_cast<unsigned char>(line[lead]));
        if (end - lead - 1 < expected) {
            run.units -= expected == 3 ? 2 : 1;
            run.bytes = lead - at;
        }
    }
    return run;
}

// Calls cut(offset) for every offset at which the folded line starts a new piece, in order.
// Pieces hold at most 75 UTF-16 code units; a cut moves back by one unit rather than split a
// character or an escape (\x, ^n, ^^, ^'). With `fast`, runs of plain bytes and, from a byte
// that is not ASCII, runs of whole characters that fit in the piece are taken eight bytes at a
// time; without it, every character is taken alone: the reference the fast paths are checked
// against.
template <bool fast, class Cut> void forEachFoldCut(std::string_view line, Cut&& cut) {
    std::size_t pieceStart = 0;
    std::uint64_t units = 0;
    std::size_t previousStart = 0;
    bool afterBackslash = false, afterCaret = false;
    for (std::size_t at = 0; at < line.size();) {
        if constexpr (fast) {
            // A character has at least as many bytes as units: when the rest fits, no cut
            // follows.
            if (line.size() - at <= foldWidth - units) return;
            // No cut falls among characters that fit in this piece, and after a run of them that
            // starts no escape, no escape is open (so previousStart is not read before the next
            // character sets it).
            Run run{0, 0};
            if (isPlainByte(line[at])) {
                const auto plain = plainRunLength(line, at, foldWidth - units);
                run = {plain, plain};
            } else if (static_cast<unsigned char>(line[at]) >= 0x80) {
                run = scanLine(line, at, foldWidth - units);
            }
            if (run.bytes != 0) {
                units += run.units;
                at += run.bytes;
                afterBackslash = afterCaret = false;
                continue;
            }
        }
        const auto c = characterAt(line, at);
        const char byte = line[at];
        // Does this character end an escape that began with the character before it?
        const bool endsEscape =
            afterBackslash || (afterCaret && (byte == 'n' || byte == '^' || byte == '\''));
        if (units + c.units > foldWidth) {
            std::size_t cutAt = at;
            if (endsEscape && previousStart > pieceStart) cutAt = previousStart;
            cut(cutAt);
            units = utf16Length(line.substr(cutAt, at - cutAt));
            pieceStart = cutAt;
        }
        units += c.units;
        afterBackslash = !afterBackslash && byte == '\\';
        afterCaret = !endsEscape && byte == '^';
        previousStart = at;
        at += c.bytes;
    }
}

} // namespace

// Room for the CR LF and space of every cut: a piece holds at least 73 units, and so at least
// 73 bytes, since a cut moves back by at most one unit from 74 or 75.
std::size_t foldRoom(std::size_t length) {
    return 3 * (length / 73 + 1);
}

void appendFolded(std::string& out, std::string_view line) {
    // A text of at most 75 bytes has at most 75 code units.
    if (line.size() <= foldWidth) {
        out.append(line);
        return;
    }
    out.reserve(out.size() + line.size() + foldRoom(line.size()));
    std::size_t pieceStart = 0;
    forEachFoldCut<true>(line, [&](std::size_t cut) {
        out.append(line.substr(pieceStart, cut - pieceStart));
        out.append("\r\n ");
        pieceStart = cut;
    });
    out.append(line.substr(pieceStart));
}

void foldTail(std::string& text, std::size_t lineStart) {
    const std::size_t length = text.size() - lineStart;
    if (length <= foldWidth) return;
    // Move the line up by the room its cuts need, then copy it down piece by piece: the copy
    // never overtakes what it has still to read, and no second buffer is needed.
    const std::size_t room = foldRoom(length);
    text.resize(text.size() + room);
    char* const start = text.data() + lineStart;
    std::memmove(start + room, start, length);
    const std::string_view line(start + room, length);
    char* to = start;
    std::size_t pieceStart = 0;
    auto copyPiece = [&](std::size_t end) {
        std::memmove(to, line.data() + pieceStart, end - pieceStart);
        to += end - pieceStart;
        pieceStart = end;
    };
    forEachFoldCut<true>(line, [&](std::size_t cut) {
        copyPiece(cut);
        std::memcpy(to, "\r\n ", 3);
        to += 3;
    });
    copyPiece(length);
    text.resize(static_cast<std::size_t>(to - text.data()));
}

std::vector<std::size_t> foldCutOffsetsByCharacter(std::string_view line) {
    std::vector<std::size_t> cuts;
    forEachFoldCut<false>(line, [&](std::size_t cut) { cuts.push_back(cut); });
    return cuts;
}

std::vector<std::size_t> foldCutOffsets(std::string_view line) {
    std::vector<std::size_t> cuts;
    forEachFoldCut<true>(line, [&](std::size_t cut) { cuts.push_back(cut); });
    return cuts;
}

} // namespace morvik::detail
