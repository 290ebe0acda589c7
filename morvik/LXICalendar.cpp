#include "LXICalendar.hpp"

#include "LXICalendarPlatform.hpp"

#include <array>
#include <cstring>

namespace {

// A name or a type as read, less any CR that a lone CR left in it: the writers leave line
// breaks out of names and types, and a name must read back as what was written (a name that
// held "BEGIN" and a CR would otherwise come back as a BEGIN line).
std::string nameText(std::string_view text) {
    std::string name(text);
    if (name.find('\r') != std::string::npos) std::erase(name, '\r');
    return name;
}

// A property name as it reads back once written at the start of its line: without CRs, and
// without the spaces, tabs and newline characters that a line cannot begin with (leaving out a
// CR may join the bytes of one).
std::string propertyNameText(std::string_view text) {
    std::string name = nameText(text);
    name.erase(0, LXPlatform::lineStartBlankLength(name));
    return name;
}

// A type as it reads back once written at the end of its BEGIN line: without CRs, and without
// newline characters at its end, which reading trims.
std::string typeText(std::string_view text) {
    std::string type = nameText(text);
    type.resize(type.size() - LXPlatform::trailingNewlinesLength(type));
    return type;
}

// The ";"-separated pieces of a line's head (forEachHeadPiece), found in one pass: the name and
// the first parameters in place, any further ones in a list.
class HeadPieces {
public:
    explicit HeadPieces(std::string_view head) {
        LXPlatform::forEachHeadPiece(head, [&](std::string_view piece) {
            if (count_ < inPlace)
                first_[count_] = piece;
            else
                rest_.push_back(piece);
            ++count_;
        });
    }
    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const {
        return index < inPlace ? first_[index] : rest_[index - inPlace];
    }

private:
    static constexpr std::size_t inPlace = 16;
    std::array<std::string_view, inPlace> first_;
    std::vector<std::string_view> rest_;
    std::size_t count_ = 0;
};

// Reads one text into a document's lists. Logical lines are views into the input unless a fold
// joins them; a property is made only for a line that lands in an open component.
class Parser {
public:
    Parser(std::vector<std::shared_ptr<LXICalendarObject>>& objects,
           std::vector<std::shared_ptr<LXICalendarComponent>>& stack)
        : objects_(objects), stack_(stack) {}

    void parse(std::string_view text) {
        std::string joined;
        std::string_view pending;
        bool havePending = false, usingJoined = false;
        std::size_t at = 0;
        for (;;) {
            const auto* newline =
                static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
            const std::size_t end =
                newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
            std::string_view line = text.substr(at, end - at);
            if (newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                // A continuation: joined to the logical line before it, less its first character.
                if (havePending) {
                    if (!usingJoined) {
                        joined.assign(pending);
                        usingJoined = true;
                    }
                    joined.append(line.substr(1));
                }
            } else {
                if (havePending) logicalLine(usingJoined ? std::string_view(joined) : pending);
                pending = line;
                havePending = true;
                usingJoined = false;
            }
            if (!newline) break;
            at = end + 1;
        }
        if (havePending) logicalLine(usingJoined ? std::string_view(joined) : pending);
    }

private:
    void logicalLine(std::string_view line) {
        const std::string_view text = LXPlatform::trimNewlines(line);
        // A blank line holds nothing: kept, it would be written as a ":" line, which no reader
        // accepts (a content line needs a name).
        if (text.empty()) return;
        // A line without a colon is a head with an empty value: its text is kept, and it is
        // never a block line, whatever its name.
        const auto halves = LXPlatform::splitAtColon(text);
        const HeadPieces pieces(halves.hasColon ? halves.head : text);
        // The name is recognised as it is kept and written: a line whose name reads as END once
        // its CR is left out closes a block, as its written form would.
        const std::string name = propertyNameText(pieces[0]);
        if (halves.hasColon && name == "BEGIN") return begin(halves.value);
        if (halves.hasColon && name == "END") {
            if (!stack_.empty()) stack_.pop_back();
            return;
        }
        if (stack_.empty()) return;
        property(*stack_.back(), name, pieces, halves.value);
    }

