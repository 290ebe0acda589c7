// morvik occurrences: one row per occurrence of each event and to-do in a window, sorted by start.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "options.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <iterator>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "occurrences";

constexpr std::string_view Help =
    "Usage: morvik occurrences --from T --to T [--zone ZONE] FILE...\n"
    "\n"
    "Lists every occurrence of the VEVENT and VTODO components directly inside each\n"
    "VCALENDAR of every FILE ('-' for standard input) that lies in the window from\n"
    "--from up to --to, with their recurrence rules and dates, exceptions and moved\n"
    "instances, one row each with four fields separated by tabs:\n"
    "\n"
    "  START    the start: in the UTC form (19970714T173000Z) for a UTC or TZID\n"
    "           time, a floating time as written (in the UTC form with --zone), a\n"
    "           date for an all-day occurrence\n"
    "  END      DTEND (DUE for a to-do), else the start with DURATION, else the next\n"
    "           day for a date and the start itself for a time; dates are exclusive\n"
    "  SUMMARY  the SUMMARY text, decoded\n"
    "  UID      the UID text\n"
    "\n"
    "T is a UTC date-time (20240301T000000Z) or a date (20240301: its 00:00 in ZONE, in\n"
    "UTC without --zone). ZONE is a name of the system's time-zone database; floating\n"
    "times and dates are read in it, and in UTC without it. An event lies in the window\n"
    "when it ends after the window starts and starts before the window ends (one\n"
    "without length: when it starts in the window); to-dos by their DUE, DURATION,\n"
    "COMPLETED and CREATED. Rows are sorted by start, then UID, then SUMMARY; tabs,\n"
    "line breaks and other control characters inside a field are shown as spaces.\n"
    "\n"
    "A rule, date or duration that cannot be read is reported on standard error as\n"
    "FILE:LINE: reason, and its component is listed by its DTSTART alone.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, 2 for a command line\n"
    "that cannot be carried out.\n"
    "\n"
    "Options:\n"
    "  --from T     the start of the window (included)\n"
    "  --to T       the end of the window (not included)\n"
    "  --zone ZONE  the zone of floating times, dates and date bounds\n"
    "  -h, --help   show this help\n";

constexpr std::array<OptionSpec, 3> Options{{
    {"--from", "", true},
    {"--to", "", true},
    {"--zone", "", true},
}};

// A file as read: its text (for the lines of what cannot be read) and its document.
struct ReadFile {
    std::string name;
    std::string text;
    std::shared_ptr<LXICalendar> document;
};

ReadFile readFile(const std::string& name, std::istream& standardInput) {
    if (name == StandardStreamName) {
        std::string text{std::istreambuf_iterator<char>(standardInput),
                         std::istreambuf_iterator<char>()};
        if (standardInput.bad()) fail("cannot read standard input");
        if (!LXICalendar::isValidUTF8(text)) fail("standard input is not valid UTF-8");
        return {"standard input", text, LXICalendar::initWithString(text)};
    }
    auto document = readDocument(name, standardInput);
    std::ifstream file(name, std::ios::binary);
    return {name,
            {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()},
            std::move(document)};
}

// The first physical line of every property line of the components directly inside each
// top-level block, in text order: [object][component][property]. Logical lines are found as
// the reader finds them (CR LF or LF, a leading space or tab continues, blank lines hold
// nothing), so the indexes follow the tree the reader built.
using PropertyLines = std::vector<std::vector<std::vector<std::uint64_t>>>;

PropertyLines propertyLinesOf(std::string_view text) {
    PropertyLines lines;
    std::size_t depth = 0;
    std::uint64_t number = 0, logicalStart = 0;
    std::string logical;
    const auto finishLogical = [&]() {
        const std::string_view line(logical);
        if (line.empty()) return;
        if (line.starts_with("BEGIN:")) {
            if (depth == 0)
                lines.emplace_back();
            else if (depth == 1)
                lines.back().emplace_back();
            ++depth;
        } else if (line.starts_with("END:")) {
            if (depth > 0) --depth;
        } else if (depth == 2) {
            lines.back().back().push_back(logicalStart);
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lineEnd = text.find('\n', at);
        const auto end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        auto physical = text.substr(at, end - at);
        if (physical.ends_with('\r')) physical.remove_suffix(1);
        ++number;
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !logical.empty()) {
            logical.append(physical.substr(1));
        } else {
            finishLogical();
            logical.assign(physical);
            logicalStart = number;
        }
        at = end + 1;
    }
    finishLogical();
    return lines;
}

template <class T>
std::size_t indexIn(const LXList<T>& list, const std::shared_ptr<const T>& item) {
    if (!list) return 0;
    const auto found = std::find(list->begin(), list->end(), item);
    return static_cast<std::size_t>(found - list->begin());
}

