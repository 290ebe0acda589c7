// The fields of the rows that the listing subcommands write.
#pragma once

#include <morvik/morvik.hpp>

#include <algorithm>
#include <string>

namespace morvik_cli {

inline bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

// A field that keeps its row to one line of tab-separated fields: tabs, line breaks and other
// control characters become spaces; an absent text is empty.
inline std::string oneLine(const LXText& text) {
    std::string field = text.value_or("");
    std::replace_if(field.begin(), field.end(), isControl, ' ');
    return field;
}

// A to-do without DTSTART is listed at its DUE: every listing's START field shows DUE for it.
inline bool startsAtDue(const LXICalendarComponent& component) {
    return component.isTodo() && !component.hasPropertyForName(std::string("DTSTART"));
}

} // namespace morvik_cli
