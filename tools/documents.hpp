// Reading the documents a subcommand is given and writing what it makes.
#pragma once

#include <morvik/morvik.hpp>

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_cli {

// The name that stands for standard input among the files read, and for standard output as
// the file written.
inline constexpr std::string_view StandardStreamName = "-";

// One document as named on the command line.
struct NamedDocument {
    std::string name;
    std::shared_ptr<LXICalendar> document;
};

// All of standard input; a stream that fails while it is read is a failure.
std::string readStandardInputText(std::istream& in);
// Reads the file, or standard input for "-". A file that the library refuses (missing, a
// directory, not a regular file, unreadable, not UTF-8 text) is a failure that names it and
// says why. With lines, the first physical line of every property read is recorded there.
std::shared_ptr<LXICalendar> readDocument(const std::string& name, std::istream& standardInput,
                                          LXICalendarPropertyLines* lines = nullptr);
// Reads every file before any is used, so that a bad one stops the command before it writes.
std::vector<NamedDocument> readDocuments(std::span<const std::string> names,
                                         std::istream& standardInput);

// The calendar objects of the documents, in order.
std::vector<std::shared_ptr<LXICalendarObject>> objectsOf(std::span<const NamedDocument> documents);

// Writes the text to the stream; a stream that cannot take it is a failure.
void writeText(std::ostream& out, std::string_view text);
// Writes the document to the file atomically (through a symbolic link to the file it names); a
// failure names the file, which is then left as it was.
void writeDocument(const LXICalendar& document, const std::string& path);

// A file as read for listing: its name as shown ("standard input" for "-"), its document and
// the line of each property and component.
struct ReadFile {
    std::string name;
    std::shared_ptr<LXICalendar> document;
    LXICalendarPropertyLines lines;
};
ReadFile readFileWithLines(const std::string& name, std::istream& standardInput);
// The file whose lines know the component; the first file when none does (not empty).
const ReadFile& fileOfComponent(const std::vector<ReadFile>& files,
                                const LXICalendarComponent& component);
// Writes each fault as faultText does, with the line of its property.
void reportFaults(const ReadFile& file, const LXICalendarFaults& faults, std::ostream& err);

// One fault as a line of its own: NAME:LINE: reason (NAME: reason when it has no line).
std::string faultText(const std::string& name, const LXICalendarFault& fault);

} // namespace morvik_cli
