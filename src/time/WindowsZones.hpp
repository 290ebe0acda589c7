// Windows time-zone names, as Outlook and Exchange write them in TZID ("W. Europe Standard
// Time"), mapped to IANA names by CLDR's windowsZones table (its territory-001 entries). The
// table is generated: see scripts/generate_windows_zones.py.
#pragma once

#include <optional>
#include <string_view>

namespace morvik::detail {

// The IANA name for the exact Windows name; absent for any other text.
std::optional<std::string_view> ianaNameOfWindowsZone(std::string_view windowsName);

} // namespace morvik::detail
