#include "format/Fold.hpp"

#include "format/FastFold.hpp"
#include "format/Text.hpp"

#include <array>
#include <cstring>

namespace morvik::detail {

namespace {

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
    EscapeState escape = start.escape;
    for (std::size_t at = start.pieceStart; at < line.size();) {
        if constexpr (fast) {
            // A character has at least as many bytes as units: when the rest fits, no cut
            // follows.
            if (line.size() - at <= foldWidth - units) return;
            // No cut falls among characters that fit in this piece, and after a run of them that
            // starts no escape, no escape is open (so previousStart is not read before the next
            // character sets it).
            if (const auto run = fastRunAt(line, at, foldWidth - units); run.bytes != 0) {
                units += run.units;
                at += run.bytes;
                escape = EscapeState{};
                continue;
            }
        }
        const auto c = characterAt(line, at);
        const char byte = line[at];
        if (units + c.units > foldWidth) {
            // An escape that this character ends moves with it into the next piece, unless it
            // began the piece.
            std::size_t cutAt = at;
            if (endsEscape(escape, byte) && previousStart > pieceStart) cutAt = previousStart;
            cut(cutAt);
            units = utf16Length(line.substr(cutAt, at - cutAt));
            pieceStart = cutAt;
        }
        units += c.units;
        escape = afterByte(escape, byte);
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
