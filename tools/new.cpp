// morvik new: a calendar object holding one new event, to-do or journal entry.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "new";

constexpr std::string_view Help =
    "Usage: morvik new event|todo|journal [--summary S] [--description S]\n"
    "                  [--location S] [--start T] [--end T] [-o FILE]\n"
    "\n"
    "Makes a calendar (VCALENDAR, VERSION 2.0, Morvik's PRODID) holding one new VEVENT,\n"
    "VTODO or VJOURNAL with a fresh UID, DTSTAMP set to now and SEQUENCE 0 (a VTODO\n"
    "also gets CREATED), and writes it to standard output.\n"
    "\n"
    "Options:\n"
    "  --summary S        the SUMMARY text (UTF-8), as people write it: backslashes,\n"
    "                     ';', ',' and line breaks are escaped in the file\n"
    "  --description S    the DESCRIPTION text, written alike\n"
    "  --location S       the LOCATION text, written alike\n"
    "  --start T          DTSTART, a UTC date-time such as 19970714T173000Z\n"
    "  --end T            the end, a UTC date-time: DTEND of an event, DUE of a to-do;\n"
    "                     a journal entry has no end\n"
    "  -o, --output FILE  write to FILE, atomically, instead of standard output\n"
    "                     ('-' is standard output)\n"
    "  -h, --help         show this help\n";

constexpr std::array<OptionSpec, 6> Options{{
    {"--summary", "", true},
    {"--description", "", true},
    {"--location", "", true},
    {"--start", "", true},
    {"--end", "", true},
    {"--output", "-o", true},
}};

enum class Kind { Event, Todo, Journal };

Kind kindNamed(const ParsedArguments& parsed) {
    if (parsed.operands.empty()) failUsage("no kind given: event, todo or journal", Name);
    if (parsed.operands.size() > 1)
        failUsage("unexpected argument '" + parsed.operands[1] + "'", Name);
    const std::string& kind = parsed.operands.front();
    if (kind == "event") return Kind::Event;
    if (kind == "todo") return Kind::Todo;
    if (kind == "journal") return Kind::Journal;
    failUsage("unknown kind '" + kind + "': event, todo or journal", Name);
}

std::shared_ptr<LXICalendarComponent> componentOf(Kind kind) {
    switch (kind) {
    case Kind::Event:
        return LXICalendarComponent::event();
    case Kind::Todo:
        return LXICalendarComponent::todo();
    case Kind::Journal:
        break;
    }
    return LXICalendarComponent::journal();
}

// The date of a date-time option, or nothing when the option was not given.
std::optional<LXDate> dateOption(const ParsedArguments& parsed, std::string_view option) {
    const std::string* text = parsed.value(option);
    if (!text) return std::nullopt;
    const auto date = dateWithICalendarString(*text);
    if (!date)
        failUsage(std::string(option) + " takes a UTC date-time such as 19970714T173000Z, not '" +
                      *text + "'",
                  Name);
    return date;
}

// The options that take TEXT as people write it, and the property each one sets.
struct TextOption {
    std::string_view option;
    const char* property;
};

constexpr std::array<TextOption, 3> TextOptions{{
    {"--summary", "SUMMARY"},
    {"--description", "DESCRIPTION"},
    {"--location", "LOCATION"},
}};

// Fills in what the options give: TEXT encoded by the library, dates through their setters.
void applyOptions(LXICalendarComponent& component, Kind kind, const ParsedArguments& parsed) {
    for (const auto& textOption : TextOptions) {
        const std::string* text = parsed.value(textOption.option);
        if (!text) continue;
        if (!LXICalendar::isValidUTF8(*text))
            failUsage(std::string(textOption.option) + " is not valid UTF-8", Name);
        component.setPropertyText(*text, std::string(textOption.property));
    }
    if (const auto start = dateOption(parsed, "--start")) component.setDateTimeStart(start);
    if (const auto end = dateOption(parsed, "--end")) {
        if (kind == Kind::Journal) failUsage("a journal entry takes no --end", Name);
        if (kind == Kind::Event)
            component.setDateTimeEnd(end);
        else
            component.setDue(end);
    }
}

int runNew(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        streams.out << Help;
        return ExitSuccess;
    }
    const Kind kind = kindNamed(parsed);
    const auto component = componentOf(kind);
    applyOptions(*component, kind, parsed);
    const auto calendar = LXICalendarObject::object();
    calendar->addComponent(component);
    LXICalendar document;
    document.addObject(calendar);
    const std::string* output = parsed.value("--output");
    if (output && *output != StandardStreamName)
        writeDocument(document, *output);
    else
        writeText(streams.out, document.description());
    return ExitSuccess;
}

} // namespace

Command newCommand() {
    return {Name, "make a calendar holding one new event, to-do or journal entry", Help, runNew};
}

} // namespace morvik_cli
