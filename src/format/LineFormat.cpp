#include "format/LineFormat.hpp"

#include "format/Text.hpp"

#include <algorithm>
#include <bit>

namespace morvik::detail {

// ----- reading -----

namespace {

// Walks a line's head from `at` to its first ":" outside double quotes, adding each piece that a
// ";" outside quotes ends. Quotes pair up from the left as findOutsideQuotes pairs them: a quote
// skips to the next one, and a quote that no other follows is an ordinary character. Returns the
// colon's index, or npos when the line has none outside quotes.
class HeadScan {
public:
    HeadScan(std::string_view line, HeadPieces& pieces) : line_(line), pieces_(pieces) {}

    std::size_t toColon() {
        std::size_t at = 0;
#if defined(__SSE2__)
        while (at + 16 <= line_.size()) {
            auto mask = bytesEqualTo(loadSixteenBytes(line_.data() + at), ':', ';', '"');
            std::size_t next = at + 16;
            for (; mask != 0; mask &= mask - 1) {
                const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(mask));
                if (const auto step = take(found); step != continueScan) {
                    if (step == colonFound) return found;
                    // A quoted run was skipped: the scan starts again after its closing quote.
                    next = step;
                    break;
                }
            }
            at = next;
        }
#endif
        for (; at < line_.size(); ++at) {
            const char c = line_[at];
            if (c != ':' && c != ';' && c != '"') continue;
            const auto step = take(at);
            if (step == colonFound) return at;
            if (step != continueScan) at = step - 1;
        }
        return std::string_view::npos;
    }

private:
    static constexpr std::size_t continueScan = std::string_view::npos;
    static constexpr std::size_t colonFound = std::string_view::npos - 1;

    // Takes the separator or quote at `at`: colonFound for the colon, continueScan to go on after
    // it, or the index after the closing quote of the quoted run it opens.
    std::size_t take(std::size_t at) {
        const char c = line_[at];
        if (c == '"') {
            const auto closing = line_.find('"', at + 1);
            return closing != std::string_view::npos ? closing + 1 : continueScan;
        }
        pieces_.add(line_.substr(pieceStart_, at - pieceStart_));
        pieceStart_ = at + 1;
        return c == ':' ? colonFound : continueScan;
    }

    std::string_view line_;
    HeadPieces& pieces_;
    std::size_t pieceStart_ = 0;
};

} // namespace

ContentLineParts splitContentLine(std::string_view line) {
    ContentLineParts parts{HeadPieces(), {}, true};
    const auto colon = HeadScan(line, parts.head).toColon();
    if (colon == std::string_view::npos)
        parts = splitContentLineBySearches(line);
    else
        parts.value = line.substr(colon + 1);
    return parts;
}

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
    while (length < limit && at + length + 16 <= text.size()) {
        const auto block = loadSixteenBytes(text.data() + at + length);
        const auto escapes = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('^')));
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

// Whether the character before a position began an escape that the next character may end: a
// backslash escapes any character, a caret only n, ^ and '.
struct EscapeState {
    bool afterBackslash = false;
    bool afterCaret = false;
};
bool endsEscape(EscapeState state, char byte) {
    return state.afterBackslash ||
           (state.afterCaret && (byte == 'n' || byte == '^' || byte == '\''));
}
// The state after a one-byte character (or any byte of a longer one, which is never a backslash
// or a caret and so leaves no escape open).
EscapeState afterByte(EscapeState state, char byte) {
    return {!state.afterBackslash && byte == '\\', !endsEscape(state, byte) && byte == '^'};
}
bool startsEscape(char byte) {
    return byte == '\\' || byte == '^';
}

// Where the character-at-a-time loop takes over from the sixteen-byte path: the start of a piece
// (with no units in it yet) and the escape state before it.
struct FoldStart {
    std::size_t pieceStart = 0;
    EscapeState escape;
};

#if defined(__SSE2__)

// ----- well-formed lines, sixteen bytes at a time -----

// The sixteen bytes of the line from `at` on; past its end, zero bytes.
__m128i blockAt(std::string_view line, std::size_t at) {
    if (at + 16 <= line.size()) return loadSixteenBytes(line.data() + at);
    alignas(16) char bytes[16] = {};
    std::memcpy(bytes, line.data() + at, line.size() - at);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The bit of each byte of the block that is at least `byte`.
std::uint32_t bytesFrom(__m128i block, unsigned char byte) {
    const auto bound = _mm_set1_epi8(static_cast<char>(byte));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, bound), block)));
}

