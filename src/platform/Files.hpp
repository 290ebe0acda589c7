// Whole files read and written atomically, and random identifiers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvik::detail {

// A whole file, or why it could not be read.
struct FileBytes {
    std::optional<std::string> bytes;
    // The system's reason when bytes is absent (no such file, is a directory, ...).
    std::string failure;
};

// The whole file; nothing, with the reason, when it cannot be read (also for a directory or
// another file that is not a regular one, an empty path or a path holding a NUL).
FileBytes readWholeFile(const std::string& path);
// Writes to an exclusively created temporary beside the path, flushes, renames over the path.
// False for a path that names no file (empty, ending in "/", holding a NUL).
bool writeFileAtomically(const std::string& path, std::string_view bytes);
// A random RFC 4122 version 4 identifier in upper-case hexadecimal.
std::string newUUID();

} // namespace morvik::detail
