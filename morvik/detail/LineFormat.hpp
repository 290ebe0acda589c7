// The shape of one content line, read and written: its head (name and parameters) split at ";"
// and ":" outside double quotes, NAME=VALUE, what of a name reads back once written, the escapes
// of values, and folding at 75 UTF-16 code units.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

// ----- reading -----

// The ";"-separated pieces of a head, in order, empty pieces kept; a ";" between double quotes
// does not separate. The first piece is the name as it stands. The first pieces are kept in
// place, so that a line with few parameters allocates nothing.
class HeadPieces {
public:
    explicit HeadPieces(std::string_view head);
    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const {
        return index < inPlace ? first_[index] : rest_[index - inPlace];
    }

private:
    void add(std::string_view piece);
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
// The line must be trimmed of newline characters (trimNewlines) first.
ContentLineParts splitContentLine(std::string_view line);

// One parameter piece: the name before the first "=", the value after it (further "=" kept).
struct ParameterParts {
    std::string_view name;
    std::string_view value;
    bool hasEquals;
};
ParameterParts splitParameter(std::string_view piece);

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
void appendName(std::string& out, std::string_view name, NamePlace place);
// The name as it reads back once written at its place. The reader keeps names in this form, so
// that what it read is what a second reading of the written text gives.
std::string nameAsWritten(std::string_view name, NamePlace place);
// True for a written property name that makes its line a block line when a colon follows.
inline bool isBlockKeyword(std::string_view writtenName) {
    return writtenName == "BEGIN" || writtenName == "END";
}

// ----- values -----

// A property value: a CR LF, CR or LF as \n (the TEXT escape), nothing else escaped.
void appendValue(std::string& out, std::string_view value);
// A parameter value: a line break as ^n (RFC 6868), nothing else escaped.
void appendParameterValue(std::string& out, std::string_view value);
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

} // namespace morvik::detail
