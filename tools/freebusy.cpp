// morvik freebusy: the busy time of calendars in a window, as a VFREEBUSY.
#include <morvik/LXICalendarFreeBusy.hpp>
#include <morvik/LXICalendarObject.hpp>

#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"
#include "window.hpp"

#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "freebusy";

constexpr std::string_view Help =
    "Usage: morvik freebusy --from T --to T [--zone ZONE] [--strict] FILE...\n"
    "\n"
    "Prints the busy time of every FILE ('-' for standard input) in the window from\n"
    "--from up to --to as a calendar holding one VFREEBUSY: DTSTART and DTEND are the\n"
    "window, and one FREEBUSY line per kind lists its periods in UTC, merged:\n"
    "\n"
    "  BUSY              events that are not TRANSP:TRANSPARENT, STATUS:CANCELLED or\n"
    "                    STATUS:TENTATIVE; FREEBUSY periods of VFREEBUSY components\n"
    "  BUSY-TENTATIVE    events with STATUS:TENTATIVE\n"
    "  BUSY-UNAVAILABLE  the time of a VAVAILABILITY outside its AVAILABLE slots, and\n"
    "                    FREEBUSY periods of that type\n"
    "\n"
    "Time several kinds cover is given once, to the first kind of this list. T and ZONE\n"
    "are read as by 'morvik occurrences'. A value that cannot be read is reported on\n"
    "standard error as FILE:LINE: reason.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, 2 for a command line\n"
    "that cannot be carried out.\n"
    "\n"
    "Options:\n"
    "  --from T     the start of the window (included)\n"
    "  --to T       the end of the window (not included)\n"
    "  --zone ZONE  the zone of floating times, dates and date bounds\n"
    "  --strict     read times by RFC 5545 alone: X-WR-TIMEZONE changes none\n"
    "  -h, --help   show this help\n";

constexpr std::array<OptionSpec, 4> Options{{
    {"--from", "", true},
    {"--to", "", true},
    {"--zone", "", true},
    StrictOption,
}};

int runFreeBusy(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    const auto window = windowOfOptions(parsed, Name);
    requireOperands(parsed, Name);
    std::vector<std::shared_ptr<LXICalendar>> documents;
    std::vector<const LXICalendar*> read;
    for (const auto& name : parsed.operands) {
        LXICalendarPropertyLines lines;
        documents.push_back(readDocument(name, streams.in, &lines));
        read.push_back(documents.back().get());
        LXICalendarFaults faults;
        LXICalendarFreeBusy::busyPeriods({read.back()}, window, &faults);
        const auto shown = name == StandardStreamName ? std::string("standard input") : name;
        for (auto fault : faults) {
            if (const auto line = lines.find(fault.property.get()); line != lines.end())
                fault.line = line->second;
            streams.err << faultText(shown, fault) << "\n";
        }
    }
    const auto periods = LXICalendarFreeBusy::busyPeriods(read, window);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    auto calendar = LXICalendarObject::object();
    calendar->addComponent(LXICalendarFreeBusy::component(periods, window, now));
    writeText(streams.out, calendar->description());
    return ExitSuccess;
}

} // namespace

Command freebusyCommand() {
    return {Name, "print the busy time of calendars in a window as a VFREEBUSY", Help, runFreeBusy};
}

} // namespace morvik_cli
