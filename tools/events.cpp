// morvik events: one row per event and to-do, sorted by the instant of its start.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "options.hpp"
#include "window.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "events";

constexpr std::string_view Help =
    "Usage: morvik events [--strict] FILE...\n"
    "\n"
    "Lists the VEVENT and VTODO components of every FILE ('-' for standard input), one\n"
    "row each, with three fields separated by tabs:\n"
    "\n"
    "  START    DTSTART in the UTC form (19970714T173000Z) when it is in UTC or in a\n"
    "           time zone its TZID names (the file's VTIMEZONE, the system's zone of\n"
    "           that name, a vendor-prefixed or a Windows zone name); otherwise (a date,\n"
    "           a floating time, a TZID that names no zone, a value that does not read)\n"
    "           the DTSTART text as it stands; a to-do without DTSTART its DUE alike\n"
    "  SUMMARY  the SUMMARY text, its escapes (\\, \\; \\n) decoded\n"
    "  UID      the UID text, decoded alike\n"
    "\n"
    "A missing property leaves its field empty; tabs, line breaks and other control\n"
    "characters inside a field are shown as spaces. Rows are sorted by the instant of\n"
    "their start, dates and floating times (and times of a TZID that names no zone)\n"
    "read in UTC; rows whose start is missing or does not read come last, and rows of\n"
    "equal start keep the order of the files. Listed are the components directly\n"
    "inside each top-level object (VCALENDAR), where iCalendar places events and\n"
    "to-dos. A floating start of an event in a VCALENDAR whose X-WR-TIMEZONE names a\n"
    "zone is read in that zone, as by morvik occurrences.\n"
    "\n"
    "Options:\n"
    "  --strict    read times by RFC 5545 alone: X-WR-TIMEZONE changes none\n"
    "  -h, --help  show this help\n";

constexpr std::array<OptionSpec, 1> Options{{StrictOption}};

// One output line before its fields are joined. start only orders the row and startText is only
// shown: a floating start has both an instant and its own text, and an unreadable one has text
// alone.
struct Row {
    std::optional<std::chrono::sys_seconds> start; // absent: missing or not read
    std::string startText;
    std::string summary;
    std::string uid;
};

// Empty when the instant has no UTC date-time; the row then still sorts by its instant, with an
// empty START.
std::string utcText(std::chrono::sys_seconds instant) {
    const auto dateTime = LXICalendarDateTime::utc(instant);
    return dateTime ? dateTime->description() : std::string();
}

// The start's instant and how it is shown: in the UTC form when it is an instant by itself or
// through its zone, as written otherwise. A DTSTART the typed reader refuses may still read in
// the UTC form of the date getter (hour 24), which the listing has always shown. A to-do without
// DTSTART starts at its DUE.
void setStart(Row& row, const LXICalendarComponent& component,
              const LXICalendarTimeZoneResolver& resolver) {
    // The one choice of property steers the resolver call, the fallback and the text shown, so
    // that the field and the instant come from the same property.
    const bool byDue = startsAtDue(component);
    const std::string name = byDue ? "DUE" : "DTSTART";
    if (const auto start =
            byDue ? resolver.dueInstant(component) : resolver.startInstant(component)) {
        row.start = start->instant;
        // Other bases have an instant for sorting only. 19970714T133000 in New York's zone is
        // shown as 19970714T173000Z, while the date 19970714 sorts at midnight UTC but is shown as
        // 19970714.
        const bool isInstant = start->basis == LXICalendarInstantBasis::utc ||
                               start->basis == LXICalendarInstantBasis::zoned;
        row.startText =
            isInstant ? utcText(start->instant) : oneLine(component.propertyValueForName(name));
    } else if (const auto date = byDue ? std::nullopt : component.dateTimeStart()) {
        // Rounds toward the earlier second before 1970 too: half a second before the epoch becomes
        // -1, where a plain cast would give 0.
        row.start = std::chrono::floor<std::chrono::seconds>(*date);
        row.startText = descriptionICalendar(*date);
    } else {
        // row.start stays empty here, which sends the row to the end of the listing.
        row.startText = oneLine(component.propertyValueForName(name));
    }
}

std::vector<Row> rowsOf(std::span<const NamedDocument> documents, LXICalendarReading reading) {
    std::vector<Row> rows;
    for (const auto& object : objectsOf(documents)) {
        const auto& components = object->components();
        if (!components) continue;
        // One resolver for each object, since a TZID and X-WR-TIMEZONE hold for the VCALENDAR they
        // stand in: two files may use one TZID for different zones.
        const LXICalendarTimeZoneResolver resolver(object, reading);
        for (const auto& component : *components) {
            if (!component->isEvent() && !component->isTodo()) continue;
            Row row;
            setStart(row, *component, resolver);
            // The text getter decodes escapes first and oneLine cleans afterwards: "Tea\nCake"
            // becomes a real line break and then a space. The other way round, the decoded break
            // would split the row.
            row.summary = oneLine(component->propertyTextForName(std::string("SUMMARY")));
            row.uid = oneLine(component->propertyTextForName(std::string("UID")));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void sortByStart(std::vector<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
        // Presence is compared first because an empty optional is less than any value, which would
        // put rows without a start at the top. Starts of none, 09:00 and 08:00 come out as 08:00,
        // 09:00, none.
        if (left.start.has_value() != right.start.has_value()) return left.start.has_value();
        // Two empty starts are equal here, so the stable sort keeps them in file order.
        return left.start < right.start;
    });
}

int runEvents(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    // Answered before operands are required, so that --help works without a FILE.
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    requireOperands(parsed, Name);
    // The documents are temporaries that end with this statement; rows hold strings of their own
    // and need none of them. A file that fails to read throws from here, before any row is
    // written.
    auto rows = rowsOf(readDocuments(parsed.operands, streams.in), readingOfOptions(parsed));
    sortByStart(rows);
    std::string text;
    for (const auto& row : rows)
        text += row.startText + "\t" + row.summary + "\t" + row.uid + "\n";
    writeText(streams.out, text);
    return ExitSuccess;
}

} // namespace

Command eventsCommand() {
    return {Name, "list the events and to-dos, sorted by start", Help, runEvents};
}

} // namespace morvik_cli
