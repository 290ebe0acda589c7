// morvik check: every place where reading the files had to guess, one line each.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <algorithm>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "check";

constexpr std::string_view Help =
    "Usage: morvik check FILE...\n"
    "\n"
    "Reads each FILE ('-' for standard input) and reports every place where the\n"
    "reader had to guess, one line each, in the order of the text:\n"
    "\n"
    "  FILE:LINE: reason\n"
    "\n"
    "LINE is the first physical line of the logical line concerned. Reported are a\n"
    "line without a colon, text outside every block, an END that closes a block of\n"
    "another type or none, a block left open, an empty name or one that loses\n"
    "characters when written, a parameter without '=', a byte-order mark, text that\n"
    "is not UTF-8, and a file that cannot be read (FILE: reason).\n"
    "\n"
    "Then the values are checked, each at its property's line: a value that does\n"
    "not read as its property's type (DTSTART, DTEND, DUE, RECURRENCE-ID, EXDATE,\n"
    "RDATE, DURATION, TRIGGER, COMPLETED, CREATED, DTSTAMP, LAST-MODIFIED,\n"
    "TZOFFSETFROM, TZOFFSETTO, RRULE, EXRULE; VALUE taken into account), a TZID that\n"
    "names no time zone, a DTEND or DUE before DTSTART, a DURATION beside DTEND or\n"
    "DUE, and an UNTIL whose form does not fit DTSTART. Nothing is written back.\n"
    "\n"
    "Exit status: 0 when nothing was found, 1 when anything was, 2 for a command\n"
    "line that cannot be carried out.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

// The faults of one file or of standard input: those of the reading, then those of the
// checks of what it read, in line order.
LXICalendarFaults faultsOf(const std::string& name, std::istream& standardInput) {
    LXICalendar document;
    LXICalendarFaults faults;
    LXICalendarPropertyLines lines;
    bool read = false;
    if (name == StandardStreamName)
        read = document.parseWithString(readStandardInputText(standardInput), faults, lines);
    else
        read = document.parseWithPath(name, faults, lines);
    if (read) LXICalendarValueChecks::appendFaults(document, faults, lines);
    std::stable_sort(faults.begin(), faults.end(),
                     [](const auto& left, const auto& right) { return left.line < right.line; });
    return faults;
}

int runCheck(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    if (!parsed) return ExitSuccess;
    bool found = false;
    for (const auto& name : parsed->operands) {
        const std::string shown = name == StandardStreamName ? "standard input" : name;
        std::string text;
        for (const auto& fault : faultsOf(name, streams.in))
            text += faultText(shown, fault) + "\n";
        found = found || !text.empty();
        writeText(streams.out, text);
    }
    return found ? ExitFailure : ExitSuccess;
}

} // namespace

Command checkCommand() {
    return {Name, "report where reading the files had to guess, and faulty values", Help, runCheck};
}

} // namespace morvik_cli
