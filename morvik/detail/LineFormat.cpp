#include "detail/LineFormat.hpp"

#include "detail/Text.hpp"

#include <algorithm>

namespace morvik::detail {

// ----- values -----

void appendValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "\\n");
}

void appendParameterValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "^n");
}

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

// Calls cut(offset) for every offset at which the folded line starts a new piece, in order.
// Pieces hold at most 75 UTF-16 code units; a cut moves back by one unit rather than split a
// character or an escape (\x, ^n, ^^, ^'). Runs of plain bytes are taken whole.
template <class Cut> void forEachFoldCut(std::string_view line, Cut&& cut) {
    std::size_t pieceStart = 0;
    std::uint64_t units = 0;
    std::size_t previousStart = 0;
    bool afterBackslash = false, afterCaret = false;
    for (std::size_t at = 0; at < line.size();) {
        // A character has at least as many bytes as units: when the rest fits, no cut follows.
        if (line.size() - at <= foldWidth - units) return;
        // Plain characters that fit in this piece: no cut falls among them, and after them no
        // escape is open.
        if (const auto run =
                isPlainByte(line[at]) ? plainRunLength(line, at, foldWidth - units) : 0) {
            units += run;
            at += run;
            previousStart = at - 1;
            afterBackslash = afterCaret = false;
            continue;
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
    forEachFoldCut(line, [&](std::size_t cut) {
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
    forEachFoldCut(line, [&](std::size_t cut) {
        copyPiece(cut);
        std::memcpy(to, "\r\n ", 3);
        to += 3;
    });
    copyPiece(length);
    text.resize(static_cast<std::size_t>(to - text.data()));
}

} // namespace morvik::detail
