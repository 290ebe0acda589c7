// The document reader: iCalendar text into a tree of calendar objects, components, properties
// and parameters, optionally with the faults of every place where it had to guess.
#pragma once

#include <morvik/LXICalendar.hpp>

#include "format/Text.hpp"

#include <cstring>
#include <string_view>
#include <vector>

namespace morvik::detail {

// True for a physical line that holds nothing but newline characters (none at all, or a lone
// CR, a form feed...): a blank line, which the reader skips.
inline bool isBlankLine(std::string_view physical) {
    if (physical.empty()) return true;
    // Every newline character begins with one of these bytes: most lines are told at once.
    const char first = physical[0];
    if (first != '\r' && first != '\v' && first != '\f' && first != '\xC2' && first != '\xE2')
        return false;
    return trimNewlines(physical).empty();
}

// Calls line(text, number) for every logical line of the text, in order: physical lines end at
// LF (a CR just before it belongs to the line end, a lone CR stays in the line); a physical line
// that begins with a space or a tab continues the logical line before it, less that character,
// and one with nothing before it is dropped. Blank lines are skipped and end nothing: a
// continuation after them continues the last content line (what turning each CR LF of a folded
// text into LF LF leaves). `number` is the 1-based number of the logical line's first physical
// line. The text is a view into the input unless a fold joins lines.
template <class Line> void forEachLogicalLine(std::string_view text, Line&& line) {
    std::string joined;
    std::string_view pending;
    std::size_t pendingNumber = 0, number = 0;
    bool havePending = false, usingJoined = false;
    auto flush = [&] {
        if (havePending) line(usingJoined ? std::string_view(joined) : pending, pendingNumber);
    };
    for (std::size_t at = 0;;) {
        ++number;
        const auto* newline =
            static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
        const std::size_t end =
            newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        std::string_view physical = text.substr(at, end - at);
        if (newline && !physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            if (havePending) {
                if (!usingJoined) {
                    joined.assign(pending);
                    usingJoined = true;
                }
                joined.append(physical.substr(1));
            }
        } else if (!isBlankLine(physical)) {
            flush();
            pending = physical;
            pendingNumber = number;
            havePending = true;
            usingJoined = false;
        }
        if (!newline) break;
        at = end + 1;
    }
    flush();
}

// A fault at the 1-based line number (0 for none) and content line, with its reason.
LXICalendarFault faultAtLine(std::uint64_t line, LXText contentLine, std::string reason);

// Reads the text (without a byte-order mark): the top-level blocks into objects. Gives the
// number of blocks still open at the end, which stackOfOpenBlocks finds in the tree; the tree
// keeps copies of what it holds, so that the text may go before. With faults, appends one for
// each place where the reader had to guess (see LXICalendar::parseWithString); with lines,
// records the line of every property it reads.
std::size_t readDocument(std::string_view text,
                         std::vector<std::shared_ptr<LXICalendarObject>>& objects,
                         LXICalendarFindings* findings, LXICalendarPropertyLines* lines);
// Appends to stack the `open` blocks readDocument left open, outermost first: the last calendar
// object, then each one's last child; at their exact count, since a text of nothing but BEGIN
// lines leaves as many open as it has lines.
void stackOfOpenBlocks(const std::vector<std::shared_ptr<LXICalendarObject>>& objects,
                       std::size_t open, std::vector<std::shared_ptr<LXICalendarComponent>>& stack);

} // namespace morvik::detail
