// Whole files read and written atomically, and random identifiers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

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
// The file a path names through any symbolic links, so that a write keeps a link a link; the path
// itself when it is no link, or a link that leads nowhere.
std::string fileBehindLinks(const std::string& path);
// Creates a new temporary file beside the path, exclusively, named ".NAME.<16 hexadecimal
// digits>.tmp" after the path's file name (a name over 128 bytes by its first bytes and a hash),
// holding an exclusive flock on it, and gives its descriptor (or -1 with errno set) and its name.
// The digits are those of the first of four fixed slots that is free, else random; a temporary
// with random digits leaves the marker ".NAME.more.tmp" beside it, for the clean-up below.
// With the stat of the file it will replace, the temporary is created readable and writable by
// its owner alone (less the umask); without, with 0666 less the umask.
int createTemporaryBeside(const std::string& path, const struct stat* replaced,
                          std::string& temporary);
// Writes to an exclusively created temporary beside the file the path names (through symbolic
// links), gives it the replaced file's owner, group and mode as far as the process may (setuid
// and setgid only with the owner and group they belong to), flushes, renames over the file.
// The temporary stays locked until it is renamed or removed. First removes the temporaries of the
// same file that killed writers left: regular files of this user named as they are, whose lock
// can be taken; never a live writer's, never through a symbolic link. It looks up the slots by
// name, and lists the folder only while the marker is there (removed once no temporary with
// random digits stays).
// False, with the system's reason in `reason` when given, when anything fails, and for a path
// that names no file (empty, ending in "/", holding a NUL); the temporary is then removed.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* reason = nullptr);
// Takes the next piece of a file's bytes; false when the system refused it.
using WritePiece = std::function<bool(std::string_view)>;
// Makes a file's bytes, handing them to the WritePiece a piece at a time, in order, so that they
// need not all be held at once; false stops the write, for the reason it set (its own, such as a
// text it refuses), else for the system's reason for the piece that was refused.
using MakePieces = std::function<bool(const WritePiece&, std::string& reason)>;
// writeFileAtomically with the bytes as they are made; the temporary is removed when making them
// stops.
bool writeFileAtomically(const std::string& path, const MakePieces& make,
                         std::string* reason = nullptr);
// For tests: a function the writer calls once the temporary holds the text, flushed, before it
// is renamed into place, such as one that stops the process there; null for none (the default).
void setTemporaryWrittenHook(void (*hook)());
// A random RFC 4122 version 4 identifier in upper-case hexadecimal.
std::string newUUID();

} // namespace morvik::detail
