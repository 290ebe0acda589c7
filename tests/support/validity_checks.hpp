// What Morvik writes is never less valid than what it read: the faults that the checks find in
// the written text of a document, and not in the text it was read from. Shared by the corpus
// test and the checks fuzz target.
#pragma once

#include <morvik/morvik.hpp>

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace morvik_test {

// The checks' faults of a text (the reading's own left out), and the document it reads as.
inline LXICalendarFaults checkFaultsOf(const std::string& text, LXICalendar& document) {
    LXICalendarFaults reading;
    LXICalendarPropertyLines lines;
    document.parseWithString(text, reading, lines);
    LXICalendarFaults faults;
    LXICalendarValueChecks::appendFaults(document, faults, lines);
    return faults;
}

// A reason with its line breaks as one form: the writer writes a line break inside a property
// value as "\n" and inside a parameter value as "^n" (read back as LF), so a reason that quotes
// a value's text quotes the break in another form after writing, and a byte offset in the value
// ("at byte 66") moves by one for each break before it: offsets are left out.
inline std::string reasonAsWritten(std::string_view reason) {
    std::string written;
    constexpr std::string_view offset = "at byte ";
    for (std::size_t i = 0; i < reason.size(); ++i) {
        if (reason.substr(i, offset.size()) == offset) {
            written += offset;
            i += offset.size();
            while (i < reason.size() && reason[i] >= '0' && reason[i] <= '9')
                ++i;
            --i;
            continue;
        }
        if (reason[i] != '\r' && reason[i] != '\n') {
            written += reason[i];
            continue;
        }
        if (reason[i] == '\r' && i + 1 < reason.size() && reason[i + 1] == '\n') ++i;
        written += "\\n";
    }
    return written;
}

// The faults of the text's written form that the text does not have, told apart by code and
// reason (their lines differ, since the writer folds and drops what it could not read).
inline LXICalendarFaults faultsAddedByWriting(const std::string& text) {
    LXICalendar document;
    std::set<std::pair<std::string, std::string>> had;
    for (const auto& fault : checkFaultsOf(text, document))
        had.emplace(std::string(fault.code), reasonAsWritten(fault.reason));
    LXICalendar written;
    LXICalendarFaults added;
    for (auto& fault : checkFaultsOf(document.description(), written))
        if (!had.contains({std::string(fault.code), reasonAsWritten(fault.reason)}))
            added.push_back(std::move(fault));
    return added;
}

} // namespace morvik_test
