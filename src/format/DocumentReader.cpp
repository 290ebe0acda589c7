#include "format/DocumentReader.hpp"

#include <morvik/LXICalendar.hpp>

#include "format/HeadScan.hpp"
#include "format/Names.hpp"
#include "format/ReadingFindings.hpp"
#include "format/Text.hpp"
#include "memory/NodeBlocks.hpp"
#include "memory/ParameterHead.hpp"
#include "memory/PropertyHead.hpp"
#include "memory/ValueNames.hpp"
#include "model/Lists.hpp"
#include "values/ValueText.hpp"

namespace morvik::detail {

LXICalendarFault faultAtLine(std::uint64_t line, LXText contentLine, std::string reason) {
    LXICalendarFault fault;
    fault.setReason(std::move(reason));
    fault.line = line;
    fault.contentLine = std::move(contentLine);
    return fault;
}

namespace {

// Reads one text into a document's lists, one logical line at a time. A property is made only for
// a line that lands in an open component. Every fault is made on a branch that well-formed
// text does not take, so that reading without faults costs nothing for them.
class Reader {
public:
    Reader(std::vector<std::shared_ptr<LXICalendarObject>>& objects,
           std::vector<std::shared_ptr<LXICalendarComponent>>& stack, LXICalendarFindings* findings,
           LXICalendarPropertyLines* lines, std::size_t textBytes)
        : objects_(objects), stack_(stack), faults_(findings), lines_(lines), nodes_(textBytes) {}

    void read(std::string_view text) {
        text_ = text;
        forEachLogicalLine(
            text, [this](std::string_view line, std::size_t number) { logicalLine(line, number); });
        if (faults_ && !openLines_.empty()) findUnclosedBlocks();
    }

private:
    void logicalLine(std::string_view line, std::size_t number) {
        const std::string_view text = trimNewlines(line);
        // A blank line holds nothing: kept, it would be written as a ":" line, which no reader
        // accepts (a content line needs a name).
        if (text.empty()) return;
        // A line without a colon is a head with an empty value: its text is kept, and it is
        // never a block line, whatever its name.
        const auto parts = splitContentLine(text);
        // The name is recognised as it is kept and written: a line whose name reads as END once
        // its CR is left out closes a block, as its written form would.
        std::string written;
        const std::string_view name = nameAsWritten(parts.head[0], NamePlace::LineStart, written);
        if (parts.hasColon && name == "BEGIN") return begin(parts.value, line, number);
        if (parts.hasColon && name == "END") return end(parts.value, line, number);
        if (stack_.empty()) {
            if (faults_) find(number, line, FindingKind::outsideBlock);
            return;
        }
        if (faults_) {
            if (!parts.hasColon) find(number, line, FindingKind::noColon);
            checkName(name, parts.head[0], line, number);
        }
        property(*stack_.back(), name, parts, line, number);
    }

    void begin(std::string_view value, std::string_view line, std::size_t number) {
        std::string type = nameAsWritten(value, NamePlace::LineEnd);
        if (faults_) {
            checkName(type, value, line, number);
            keepOpenLine(line, number);
        }
        std::shared_ptr<LXICalendarComponent> component;
        if (stack_.empty()) {
            auto object = makeNode<LXICalendarObject>(nodes_);
            objects_.push_back(object);
            if (type == "VCALENDAR") {
                // The first VERSION and PRODID lines of this block fill the defaults in place.
                version_ = object->propertyAtIndex(0);
                prodid_ = object->propertyAtIndex(1);
            } else {
                // Any other block (a bare VEVENT or VTIMEZONE) holds only what its text holds.
                object->setProperties(newList<LXICalendarProperty>());
                version_ = prodid_ = nullptr;
            }
            component = std::move(object);
        } else {
            component = makeNode<LXICalendarComponent>(nodes_);
            stack_.back()->addComponent(component);
        }
        component->setType(std::move(type));
        if (lines_) (*lines_)[component.get()] = number;
        stack_.push_back(std::move(component));
    }

    void end(std::string_view value, std::string_view line, std::size_t number) {
        if (stack_.empty()) {
            if (faults_) find(number, line, FindingKind::unopenedEnd);
            return;
        }
        if (faults_) {
            const auto& open = stack_.back()->type();
            const std::string type = nameAsWritten(value, NamePlace::LineEnd);
            if (type != open.value_or(""))
                find(number, line, FindingKind::mismatchedEnd,
                     "END of type '" + type + "' closes the block of type '" + open.value_or("") +
                         "'");
            dropOpenLine();
        }
        // A block's counts are known only at its end: its lists give back the room they grew
        // beyond them, since a parsed tree is kept whole for as long as it is used.
        if (const auto& properties = stack_.back()->properties()) properties->shrink_to_fit();
        if (const auto& components = stack_.back()->components()) components->shrink_to_fit();
        stack_.pop_back();
    }

