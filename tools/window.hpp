// The window of time a subcommand asks about: --from, --to and --zone; and how its times are
// read: --strict.
#pragma once

#include <morvik/LXICalendarOccurrences.hpp>

#include "options.hpp"

#include <array>
#include <string_view>

namespace morvik_cli {

// --strict: times are read by RFC 5545 alone, X-WR-TIMEZONE changing none of them.
inline constexpr OptionSpec StrictOption{"--strict", "", false};

// The options this file reads: --from and --to (the window), --zone and --strict (how its times
// are read); and their lines in a command's help, each pair kept together.
inline constexpr std::array<OptionSpec, 4> WindowOptions{{
    {"--from", "", true},
    {"--to", "", true},
    {"--zone", "", true},
    StrictOption,
}};
inline constexpr std::string_view WindowBoundsHelp =
    "  --from T     the start of the window (included)\n"
    "  --to T       the end of the window (not included)\n";
inline constexpr std::string_view WindowReadingHelp =
    "  --zone ZONE  the zone of floating times, dates and date bounds\n"
    "  --strict     read times by RFC 5545 alone: X-WR-TIMEZONE changes none\n";

// LXICalendarReading::strict when --strict was given, else LXICalendarReading::shown.
LXICalendarReading readingOfOptions(const ParsedArguments& parsed);

// The zone `option` names; nullptr without it; a name the system's database does not know is a
// usage failure of `command`.
std::shared_ptr<const LXICalendarTimeZone>
zoneOfOption(const ParsedArguments& parsed, std::string_view option, std::string_view command);
// The zone --zone names, as zoneOfOption reads it.
std::shared_ptr<const LXICalendarTimeZone> zoneOfOptions(const ParsedArguments& parsed,
                                                         std::string_view command);

// The instant of a bound given as `option`: a UTC date-time, or a date (its 00:00 in `zone`, in
// UTC without one); anything else is a usage failure of `command`.
std::chrono::sys_seconds boundOfOption(const std::string& text, std::string_view option,
                                       const std::shared_ptr<const LXICalendarTimeZone>& zone,
                                       std::string_view command);

// The window of --from and --to (each a UTC date-time or a date: a date's 00:00 in the zone of
// --zone, in UTC without it), read as --strict says; its floating zone is set only when --zone
// names one. Both
// options are needed, --to after --from, and --zone a zone of the system's database: otherwise a
// usage failure of `command`.
LXICalendarOccurrenceWindow windowOfOptions(const ParsedArguments& parsed,
                                            std::string_view command);

} // namespace morvik_cli
