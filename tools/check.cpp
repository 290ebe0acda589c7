// morvik check: every fault of the files, one line (or one JSON object) each.
#include "command.hpp"
#include "documents.hpp"
#include "json.hpp"
#include "options.hpp"

#include <algorithm>
#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "check";

constexpr std::string_view Help =
    "Usage: morvik check [--json] [--warnings-as-errors] FILE...\n"
    "\n"
    "Reads each FILE ('-' for standard input) and reports every fault, one line each,\n"
    "in the order of the text:\n"
    "\n"
    "  FILE:LINE: SEVERITY: message (SECTION) [CODE]\n"
    "\n"
    "LINE is the first physical line of the logical line concerned (left out, with\n"
    "its colon, when the fault has none). SEVERITY is 'error' for a fault that\n"
    "breaks a MUST of an RFC and 'warning' for a SHOULD, or for a producer's habit\n"
    "that is read anyway. SECTION names the RFC and its section the rule is from;\n"
    "CODE is a short name of the rule, stable from one version to the next.\n"
    "\n"
    "Reported are the places where reading had to guess (a line without a colon,\n"
    "text outside every block, an END that closes a block of another type or none,\n"
    "a block left open, a name that is empty or not written as read, a parameter\n"
    "without '=', a byte-order mark, text that is not UTF-8, a file that cannot be\n"
    "read), and then every rule of RFC 5545 the text breaks (RFC 5546's too, for a\n"
    "calendar with a METHOD): what each component must hold, may hold once and may\n"
    "not hold together, each value as its property's type allows it, enumerated\n"
    "values and parameters, names, one series per UID (an older revision of a series\n"
    "is a warning: the series has the highest SEQUENCE, then the latest DTSTAMP, then\n"
    "is the last), one VTIMEZONE per TZID and one for every TZID used; and the\n"
    "habits of feeds read anyway (warnings): a TZID whose zone was guessed (a\n"
    "numbered Windows name, a Windows display name, a CLDR zone name, a fixed offset,\n"
    "an IANA name in another letter case, a tzone://Microsoft name; once per TZID),\n"
    "a time in the UTC form beside a TZID (read in the TZID's zone), an X-WR-TIMEZONE\n"
    "whose zone the events' UTC and floating times are read in (as Google Calendar\n"
    "and Apple show them; see --strict of morvik occurrences) or that names no zone\n"
    "(ignored). Nothing is written back.\n"
    "\n"
    "Exit status: 0 when no error was found (warnings alone give 0), 1 when one was\n"
    "(or a warning, with --warnings-as-errors), 2 for a command line that cannot be\n"
    "carried out.\n"
    "\n"
    "Options:\n"
    "  --json                print one JSON object a line for each fault, with the\n"
    "                        fields file, line (null when none), severity, code,\n"
    "                        section and message\n"
    "  --warnings-as-errors  a warning gives exit status 1 as an error does\n"
    "  -h, --help            show this help\n";

// Both options take no value; runCheck only asks whether they were given.
constexpr std::array<OptionSpec, 2> Options{{
    {"--json", "", false},
    {"--warnings-as-errors", "", false},
}};

// The faults of one file or of standard input: those of the reading, then those of the
// checks of what it read, in line order.
LXICalendarFaults faultsOf(const std::string& name, std::istream& standardInput) {
    // The document, its faults and its property lines are filled by one parse and belong together:
    // the checks need the lines of the same reading to place their faults in the text.
    LXICalendar document;
    LXICalendarFaults faults;
    LXICalendarPropertyLines lines;
    bool read = false;
    if (name == StandardStreamName)
        read = document.parseWithString(readStandardInputText(standardInput), faults, lines);
    else
        read = document.parseWithPath(name, faults, lines);
    // The checks run only on a document that was read. After a failed reading, the faults
    // collected so far are still returned, so the caller reports them like any others.
    if (read) LXICalendarValueChecks::appendFaults(document, faults, lines);
    // The checks append behind the reading's faults, so the list has to be merged by line. A
    // stable sort keeps the reading's fault first where both name one line: 7 (reading), 3
    // (check), 7 (check) becomes 3, 7 (reading), 7 (check). Faults without a line have 0 and come
    // first.
    std::stable_sort(faults.begin(), faults.end(),
                     [](const auto& left, const auto& right) { return left.line < right.line; });
    return faults;
}

// FILE:LINE: SEVERITY: message (SECTION) [CODE], the parts a fault lacks left out.
std::string findingLine(const std::string& file, const LXICalendarFault& fault) {
    std::string text = file;
    if (fault.line != 0) text += ":" + std::to_string(fault.line);
    text += ": ";
    text += LXICalendarSeverityName(fault.severity);
    text += ": ";
    text += fault.reason;
    // The space belongs to the optional part, so a fault without section or code leaves no
    // trailing blank.
    if (!fault.section.empty()) text += " (" + std::string(fault.section) + ")";
    if (!fault.code.empty()) text += " [" + std::string(fault.code) + "]";
    return text;
}

// Every object has the same six fields. A missing line becomes null, while a missing section or
// code stays as an empty string instead of being left out as in the text form.
std::string findingJson(const std::string& file, const LXICalendarFault& fault) {
    return JsonObject()
        .field("file", file)
        .field("line", fault.line == 0 ? std::nullopt : std::optional<std::uint64_t>(fault.line))
        .field("severity", LXICalendarSeverityName(fault.severity))
        .field("code", fault.code)
        .field("section", fault.section)
        .field("message", fault.reason)
        .text();
}

// Handles the files one at a time, in the order given, and goes on after a file with errors, so
// that one run reports on all of them. The exit status sums up the whole run.
int runCheck(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    // Comes after the help branch, so that --help needs no file.
    requireOperands(parsed, Name);
    const bool json = parsed.value("--json") != nullptr;
    const bool warningsFail = parsed.value("--warnings-as-errors") != nullptr;
    bool failed = false;
    for (const auto& name : parsed.operands) {
        // Only the reports use this wording; faultsOf needs the original operand to recognise
        // standard input.
        const std::string shown = name == StandardStreamName ? "standard input" : name;
        // Gathers the lines of one file, which are written before the next file is read. A file
        // without faults adds no output.
        std::string text;
        for (const auto& fault : faultsOf(name, streams.in)) {
            text += (json ? findingJson(shown, fault) : findingLine(shown, fault)) + "\n";
            // Once set, failed stays set for the remaining files. With --warnings-as-errors any
            // fault sets it, whatever its severity; without it, three warnings and no error still
            // give status 0.
            failed = failed || fault.severity == LXICalendarSeverity::error || warningsFail;
        }
        writeText(streams.out, text);
    }
    return failed ? ExitFailure : ExitSuccess;
}

} // namespace

Command checkCommand() {
    return {Name, "report the faults of the files against the rules of iCalendar", Help, runCheck};
}

} // namespace morvik_cli
