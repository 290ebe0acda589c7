#include <morvik/LXICalendar.hpp>

#include "format/DocumentReader.hpp"
#include "format/ReadingFindings.hpp"
#include "format/Text.hpp"
#include "model/BlockWriter.hpp"
#include "model/Lists.hpp"
#include "platform/Files.hpp"

#include <algorithm>

using namespace morvik::detail;

LXICalendar::LXICalendar() : objects_(newList<LXICalendarObject>()) {}

std::shared_ptr<LXICalendar> LXICalendar::initWithString(const LXText& text) {
    auto document = std::make_shared<LXICalendar>();
    document->parseWithString(text);
    return document;
}

std::shared_ptr<LXICalendar> LXICalendar::initWithPath(const LXText& path) {
    auto document = std::make_shared<LXICalendar>();
    document->parseWithPath(path);
    return document;
}

bool LXICalendar::parseWithString(const LXText& text, LXICalendarError*) {
    return read(text, nullptr, nullptr);
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarError*) {
    return readFile(path, nullptr, nullptr);
}

namespace {

// The bytes of text a write to a file hands to the system at a time: a small buffer, and few
// enough calls that the system's own work per call does not show (64 KiB pieces made writing a
// 16 MiB calendar about a tenth slower).
constexpr std::size_t writtenPieceBytes = std::size_t{256} << 10;

// A reading into findings, whose faults are then appended to `faults`.
template <class Read> bool readingInto(LXICalendarFaults& faults, Read&& read) {
    LXICalendarFindings findings;
    const bool result = read(findings);
    findings.appendTo(faults);
    return result;
}

} // namespace

bool LXICalendar::parseWithString(const LXText& text, LXICalendarFaults& faults) {
    return readingInto(faults, [&](auto& findings) { return parseWithString(text, findings); });
}

bool LXICalendar::parseWithString(const LXText& text, LXICalendarFaults& faults,
                                  LXICalendarPropertyLines& lines) {
    return readingInto(faults,
                       [&](auto& findings) { return parseWithString(text, findings, lines); });
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarFaults& faults) {
    return readingInto(faults, [&](auto& findings) { return parseWithPath(path, findings); });
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarFaults& faults,
                                LXICalendarPropertyLines& lines) {
    return readingInto(faults,
                       [&](auto& findings) { return parseWithPath(path, findings, lines); });
}

bool LXICalendar::parseWithString(const LXText& text, LXICalendarFindings& findings) {
    return read(text, &findings, nullptr);
}

bool LXICalendar::parseWithString(const LXText& text, LXICalendarFindings& findings,
                                  LXICalendarPropertyLines& lines) {
    lines.clear();
    return read(text, &findings, &lines);
}

void LXICalendar::parseWithBytes(std::string_view text, LXICalendarFindings& findings,
                                 LXICalendarPropertyLines& lines) {
    lines.clear();
    readText(text, false, &findings, &lines);
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarFindings& findings) {
    return readFile(path, &findings, nullptr);
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarFindings& findings,
                                LXICalendarPropertyLines& lines) {
    lines.clear();
    return readFile(path, &findings, &lines);
}

namespace {

// The offset of the first byte of the physical line that holds the byte at the offset.
std::size_t startOfLine(std::string_view text, std::size_t offset) {
    const std::size_t before = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return before == std::string_view::npos ? 0 : before + 1;
}

// A finding at the physical line that holds the byte at the offset: its 1-based number, and the
// line without its line end as the content line.
void findAtByte(LXICalendarFindings& findings, FindingKind kind, std::string_view text,
                std::size_t offset, std::string_view reason = {}) {
    const std::size_t lineStart = startOfLine(text, offset);
    std::string_view line = text.substr(lineStart, text.find('\n', offset) - lineStart);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto number =
        1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + lineStart, '\n'));
    FindingRecords::add(findings, kind, number, line, reason);
}

// Where the bytes stop being UTF-8, counted in the line.
void findInvalidUTF8(LXICalendarFindings& findings, std::string_view text, std::size_t offset) {
    const std::size_t column = offset - startOfLine(text, offset) + 1;
    findAtByte(findings, FindingKind::invalidUTF8, text, offset,
               "not valid UTF-8 at byte " + std::to_string(column) + " of the line");
}

} // namespace

bool LXICalendar::read(const LXText& text, LXICalendarFindings* faults,
                       LXICalendarPropertyLines* lines) {
    if (!text) {
        objects_ = newList<LXICalendarObject>();
        clearParserObjects();
        return false;
    }
    // A caller's text is read as bytes; where it is not UTF-8 is only a fault.
    return readText(*text, false, faults, lines);
}

