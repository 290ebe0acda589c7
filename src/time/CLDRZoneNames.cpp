/*
 * Finds names by binary search in two generated tables of names and zones; both lookups share one
 * range search, and the views they return point into the tables, not into the caller's text.
 */
#include "time/CLDRZoneNames.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

struct ZoneName {
    std::string_view name;
    std::string_view zone;
};

#include "time/ZoneNamesTable.inc"

// The entries of a table sorted by name that have exactly that name.
template <std::size_t Size>
std::pair<const ZoneName*, const ZoneName*> entriesNamed(const ZoneName (&table)[Size],
                                                         std::string_view name) {
    // The order compares bytes, so case and spacing must match, and a table sorted any other way
    // would make the search miss entries.
    const auto [first, last] =
        std::equal_range(std::begin(table), std::end(table), ZoneName{name, {}},
                         [](const ZoneName& a, const ZoneName& b) { return a.name < b.name; });
    return {first, last};
}

} // namespace

std::optional<std::string_view> zoneOfCLDRName(std::string_view name) {
    const auto [first, last] = entriesNamed(cldrZoneNames, name);
    if (first == last) return std::nullopt;
    // Of several entries with one name, the first in the table wins.
    return first->zone;
}

std::vector<std::string_view> zonesOfExemplarCity(std::string_view city) {
    const auto [first, last] = entriesNamed(exemplarCities, city);
    std::vector<std::string_view> zones;
    for (auto entry = first; entry != last; ++entry)
        zones.push_back(entry->zone);
    return zones;
}

} // namespace morvik::detail
