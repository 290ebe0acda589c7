// morvik fmt: each file rewritten in place, atomically, as the library writes it.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "fmt";

constexpr std::string_view Help =
    "Usage: morvik fmt FILE...\n"
    "\n"
    "Rewrites each FILE in place as Morvik writes it (as 'morvik cat' shows it). Every\n"
    "FILE is read first; each is then replaced atomically: the new text goes to a\n"
    "temporary file beside it, which takes the old file's permissions and is renamed\n"
    "over it. A FILE that cannot be written is left as it was and stops the command;\n"
    "the files before it are already rewritten. A symbolic link is kept and the file\n"
    "it points to is rewritten. Standard input ('-') cannot be rewritten.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

int runFmt(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    if (!parsed) return ExitSuccess;
    // All names are checked before any file is read, so "morvik fmt a.ics -" leaves a.ics alone.
    // Without the check, readDocuments would take "-" as standard input and writeDocument would
    // write to a file of that name.
    for (const auto& name : parsed->operands)
        if (name == StandardStreamName) failUsage("standard input cannot be rewritten", Name);
    // The loop starts only once every file is read, so a bad last file keeps the first from being
    // replaced. A failed write throws out of the loop, and the files after it are not touched.
    for (const auto& named : readDocuments(parsed->operands, streams.in))
        writeDocument(*named.document, named.name);
    return ExitSuccess;
}

} // namespace

Command fmtCommand() {
    return {Name, "rewrite the files in place, atomically", Help, runFmt};
}

} // namespace morvik_cli
