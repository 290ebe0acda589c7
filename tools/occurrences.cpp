// morvik occurrences: one row per occurrence of each event and to-do in a window, sorted by start.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "options.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <iterator>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "occurrences";

constexpr std::string_view Help =
    "Usage: morvik occurrences --from T --to T [--zone ZONE] FILE...\n"
    "\n"
    "Lists every occurrence of the VEVENT, VTODO and VJOURNAL components directly inside each\n"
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

// A file as read: its name as shown, its document and the line of each property.
struct ReadFile {
    std::string name;
    std::shared_ptr<LXICalendar> document;
    LXICalendarPropertyLines lines;
};

ReadFile readFile(const std::string& name, std::istream& standardInput) {
    ReadFile file{name == StandardStreamName ? "standard input" : name, nullptr, {}};
    file.document = readDocument(name, standardInput, &file.lines);
    return file;
}

void reportFaults(const ReadFile& file, const LXICalendarFaults& faults, std::ostream& err) {
    for (auto fault : faults) {
        const auto line = file.lines.find(fault.property.get());
        if (line != file.lines.end()) fault.line = line->second;
        err << faultText(file.name, fault) << "\n";
    }
}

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

// The window of the options; its floating zone is set only when --zone names one.
LXICalendarOccurrenceWindow windowOf(const ParsedArguments& parsed) {
    LXICalendarOccurrenceWindow window;
    if (const auto* zone = parsed.value("--zone")) {
        window.floatingZone = LXICalendarTimeZone::timeZoneWithName(*zone);
        if (!window.floatingZone) failUsage("unknown time zone '" + *zone + "'", Name);
    }
    const auto* from = parsed.value("--from");
    const auto* to = parsed.value("--to");
    if (!from || !to) failUsage("both --from and --to are needed", Name);
    window.from = boundOf(*from, "--from", window.floatingZone);
    window.to = boundOf(*to, "--to", window.floatingZone);
    if (window.to <= window.from) failUsage("--to must be later than --from", Name);
    return window;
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
        LXICalendarFaults faults;
        auto found = LXICalendarOccurrences::occurrencesOfDocument(*file.document, window, &faults);
        reportFaults(file, faults, streams.err);
        occurrences.insert(occurrences.end(), found.begin(), found.end());
    }
    LXICalendarOccurrences::sortOccurrences(occurrences);
    const bool zoneGiven = window.floatingZone != nullptr;
    std::string text;
    for (const auto& occurrence : occurrences)
        text += rowOf(occurrence, zoneGiven);
    writeText(streams.out, text);
    return ExitSuccess;
}

} // namespace

Command occurrencesCommand() {
    return {Name, "list the occurrences of events, to-dos and journal entries in a window of time",
            Help, runOccurrences};
}

} // namespace morvik_cli