// True when the block carries on well-formed UTF-8 as characterAt reads it in full: ASCII, or a
// lead byte C2..F4 followed by all the continuation bytes it takes. `expected` holds the
// continuation bytes that the leads before the block still expect (a bit per byte, from the
// block's first byte on) and becomes those that the block's leads expect of the bytes after it.
bool continuesWellFormed(__m128i block, std::uint32_t& expected) {
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
    if ((high | expected) == 0) return true;
    const auto continuation = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0)))));
    const auto lead = high & ~continuation;
    const auto c0c1 = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8(static_cast<char>(0xFE))),
                       _mm_set1_epi8(static_cast<char>(0xC0)))));
    const auto expects =
        expected | (lead << 1) | (bytesFrom(block, 0xE0) << 2) | (bytesFrom(block, 0xF0) << 3);
    expected = expects >> 16;
    return (expects & 0xFFFF) == continuation && (c0c1 | bytesFrom(block, 0xF5)) == 0;
}

// The UTF-16 units of a well-formed block's bytes summed into every byte from the first one on
// (at most 32): a continuation byte counts 0, a 4-byte lead 2, any other byte 1.
__m128i unitsSoFar(__m128i block) {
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
std::size_t firstCharacterPastPiece(std::string_view line, std::size_t start) {
    std::uint32_t expected = 0;
    std::uint64_t units = 0;
    for (std::size_t at = start; at < line.size(); at += 16) {
        const auto block = blockAt(line, at);
        if (_mm_movemask_epi8(block) == 0 && expected == 0) {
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
        if (const auto past =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(sums, room)))) {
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

// Calls cut(offset) for every offset at which the folded line starts a new piece, in order.
// Pieces hold at most 75 UTF-16 code units; a cut moves back by one unit rather than split a
// character or an escape (\x, ^n, ^^, ^'). With `fast`, a line of well-formed UTF-8 is cut
// sixteen bytes at a time (cutWellFormedLine) up to the first piece that holds anything else;
// from there, runs of plain bytes and, from a byte that is not ASCII, runs of whole characters
// that fit in the piece are taken eight bytes at a time; without `fast`, every character is
// taken alone: the reference the fast paths are checked against.
template <bool fast, class Cut> void forEachFoldCut(std::string_view line, Cut&& cut) {
    FoldStart start;
    if constexpr (fast) {
        if (cutWellFormedLine(line, start, cut)) return;
    }
    std::size_t pieceStart = start.pieceStart;
    std::uint64_t units = 0;
    std::size_t previousStart = start.pieceStart;
    bool afterBackslash = start.escape.afterBackslash, afterCaret = start.escape.afterCaret;
    for (std::size_t at = start.pieceStart; at < line.size();) {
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
    // The cuts are found first, in the line as it stands; then each piece moves up by the room
    // the cuts before it need, the last one first, so that no piece overwrites one still to be
    // moved and each byte is moved once. The cuts of a line of up to about 2,300 bytes (a long
    // DESCRIPTION) are kept in place; a longer line keeps the rest in a vector.
    constexpr std::size_t cutsInPlace = 32;
    std::array<std::size_t, cutsInPlace> firstCuts;
    std::vector<std::size_t> moreCuts;
    std::size_t cuts = 0;
    forEachFoldCut<true>(std::string_view(text).substr(lineStart), [&](std::size_t cut) {
        if (cuts < cutsInPlace)
            firstCuts[cuts] = cut;
        else
            moreCuts.push_back(cut);
        ++cuts;
    });
    if (cuts == 0) return;
    auto cutAt = [&](std::size_t index) {
        return index < cutsInPlace ? firstCuts[index] : moreCuts[index - cutsInPlace];
    };
    text.resize(text.size() + 3 * cuts);
    char* const line = text.data() + lineStart;
    std::size_t pieceEnd = length;
    for (std::size_t index = cuts; index-- > 0;) {
        const std::size_t pieceStart = cutAt(index);
        std::memmove(line + pieceStart + 3 * (index + 1), line + pieceStart, pieceEnd - pieceStart);
        std::memcpy(line + pieceStart + 3 * index, "\r\n ", 3);
        pieceEnd = pieceStart;
    }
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
