// The footer of a zone file (RFC 8536, version 2 and later): the POSIX TZ string that gives the
// offsets after the file's last transition.
#pragma once

#include <optional>
#include <string>

namespace morvik::detail {

// Where the system keeps its zone files.
constexpr const char* systemZoneFolder = "/usr/share/zoneinfo";

// The footer text of the file of that zone name, below systemZoneFolder ("" when the file holds
// an empty footer); absent when the name leaves the folder, the file cannot be read, is not a
// zone file, or is of version 1, which has no footer.
std::optional<std::string> zoneFileFooter(const std::string& zoneName);

} // namespace morvik::detail
