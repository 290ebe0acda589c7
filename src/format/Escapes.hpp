// The escapes of written fields: what becomes of the line breaks of a value or a parameter
// value, and the escaped form of a content line's value. Every one of them writes a CR LF, a CR
// or an LF by one rule, appendReplacingLineBreaks, so that no field puts a line break into the
// written text.
#pragma once

#include <string>
#include <string_view>

namespace morvik::detail {

// Appends the text with every CR LF, CR or LF replaced by the replacement. The text is copied
// sixteen (or eight) bytes at a time up to its first line break.
void appendReplacingLineBreaks(std::string& out, std::string_view text,
                               std::string_view replacement);

// A property value: a CR LF, CR or LF as \n (the TEXT escape), nothing else escaped.
inline void appendValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "\\n");
}

// A parameter value: a line break as ^n (RFC 6868), nothing else escaped.
inline void appendParameterValue(std::string& out, std::string_view value) {
    appendReplacingLineBreaks(out, value, "^n");
}

// A TEXT value escaped whole: line breaks as \n, ";" and "," with a backslash.
void appendEscapedText(std::string& out, std::string_view value);

} // namespace morvik::detail
