#include "format/HeadScan.hpp"

#include "format/Simd.hpp"

#include <bit>

namespace morvik::detail {

namespace {

// How far the piece last asked about was searched for its "=", and whether one was found: kept
// across the backslashes of one piece, so that a piece of many of them is searched once.
struct EqualsSearch {
    std::size_t piece = std::string_view::npos;
    std::size_t searchedTo = 0;
    bool found = false;
};

// True when the backslash at `at` escapes the byte after it: in a parameter's value (a piece
// after the name that has an "=" before the backslash), before a separator or a backslash. Rare:
// kept out of the scan's loop, so that its state stays in registers.
[[gnu::noinline]] bool escapesNext(std::string_view line, std::size_t at, std::size_t pieceStart,
                                   bool inName, EqualsSearch& search) {
    if (inName || at + 1 >= line.size() || !isEscapedInParameterValue(line[at + 1])) return false;
    if (search.piece != pieceStart) search = {pieceStart, pieceStart, false};
    if (!search.found) {
        search.found = line.substr(search.searchedTo, at - search.searchedTo).find('=') !=
                       std::string_view::npos;
        search.searchedTo = at;
    }
    return search.found;
}

// Walks a head from its start, adding each piece that a ";" outside quotes ends, and, when
// colons end it, stopping at the first ":" outside quotes. Quotes pair up from the left: a quote
// skips to the next one, and a quote that no other follows is an ordinary character. A backslash
// in a parameter's value (a piece after the name, past its first "=") takes the separator or
// backslash after it along, as one pair.
template <bool colonEnds> class HeadScan {
public:
    HeadScan(std::string_view line, HeadPieces& pieces) : line_(line), pieces_(pieces) {}

    // The colon's index, or npos when the text has none outside quotes and escapes (or colons do
    // not end it). The pieces before it have been added; the one it ends too.
    std::size_t toColon() {
        std::size_t at = 0;
        EqualsSearch search;
#if defined(MORVIK_SIXTEEN_BYTES)
        while (at + 16 <= line_.size()) {
            auto mask = bytesEqualTo(loadSixteenBytes(line_.data() + at), ':', ';', '"', '\\');
            std::size_t next = at + 16;
            for (; mask != 0; mask &= mask - 1) {
                const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(mask));
                if (const auto step = take(found, search); step != continueScan) {
                    if (step == colonFound) return found;
                    // A quoted run or an escape was skipped: the scan starts again after it.
                    next = step;
                    break;
                }
            }
            at = next;
        }
#endif
        for (; at < line_.size(); ++at) {
            const char c = line_[at];
            if (c != ':' && c != ';' && c != '"' && c != '\\') continue;
            const auto step = take(at, search);
            if (step == colonFound) return at;
            if (step != continueScan) at = step - 1;
        }
        return std::string_view::npos;
    }

    // The text after the last separator taken.
    std::string_view rest() const {
        return line_.substr(pieceStart_);
    }

private:
    static constexpr std::size_t continueScan = std::string_view::npos;
    static constexpr std::size_t colonFound = std::string_view::npos - 1;

    // Takes the separator, quote or backslash at `at`: colonFound for the colon, continueScan to
    // go on after it, or the index after the quoted run or the escape it opens.
    std::size_t take(std::size_t at, EqualsSearch& search) {
        const char c = line_[at];
        if (c == '"') {
            const auto closing = line_.find('"', at + 1);
            return closing != std::string_view::npos ? closing + 1 : continueScan;
        }
        if (c == '\\') [[unlikely]]
            return escapesNext(line_, at, pieceStart_, pieces_.size() == 0, search) ? at + 2
                                                                                    : continueScan;
        if (!colonEnds && c == ':') return continueScan;
        pieces_.add(line_.substr(pieceStart_, at - pieceStart_));
        pieceStart_ = at + 1;
        return c == ':' ? colonFound : continueScan;
    }

    std::string_view line_;
    HeadPieces& pieces_;
    std::size_t pieceStart_ = 0;
};

// The line's head up to its first colon of all, when quotes and escapes leave no colon: the
// value after it is kept.
ContentLineParts splitAtFirstColon(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return {HeadPieces(line), {}, false};
    return {HeadPieces(line.substr(0, colon)), line.substr(colon + 1), true};
}

} // namespace

void addHeadPieces(std::string_view head, HeadPieces& pieces) {
    HeadScan<false> scan(head, pieces);
    scan.toColon();
    pieces.add(scan.rest());
}

ContentLineParts splitContentLine(std::string_view line) {
    ContentLineParts parts{HeadPieces(), {}, true};
    const auto colon = HeadScan<true>(line, parts.head).toColon();
    // One object returned on every path, so that it is built in the caller's place: a copy of
    // its pieces costs the reader more than the scan.
    if (colon == std::string_view::npos)
        parts = splitAtFirstColon(line);
    else
        parts.value = line.substr(colon + 1);
    return parts;
}

namespace {

// The reference walk: every byte looked at in turn, the state held in plain variables. Adds the
// pieces a ";" ends and gives the first ending ":" (npos for none, or when colons do not end).
std::size_t scanHeadByByte(std::string_view text, HeadPieces& pieces, bool colonEnds) {
    std::size_t pieceStart = 0;
    bool pastEquals = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            // A quoted run is one stretch; an "=" in it is the piece's first "=" all the same,
            // as splitParameter finds it.
            const auto closing = text.find('"', at + 1);
            if (closing == std::string_view::npos) continue;
            if (text.substr(at, closing - at).find('=') != std::string_view::npos)
                pastEquals = true;
            at = closing;
        } else if (c == '=') {
            pastEquals = true;
        } else if (c == '\\' && pieces.size() > 0 && pastEquals && at + 1 < text.size() &&
                   isEscapedInParameterValue(text[at + 1])) {
            ++at;
        } else if (c == ';' || (c == ':' && colonEnds)) {
            pieces.add(text.substr(pieceStart, at - pieceStart));
            pieceStart = at + 1;
            pastEquals = false;
            if (c == ':') return at;
        }
    }
    pieces.add(text.substr(pieceStart));
    return std::string_view::npos;
}

} // namespace

ContentLineParts splitContentLineByByte(std::string_view line) {
    ContentLineParts parts{HeadPieces(), {}, true};
    const auto colon = scanHeadByByte(line, parts.head, true);
    if (colon != std::string_view::npos) {
        parts.value = line.substr(colon + 1);
        return parts;
    }
    parts = ContentLineParts{HeadPieces(), {}, true};
    const auto first = line.find(':');
    scanHeadByByte(line.substr(0, first), parts.head, false);
    if (first == std::string_view::npos)
        parts.hasColon = false;
    else
        parts.value = line.substr(first + 1);
    return parts;
}

} // namespace morvik::detail
