// morvik stats: how many components of each type, and how many properties, the files hold.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <algorithm>
#include <iostream>
#include <map>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "stats";

constexpr std::string_view Help =
    "Usage: morvik stats FILE...\n"
    "\n"
    "Counts, over all the FILEs together ('-' for standard input), the components of\n"
    "each type at every depth, the top-level objects (VCALENDAR) included, and the\n"
    "properties of all of them:\n"
    "\n"
    "  components  6\n"
    "    VALARM    1\n"
    "    VCALENDAR 1\n"
    "    VEVENT    4\n"
    "  properties  31\n"
    "\n"
    "Types are listed in alphabetical order. A component without a type is counted as\n"
    "(none); a type holding spaces or control characters is shown quoted. Each\n"
    "VCALENDAR holds a VERSION and a PRODID property, also when its file gave none.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

// Totals over all files of a run. The map is ordered by label, which gives the table its
// alphabetical order, and its counts add up to `components`.
struct Counts {
    std::map<std::string, std::uint64_t> componentsByType;
    std::uint64_t components = 0;
    std::uint64_t properties = 0;
};

// The type as a label: plain when it is visible text alone, else quoted, with control characters
// written as \xHH, so that "VEVENT " and "VEVENT" stay apart.
std::string labelOf(const LXText& type) {
    if (!type || type->empty()) return "(none)";
    // Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 text, compare as large
    // numbers and count as visible. A quote or backslash makes a label quoted, as these two need
    // escaping.
    const auto plain = [](unsigned char c) {
        return c > 0x20 && c != 0x7F && c != '"' && c != '\\';
    };
    if (std::all_of(type->begin(), type->end(), plain)) return *type;
    std::string label = "\"";
    for (const unsigned char c : *type) {
        if (c < 0x20 || c == 0x7F) {
            static constexpr char digits[] = "0123456789ABCDEF";
            // The high and the low half of the byte are one hexadecimal digit each: a tab, 0x09,
            // becomes \x09.
            label += {'\\', 'x', digits[c >> 4], digits[c & 0xF]};
        } else {
            // Escaped so that a quote inside the type is not taken for the closing one, nor a
            // backslash of its own for the start of a \xHH.
            if (c == '"' || c == '\\') label += '\\';
            label += static_cast<char>(c);
        }
    }
    return label + "\"";
}

// Walks each tree with a stack of its own, so that any depth of nesting is counted.
void countTree(const LXICalendarComponent& root, Counts& counts) {
    // Holds plain pointers into the tree, which must stay unchanged during the walk. Components
    // come off in no particular file order, which does not matter for sums.
    std::vector<const LXICalendarComponent*> pending{&root};
    while (!pending.empty()) {
        const LXICalendarComponent* component = pending.back();
        pending.pop_back();
        ++counts.components;
        ++counts.componentsByType[labelOf(component->type())];
        // Either list may be absent, which counts as nothing; the children are queued here and
        // counted when their turn comes.
        if (const auto& properties = component->properties())
            counts.properties += properties->size();
        if (const auto& children = component->components())
            for (const auto& child : *children)
                pending.push_back(child.get());
    }
}

// Two passes over the rows: the first finds the longest label, the second pads the others to it,
// so that the counts start in one column.
std::string table(const Counts& counts) {
    std::vector<std::pair<std::string, std::uint64_t>> rows;
    rows.emplace_back("components", counts.components);
    for (const auto& [type, count] : counts.componentsByType)
        rows.emplace_back("  " + type, count);
    rows.emplace_back("properties", counts.properties);
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    std::string text;
    // The width is at least the size of each label, so the subtraction cannot wrap below zero.
    // With "  VCALENDAR" (11) as the longest, "components" (10) gets two spaces and "  VCALENDAR"
    // one.
    for (const auto& [label, count] : rows)
        text += label + std::string(width - label.size() + 1, ' ') + std::to_string(count) + "\n";
    return text;
}

int runStats(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    // No arguments come back when the help was asked for and has already been written, which is a
    // success.
    if (!parsed) return ExitSuccess;
    Counts counts;
    for (const auto& object : objectsOf(readDocuments(parsed->operands, streams.in)))
        countTree(*object, counts);
    // The table is written once, after all trees are counted, as its column width depends on every
    // label.
    writeText(streams.out, table(counts));
    return ExitSuccess;
}

} // namespace

Command statsCommand() {
    return {Name, "count the components by type, and the properties", Help, runStats};
}

} // namespace morvik_cli
