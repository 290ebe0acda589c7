#include "documents.hpp"

#include "command.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <system_error>

namespace morvik_cli {

namespace {

// Why the file cannot be read, or nothing when it can. The library reads only regular files,
// so anything else is named here, before an open that could block on a FIFO.
std::optional<std::string> whyUnreadable(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) return error.message();
    if (std::filesystem::is_directory(status))
        return std::make_error_code(std::errc::is_a_directory).message();
    if (!std::filesystem::is_regular_file(status)) return "Not a regular file";
    errno = 0;
    const std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int reason = errno != 0 ? errno : EACCES;
        return std::generic_category().message(reason);
    }
    return std::nullopt;
}

[[noreturn]] void failUnreadable(const std::string& name, const std::string& reason) {
    fail("cannot read " + name + ": " + reason);
}

std::shared_ptr<LXICalendar> readStandardInput(std::istream& in) {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) fail("cannot read standard input");
    if (!isValidUTF8(text)) fail("standard input is not valid UTF-8");
    auto document = std::make_shared<LXICalendar>();
    document->parseWithString(text);
    return document;
}

std::shared_ptr<LXICalendar> readFile(const std::string& path) {
    if (const auto reason = whyUnreadable(path)) failUnreadable(path, *reason);
    auto document = std::make_shared<LXICalendar>();
    if (document->parseWithPath(path)) return document;
    // The parse fails for a file it cannot read as well as for one that is not UTF-8.
    if (const auto reason = whyUnreadable(path)) failUnreadable(path, *reason);
    fail(path + " is not valid UTF-8");
}

// The file a path names, through any symbolic links, so that writing keeps a link a link.
std::string fileBehind(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence starting at the byte, or 0 when none starts there.
std::size_t sequenceLength(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (length > available || bytes[1] < low || bytes[1] > high) return 0;
    for (std::size_t at = 2; at < length; ++at)
        if (!isContinuation(bytes[at])) return 0;
    return length;
}

} // namespace

std::shared_ptr<LXICalendar> readDocument(const std::string& name, std::istream& standardInput) {
    if (name == StandardStreamName) return readStandardInput(standardInput);
    return readFile(name);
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
    if (!document.writeToFile(fileBehind(path))) fail("cannot write " + path);
}

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(bytes + at, text.size() - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

} // namespace morvik_cli
