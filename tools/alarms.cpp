// morvik alarms: when the alarms of events, to-dos and journal entries fire in a window, in order.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "occurrence_json.hpp"
#include "options.hpp"
#include "time_fields.hpp"
#include "window.hpp"

#include <array>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "alarms";

// Ends with the "Options:" heading, because the option texts joined to it in Help continue from
// there.
constexpr std::string_view Intro =
    "Usage: morvik alarms --from T --to T [--zone ZONE] [--in ZONE] [--strict] [--json] FILE...\n"
    "\n"
    "Lists every firing of the VALARMs of the VEVENT, VTODO and VJOURNAL components of\n"
    "every FILE ('-' for standard input) from --from up to --to, in order of time, one\n"
    "row each with five fields separated by tabs:\n"
    "\n"
    "  TRIGGER  when it fires, in the UTC form (19970714T173000Z)\n"
    "  ACTION   the alarm's ACTION (AUDIO, DISPLAY, EMAIL...)\n"
    "  START    the start of the occurrence it belongs to, as morvik occurrences shows it\n"
    "  SUMMARY  the SUMMARY text of that occurrence, decoded\n"
    "  UID      its UID text\n"
    "\n"
    "A TRIGGER duration counts from the occurrence's start, or with RELATED=END from\n"
    "its end (a to-do's DUE), for every instance of a series; an override's alarms\n"
    "replace the master's for its instance. A TRIGGER with VALUE=DATE-TIME fires once.\n"
    "REPEAT and DURATION add repetitions; an alarm fires no more at or before its\n"
    "ACKNOWLEDGED time, and a snoozed alarm (RELATED-TO;RELTYPE=SNOOZE) at its own\n"
    "trigger. T and ZONE are read as by morvik occurrences.\n"
    "\n"
    "A value that cannot be read is reported on standard error as FILE:LINE: reason.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, 2 for a command line\n"
    "that cannot be carried out.\n"
    "\n"
    "Options:\n";

constexpr std::string_view OutputOptionsHelp =
    "  --in ZONE    show TRIGGER and START as wall-clock times in ZONE with their\n"
    "               offset (2024-03-01T10:00:00+01:00), for people; dates stay dates\n"
    "  --json       one JSON object a line for each firing: kind (VALARM), trigger,\n"
    "               repetition, action, alarmUid, snoozes, proximity, then the\n"
    "               occurrence's fields as morvik occurrences --json gives them (its\n"
    "               kind as component)\n"
    "  -h, --help   show this help\n";

// The order of the pieces is the order on screen: Intro must come first, as it carries the
// heading.
constexpr std::string_view Help =
    joined<Intro, WindowBoundsHelp, WindowReadingHelp, OutputOptionsHelp>;

// The flag is true for --in, which is followed by a ZONE, and false for --json, whose presence is
// all that counts. An option added here needs its lines in OutputOptionsHelp too.
constexpr auto Options = joinedOptions(WindowOptions, std::array<OptionSpec, 2>{{
                                                          {"--in", "", true},
                                                          {"--json", "", false},
                                                      }});

// Gives an empty string when the instant has no UTC date-time form.
std::string utcText(std::chrono::sys_seconds instant) {
    const auto utc = LXICalendarDateTime::utc(instant);
    return utc ? utc->description() : std::string();
}

// Builds the five fields in the order the help promises. The calls on times append straight to the
// row, so each must stand between the right tabs; free text goes through oneLine, since a tab or
// line break in it would shift the fields.
std::string rowOf(const LXICalendarAlarmOccurrence& firing, TimeFields& times) {
    const auto& component = *firing.occurrence.component;
    std::string row;
    times.appendInstant(row, firing.trigger);
    row += "\t" + oneLine(firing.action) + "\t";
    times.appendStart(row, firing.occurrence);
    return row + "\t" + oneLine(component.propertyTextForName(std::string("SUMMARY"))) + "\t" +
           oneLine(component.UID()) + "\n";
}

// The trigger is written in UTC whatever --in says, as no TimeFields is passed in.
std::string jsonOf(const LXICalendarAlarmOccurrence& firing, const std::vector<ReadFile>& files) {
    JsonObject object;
    object.field("kind", "VALARM");
    object.field("trigger", std::string_view(utcText(firing.trigger)));
    object.field("repetition", firing.repetition);
    object.textOrNull("action", firing.action);
    object.textOrNull("alarmUid", firing.uid);
    object.textOrNull("snoozes", firing.snoozes);
    object.textOrNull("proximity", firing.proximity);
    // Firings of all files come merged in one stream, so the file has to be found again from the
    // component.
    const auto& file = fileOfComponent(files, *firing.occurrence.component);
    // The occurrence's kind is stored under "component", because "kind" already says VALARM in
    // this object.
    addOccurrenceFields(object, firing.occurrence, file.name, file.lines, "component");
    return object.text() + "\n";
}

// Settles the whole command line before reading any file, then reads all files, reports their
// faults, and only then prints the firings. Help returns before the window and operands are looked
// at, so it works without them.
int runAlarms(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    const auto window = windowOfOptions(parsed, Name);
    const auto shownIn = zoneOfOption(parsed, "--in", Name);
    requireOperands(parsed, Name);
    std::vector<ReadFile> files;
    // Plain pointers into the documents that files owns, so files must stay alive for as long as
    // the stream is read.
    std::vector<const LXICalendar*> documents;
    for (const auto& name : parsed.operands)
        files.push_back(readFileWithLines(name, streams.in));
    for (const auto& file : files)
        documents.push_back(file.document.get());
    // Faults are read per file, so that each is named with its file and line.
    for (const auto& file : files) {
        LXICalendarFaults faults;
        // Run for its faults alone; the returned stream is dropped.
        LXICalendarAlarmStream::inWindow({file.document.get()}, window, &faults);
        reportFaults(file, faults, streams.err);
    }
    const bool json = parsed.value("--json") != nullptr;
    TimeFields times(files, window, shownIn);
    // One stream over all documents puts the firings of different files into a single order of
    // time. No fault list is passed, as the faults have been reported above.
    auto stream = LXICalendarAlarmStream::inWindow(documents, window);
    std::string buffer;
    while (auto firing = stream.next()) {
        buffer += json ? jsonOf(*firing, files) : rowOf(*firing, times);
        // Output goes out in pieces of about 65,536 bytes, which keeps memory bounded in a long
        // window. The check follows a complete row, so a piece never ends inside one.
        if (buffer.size() >= 1 << 16) {
            writeText(streams.out, buffer);
            buffer.clear();
        }
    }
    // Writes what the loop left below the threshold.
    writeText(streams.out, buffer);
    return ExitSuccess;
}

} // namespace

Command alarmsCommand() {
    return {Name, "list when the alarms of events, to-dos and journal entries fire in a window",
            Help, runAlarms};
}

} // namespace morvik_cli
