// Text, list, number, file and identifier services shared by the library's units.
// Private to the library: not installed, not included by public headers.
#pragma once

#include "LXICalendarTypes.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace LXPlatform {

// ----- text -----

// Every piece between occurrences of the separator, left to right, empty pieces kept; a text
// without the separator gives one piece; an absent text gives none.
std::vector<std::string_view> split(const LXText& text, std::string_view separator);
// The index of the first byte at or after `from` that is either character; npos when none is.
std::size_t findEither(std::string_view text, char first, char second, std::size_t from = 0);
// The text without newline characters (U+000A..U+000D, U+0085, U+2028, U+2029) at either end.
std::string_view trimNewlines(std::string_view text);
// The byte length of the spaces, tabs and newline characters that begin the text: what a written
// line cannot begin with, since a space or a tab makes it continue the line before and reading
// trims newline characters.
std::size_t lineStartBlankLength(std::string_view text);
// The byte length of the newline characters that end the text.
std::size_t trailingNewlinesLength(std::string_view text);
// Replaces every occurrence, left to right, not overlapping.
void replaceAll(std::string& text, std::string_view from, std::string_view to);
// The number of UTF-16 code units of UTF-8 text (a 4-byte sequence counts 2). In text that is
// not valid UTF-8, a byte that starts no sequence counts one unit, and a lead byte counts one
// unit together with the continuation bytes that follow it, even when they are too few.
std::uint64_t utf16Length(std::string_view text);
// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUTF8(std::string_view bytes);
// The bytes without a leading UTF-8 byte-order mark.
std::string_view dropByteOrderMark(std::string_view bytes);

// ----- writing fields -----

// Appends the text with every CR LF, CR or LF replaced by the replacement.
void appendReplacingLineBreaks(std::string& out, std::string_view text,
                               std::string_view replacement);
// Appends the text folded at 75 UTF-16 code units: pieces joined by CR LF and one space. A cut
// moves back by one unit rather than split a character or an escape (\x, ^n, ^^, ^').
void appendFolded(std::string& out, std::string_view line);
// Folds, in place, the text from lineStart to the end as appendFolded would.
void foldTail(std::string& text, std::size_t lineStart);
// Reserves room for a text about to be written, with a hint to the system to back a large
// buffer with huge pages.
void reserveText(std::string& text, std::size_t capacity);

// ----- numbers -----

// Leading integer: white space, optional sign, ASCII digits; clamped to 64 bits; 0 when none.
std::int64_t leadingInteger(std::string_view text);
// Leading decimal number (point only, optional exponent); overflow gives an infinity, underflow
// 0; 0 when none.
float leadingFloat(std::string_view text);
std::string integerText(std::int64_t number);
// 7 significant digits in the shortest of plain or exponent notation (0.5, 1.234568e+07).
std::string floatText(float number);

// ----- files and identifiers -----

// The whole file, or nothing when it cannot be read (also for a directory, an absent path or a
// path holding a NUL).
std::optional<std::string> readWholeFile(const LXText& path);
// Writes to an exclusively created temporary beside the path, flushes, renames over the path.
// False for a path that names no file (empty, ending in "/", holding a NUL).
bool writeFileAtomically(const std::string& path, std::string_view bytes);
// A random RFC 4122 version 4 identifier in upper-case hexadecimal.
std::string newUUID();

// ----- lists (the range and missing-object errors) -----

template <class T> LXList<T> newList() {
    return std::make_shared<std::vector<std::shared_ptr<T>>>();
}

template <class T> void requireObject(const std::shared_ptr<T>& object) {
    if (!object) throw std::invalid_argument("Morvik: the object to add is absent");
}

template <class T> void requireIndex(const std::vector<T>& list, std::uint64_t index) {
    if (index >= list.size()) throw std::out_of_range("Morvik: index beyond the end of the list");
}

template <class T> void append(const LXList<T>& list, const std::shared_ptr<T>& object) {
    requireObject(object);
    if (list) list->push_back(object);
}

template <class T> std::shared_ptr<T> elementAt(const LXList<T>& list, std::uint64_t index) {
    if (!list) return nullptr;
    requireIndex(*list, index);
    return (*list)[static_cast<std::size_t>(index)];
}

template <class T> void removeEvery(const LXList<T>& list, const T* object) {
    if (!list || !object) return;
    std::erase_if(*list,
                  [object](const std::shared_ptr<T>& entry) { return entry.get() == object; });
}

template <class T, class Name>
std::shared_ptr<T> firstNamed(const LXList<T>& list, const Name& name) {
    if (!list || !name || name->empty()) return nullptr;
    for (const auto& entry : *list)
        if (entry && entry->isName(name)) return entry;
    return nullptr;
}

template <class T> std::vector<std::string> namesOf(const LXList<T>& list) {
    std::vector<std::string> names;
    if (!list) return names;
    names.reserve(list->size());
    for (const auto& entry : *list)
        names.push_back(entry && entry->name() ? *entry->name() : std::string());
    return names;
}

} // namespace LXPlatform

namespace LXPlatform {

// ----- reading a content line -----

struct LineHalves {
    std::string_view head;  // the name and the parameters
    std::string_view value; // everything after the colon
    bool hasColon = false;
};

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

// Splits at the first ":" that is not between double quotes; when quotes leave no such colon,
// at the first ":" of all, so that the value is kept.
inline LineHalves splitAtColon(std::string_view line) {
    auto colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return {line.substr(0, colon), line.substr(colon + 1), true};
}

// Calls piece(text) for each ";"-separated piece of the head, in order, empty pieces kept; a
// ";" between double quotes does not separate.
template <class Piece> void forEachHeadPiece(std::string_view head, Piece&& piece) {
    std::size_t start = 0;
    for (auto at = findOutsideQuotes(head, ';'); at != std::string_view::npos;
         at = findOutsideQuotes(head, ';', start)) {
        piece(head.substr(start, at - start));
        start = at + 1;
    }
    piece(head.substr(start));
}

} // namespace LXPlatform
