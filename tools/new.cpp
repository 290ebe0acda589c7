// morvik new: a calendar object holding one new event, to-do or journal entry.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <algorithm>
#include <array>
#include <iostream>

namespace morvik_cli {

namespace {

// Passed to the parser and to each usage failure, so that the error is tied to this command.
constexpr std::string_view Name = "new";

constexpr std::string_view Help =
    "Usage: morvik new event|todo|journal [--summary S] [--description S]\n"
    "                  [--location S] [--start T] [--end T] [--zone ZONE] [-o FILE]\n"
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
    "  --zone ZONE        write the start and end as wall-clock times of ZONE, a zone of\n"
    "                     the system's database such as Europe/Berlin, with its VTIMEZONE\n"
    "                     for them; --start and --end may then also be wall-clock times\n"
    "                     of the zone (19970714T133000, no Z)\n"
    "  -o, --output FILE  write to FILE, atomically, instead of standard output\n"
    "                     ('-' is standard output)\n"
    "  -h, --help         show this help\n";

// Help is absent from this table because parseArguments looks for -h and --help before it consults
// any table. An empty second field means that the option has no short form.
constexpr std::array<OptionSpec, 7> Options{{
    {"--summary", "", true},
    {"--description", "", true},
    {"--location", "", true},
    {"--start", "", true},
    {"--end", "", true},
    {"--zone", "", true},
    {"--output", "-o", true},
}};

enum class Kind { Event, Todo, Journal };

// Exactly one operand is accepted, and its spelling must match in full: "Event" or "events" is an
// unknown kind. With two operands the second is named in the error, even when the first is no kind
// either.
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
    // Journal leaves the switch by its break and is made here, so every path through the function
    // returns a component.
    return LXICalendarComponent::journal();
}

// The date of a date-time option, or nothing when the option was not given.
std::optional<LXDate> dateOption(const ParsedArguments& parsed, std::string_view option) {
    const std::string* text = parsed.value(option);
    if (!text) return std::nullopt;
    // Text that cannot be read ends the command here, so an empty result tells the caller only
    // that the option was absent.
    const auto date = dateWithICalendarString(*text);
    if (!date)
        failUsage(std::string(option) + " takes a UTC date-time such as 19970714T173000Z, not '" +
                      *text + "'",
                  Name);
    return date;
}

// The zone --zone names, or nullptr without it.
std::shared_ptr<const LXICalendarTimeZone> zoneOption(const ParsedArguments& parsed) {
    const std::string* name = parsed.value("--zone");
    if (!name) return nullptr;
    auto zone = LXICalendarTimeZone::timeZoneWithName(*name);
    // An unknown name fails instead of giving nullptr, because nullptr makes applyOptions take the
    // path without a zone.
    if (!zone) failUsage("--zone '" + *name + "' is no zone of the system's database", Name);
    return zone;
}

// A date-time option as a wall-clock time of the zone: a UTC time is moved onto its clock, a
// time without Z is taken as shown on it.
std::optional<LXICalendarDateTime> zonedOption(const ParsedArguments& parsed,
                                               std::string_view option,
                                               const LXICalendarTimeZone& zone) {
    const std::string* text = parsed.value(option);
    if (!text) return std::nullopt;
    const auto time = LXICalendarDateTime::withDateTimeString(*text);
    // A date without a time is refused, and so is a value that already carries a zone of its own:
    // only the UTC and floating forms can be placed on this zone's clock.
    if (!time || !(time->isUTC() || time->isFloating()))
        failUsage(std::string(option) + " takes a date-time such as 19970714T173000Z or " +
                      "19970714T133000, not '" + *text + "'",
                  Name);
    // For a UTC value, localTime() holds the UTC clock reading, so its count since the epoch can
    // be relabelled as an instant and then converted. With America/New_York, 19970714T173000Z
    // becomes 13:30 on 14 July, while 19970714T133000 is taken over as 13:30 unchanged.
    const auto local = time->isUTC() ? zone.localTimeOfInstant(std::chrono::sys_seconds{
                                           time->localTime().time_since_epoch()})
                                     : time->localTime();
    // The zone's own name goes into the value, and the same zone object later makes the VTIMEZONE
    // that the value refers to.
    return LXICalendarDateTime::zoned(local, zone.name());
}

// The options that take TEXT as people write it, and the property each one sets.
struct TextOption {
    std::string_view option;
    const char* property;
};

// applyOptions walks this table, so another text property needs a row here, an entry in Options
// and a line in Help.
constexpr std::array<TextOption, 3> TextOptions{{
    {"--summary", "SUMMARY"},
    {"--description", "DESCRIPTION"},
    {"--location", "LOCATION"},
}};

// Fills in what the options give: TEXT encoded by the library, dates through their setters.
void applyOptions(LXICalendarComponent& component, Kind kind, const ParsedArguments& parsed,
                  const LXICalendarTimeZone* zone) {
    for (const auto& textOption : TextOptions) {
        const std::string* text = parsed.value(textOption.option);
        if (!text) continue;
        // Checked before the text reaches the component, so bytes that are not UTF-8 stop the
        // command with nothing written.
        if (!LXICalendar::isValidUTF8(*text))
            failUsage(std::string(textOption.option) + " is not valid UTF-8", Name);
        component.setPropertyText(*text, std::string(textOption.property));
    }
    // This has to stay ahead of the choice of endName, which knows only events and everything
    // else: a journal entry would otherwise get its end as DUE.
    if (kind == Kind::Journal && parsed.value("--end"))
        failUsage("a journal entry takes no --end", Name);
    const char* endName = kind == Kind::Event ? "DTEND" : "DUE";
    // With a zone, both times go in as zoned date-times, and the return keeps the UTC setters
    // below from writing the same properties again. Without one, --start and --end are read by
    // dateOption.
    if (zone) {
        if (const auto start = zonedOption(parsed, "--start", *zone))
            component.setPropertyDateTime(*start, "DTSTART");
        if (const auto end = zonedOption(parsed, "--end", *zone))
            component.setPropertyDateTime(*end, endName);
        return;
    }
    if (const auto start = dateOption(parsed, "--start")) component.setDateTimeStart(start);
    if (const auto end = dateOption(parsed, "--end")) component.setPropertyDate(end, endName);
}

// The VTIMEZONE of the zone for the whole years (in UTC) of the component's start and end:
// whole years give a zone with daylight saving time both its observances, which some readers
// need.
std::shared_ptr<LXICalendarComponent> zoneComponentFor(const LXICalendarComponent& component,
                                                       const LXICalendarTimeZone& zone) {
    std::vector<std::chrono::sys_seconds> instants;
    // The times are read back from the component, so applyOptions must have run before. Properties
    // that were not set are skipped; an event supplies DTSTART and DTEND, a to-do DTSTART and DUE.
    for (const char* name : {"DTSTART", "DTEND", "DUE"})
        if (const auto time = component.propertyDateTimeForName(name))
            instants.push_back(zone.instantOfLocalTime(time->localTime()));
    // Besides refusing a zone with nothing to apply it to, this guarantees that the iterators from
    // minmax_element below can be dereferenced.
    if (instants.empty()) failUsage("--zone needs --start or --end", Name);
    // The earliest and latest instants are searched for instead of assuming that the start comes
    // first, so an end before the start still gives a range that runs forward.
    const auto [first, last] = std::minmax_element(instants.begin(), instants.end());
    using namespace std::chrono;
    const auto yearOf = [](sys_seconds instant) {
        return year_month_day{floor<days>(instant)}.year();
    };
    // The range runs from 1 January of the first year to 1 January after the last. A start in July
    // 1997 alone gives 1997-01-01 to 1998-01-01. Years are counted in UTC: 00:30 on 1 January 1998
    // in Europe/Berlin is 23:30 on 31 December 1997, so it counts as 1997.
    return zone.timeZoneComponent(sys_days{yearOf(*first) / January / 1},
                                  sys_days{(yearOf(*last) + years{1}) / January / 1});
}

// The whole document is built in memory first and written last, so a usage failure in any option
// leaves no partial output.
int runNew(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        streams.out << Help;
        return ExitSuccess;
    }
    const Kind kind = kindNamed(parsed);
    const auto component = componentOf(kind);
    const auto zone = zoneOption(parsed);
    applyOptions(*component, kind, parsed, zone.get());
    const auto calendar = LXICalendarObject::object();
    // This must follow applyOptions, because zoneComponentFor reads the times already set on the
    // component. The VTIMEZONE is added ahead of the entry that refers to it.
    if (zone) calendar->addComponent(zoneComponentFor(*component, *zone));
    calendar->addComponent(component);
    LXICalendar document;
    document.addObject(calendar);
    const std::string* output = parsed.value("--output");
    // An explicit "-" is treated like a missing --output: both write to the stream, and any other
    // name goes to writeDocument.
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
