// The shape of one content line, read and written: its head (name and parameters) split at ";"
// and ":" outside double quotes, NAME=VALUE, what of a name reads back once written, the escapes
// of values, and folding at 75 UTF-16 code units.
#pragma once

#include "format/Text.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

// ----- reading -----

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

// ----- names: what reads back as written -----

// Where a name stands in its written line, which decides what of it reads back.
enum class NamePlace {
    // A parameter name: line breaks are left out (they would end the line).
    InHead,
    // A property name: also the spaces, tabs and newline characters that would begin the line,
    // which would make it continue the line before or be trimmed away when read.
    LineStart,
    // A component type: also the newline characters at its end, which reading trims.
    LineEnd,
};
// Appends the name as the writers write it at its place.
inline void appendName(std::string& out, std::string_view name, NamePlace place) {
    const std::size_t start = out.size();
    appendReplacingLineBreaks(out, name, "");
    // Leaving out a CR may join the bytes of a newline character, so the ends are looked at
    // only now.
    if (place == NamePlace::LineStart)
        out.erase(start, lineStartBlankLength(std::string_view(out).substr(start)));
    else if (place == NamePlace::LineEnd)
        out.resize(out.size() - trailingNewlinesLength(std::string_view(out).substr(start)));
}
// True when writing keeps the whole name at its place.
inline bool nameIsKeptWhole(std::string_view name, NamePlace place) {
    return findEither(name, '\r', '\n') == std::string_view::npos &&
           (place != NamePlace::LineStart || lineStartBlankLength(name) == 0) &&
           (place != NamePlace::LineEnd || trailingNewlinesLength(name) == 0);
}
// The name as it reads back once written at its place. The reader keeps names in this form, so
// that what it read is what a second reading of the written text gives. Inline, as the reader's
// inner loop: most names hold nothing that writing leaves out and are taken whole.
inline std::string nameAsWritten(std::string_view name, NamePlace place) {
    if (nameIsKeptWhole(name, place)) return std::string(name);
    std::string written;
    appendName(written, name, place);
    return written;
}
// The same as a view: of the name itself when it is kept whole, as most are, else of `written`,
// which then holds what is left of it. Reading a line's name this way copies nothing.
inline std::string_view nameAsWritten(std::string_view name, NamePlace place,
                                      std::string& written) {
    if (nameIsKeptWhole(name, place)) return name;
    appendName(written, name, place);
    return written;
}
// True for a written property name that makes its line a block line when a colon follows.
inline bool isBlockKeyword(std::string_view writtenName) {
    return writtenName == "BEGIN" || writtenName == "END";
}

// ----- values -----

// A property value: a CR LF, CR or LF as \n (the TEXT escape), nothing else escaped.
void appendValue(std::string& out, std::string_view value);
// A parameter value: a line break as ^n (RFC 6868), nothing else escaped.
void appendParameterValue(std::string& out, std::string_view value);
// A parameter as written in a head: its name, "=" and its value; an absent part as empty.
inline void appendParameterText(std::string& out, const std::optional<std::string>& name,
                                const std::optional<std::string>& value) {
    if (name) appendName(out, *name, NamePlace::InHead);
    out.push_back('=');
    if (value) appendParameterValue(out, *value);
}
// A TEXT value escaped whole: line breaks as \n, ";" and "," with a backslash.
void appendEscapedText(std::string& out, std::string_view value);

// ----- folding -----

constexpr std::size_t foldWidth = 75;
// Room for the CR LF and space of every cut of a folded line of that many bytes.
std::size_t foldRoom(std::size_t length);
// Appends the text folded at 75 UTF-16 code units: pieces joined by CR LF and one space. A cut
// moves back by one unit rather than split a character or an escape (\x, ^n, ^^, ^').
void appendFolded(std::string& out, std::string_view line);
// Folds, in place, the text from lineStart to the end as appendFolded would.
void foldTail(std::string& text, std::size_t lineStart);
// The offsets at which appendFolded starts a new piece, in order.
std::vector<std::size_t> foldCutOffsets(std::string_view line);
// The same, found one character at a time: the reference the faster scan is checked against.
std::vector<std::size_t> foldCutOffsetsByCharacter(std::string_view line);

} // namespace morvik::detail
