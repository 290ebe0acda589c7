// CLDR's English names of zones: the long names of metazones and zones ("Pacific Time",
// "Central European Summer Time", "Coordinated Universal Time") and the exemplar city of each
// zone ("Amsterdam", "Kolkata"), as Windows display names and other producers write them in a
// TZID. The tables are generated: see scripts/generate_zone_names.py.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace morvik::detail {

// The IANA name of the zone that the exact English long name stands for (a metazone's, its
// territory-001 zone); absent for any other text.
std::optional<std::string_view> zoneOfCLDRName(std::string_view name);

// The IANA names of the zones whose English exemplar city is exactly `city`, in the table's
// order; empty for any other text.
std::vector<std::string_view> zonesOfExemplarCity(std::string_view city);

} // namespace morvik::detail
