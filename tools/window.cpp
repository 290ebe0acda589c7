/*
 * Turns the parsed options of a subcommand into the window it asks about. windowOfOptions leads:
 * it reads the zone first, then the reading, then the two bounds, because a bound given as a date
 * is placed in that zone. Wrong input ends in failUsage, and the code after such a call relies on
 * it not returning.
 */
#include "window.hpp"

#include "command.hpp"

namespace morvik_cli {

std::chrono::sys_seconds boundOfOption(const std::string& text, std::string_view option,
                                       const std::shared_ptr<const LXICalendarTimeZone>& zone,
                                       std::string_view command) {
    const auto value = LXICalendarDateTime::withString(text);
    // A date-time without Z, such as 20240301T100000, is refused even when a zone was named.
    if (!value || (!value->isUTC() && !value->isDate()))
        failUsage(std::string(option) +
                      " takes a UTC date-time (YYYYMMDDTHHMMSSZ) or a date "
                      "(YYYYMMDD), not '" +
                      text + "'",
                  command);
    if (value->isUTC()) return *value->utcInstant();
    // A date's local time is its 00:00, so 20240301 becomes the instant at which that day starts
    // in the zone; without a zone the same count is taken as UTC, 2024-03-01T00:00:00Z.
    if (zone) return zone->instantOfLocalTime(value->localTime());
    return std::chrono::sys_seconds{value->localTime().time_since_epoch()};
}

LXICalendarReading readingOfOptions(const ParsedArguments& parsed) {
    // The option takes no value, so a pointer that is not null says that it was given.
    return parsed.value(StrictOption.longName) ? LXICalendarReading::strict
                                               : LXICalendarReading::shown;
}

std::shared_ptr<const LXICalendarTimeZone>
zoneOfOption(const ParsedArguments& parsed, std::string_view option, std::string_view command) {
    const auto* name = parsed.value(option);
    // Null means that the option was absent; a name that is not known does not get this far as
    // null, but fails below.
    if (!name) return nullptr;
    auto zone = LXICalendarTimeZone::timeZoneWithName(*name);
    if (!zone) failUsage("unknown time zone '" + *name + "'", command);
    return zone;
}

std::shared_ptr<const LXICalendarTimeZone> zoneOfOptions(const ParsedArguments& parsed,
                                                         std::string_view command) {
    return zoneOfOption(parsed, "--zone", command);
}

LXICalendarOccurrenceWindow windowOfOptions(const ParsedArguments& parsed,
                                            std::string_view command) {
    LXICalendarOccurrenceWindow window;
    window.floatingZone = zoneOfOptions(parsed, command);
    window.reading = readingOfOptions(parsed);
    const auto* from = parsed.value("--from");
    const auto* to = parsed.value("--to");
    if (!from || !to) failUsage("both --from and --to are needed", command);
    window.from = boundOfOption(*from, "--from", window.floatingZone, command);
    window.to = boundOfOption(*to, "--to", window.floatingZone, command);
    // Equal bounds are refused too: as the end is not included, 20240301 to 20240301 would hold no
    // time at all.
    if (window.to <= window.from) failUsage("--to must be later than --from", command);
    return window;
}

} // namespace morvik_cli