bool LXICalendar::readFile(const LXText& path, LXICalendarFindings* faults,
                           LXICalendarPropertyLines* lines) {
    auto file = readWholeFile(path.value_or(""));
    if (file.bytes) return readText(*file.bytes, true, faults, lines, &*file.bytes);
    if (faults)
        FindingRecords::add(*faults, FindingKind::unreadable, 0, {},
                            "cannot be read: " + file.failure, false);
    return false;
}

bool LXICalendar::readText(std::string_view text, bool requireUTF8, LXICalendarFindings* faults,
                           LXICalendarPropertyLines* lines, std::string* ownedText) {
    objects_ = newList<LXICalendarObject>();
    clearParserObjects();
    const std::string_view bytes = dropByteOrderMark(text);
    if (faults && bytes.size() != text.size())
        findAtByte(*faults, FindingKind::byteOrderMark, text, 0);
    if (requireUTF8 || faults) {
        if (const auto offset = invalidUTF8Offset(bytes); offset != std::string_view::npos) {
            if (faults) findInvalidUTF8(*faults, bytes, offset);
            if (requireUTF8) return false;
        }
    }
    const std::size_t open = readDocument(bytes, *objects_, faults, lines);
    // The text's memory goes before the stack's is taken: a text of nothing but BEGIN lines
    // makes both large.
    if (ownedText) std::string().swap(*ownedText);
    stackOfOpenBlocks(*objects_, open, *parserStack_);
    return true;
}

bool LXICalendar::isValidUTF8(const LXText& text) {
    return text && morvik::detail::isValidUTF8(*text);
}

void LXICalendar::addObject(const std::shared_ptr<LXICalendarObject>& object) {
    append(objects_, object);
}

std::shared_ptr<LXICalendarObject> LXICalendar::objectAtIndex(std::uint64_t index) const {
    return elementAt(objects_, index);
}

std::shared_ptr<LXICalendarComponent> LXICalendar::peekParserObject() const {
    if (!parserStack_ || parserStack_->empty()) return nullptr;
    return parserStack_->back();
}

void LXICalendar::pushParserObject(const std::shared_ptr<LXICalendarComponent>& component) {
    append(parserStack_, component);
}

std::shared_ptr<LXICalendarComponent> LXICalendar::popParserObject() {
    if (!parserStack_ || parserStack_->empty()) return nullptr;
    auto component = std::move(parserStack_->back());
    parserStack_->pop_back();
    return component;
}

void LXICalendar::clearParserObjects() {
    parserStack_ = newList<LXICalendarComponent>();
}

namespace {

// The document's stack as the writer may count on it: one that only the document holds, so that
// no component holds it as its list and every entry is a reference of its own.
const OpenBlocks* openBlocksOf(const LXList<LXICalendarComponent>& stack) {
    return stack && stack.use_count() == 1 ? stack.get() : nullptr;
}

} // namespace

std::string LXICalendar::description() const {
    std::string out;
    if (!objects_) return out;
    for (const auto& object : *objects_)
        if (object) appendBlock(out, *object, openBlocksOf(parserStack_));
    return out;
}

bool LXICalendar::writeToFile(const LXText& path) const {
    std::string reason;
    return writeToFile(path, reason);
}

bool LXICalendar::writeToFile(const LXText& path, std::string& reason) const {
    if (!path) {
        reason = "no path";
        return false;
    }
    // The text goes to the file a piece at a time as it is made, so that it is never held whole
    // beside the tree. No character is cut between pieces: the text is UTF-8 when every piece
    // is.
    const auto makeText = [this](const WritePiece& write, std::string& refused) {
        PieceBuffer out(writtenPieceBytes, [&](std::string_view piece) {
            if (morvik::detail::isValidUTF8(piece)) return write(piece);
            refused = "not valid UTF-8";
            return false;
        });
        if (objects_)
            for (const auto& object : *objects_)
                if (object && !writeBlock(out, *object, openBlocksOf(parserStack_))) return false;
        return out.handOn();
    };
    return writeFileAtomically(*path, makeText, &reason);
}

LXICalendarError LXICalendar::createErrorAt(std::uint64_t lineNumber, const LXText& lineString) {
    LXICalendarError error;
    error.domain = "Morvik";
    error.code = -1;
    error.userInfo["LineNumber"] = std::to_string(lineNumber);
    if (lineString) error.userInfo["ContentLine"] = *lineString;
    return error;
}

std::string LXICalendar::UUID() {
    return newUUID();
}
