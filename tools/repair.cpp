// morvik repair: the faults with one sound answer repaired, each file in place, atomically.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "repair";

constexpr std::string_view Help =
    "Usage: morvik repair [--stdout] FILE...\n"
    "\n"
    "Repairs in each FILE the faults that have one sound answer, and changes nothing\n"
    "else: a missing DTSTAMP (from LAST-MODIFIED or CREATED, else the time of the\n"
    "repair), a missing UID (made from the component's content, so that a file gets\n"
    "the same UIDs each time), VALUE=DATE on date values, an observance's RRULE UNTIL\n"
    "in UTC, a second identical VTIMEZONE removed, the zone of X-WR-TIMEZONE written\n"
    "into the events' UTC and floating DTSTART, DTEND, RECURRENCE-ID, RDATE and\n"
    "EXDATE as TZID wall-clock times (the instants Google Calendar and Apple show;\n"
    "a floating RRULE UNTIL becomes UTC; X-WR-TIMEZONE is kept), and a VTIMEZONE\n"
    "added for each TZID that names a zone of the system's database and has none\n"
    "(covering the times the file gives in it). A repaired file repaired again\n"
    "stays as it is.\n"
    "\n"
    "Each repair is one line, FILE:LINE: repaired: WHAT; a fault of these kinds that\n"
    "has no one sound answer is one line FILE:LINE: not repaired: WHY. Every FILE is\n"
    "read first; each is then replaced atomically, as 'morvik fmt' does. With '-' or\n"
    "--stdout the repaired text goes to standard output instead, and the lines to\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 when every fault found was repaired, 1 when one was not (or a\n"
    "file cannot be read or written), 2 for a wrong command line.\n"
    "\n"
    "Options:\n"
    "  --stdout    write the repaired text to standard output, leaving the files\n"
    "  -h, --help  show this help\n";

// The option has no short form and takes no value, so what counts later is whether its name is a
// key of the parsed values.
constexpr std::array<OptionSpec, 1> Options{{{"--stdout", "", false}}};

std::string repairLine(const std::string& name, const LXICalendarRepair& repair) {
    std::string line = name;
    if (repair.line != 0) line += ":" + std::to_string(repair.line);
    return line + (repair.repaired ? ": repaired: " : ": not repaired: ") + repair.description +
           "\n";
}

// Works in two passes: the first loop reads all operands into memory, the second repairs, reports
// and writes one document after the other.
int runRepair(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    // Tested before operands are required, since "repair --help" names no FILE and must still
    // succeed.
    if (parsed.help) {
        streams.out << Help;
        return ExitSuccess;
    }
    requireOperands(parsed, Name);
    const bool toStandardOutput = parsed.values.contains("--stdout");
    struct Read {
        std::string name;
        std::shared_ptr<LXICalendar> document;
        // Filled while the document is read and needed again when it is repaired, so the two are
        // kept together.
        LXICalendarPropertyLines lines;
    };
    std::vector<Read> documents;
    for (const auto& name : parsed.operands) {
        Read read{name, nullptr, {}};
        read.document = readDocument(name, streams.in, &read.lines);
        documents.push_back(std::move(read));
    }
    // Taken once before the loop, so that all files of a run are repaired with the same time. It
    // is cut to whole seconds: 10:00:00.9 becomes 10:00:00.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    int status = ExitSuccess;
    for (auto& read : documents) {
        // Decided per operand: "-" has no file to replace, so it is printed even when the other
        // operands are replaced in place. Its report then goes to standard error, to stay out of
        // the text printed for it.
        const bool printed = toStandardOutput || read.name == StandardStreamName;
        std::ostream& report = printed ? streams.err : streams.out;
        for (const auto& repair :
             LXICalendarRepairs::repairDocument(*read.document, now, read.lines)) {
            report << repairLine(read.name, repair);
            // Set here and not reset, so one unrepaired fault decides the status of the whole run.
            // The loop goes on, and the document is still written with the repairs that were made.
            if (!repair.repaired) status = ExitFailure;
        }
        if (printed)
            writeText(streams.out, read.document->description());
        else
            writeDocument(*read.document, read.name);
    }
    return status;
}

} // namespace

Command repairCommand() {
    return {Name, "repair the faults that have one sound answer, in place", Help, runRepair};
}

} // namespace morvik_cli
