// What of a name reads back once written: the line breaks, blanks and newline characters that
// writing leaves out of a name at its place in the line, and a parameter as written in a head.
#pragma once

#include "format/Escapes.hpp"
#include "format/Text.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace morvik::detail {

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

// A parameter as written in a head: its name, "=" and its value; an absent part as empty.
inline void appendParameterText(std::string& out, const std::optional<std::string>& name,
                                const std::optional<std::string>& value) {
    if (name) appendName(out, *name, NamePlace::InHead);
    out.push_back('=');
    if (value) appendParameterValue(out, *value);
}
// A parameter as a piece of a head, after its ";": nothing for a parameter with neither name nor
// value (an empty piece, ";;"), the name alone for a name without a value (a piece without "=",
// as read), else as appendParameterText writes it.
inline void appendParameterPiece(std::string& out, const std::optional<std::string>& name,
                                 const std::optional<std::string>& value) {
    if (!name && !value) return;
    if (name && !value) {
        const std::size_t start = out.size();
        appendName(out, *name, NamePlace::InHead);
        // A name that writes as nothing keeps its "=", so that the piece is not an empty one.
        if (out.size() != start) return;
    }
    appendParameterText(out, name, value);
}

} // namespace morvik::detail
