// morvik freebusy: the busy time of calendars in a window, as a VFREEBUSY.
#include <morvik/LXICalendarFreeBusy.hpp>
#include <morvik/LXICalendarObject.hpp>

#include "command.hpp"
#include "documents.hpp"
#include "json.hpp"
#include "options.hpp"
#include "time_fields.hpp"
#include "window.hpp"

#include <algorithm>
#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "freebusy";

constexpr std::string_view Intro =
    "Usage: morvik freebusy --from T --to T [--zone ZONE] [--strict] [--json] FILE...\n"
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
    "Options:\n";

constexpr std::string_view OutputOptionsHelp =
    "  --json       one JSON object a line for each busy period instead, those of\n"
    "               each file merged within it, sorted by start: startUtc and endUtc\n"
    "               (20240301T090000Z), startIso and endIso (2024-03-01T09:00:00+00:00),\n"
    "               fbtype and file\n"
    "  -h, --help   show this help\n";

constexpr std::string_view Help =
    joined<Intro, WindowBoundsHelp, WindowReadingHelp, OutputOptionsHelp>;

constexpr auto Options =
    joinedOptions(WindowOptions, std::array<OptionSpec, 1>{{{"--json", "", false}}});

// The periods as one JSON object a line, those of each file merged within it, sorted by start.
std::string jsonOf(const std::vector<ReadFile>& files,
                   const std::vector<std::vector<LXICalendarBusyPeriod>>& periodsOfFiles) {
    // The period with a pointer to its file's name inside files, which must therefore not change
    // while the list is in use.
    struct FilePeriod {
        LXICalendarBusyPeriod period;
        const std::string* file;
    };
    std::vector<FilePeriod> periods;
    // The two vectors run in parallel: periodsOfFiles[index] belongs to files[index], so it needs
    // an entry for every file.
    for (std::size_t index = 0; index < files.size(); ++index)
        for (const auto& period : periodsOfFiles[index])
            periods.push_back({period, &files[index].name});
    // Stable, so periods with the same start keep the order of the files. Files are not merged
    // with each other: busy times 09:00 to 10:00 in one and 09:30 to 11:00 in another stay two
    // lines.
    std::stable_sort(periods.begin(), periods.end(), [](const auto& left, const auto& right) {
        return left.period.start < right.period.start;
    });
    const auto utc = LXICalendarTimeZone::timeZoneWithName(std::string("UTC"));
    std::string text;
    for (const auto& [period, file] : periods) {
        JsonObject object;
        // One pass for each end of the period, so the fields come in the order startUtc, startIso,
        // endUtc, endIso.
        for (const auto& [name, instant] :
             {std::pair{"start", period.start}, {"end", period.end}}) {
            const auto inUTC = LXICalendarDateTime::utc(instant);
            // An instant without a UTC date-time is written as null, which keeps the field in
            // every line.
            object.textOrNull(std::string(name) + "Utc",
                              inUTC ? std::optional(inUTC->description()) : std::nullopt);
            std::string iso;
            appendWallClock(iso, instant, *utc);
            object.field(std::string(name) + "Iso", std::string_view(iso));
        }
        object.field("fbtype", LXICalendarBusyTypeName(period.type));
        object.field("file", std::string_view(*file));
        text += object.text() + "\n";
    }
    return text;
}

int runFreeBusy(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    // Help comes first, since windowOfOptions and requireOperands may refuse a command line that
    // asks for nothing else.
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    const auto window = windowOfOptions(parsed, Name);
    requireOperands(parsed, Name);
    std::vector<ReadFile> files;
    // Plain pointers to documents that files owns. They stay good while files grows, because
    // growing moves the shared pointers and not the calendars.
    std::vector<const LXICalendar*> read;
    std::vector<std::vector<LXICalendarBusyPeriod>> periodsOfFiles;
    for (const auto& name : parsed.operands) {
        files.push_back(readFileWithLines(name, streams.in));
        read.push_back(files.back().document.get());
        // Faults are read per file, so that each is named with its file and line.
        LXICalendarFaults faults;
        periodsOfFiles.push_back(LXICalendarFreeBusy::busyPeriods({read.back()}, window, &faults));
        // Must use the file just read, whose line table knows the properties of these faults.
        // Reported faults do not stop the command or change its exit status.
        reportFaults(files.back(), faults, streams.err);
    }
    // This form uses the periods of each file; the merged ones below are worked out only for the
    // VFREEBUSY.
    if (parsed.value("--json")) {
        writeText(streams.out, jsonOf(files, periodsOfFiles));
        return ExitSuccess;
    }
    // Worked out anew over all calendars, so that overlaps between files merge and the kinds are
    // ranked across them: BUSY 09:00 to 10:00 in one file and BUSY-TENTATIVE 09:30 to 10:30 in
    // another leave 10:00 to 10:30 tentative. No fault list is passed, since the loop above has
    // reported the faults.
    const auto periods = LXICalendarFreeBusy::busyPeriods(read, window);
    // Cut to whole seconds, as iCalendar date-times carry no fraction.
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
