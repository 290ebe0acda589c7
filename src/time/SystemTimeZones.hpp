// The zones of the system's time-zone database, read through date/tz from /usr/share/zoneinfo.
// date/tz gives each zone's transitions as its file lists them, but nothing after the last
// one: a file's footer rule, which carries daylight saving time on past 2037, is read here and
// applied after the last transition.
#pragma once

#include "time/TimeZoneRules.hpp"

#include <optional>
#include <string_view>

namespace morvik::detail {

// The rules of the zone or alias of that name; nullptr when the database has none or cannot be
// read. A name the database does not hold costs a search of its names, no more.
std::shared_ptr<const TimeZoneRules> systemZoneRules(std::string_view name);
// The most "/"-separated parts any name of the database has (3, as in
// America/Argentina/Buenos_Aires); 0 when it cannot be read.
std::size_t mostSystemZoneNameParts();
// Zone and alias names, sorted; empty when the database cannot be read.
std::vector<std::string> systemZoneNames();
// The zone or alias name that equals `name` with ASCII letters compared without case
// ("europe/berlin": "Europe/Berlin"); absent when there is none. Costs a search of the names.
std::optional<std::string_view> systemZoneNameIgnoringCase(std::string_view name);

} // namespace morvik::detail
