/*
 * Turns the names on a command line into parsed calendars and writes texts and documents back out.
 * Reading goes through readDocument, which picks standard input or a file; readDocuments and
 * readFileWithLines build on it. A failure leaves as the exception fail throws, so callers have no
 * result to check. The line table filled while parsing later gives reportFaults its line numbers
 * and fileOfComponent its match, and so stays beside its document in ReadFile.
 */
#include "documents.hpp"

#include "command.hpp"

#include <iostream>
#include <iterator>
#include <optional>
#include <system_error>

namespace morvik_cli {

namespace {

std::shared_ptr<LXICalendar> readStandardInput(std::istream& in, LXICalendarPropertyLines* lines) {
    // The library's text type from the start, which the calls below take as it is: a plain
    // string would be copied into one for each of them.
    const LXText text = readStandardInputText(in);
    // The result of parseWithString below is not looked at, so this check is what refuses such
    // input, before a document is made from it.
    if (!LXICalendar::isValidUTF8(text)) fail("standard input is not valid UTF-8");
    auto document = std::make_shared<LXICalendar>();
    if (lines) {
        LXICalendarFindings findings;
        document->parseWithString(text, findings, *lines);
    } else {
        document->parseWithString(text);
    }
    return document;
}

std::shared_ptr<LXICalendar> readFile(const std::string& path, LXICalendarPropertyLines* lines) {
    auto document = std::make_shared<LXICalendar>();
    // Only the last finding may be wanted: the others stay compact records.
    LXICalendarFindings findings;
    const bool read = lines ? document->parseWithPath(path, findings, *lines)
                            : document->parseWithPath(path, findings);
    if (read) return document;
    // A file that is not read has one finding more, last: why it was not read.
    fail(faultText(path, findings.back()));
}

} // namespace

std::string faultText(const std::string& name, const LXICalendarFault& fault) {
    std::string text = name;
    if (fault.line != 0) text += ":" + std::to_string(fault.line);
    return text + ": " + std::string(fault.reason);
}

std::string readStandardInputText(std::istream& in) {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) fail("cannot read standard input");
    return text;
}

std::shared_ptr<LXICalendar> readDocument(const std::string& name, std::istream& standardInput,
                                          LXICalendarPropertyLines* lines) {
    if (name == StandardStreamName) return readStandardInput(standardInput, lines);
    return readFile(name, lines);
}

std::vector<NamedDocument> readDocuments(std::span<const std::string> names,
                                         std::istream& standardInput) {
    std::vector<NamedDocument> documents;
    documents.reserve(names.size());
    for (const auto& name : names)
        documents.push_back({name, readDocument(name, standardInput)});
    return documents;
}

std::vector<std::shared_ptr<LXICalendarObject>>
objectsOf(std::span<const NamedDocument> documents) {
    std::vector<std::shared_ptr<LXICalendarObject>> objects;
    // A document without an object list adds nothing, and a file named twice adds its objects
    // twice. The pointers share ownership, so the objects outlive the documents vector.
    for (const auto& named : documents)
        if (const auto& list = named.document->objects())
            objects.insert(objects.end(), list->begin(), list->end());
    return objects;
}

void writeText(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) fail("cannot write standard output");
}

void writeDocument(const LXICalendar& document, const std::string& path) {
    std::string reason;
    if (!document.writeToFile(path, reason)) fail("cannot write " + path + ": " + reason);
}

ReadFile readFileWithLines(const std::string& name, std::istream& standardInput) {
    // Only the shown name changes: readDocument below still needs the "-" to choose the stream.
    ReadFile file{name == StandardStreamName ? "standard input" : name, nullptr, {}};
    file.document = readDocument(name, standardInput, &file.lines);
    return file;
}

// Lines are keyed by address, so a copy of a component is not found. The result refers into files
// and is lost once that vector grows or goes away.
const ReadFile& fileOfComponent(const std::vector<ReadFile>& files,
                                const LXICalendarComponent& component) {
    for (const auto& file : files)
        if (file.lines.contains(&component)) return file;
    return files.front();
}

void reportFaults(const ReadFile& file, const LXICalendarFaults& faults, std::ostream& err) {
    // A copy of each fault, so that filling in its line leaves the caller's list as it was.
    for (auto fault : faults) {
        const auto line = file.lines.find(fault.property.get());
        // A fault whose property is not in the table keeps the line it came with.
        if (line != file.lines.end()) fault.line = line->second;
        err << faultText(file.name, fault) << "\n";
    }
}

} // namespace morvik_cli
