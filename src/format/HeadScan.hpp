// The head of a content line as read: its name and parameters, split at ";" and ":" outside
// double quotes, and a parameter split at its "=". The one-pass scan of a line's head sixteen
// bytes at a time, and the byte-by-byte walk that it is checked against.
#pragma once

#include "format/Text.hpp"
#include "values/ParameterEscape.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace morvik::detail {

class HeadPieces;
// Adds the ";"-separated pieces of a head (a line's text before its colon, or the parameter text
// after the name) to the pieces, in order, empty pieces kept. Neither a ";" between double quotes
// nor one escaped in a parameter value separates; a ":" is an ordinary byte here.
void addHeadPieces(std::string_view head, HeadPieces& pieces);

// The ";"-separated pieces of a head, in order, empty pieces kept (see addHeadPieces). The first
// piece is the name as it stands. The first pieces are kept in place, so that a line with few
// parameters allocates nothing. Inline, as the reader's inner loop.
class HeadPieces {
public:
    // No pieces yet: the one-pass line scan adds them as it finds them.
    HeadPieces() = default;
    explicit HeadPieces(std::string_view head) { addHeadPieces(head, *this); }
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

// One logical line taken apart. The head ends at the first ":" that neither stands between a
// pair of double quotes nor is escaped in a parameter value; when the line has no such colon, at
// the first ":" of all, so that the value is kept. A line without any colon is a head alone.
// Quotes pair up from the left: a double quote that no other one follows is an ordinary byte, so
// that an unbalanced quote does not swallow the rest of the line.
struct ContentLineParts {
    HeadPieces head;
    std::string_view value;
    bool hasColon;
};
// The line must be trimmed of newline characters (trimNewlines) first. One pass over the head
// finds its ";" and its ":" together, sixteen bytes at a time where the machine allows.
ContentLineParts splitContentLine(std::string_view line);
// The same, one byte after another: the reference the one-pass scan is checked against.
ContentLineParts splitContentLineByByte(std::string_view line);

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