    void property(LXICalendarComponent& parent, std::string_view name,
                  const ContentLineParts& parts, std::string_view line, std::size_t number) {
        const HeadPieces& pieces = parts.head;
        std::shared_ptr<LXICalendarProperty> property;
        // Names ignore case: "version" fills the default VERSION too, and keeps its spelling.
        const bool isVersion = morvik::detail::equalsIgnoringCase(name, "VERSION");
        if (stack_.size() == 1 &&
            (isVersion || morvik::detail::equalsIgnoringCase(name, "PRODID"))) {
            // Taken once; null outside a VCALENDAR: a new property follows.
            auto& placeholder = isVersion ? version_ : prodid_;
            property = std::move(placeholder);
            placeholder = nullptr;
            if (property && name != (isVersion ? "VERSION" : "PRODID"))
                setNameAsRead(*property, name);
        }
        const bool fillsDefault = property != nullptr;
        if (faults_) checkParameters(pieces, line, number);
        if (!fillsDefault) {
            property = makeNode<LXICalendarProperty>(nodes_);
            setNameAsRead(*property, name);
        }
        // Most heads are written back as they were read: those keep their text, and their
        // parameter list is made only when someone asks for it. The others, and the defaults
        // filled in place, get their parameters now.
        if (!fillsDefault && parametersWriteBackAsRead(pieces))
            keepHeadAsRead(*property, parameterTextOf(pieces), &nodes_);
        else if (const auto& parameters = property->parameters())
            appendParametersOf(*parameters, pieces, !parts.hasColon);
        property->setValue(std::string(parts.value));
        if (lines_) (*lines_)[property.get()] = number;
        if (!fillsDefault) parent.addProperty(property);
    }

    // The parameters read on a guess: pieces without "=" (a name without a value), and names
    // that are empty or lose characters.
    [[gnu::cold, gnu::noinline]] void checkParameters(const HeadPieces& pieces,
                                                      std::string_view line, std::size_t number) {
        for (std::size_t index = 1; index < pieces.size(); ++index) {
            const auto piece = splitParameter(pieces[index]);
            if (!piece.hasEquals && !piece.name.empty())
                find(number, line, FindingKind::parameterWithoutValue);
            if (!piece.hasEquals) continue;
            const std::string parameterName = nameAsWritten(piece.name, NamePlace::InHead);
            if (parameterName.empty() || parameterName.size() != piece.name.size())
                checkName(parameterName, piece.name, line, number);
        }
    }

    // A name (or a type) that is empty, or that lost characters to read back as written. The
    // faults are the rare path: kept out of the reading's own code.
    [[gnu::cold, gnu::noinline]] void checkName(std::string_view kept, std::string_view read,
                                                std::string_view line, std::size_t number) {
        if (kept.empty())
            find(number, line, FindingKind::emptyName);
        else if (kept.size() != read.size())
            find(number, line, FindingKind::invalidName,
                 "name with characters left out: " + std::string(kept));
    }

    // A finding kept as a small record: its kind, its line, and the text of both (with the
    // reason, when it names what it found).
    [[gnu::cold, gnu::noinline]] void find(std::size_t number, std::string_view line,
                                           FindingKind kind, std::string_view reason = {}) {
        FindingRecords::add(*faults_, kind, number, line, reason);
    }

    // The BEGIN line of an open block: its number and where its text starts. Most lines are
    // views of the input, which is kept until the reading ends: only their start is kept. A line
    // that a fold joined is copied into openText_, after its length.
    struct OpenLine {
        std::uint64_t number : 63;
        std::uint64_t copied : 1;
        std::uint64_t start;
    };
    void keepOpenLine(std::string_view line, std::size_t number) {
        const auto* inputStart = text_.data();
        if (line.data() >= inputStart && line.data() + line.size() <= inputStart + text_.size()) {
            openLines_.push_back(
                {number, false, static_cast<std::uint64_t>(line.data() - inputStart)});
            return;
        }
        openLines_.push_back({number, true, openText_.size()});
        const std::uint64_t length = line.size();
        openText_.append(reinterpret_cast<const char*>(&length), sizeof length);
        openText_.append(line);
    }
    void dropOpenLine() {
        if (openLines_.back().copied) openText_.resize(openLines_.back().start);
        openLines_.pop_back();
    }
    // The text of the open line as begin() had it: a copy, or the physical line at its start in
    // the input, without its line end.
    std::string_view openLineText(const OpenLine& open) const {
        if (open.copied) {
            std::uint64_t length = 0;
            std::memcpy(&length, openText_.data() + open.start, sizeof length);
            return std::string_view(openText_).substr(open.start + sizeof length, length);
        }
        std::string_view line = text_.substr(open.start);
        const auto newline = line.find('\n');
        if (newline == std::string_view::npos) return line;
        line = line.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    // Each block still open at the end is a finding at its BEGIN line, outermost first; their
    // room is made at once, since there may be as many as the text has lines.
    [[gnu::cold, gnu::noinline]] void findUnclosedBlocks() {
        std::size_t textBytes = 0;
        for (const auto& open : openLines_)
            textBytes += openLineText(open).size();
        FindingRecords::reserve(*faults_, openLines_.size(), textBytes);
        for (const auto& open : openLines_)
            find(open.number, openLineText(open), FindingKind::unclosedBlock);
    }

    std::vector<std::shared_ptr<LXICalendarObject>>& objects_;
    std::vector<std::shared_ptr<LXICalendarComponent>>& stack_;
    LXICalendarFindings* faults_;
    LXICalendarPropertyLines* lines_;
    // The whole input, of which most lines are views.
    std::string_view text_;
    // The BEGIN lines of the open blocks, kept only when findings are asked for.
    std::vector<OpenLine> openLines_;
    std::string openText_;
    std::shared_ptr<LXICalendarProperty> version_, prodid_;
    // The memory of the nodes made here: they outlive the reader, the blocks as long as they do.
    NodeBlocks nodes_;
};

} // namespace

void readDocument(std::string_view text, std::vector<std::shared_ptr<LXICalendarObject>>& objects,
                  std::vector<std::shared_ptr<LXICalendarComponent>>& stack,
                  LXICalendarFindings* findings, LXICalendarPropertyLines* lines) {
    Reader(objects, stack, findings, lines, text.size()).read(text);
}

} // namespace morvik::detail