    void begin(std::string_view type) {
        std::shared_ptr<LXICalendarComponent> component;
        const std::string blockType = typeText(type);
        if (stack_.empty()) {
            auto object = std::make_shared<LXICalendarObject>();
            objects_.push_back(object);
            if (blockType == "VCALENDAR") {
                // The first VERSION and PRODID lines of this block fill the defaults in place.
                version_ = object->propertyAtIndex(0);
                prodid_ = object->propertyAtIndex(1);
            } else {
                // Any other block (a bare VEVENT or VTIMEZONE) holds only what its text holds.
                object->setProperties(LXPlatform::newList<LXICalendarProperty>());
                version_ = prodid_ = nullptr;
            }
            component = std::move(object);
        } else {
            component = std::make_shared<LXICalendarComponent>();
            stack_.back()->addComponent(component);
        }
        component->setType(blockType);
        stack_.push_back(std::move(component));
    }

    void property(LXICalendarComponent& parent, std::string_view name, const HeadPieces& pieces,
                  std::string_view value) {
        std::shared_ptr<LXICalendarProperty> property;
        if (stack_.size() == 1 && (name == "VERSION" || name == "PRODID")) {
            // Null outside a VCALENDAR and once the line is taken: a new property follows.
            auto& placeholder = name == "VERSION" ? version_ : prodid_;
            property = std::move(placeholder);
            placeholder = nullptr;
        }
        const bool fillsDefault = property != nullptr;
        if (!fillsDefault) {
            property = std::make_shared<LXICalendarProperty>();
            property->setName(std::string(name));
        }
        // The list takes all the line's parameters at once instead of growing step by step.
        if (const auto& parameters = property->parameters())
            parameters->reserve(parameters->size() + pieces.size() - 1);
        for (std::size_t index = 1; index < pieces.size(); ++index) {
            const std::string_view piece = pieces[index];
            auto parameter = std::make_shared<LXICalendarParameter>();
            const auto equals = piece.find('=');
            if (equals != std::string_view::npos) {
                parameter->setName(nameText(piece.substr(0, equals)));
                parameter->setValue(std::string(piece.substr(equals + 1)));
            }
            property->addParameter(parameter);
        }
        property->setValue(std::string(value));
        if (!fillsDefault) parent.addProperty(property);
    }

    std::vector<std::shared_ptr<LXICalendarObject>>& objects_;
    std::vector<std::shared_ptr<LXICalendarComponent>>& stack_;
    std::shared_ptr<LXICalendarProperty> version_, prodid_;
};

} // namespace

LXICalendar::LXICalendar() : objects_(LXPlatform::newList<LXICalendarObject>()) {}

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
    objects_ = LXPlatform::newList<LXICalendarObject>();
    clearParserObjects();
    if (!text) return false;
    Parser(*objects_, *parserStack_).parse(LXPlatform::dropByteOrderMark(*text));
    return true;
}

bool LXICalendar::parseWithPath(const LXText& path, LXICalendarError*) {
    const auto bytes = LXPlatform::readWholeFile(path);
    if (!bytes) return false;
    objects_ = LXPlatform::newList<LXICalendarObject>();
    clearParserObjects();
    const std::string_view text = LXPlatform::dropByteOrderMark(*bytes);
    if (!LXPlatform::isValidUTF8(text)) return false;
    Parser(*objects_, *parserStack_).parse(text);
    return true;
}

void LXICalendar::addObject(const std::shared_ptr<LXICalendarObject>& object) {
    LXPlatform::append(objects_, object);
}

std::shared_ptr<LXICalendarObject> LXICalendar::objectAtIndex(std::uint64_t index) const {
    return LXPlatform::elementAt(objects_, index);
}

std::shared_ptr<LXICalendarComponent> LXICalendar::peekParserObject() const {
    if (!parserStack_ || parserStack_->empty()) return nullptr;
    return parserStack_->back();
}

void LXICalendar::pushParserObject(const std::shared_ptr<LXICalendarComponent>& component) {
    LXPlatform::append(parserStack_, component);
}

std::shared_ptr<LXICalendarComponent> LXICalendar::popParserObject() {
    if (!parserStack_ || parserStack_->empty()) return nullptr;
    auto component = std::move(parserStack_->back());
    parserStack_->pop_back();
    return component;
}

void LXICalendar::clearParserObjects() {
    parserStack_ = LXPlatform::newList<LXICalendarComponent>();
}

std::string LXICalendar::description() const {
    std::string out;
    if (!objects_) return out;
    for (const auto& object : *objects_)
        if (object) object->appendDescription(out);
    return out;
}

bool LXICalendar::writeToFile(const LXText& path) const {
    if (!path) return false;
    const std::string text = description();
    if (!LXPlatform::isValidUTF8(text)) return false;
    return LXPlatform::writeFileAtomically(*path, text);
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
    return LXPlatform::newUUID();
}
