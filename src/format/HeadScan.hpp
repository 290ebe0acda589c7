// The head of a content line as read: its name and parameters, split at ";" and ":" outside
// double quotes, and a parameter split at its "=". The one-pass scan of a line's head sixteen
// bytes at a time, and the searches one after another that it is checked against.
#pragma once

#include "format/Text.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace morvik::detail {

// The index of the first `separator` in the text that does not stand between a pair of double
// quotes, or npos. A double quote that no other one follows is an ordinary character, so an
// unbalanced quote does not swallow the rest of the text. Linear: each quoted run is skipped
// in one search.
inline std::size_t findOutsideQuotes(std::string_view text, char separator, std::size_t from = 0) {
    for (std::size_t at = from; at < text.size(); ++at) {
        at = findEither(text, separator, '"', at);
        if (at == std::string_view::npos || text[at] == separator) return at;
        const auto closing = text.find('"', at + 1);
        if (closing == std::string_view::npos) return text.find(separator, at + 1);
        at = closing;
    }
    return std::string_view::npos;
}

// The ";"-separated pieces of a head, in order, empty pieces kept; a ";" between double quotes
// does not separate. The first piece is the name as it stands. The first pieces are kept in
// place, so that a line with few parameters allocates nothing. Inline, as the reader's inner
// loop.
class HeadPieces {
public:
    // Always inlined: as a call of its own it costs the reader a few percent.
    // No pieces yet: the one-pass line scan adds them as it finds them.
    HeadPieces() = default;
    [[gnu::always_inline]] explicit HeadPieces(std::string_view head) {
        std::size_t start = 0;
        for (auto at = findOutsideQuotes(head, ';'); at != std::string_view::npos;
             at = findOutsideQuotes(head, ';', start)) {
            add(head.substr(start, at - start));
            start = at + 1;
        }
        add(head.substr(start));
    }
    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const {
        return index < inPlace ? first_[index] : rest_[index - inPlace];
    }
    // Appends the next piece, in line order.
    void add(std::string_view piece) {
        if (count_ < inPlace)
            first_[count_] = piece;
        else
            rest_.push_back(piece);
        ++count_;
    }

private:
    static constexpr std::size_t inPlace = 16;
    std::array<std::string_view, inPlace> first_;
    std::vector<std::string_view> rest_;
    std::size_t count_ = 0;
};

// One logical line taken apart. The head ends at the first ":" outside double quotes; when
// quotes leave no such colon, at the first ":" of all, so that the value is kept. A line without
// any colon is a head alone.
struct ContentLineParts {
    HeadPieces head;
    std::string_view value;
    bool hasColon;
};
// The line must be trimmed of newline characters (trimNewlines) first. One pass over the head
// finds its ";" and its ":" together, sixteen bytes at a time; the rare lines that have no colon
// outside quotes are taken apart by splitContentLineBySearches.
ContentLineParts splitContentLine(std::string_view line);
// The same, one search after another (the colon, then each ";"): the reference the one-pass scan
// is checked against.
inline ContentLineParts splitContentLineBySearches(std::string_view line) {
    auto colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) colon = line.find(':');
    if (colon == std::string_view::npos) return {HeadPieces(line), {}, false};
    return {HeadPieces(line.substr(0, colon)), line.substr(colon + 1), true};
}

// One parameter piece: the name before the first "=", the value after it (further "=" kept).
struct ParameterParts {
    std::string_view name;
    std::string_view value;
    bool hasEquals;
};
inline ParameterParts splitParameter(std::string_view piece) {
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) return {piece, {}, false};
    return {piece.substr(0, equals), piece.substr(equals + 1), true};
}

} // namespace morvik::detail
