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

std::uint64_t lineOf(const LXICalendarError& finding) {
    const auto found = finding.userInfo.find("LineNumber");
    return found == finding.userInfo.end() ? 0 : std::stoull(found->second);
}

// The findings of one file or of standard input: those of the reading, then those of the
// checks of what it read, in line order.
LXICalendarFindings findingsOf(const std::string& name, std::istream& standardInput) {
    LXICalendar document;
    LXICalendarFindings findings;
    LXICalendarPropertyLines lines;
    bool read = false;
    if (name == StandardStreamName)
        read = document.parseWithString(readStandardInputText(standardInput), findings, lines);
    else
        read = document.parseWithPath(name, findings, lines);
    if (read) LXICalendarValueChecks::appendFindings(document, findings, lines);
    std::stable_sort(findings.begin(), findings.end(), [](const auto& left, const auto& right) {
        return lineOf(left) < lineOf(right);
    });
    return findings;
}

int runCheck(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    if (!parsed) return ExitSuccess;
    bool found = false;
    for (const auto& name : parsed->operands) {
        const std::string shown = name == StandardStreamName ? "standard input" : name;
        std::string text;
        for (const auto& finding : findingsOf(name, streams.in))
            text += findingText(shown, finding) + "\n";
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
