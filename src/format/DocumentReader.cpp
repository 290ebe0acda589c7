#include "format/DocumentReader.hpp"

#include <morvik/LXICalendar.hpp>

#include "format/HeadScan.hpp"
#include "format/Names.hpp"
#include "format/ReadingFindings.hpp"
#include "format/Text.hpp"
#include "memory/DeltaStack.hpp"
#include "memory/NodeBlocks.hpp"
#include "memory/ParameterHead.hpp"
#include "memory/PropertyHead.hpp"
#include "memory/ValueNames.hpp"
#include "model/Lists.hpp"
#include "values/ValueText.hpp"

#include <algorithm>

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
    Reader(std::vector<std::shared_ptr<LXICalendarObject>>& objects, LXICalendarFindings* findings,
           LXICalendarPropertyLines* lines, std::size_t textBytes)
        : objects_(objects), faults_(findings), lines_(lines), nodes_(textBytes) {}

    // Gives the number of blocks still open at the end.
    std::size_t read(std::string_view text) {
        text_ = text;
        forEachLogicalLine(
            text, [this](std::string_view line, std::size_t number) { logicalLine(line, number); });
        // The open blocks are found again from the tree (see stackOfOpenBlocks).
        const std::size_t open = open_.size();
        open_ = {};
        if (faults_ && !openLines_.empty()) findUnclosedBlocks();
        return open;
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
        if (open_.empty()) {
            if (faults_) find(number, line, FindingKind::outsideBlock);
            return;
        }
        if (faults_) {
            if (!parts.hasColon) find(number, line, FindingKind::noColon);
            checkName(name, parts.head[0], line, number);
        }
        property(*openTop(), name, parts, line, number);
    }

    void begin(std::string_view value, std::string_view line, std::size_t number) {
        std::string type = nameAsWritten(value, NamePlace::LineEnd);
        if (faults_) {
            checkName(type, value, line, number);
            keepOpenLine(line, number);
        }
        std::shared_ptr<LXICalendarComponent> component;
        if (open_.empty()) {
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
            openTop()->addComponent(component);
        }
        component->setType(std::move(type));
        if (lines_) (*lines_)[component.get()] = number;
        // The tree holds the component: the stack needs only its address.
        open_.push(reinterpret_cast<std::uintptr_t>(component.get()));
    }

    void end(std::string_view value, std::string_view line, std::size_t number) {
        if (open_.empty()) {
            if (faults_) find(number, line, FindingKind::unopenedEnd);
            return;
        }
        if (faults_) {
            const auto& open = openTop()->type();
            const std::string type = nameAsWritten(value, NamePlace::LineEnd);
            if (type != open.value_or(""))
                find(number, line, FindingKind::mismatchedEnd,
                     "END of type '" + type + "' closes the block of type '" + open.value_or("") +
                         "'");
            dropOpenLine();
        }
        // A block's counts are known only at its end: its lists give back the room they grew
        // beyond them, since a parsed tree is kept whole for as long as it is used.
        if (const auto& properties = openTop()->properties()) properties->shrink_to_fit();
        if (const auto& components = openTop()->components()) components->shrink_to_fit();
        open_.pop();
    }

    void property(LXICalendarComponent& parent, std::string_view name,
                  const ContentLineParts& parts, std::string_view line, std::size_t number) {
        const HeadPieces& pieces = parts.head;
        std::shared_ptr<LXICalendarProperty> property;
        // Names ignore case: "version" fills the default VERSION too, and keeps its spelling.
        const bool isVersion = morvik::detail::equalsIgnoringCase(name, "VERSION");
        if (open_.size() == 1 &&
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

    LXICalendarComponent* openTop() const {
        return reinterpret_cast<LXICalendarComponent*>(static_cast<std::uintptr_t>(open_.back()));
    }

    // The BEGIN line of an open block, as one value: most lines are views of the input, which is
    // kept until the reading ends, and only their start is kept, twice over (their number is
    // counted from the input at the end). A line that a fold joined is copied into openText_
    // after its number and its length; the value is then twice where in openText_, plus one.
    static constexpr std::uint64_t copiedLine = 1;
    void keepOpenLine(std::string_view line, std::size_t number) {
        const auto* inputStart = text_.data();
        if (line.data() >= inputStart && line.data() + line.size() <= inputStart + text_.size()) {
            openLines_.push(static_cast<std::uint64_t>(line.data() - inputStart) << 1);
            return;
        }
        openLines_.push(std::uint64_t{openText_.size()} << 1 | copiedLine);
        const std::uint64_t fields[] = {number, line.size()};
        openText_.append(reinterpret_cast<const char*>(fields), sizeof fields);
        openText_.append(line);
    }
    void dropOpenLine() {
        if (openLines_.back() & copiedLine) openText_.resize(openLines_.back() >> 1);
        openLines_.pop();
    }
    // A copied open line: its number and its text.
    std::pair<std::uint64_t, std::string_view> copiedOpenLine(std::uint64_t open) const {
        std::uint64_t fields[2];
        const std::size_t at = open >> 1;
        std::memcpy(fields, openText_.data() + at, sizeof fields);
        return {fields[0], std::string_view(openText_).substr(at + sizeof fields, fields[1])};
    }
    // The physical line that starts at the offset in the input, without its line end.
    std::string_view inputLineAt(std::size_t start) const {
        std::string_view line = text_.substr(start);
        line = line.substr(0, line.find('\n'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    // Each block still open at the end is a finding at its BEGIN line, outermost first; their
    // room is made at once, since there may be as many as the text has lines. The open lines
    // start further into the input the deeper they are, so that their numbers are counted in
    // one pass over it.
    [[gnu::cold, gnu::noinline]] void findUnclosedBlocks() {
        // A line the same as the one before shares its text (see FindingRecords::add).
        std::size_t textBytes = 0;
        std::string_view before;
        openLines_.forEach([&](std::uint64_t open) {
            const std::string_view text =
                open & copiedLine ? copiedOpenLine(open).second : inputLineAt(open >> 1);
            if (text != before) textBytes += text.size();
            before = text;
        });
        FindingRecords::reserve(*faults_, openLines_.size(), textBytes);
        std::size_t counted = 0;
        std::uint64_t number = 1;
        openLines_.forEach([&](std::uint64_t open) {
            if (open & copiedLine) {
                const auto [copiedNumber, text] = copiedOpenLine(open);
                find(copiedNumber, text, FindingKind::unclosedBlock);
                return;
            }
            const std::size_t start = open >> 1;
            number += static_cast<std::uint64_t>(
                std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted),
                           text_.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
            counted = start;
            find(number, inputLineAt(start), FindingKind::unclosedBlock);
        });
        openLines_ = {};
        openText_ = {};
    }
    std::vector<std::shared_ptr<LXICalendarObject>>& objects_;
    LXICalendarFindings* faults_;
    LXICalendarPropertyLines* lines_;
    // The whole input, of which most lines are views.
    std::string_view text_;
    // The addresses of the open blocks, outermost first, and their BEGIN lines (kept only when
    // findings are asked for): a text of nothing but BEGIN lines makes them as deep as it is
    // long, and their neighbours lie close together, a node's size or a line's length apart.
    DeltaStack open_;
    DeltaStack openLines_;
    std::string openText_;
    std::shared_ptr<LXICalendarProperty> version_, prodid_;
    // The memory of the nodes made here: they outlive the reader, the blocks as long as they do.
    NodeBlocks nodes_;
};

} // namespace

std::size_t readDocument(std::string_view text,
                         std::vector<std::shared_ptr<LXICalendarObject>>& objects,
                         LXICalendarFindings* findings, LXICalendarPropertyLines* lines) {
    return Reader(objects, findings, lines, text.size()).read(text);
}

void stackOfOpenBlocks(const std::vector<std::shared_ptr<LXICalendarObject>>& objects,
                       std::size_t open,
                       std::vector<std::shared_ptr<LXICalendarComponent>>& stack) {
    if (open == 0) return;
    stack.reserve(stack.size() + open);
    stack.push_back(objects.back());
    for (std::size_t level = 1; level < open; ++level)
        stack.push_back(stack.back()->components()->back());
}

} // namespace morvik::detail
