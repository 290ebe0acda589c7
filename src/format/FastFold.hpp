// The fast paths of the fold, which must cut where the one-character-at-a-time reference
// (forEachFoldCut in Fold.cpp) cuts: runs of plain bytes and of whole characters taken eight
// bytes at a time, and lines of well-formed UTF-8 cut sixteen bytes at a time. Only Fold.cpp
// includes this: the fold's inner loop, inlined there.
#pragma once

#include "format/Fold.hpp"
#include "format/Simd.hpp"
#include "format/Text.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace morvik::detail {

// ----- runs, eight bytes at a time -----

// Plain bytes are ASCII characters other than backslash and caret: each counts one unit, and
// none starts an escape.
inline bool isPlainByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80 && !startsEscape(byte);
}

// The high bit of each byte of the word that starts an escape (and perhaps of a byte above one
// that does: only the lowest flagged byte is exact).
inline std::uint64_t escapeBytes(std::uint64_t word) {
    return hasByte(word, '\\') | hasByte(word, '^');
}

// The high bit of each byte of the word that is not plain.
inline std::uint64_t notPlainBytes(std::uint64_t word) {
    return (word & highBits) | escapeBytes(word);
}

// How many bytes from `at` on, at most `limit` (which must not reach past the end), are plain.
// Eight bytes at a time; the lowest flagged byte of a word is the first that is not plain.
inline std::size_t plainRunLength(std::string_view text, std::size_t at, std::size_t limit) {
    std::size_t length = 0;
#if defined(MORVIK_SIXTEEN_BYTES)
    // Sixteen bytes at a time: the byte mask holds the high bits as they are, and the bytes
    // equal to a backslash or a caret.
    while (length < limit && at + length + 16 <= text.size()) {
        const auto block = loadSixteenBytes(text.data() + at + length);
        if (const auto flagged = bitsOf(_mm_or_si128(block, bytesEqualToMask(block, '\\', '^'))))
            return std::min(limit, length + static_cast<std::size_t>(std::countr_zero(flagged)));
        length += 16;
    }
    if (length >= limit) return limit;
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (length < limit && at + length + 8 <= text.size()) {
            const auto flagged = notPlainBytes(loadEightBytes(text.data() + at + length));
            if (flagged) return std::min(limit, length + firstFlaggedByte(flagged));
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
inline WordScan scanWord(std::uint64_t word, std::size_t available, std::uint64_t expected) {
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
    const auto stop =
        (expectedHere ^ continuation) | leadC0C1 | aboveF4 | escapeBytes(word) | beyond;
    const auto byteUnits = ((~continuation & highBits) >> 7) + (lead4 >> 7);
    return {stop ? firstFlaggedByte(stop) : 8, byteUnits * everyByte(0x01), pending};
}

// How many of the first bytes of a word have their units, summed from the first byte on, within
// the room (at most 75): the bytes past it are a run of the top bytes, as the sums only grow.
inline std::size_t bytesWithinRoom(std::uint64_t unitsSoFar, std::uint64_t room) {
    const auto past =
        ((unitsSoFar | highBits) - everyByte(static_cast<unsigned char>(room + 1))) & highBits;
    return past ? firstFlaggedByte(past) : 8;
}

// The eight bytes of the line from `at` on; past its end, zero bytes.
inline std::uint64_t wordAt(std::string_view line, std::size_t at) {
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
inline Run scanLine(std::string_view line, std::size_t at, std::uint64_t room) {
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

// The run of characters from `at` on that fit in the room left in the piece and start no
// escape, taken many bytes at a time: plain bytes, or from a byte that is not ASCII, whole
// characters; none from a backslash or a caret, which the character loop takes alone.
inline Run fastRunAt(std::string_view line, std::size_t at, std::uint64_t room) {
    if (isPlainByte(line[at])) {
        const auto plain = plainRunLength(line, at, room);
        return {plain, plain};
    }
    if (static_cast<unsigned char>(line[at]) >= 0x80) return scanLine(line, at, room);
    return {0, 0};
}

// Where the character-at-a-time loop takes over from the sixteen-byte path: the start of a piece
// (with no units in it yet) and the escape state before it.
struct FoldStart {
    std::size_t pieceStart = 0;
    EscapeState escape;
};

#if defined(MORVIK_SIXTEEN_BYTES)

// ----- well-formed lines, sixteen bytes at a time -----

// The sixteen bytes of the line from `at` on; past its end, zero bytes.
inline __m128i blockAt(std::string_view line, std::size_t at) {
    return sixteenBytesAt(line.data(), line.size(), at);
}

// True when the block carries on well-formed UTF-8 as characterAt reads it in full: ASCII, or a
// lead byte C2..F4 followed by all the continuation bytes it takes. `expected` holds the
// continuation bytes that the leads before the block still expect (a bit per byte, from the
// block's first byte on) and becomes those that the block's leads expect of the bytes after it.
inline bool continuesWellFormed(__m128i block, std::uint32_t& expected) {
    const auto high = bitsOf(block);
    if ((high | expected) == 0) return true;
    const auto continuation = bitsOf(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0))));
    const auto lead = high & ~continuation;
    const auto c0c1 =
        bitsOf(_mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8(static_cast<char>(0xFE))),
                              _mm_set1_epi8(static_cast<char>(0xC0))));
    const auto expects =
        expected | (lead << 1) | (bytesFrom(block, 0xE0) << 2) | (bytesFrom(block, 0xF0) << 3);
    expected = expects >> 16;
    return (expects & 0xFFFF) == continuation && (c0c1 | bytesFrom(block, 0xF5)) == 0;
}

