// morvik events: one row per event and to-do, sorted by start.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "options.hpp"

#include <algorithm>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "events";

constexpr std::string_view Help =
    "Usage: morvik events FILE...\n"
    "\n"
    "Lists the VEVENT and VTODO components of every FILE ('-' for standard input), one\n"
    "row each, with three fields separated by tabs:\n"
    "\n"
    "  START    DTSTART in the UTC form (19970714T173000Z), or the DTSTART text as it\n"
    "           stands when it is not in that form (a date, or a local time)\n"
    "  SUMMARY  the SUMMARY text\n"
    "  UID      the UID text\n"
    "\n"
    "A missing property leaves its field empty; tabs, line breaks and other control\n"
    "characters inside a field are shown as spaces. Rows are sorted by the START text,\n"
    "which orders the iCalendar date forms by time; rows without a start come last,\n"
    "and rows of equal start keep the order of the files. Listed are the components\n"
    "directly inside each top-level object (VCALENDAR), where iCalendar places events\n"
    "and to-dos.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

struct Row {
    std::string start;
    std::string summary;
    std::string uid;
};

std::string startOf(const LXICalendarComponent& component) {
    if (const auto start = component.dateTimeStart()) return descriptionICalendar(*start);
    return oneLine(component.propertyValueForName(std::string("DTSTART")));
}

std::vector<Row> rowsOf(std::span<const NamedDocument> documents) {
    std::vector<Row> rows;
    for (const auto& object : objectsOf(documents)) {
        const auto& components = object->components();
        if (!components) continue;
        for (const auto& component : *components)
            if (component->isEvent() || component->isTodo())
                rows.push_back({startOf(*component), oneLine(component->summary()),
                                oneLine(component->UID())});
    }
    return rows;
}

void sortByStart(std::vector<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
        if (left.start.empty() != right.start.empty()) return right.start.empty();
        return left.start < right.start;
    });
}

int runEvents(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    if (!parsed) return ExitSuccess;
    auto rows = rowsOf(readDocuments(parsed->operands, streams.in));
    sortByStart(rows);
    std::string text;
    for (const auto& row : rows)
        text += row.start + "\t" + row.summary + "\t" + row.uid + "\n";
    writeText(streams.out, text);
    return ExitSuccess;
}

} // namespace

Command eventsCommand() {
    return {Name, "list the events and to-dos, sorted by start", Help, runEvents};
}

} // namespace morvik_cli
