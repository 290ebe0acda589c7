// morvik cat: the documents written back as the library writes them.
#include "command.hpp"
#include "documents.hpp"
#include "options.hpp"

#include <iostream>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "cat";

constexpr std::string_view Help =
    "Usage: morvik cat FILE...\n"
    "\n"
    "Reads each FILE ('-' for standard input) and writes the documents, one after the\n"
    "other, to standard output as Morvik writes them: CR LF line ends, every property\n"
    "line folded at 75 UTF-16 code units, properties before subcomponents.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

// An empty result from parseFileArguments means there is nothing left to do, and the command ends
// with success before any file is read.
int runCat(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseFileArguments(arguments, Name, Help, streams.out);
    if (!parsed) return ExitSuccess;
    // The loop keeps the result of readDocuments alive until its end, so each document is still
    // there while its text is written. The documents follow one another with nothing added between
    // them.
    for (const auto& named : readDocuments(parsed->operands, streams.in))
        writeText(streams.out, named.document->description());
    return ExitSuccess;
}

} // namespace

Command catCommand() {
    return {Name, "write the files back as Morvik writes them", Help, runCat};
}

} // namespace morvik_cli
