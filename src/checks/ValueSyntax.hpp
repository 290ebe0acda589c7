// The grammar of the value types that have no typed reader: INTEGER, FLOAT, BOOLEAN, URI (and
// CAL-ADDRESS), BINARY, TIME and GEO's pair of floats, and of names and enumerated tokens. Each
// check gives nothing for a text of its form, and otherwise why not and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvik::detail {

struct SyntaxFault {
    std::string_view reason; // a phrase fixed in the program
    std::size_t position;    // the byte offset in the text; its length when it ends too early
};

using SyntaxCheck = std::optional<SyntaxFault>;

// ["+" / "-"] 1*DIGIT, within [minimum, maximum].
SyntaxCheck integerSyntax(std::string_view text, std::int64_t minimum, std::int64_t maximum);
// ["+" / "-"] 1*DIGIT ["." 1*DIGIT]
SyntaxCheck floatSyntax(std::string_view text);
// Two FLOATs with a ";" between them.
SyntaxCheck geoSyntax(std::string_view text);
// TRUE or FALSE, in any case.
SyntaxCheck booleanSyntax(std::string_view text);
// A scheme (a letter, then letters, digits, "+", "-", "."), ":", then no control characters.
SyntaxCheck uriSyntax(std::string_view text);
// Base64 of RFC 4648: groups of four of its characters, "=" padding only at the end.
SyntaxCheck base64Syntax(std::string_view text);
// HHMMSS with an optional Z, each number in its range (a second of 60 for a leap second).
SyntaxCheck timeSyntax(std::string_view text);
// statcode ";" statdesc [";" extdata], statcode being 1DIGIT 1*2("." 1*DIGIT).
SyntaxCheck requestStatusSyntax(std::string_view text);

// An iana-token or an x-name: one or more letters, digits and "-".
bool isToken(std::string_view text);

} // namespace morvik::detail