// The UTF-16 units of a well-formed block's bytes summed into every byte from the first one on
// (at most 32): a continuation byte counts 0, a 4-byte lead 2, any other byte 1.
inline __m128i unitsSoFar(__m128i block) {
    const auto continuation = _mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0)));
    const auto lead4 =
        _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(static_cast<char>(0xF0))), block);
    auto sums = _mm_sub_epi8(_mm_add_epi8(_mm_set1_epi8(1), continuation), lead4);
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 1));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 2));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 4));
    return _mm_add_epi8(sums, _mm_slli_si128(sums, 8));
}

// The first character from `start` on that does not fit in a piece begun there, or the end of
// the line when the rest fits; npos when a byte on the way is not well-formed UTF-8.
inline std::size_t firstCharacterPastPiece(std::string_view line, std::size_t start) {
    std::uint32_t expected = 0;
    std::uint64_t units = 0;
    for (std::size_t at = start; at < line.size(); at += 16) {
        const auto block = blockAt(line, at);
        if (bitsOf(block) == 0 && expected == 0) {
            // Sixteen ASCII bytes of one unit each: the first past the room is found by counting.
            if (units + 16 <= foldWidth) {
                units += 16;
                continue;
            }
            return std::min(line.size(), at + static_cast<std::size_t>(foldWidth - units));
        }
        if (!continuesWellFormed(block, expected)) return std::string_view::npos;
        const auto sums = unitsSoFar(block);
        const auto room = _mm_set1_epi8(static_cast<char>(foldWidth - units));
        if (const auto past = bitsOf(_mm_cmpgt_epi8(sums, room))) {
            const std::size_t first = at + static_cast<std::size_t>(std::countr_zero(past));
            // The bytes past the end are zeros that count: the rest of the line fits.
            if (first >= line.size()) return line.size();
            // The character must be whole: its continuation bytes may lie in the next block.
            if (expected != 0 && !continuesWellFormed(blockAt(line, at + 16), expected))
                return std::string_view::npos;
            return first;
        }
        units += static_cast<std::uint64_t>(_mm_extract_epi16(sums, 7)) >> 8;
    }
    return expected == 0 ? line.size() : std::string_view::npos;
}

// Cuts a line of well-formed UTF-8 as the character-at-a-time loop does: each piece's first
// character that does not fit is found sixteen bytes at a time, and only the backslashes and
// carets just before it are looked at one at a time, to see whether it ends an escape. False,
// with the start of the piece that holds a byte that is not well-formed, when the rest is left
// to the other loop.
template <class Cut> bool cutWellFormedLine(std::string_view line, FoldStart& start, Cut& cut) {
    std::size_t pieceStart = 0;
    EscapeState escape;
    while (line.size() - pieceStart > foldWidth) {
        const std::size_t past = firstCharacterPastPiece(line, pieceStart);
        if (past == std::string_view::npos) {
            start = {pieceStart, escape};
            return false;
        }
        if (past == line.size()) return true;
        // The escape state before that character, worked out from the last byte before it that
        // starts no escape (which leaves none open) or from the piece's start.
        std::size_t from = past;
        while (from > pieceStart && startsEscape(line[from - 1]))
            --from;
        EscapeState before = from == pieceStart ? escape : EscapeState{};
        EscapeState beforePrevious = before;
        for (; from < past; ++from) {
            beforePrevious = before;
            before = afterByte(before, line[from]);
        }
        // An escape that the character ends moves with it into the next piece, unless it began
        // the piece.
        if (endsEscape(before, line[past]) && past - 1 > pieceStart) {
            pieceStart = past - 1;
            escape = beforePrevious;
        } else {
            pieceStart = past;
            escape = before;
        }
        cut(pieceStart);
    }
    return true;
}

#else

template <class Cut> bool cutWellFormedLine(std::string_view, FoldStart&, Cut&) {
    return false;
}

#endif

} // namespace morvik::detail