// The line of the property a fault names, 0 when it cannot be found.
std::uint64_t lineOfFault(const ReadFile& file, const LXICalendarOccurrenceFault& fault,
                          const PropertyLines& lines) {
    const auto& objects = file.document->objects();
    if (!objects) return 0;
    for (std::size_t objectIndex = 0; objectIndex < objects->size(); ++objectIndex) {
        const auto& object = (*objects)[objectIndex];
        const std::size_t componentIndex = indexIn(object->components(), fault.component);
        if (!object->components() || componentIndex >= object->components()->size()) continue;
        const std::size_t propertyIndex = indexIn(fault.component->properties(), fault.property);
        if (objectIndex < lines.size() && componentIndex < lines[objectIndex].size() &&
            propertyIndex < lines[objectIndex][componentIndex].size())
            return lines[objectIndex][componentIndex][propertyIndex];
        return 0;
    }
    return 0;
}

void reportFaults(const ReadFile& file, const LXICalendarOccurrenceFaults& faults,
                  std::ostream& err) {
    if (faults.empty()) return;
    const auto lines = propertyLinesOf(file.text);
    for (const auto& fault : faults) {
        const auto line = lineOfFault(file, fault, lines);
        err << file.name;
        if (line != 0) err << ":" << line;
        err << ": " << fault.reason << "\n";
    }
}

struct Window {
    LXICalendarOccurrenceWindow window;
    bool zoneGiven = false;
};

std::chrono::sys_seconds boundOf(const std::string& text, std::string_view option,
                                 const std::shared_ptr<const LXICalendarTimeZone>& zone) {
    const auto value = LXICalendarDateTime::withString(text);
    if (!value || (!value->isUTC() && !value->isDate()))
        failUsage(std::string(option) +
                      " takes a UTC date-time (YYYYMMDDTHHMMSSZ) or a date "
                      "(YYYYMMDD), not '" +
                      text + "'",
                  Name);
    if (value->isUTC()) return *value->utcInstant();
    if (zone) return zone->instantOfLocalTime(value->localTime());
    return std::chrono::sys_seconds{value->localTime().time_since_epoch()};
}

Window windowOf(const ParsedArguments& parsed) {
    Window result;
    if (const auto* zone = parsed.value("--zone")) {
        result.window.floatingZone = LXICalendarTimeZone::timeZoneWithName(*zone);
        if (!result.window.floatingZone) failUsage("unknown time zone '" + *zone + "'", Name);
        result.zoneGiven = true;
    }
    const auto* from = parsed.value("--from");
    const auto* to = parsed.value("--to");
    if (!from || !to) failUsage("both --from and --to are needed", Name);
    result.window.from = boundOf(*from, "--from", result.window.floatingZone);
    result.window.to = boundOf(*to, "--to", result.window.floatingZone);
    if (result.window.to <= result.window.from) failUsage("--to must be later than --from", Name);
    return result;
}

// A time as the row shows it: a date as a date, a floating time as written unless a zone was
// named, every other time in the UTC form.
std::string timeField(const std::optional<LXICalendarDateTime>& value,
                      const std::optional<std::chrono::sys_seconds>& instant, bool zoneGiven) {
    if (!value) return ""; // no such time, or one past year 9999
    if (value->isDate() || (value->isFloating() && !zoneGiven) || !instant)
        return value->description();
    // A time past year 9999 has no text: its field stays empty.
    const auto utc = LXICalendarDateTime::utc(*instant);
    return utc ? utc->description() : "";
}

std::string rowOf(const LXICalendarOccurrence& occurrence, bool zoneGiven) {
    const auto& component = *occurrence.component;
    return timeField(occurrence.start, occurrence.startInstant, zoneGiven) + "\t" +
           timeField(occurrence.end, occurrence.endInstant, zoneGiven) + "\t" +
           oneLine(component.propertyTextForName(std::string("SUMMARY"))) + "\t" +
           oneLine(component.UID()) + "\n";
}

int runOccurrences(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    const auto window = windowOf(parsed);
    requireOperands(parsed, Name);
    std::vector<ReadFile> files;
    for (const auto& name : parsed.operands)
        files.push_back(readFile(name, streams.in));
    std::vector<LXICalendarOccurrence> occurrences;
    for (const auto& file : files) {
        LXICalendarOccurrenceFaults faults;
        auto found =
            LXICalendarOccurrences::occurrencesOfDocument(*file.document, window.window, &faults);
        reportFaults(file, faults, streams.err);
        occurrences.insert(occurrences.end(), found.begin(), found.end());
    }
    LXICalendarOccurrences::sortOccurrences(occurrences);
    std::string text;
    for (const auto& occurrence : occurrences)
        text += rowOf(occurrence, window.zoneGiven);
    writeText(streams.out, text);
    return ExitSuccess;
}

} // namespace

Command occurrencesCommand() {
    return {Name, "list the occurrences of events and to-dos in a window of time", Help,
            runOccurrences};
}

} // namespace morvik_cli
