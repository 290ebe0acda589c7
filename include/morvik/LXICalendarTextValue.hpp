// TEXT values (RFC 5545 3.3.11) and their comma lists (CATEGORIES, RESOURCES): the text as a
// person writes it on one side, the escaped text of a property value on the other.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <string>
#include <string_view>
#include <vector>

struct LXICalendarTextValue {
    // \\ \; \, give the character, \n and \N a line break (LF). Always gives a text: a backslash
    // before anything else, or at the end, is kept as it stands, and the first such place is
    // reported through `fault` (left untouched when there is none).
    static std::string decode(std::string_view escaped, LXICalendarFault* fault = nullptr);
    // Backslash, ";" and "," escaped; a CR LF, CR or LF written as \n.
    static std::string encode(std::string_view text);

    // The pieces between unescaped commas, each decoded; the empty text is the empty list.
    static std::vector<std::string> decodeList(std::string_view escaped,
                                               LXICalendarFault* fault = nullptr);
    // Each text encoded, joined by commas. A list of one empty text is written as the empty
    // text, which reads back as the empty list.
    static std::string encodeList(const std::vector<std::string>& texts);
};
