#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarDate.hpp>

#include "format/LineFormat.hpp"
#include "format/Text.hpp"
#include "memory/AddressSet.hpp"
#include "memory/ParameterHead.hpp"
#include "model/ComponentLength.hpp"
#include "model/Lists.hpp"
#include "platform/Files.hpp"
#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

using namespace morvik::detail;

namespace {

LXText dateText(const std::optional<LXDate>& date) {
    return date ? LXText(descriptionICalendar(*date)) : std::nullopt;
}

const LXText kindEvent{"VEVENT"}, kindTodo{"VTODO"}, kindJournal{"VJOURNAL"},
    kindFreebusy{"VFREEBUSY"}, kindTimezone{"VTIMEZONE"}, kindAlarm{"VALARM"};

} // namespace

LXICalendarComponent::LXICalendarComponent()
    : components_(newList<LXICalendarComponent>()), properties_(newList<LXICalendarProperty>()) {}

LXICalendarComponent::~LXICalendarComponent() {
    // Take apart, level by level, every subcomponent list that only this tree still holds, so
    // that no destructor below runs with a deep list of its own: any depth is freed without
    // recursion.
    std::vector<LXList<LXICalendarComponent>> pending;
    if (components_ && components_.use_count() == 1) pending.push_back(std::move(components_));
    while (!pending.empty()) {
        auto list = std::move(pending.back());
        pending.pop_back();
        for (auto& child : *list) {
            if (child && child.use_count() == 1 && child->components_ &&
                child->components_.use_count() == 1)
                pending.push_back(std::move(child->components_));
            child.reset();
        }
    }
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::componentWithType(const LXText& type) {
    return initWithType(type);
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::initWithType(const LXText& type) {
    auto component = std::make_shared<LXICalendarComponent>();
    component->setType(type);
    return component;
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::event() {
    auto component = componentWithType(kindEvent);
    component->setUID(newUUID());
    component->setDateTimeStamp(std::chrono::system_clock::now());
    component->setSequenceNumber(0);
    return component;
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::todo() {
    auto component = componentWithType(kindTodo);
    component->setUID(newUUID());
    component->setDateTimeStamp(std::chrono::system_clock::now());
    component->setSequenceNumber(0);
    component->setCreated(std::chrono::system_clock::now());
    return component;
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::journal() {
    auto component = componentWithType(kindJournal);
    component->setUID(newUUID());
    component->setDateTimeStamp(std::chrono::system_clock::now());
    component->setSequenceNumber(0);
    return component;
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::freebusy() {
    auto component = componentWithType(kindFreebusy);
    component->setUID(newUUID());
    component->setDateTimeStamp(std::chrono::system_clock::now());
    return component;
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::timezone() {
    return componentWithType(kindTimezone);
}

std::shared_ptr<LXICalendarComponent> LXICalendarComponent::alarm() {
    return componentWithType(kindAlarm);
}

// ----- subcomponents -----

// With an absent list there is no list to refuse anything: additions do nothing at all, also
// for an absent object or an index past the end.
void LXICalendarComponent::addComponent(const std::shared_ptr<LXICalendarComponent>& component) {
    if (components_) append(components_, component);
}

void LXICalendarComponent::insertComponent(const std::shared_ptr<LXICalendarComponent>& component,
                                           std::uint64_t index) {
    if (!components_) return;
    requireObject(component);
    if (index > components_->size())
        throw std::out_of_range("Morvik: index beyond the end of the list");
    components_->insert(components_->begin() + static_cast<std::ptrdiff_t>(index), component);
}

std::shared_ptr<LXICalendarComponent>
LXICalendarComponent::componentAtIndex(std::uint64_t index) const {
    return elementAt(components_, index);
}

std::uint64_t LXICalendarComponent::indexOfComponent(
    const std::shared_ptr<LXICalendarComponent>& component) const {
    if (!components_ || !component) return LXNotFound;
    for (std::size_t index = 0; index < components_->size(); ++index)
        if ((*components_)[index] == component) return index;
    return LXNotFound;
}

void LXICalendarComponent::removeComponent(const std::shared_ptr<LXICalendarComponent>& component) {
    removeEvery(components_, component.get());
}

void LXICalendarComponent::removeComponentAtIndex(std::uint64_t index) {
    if (!components_) return;
    requireIndex(*components_, index);
    components_->erase(components_->begin() + static_cast<std::ptrdiff_t>(index));
}

// ----- properties -----

void LXICalendarComponent::addProperty(const std::shared_ptr<LXICalendarProperty>& property) {
    if (properties_) append(properties_, property);
}

std::shared_ptr<LXICalendarProperty>
LXICalendarComponent::propertyAtIndex(std::uint64_t index) const {
    return elementAt(properties_, index);
}

std::shared_ptr<LXICalendarProperty>
LXICalendarComponent::propertyForName(const LXText& name) const {
    return firstNamed(properties_, name);
}

LXText LXICalendarComponent::propertyValueForName(const LXText& name) const {
    const auto property = propertyForName(name);
    return property ? property->value() : std::nullopt;
}

std::vector<std::string> LXICalendarComponent::allPropertyKeys() const {
    return namesOf(properties_);
}

void LXICalendarComponent::removePropertyForName(const LXText& name) {
    const auto property = propertyForName(name);
    removeEvery(properties_, property.get());
}

void LXICalendarComponent::setPropertyValue(const LXText& value, const LXText& name) {
    setPropertyValue(value, name, {}, {});
}

void LXICalendarComponent::setPropertyValue(const LXText& value, const LXText& name,
                                            const std::vector<LXText>& parameterValues,
                                            const std::vector<LXText>& parameterNames) {
    auto property = propertyForName(name);
    if (!property) {
        property = std::make_shared<LXICalendarProperty>();
        property->setName(name);
        addProperty(property);
    }
    property->setValue(value);
    if (parameterValues.size() != parameterNames.size() || parameterNames.empty()) return;
    for (std::size_t i = 0; i < parameterNames.size(); ++i)
        property->setParameterValue(parameterValues[i], parameterNames[i]);
}

void LXICalendarComponent::setPropertyObject(const LXText& object, const LXText& name) {
    setPropertyValue(object, name);
}

void LXICalendarComponent::setPropertyObject(const LXText& object, const LXText& name,
                                             const std::vector<LXText>& parameterValues,
                                             const std::vector<LXText>& parameterNames) {
    setPropertyValue(object, name, parameterValues, parameterNames);
}

void LXICalendarComponent::setPropertyDate(const std::optional<LXDate>& date, const LXText& name) {
    setPropertyValue(dateText(date), name);
}

void LXICalendarComponent::setPropertyDate(const std::optional<LXDate>& date, const LXText& name,
                                           const std::vector<LXText>& parameterValues,
                                           const std::vector<LXText>& parameterNames) {
    setPropertyValue(dateText(date), name, parameterValues, parameterNames);
}

void LXICalendarComponent::setPropertyInteger(std::int64_t number, const LXText& name) {
    setPropertyValue(integerText(number), name);
}

void LXICalendarComponent::setPropertyInteger(std::int64_t number, const LXText& name,
                                              const std::vector<LXText>& parameterValues,
                                              const std::vector<LXText>& parameterNames) {
    setPropertyValue(integerText(number), name, parameterValues, parameterNames);
}

void LXICalendarComponent::setPropertyFloat(float number, const LXText& name) {
    setPropertyValue(floatText(number), name);
}

void LXICalendarComponent::setPropertyFloat(float number, const LXText& name,
                                            const std::vector<LXText>& parameterValues,
                                            const std::vector<LXText>& parameterNames) {
    setPropertyValue(floatText(number), name, parameterValues, parameterNames);
}

std::optional<LXDate> LXICalendarComponent::propertyDateForName(const LXText& name) const {
    const auto property = propertyForName(name);
    return property ? property->dateValue() : std::nullopt;
}

std::int64_t LXICalendarComponent::propertyIntegerForName(const LXText& name) const {
    const auto property = propertyForName(name);
    return property ? property->integerValue() : 0;
}

float LXICalendarComponent::propertyFloatForName(const LXText& name) const {
    const auto property = propertyForName(name);
    return property ? property->floatValue() : 0.0f;
}

// ----- kinds and well-known properties -----

bool LXICalendarComponent::isEvent() const {
    return isType(kindEvent);
}
bool LXICalendarComponent::isTodo() const {
    return isType(kindTodo);
}
bool LXICalendarComponent::isJournal() const {
    return isType(kindJournal);
}
bool LXICalendarComponent::isFreebusy() const {
    return isType(kindFreebusy);
}
bool LXICalendarComponent::isTimezone() const {
    return isType(kindTimezone);
}
bool LXICalendarComponent::isAlarm() const {
    return isType(kindAlarm);
}

namespace {
const LXText nameDescription{"DESCRIPTION"}, namePriority{"PRIORITY"}, nameSummary{"SUMMARY"},
    nameCompleted{"COMPLETED"}, nameEnd{"DTEND"}, nameDue{"DUE"}, nameStart{"DTSTART"},
    nameRecurrenceID{"RECURRENCE-ID"}, nameUID{"UID"}, nameCreated{"CREATED"}, nameStamp{"DTSTAMP"},
    nameLastModified{"LAST-MODIFIED"}, nameSequence{"SEQUENCE"}, namePartstat{"PARTSTAT"};
} // namespace

LXText LXICalendarComponent::notes() const {
    return propertyValueForName(nameDescription);
}
void LXICalendarComponent::setNotes(const LXText& notes) {
    setPropertyValue(notes, nameDescription);
}
std::uint64_t LXICalendarComponent::priority() const {
    return static_cast<std::uint64_t>(propertyIntegerForName(namePriority));
}
void LXICalendarComponent::setPriority(std::uint64_t priority) {
    setPropertyInteger(static_cast<std::int64_t>(priority), namePriority);
}
LXText LXICalendarComponent::summary() const {
    return propertyValueForName(nameSummary);
}
void LXICalendarComponent::setSummary(const LXText& summary) {
    setPropertyValue(summary, nameSummary);
}
std::optional<LXDate> LXICalendarComponent::completed() const {
    return propertyDateForName(nameCompleted);
}
void LXICalendarComponent::setCompleted(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameCompleted);
}
std::optional<LXDate> LXICalendarComponent::dateTimeEnd() const {
    return propertyDateForName(nameEnd);
}
void LXICalendarComponent::setDateTimeEnd(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameEnd);
}
std::optional<LXDate> LXICalendarComponent::due() const {
    return propertyDateForName(nameDue);
}
void LXICalendarComponent::setDue(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameDue);
}
std::optional<LXDate> LXICalendarComponent::dateTimeStart() const {
    return propertyDateForName(nameStart);
}
void LXICalendarComponent::setDateTimeStart(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameStart);
}
std::optional<LXDate> LXICalendarComponent::recurrenceID() const {
    return propertyDateForName(nameRecurrenceID);
}
void LXICalendarComponent::setRecurrenceID(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameRecurrenceID);
}
LXText LXICalendarComponent::UID() const {
    return propertyValueForName(nameUID);
}
void LXICalendarComponent::setUID(const LXText& uid) {
    setPropertyValue(uid, nameUID);
}
std::optional<LXDate> LXICalendarComponent::created() const {
    return propertyDateForName(nameCreated);
}
void LXICalendarComponent::setCreated(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameCreated);
}
std::optional<LXDate> LXICalendarComponent::dateTimeStamp() const {
    return propertyDateForName(nameStamp);
}
void LXICalendarComponent::setDateTimeStamp(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameStamp);
}
std::optional<LXDate> LXICalendarComponent::lastModified() const {
    return propertyDateForName(nameLastModified);
}
void LXICalendarComponent::setLastModified(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameLastModified);
}
std::uint64_t LXICalendarComponent::sequenceNumber() const {
    return static_cast<std::uint64_t>(propertyIntegerForName(nameSequence));
}
void LXICalendarComponent::setSequenceNumber(std::uint64_t sequence) {
    setPropertyInteger(static_cast<std::int64_t>(sequence), nameSequence);
}
void LXICalendarComponent::incrementSequenceNumber() {
    setSequenceNumber(sequenceNumber() + 1);
}

LXICalendarParticipationStatus LXICalendarComponent::participationStatus() const {
    const auto property = propertyForName(namePartstat);
    return property ? property->participationStatus() : LXICalendarParticipationStatusUnknown;
}

void LXICalendarComponent::setParticipationStatus(LXICalendarParticipationStatus status) {
    auto property = propertyForName(namePartstat);
    if (!property) {
        property = std::make_shared<LXICalendarProperty>();
        property->setName(namePartstat);
        addProperty(property);
    }
    property->setParticipationStatus(status);
}

// ----- the block writer -----

namespace {

// The components being written, outermost first, with a fast membership test for deep paths.
class WritePath {
public:
    bool contains(const LXICalendarComponent* component) const {
        if (!members_.empty()) return members_.contains(component);
        for (const auto& frame : frames_)
            if (frame.component == component) return true;
        return false;
    }
    void push(const LXICalendarComponent* component) {
        frames_.push_back({component, 0});
        if (!members_.empty())
            members_.insert(component);
        else if (frames_.size() > shallow)
            for (const auto& frame : frames_)
                members_.insert(frame.component);
    }
    void pop() {
        if (!members_.empty()) members_.erase(frames_.back().component);
        frames_.pop_back();
        if (frames_.size() <= shallow / 2) members_.clear();
    }
    bool empty() const { return frames_.empty(); }
    std::size_t depth() const { return frames_.size(); }
    const LXICalendarComponent* top() const { return frames_.back().component; }
    std::size_t& nextChild() { return frames_.back().next; }

private:
    static constexpr std::size_t shallow = 32;
    struct Frame {
        const LXICalendarComponent* component;
        std::size_t next;
    };
    std::vector<Frame> frames_;
    AddressSet members_;
};

// Walks the blocks of the tree from root in writing order: open(component, depth) where a block
// begins (the root at depth 0, its children at 1), close(component) where it ends. A component
// that stands on the path being walked is not entered again, so any tree, cycles included, is
// walked to its end, without recursion.
template <class Open, class Close>
void forEachBlock(const LXICalendarComponent* root, Open&& open, Close&& close) {
    WritePath path;
    open(root, std::size_t{0});
    path.push(root);
    while (!path.empty()) {
        const auto* component = path.top();
        const auto& children = component->components();
        std::size_t& next = path.nextChild();
        if (children && next < children->size()) {
            const auto* child = (*children)[next++].get();
            if (child && !path.contains(child)) {
                open(child, path.depth());
                path.push(child);
            }
            continue;
        }
        close(component);
        path.pop();
    }
}

void appendTypeLine(std::string& out, std::string_view keyword, const LXText& type) {
    out.append(keyword);
    if (type) appendName(out, *type, NamePlace::LineEnd);
    out.append("\r\n");
}

// At least the bytes of the property's line as written, unless line breaks in its fields grow
// into escapes: the fields, their separators, and room for the cuts of the fold.
std::size_t lineSizeEstimate(const LXICalendarProperty& property) {
    auto size = [](const LXText& text) { return text ? text->size() : 0; };
    const std::size_t line = size(property.name()) + 1 + size(property.value()) +
                             PropertyHeadAccess::parametersSize(property);
    return line + foldRoom(line) + 2;
}

// The bytes of the block as written (see lineSizeEstimate).
std::size_t blockSizeEstimate(const LXICalendarComponent* root) {
    std::size_t size = 0;
    forEachBlock(
        root,
        [&](const LXICalendarComponent* component, std::size_t) {
            size += 2 * (component->type() ? component->type()->size() : 0) + 15;
            if (const auto& properties = component->properties())
                for (const auto& property : *properties)
                    if (property) size += lineSizeEstimate(*property);
        },
        [](const LXICalendarComponent*) {});
    return size;
}

// The room for the text of a block whose root has many children, worked out while it is written,
// without a pass of its own over the tree: before each child of the root, the bytes written so
// far spread over all the children, and a quarter more. Room that is never written costs address
// space, not memory (the system gives a page when it is first written), so a generous guess is
// cheap; a guess too small costs one copy of the text written so far, which is short while the
// guess is still rough.
//
// A large text's pages are asked for a window ahead of the writing, in one call each, rather
// than one page fault at a time. They are ordinary pages: huge-page advice makes a write faster
// where the system has huge pages free, and several times slower where it must first compact
// memory for them, as on a busy machine.
class ProjectedRoom {
public:
    // Roots with fewer children are measured exactly instead: too few children to project from.
    static constexpr std::size_t fewestChildren = 64;

    ProjectedRoom(std::string& out, std::size_t children)
        : out_(out), start_(out.size()), children_(children) {}

    void beforeChild() {
        if (written_ == children_) return;
        if (written_++ == 0) return;
        makeRoom();
        populateAhead();
    }

private:
    static constexpr std::size_t window = std::size_t{1} << 20;
    // Below this, the text's pages are left to come one fault at a time.
    static constexpr std::size_t largeText = std::size_t{8} << 20;

    void makeRoom() {
        const double projected = static_cast<double>(out_.size() - start_) /
                                 static_cast<double>(written_ - 1) * static_cast<double>(children_);
        projectedEnd_ = start_ + static_cast<std::size_t>(
                                     std::min(projected, static_cast<double>(out_.max_size() / 2)));
        if (projected <= static_cast<double>(out_.capacity() - start_)) return;
        const double wanted = projected * 1.25 + 4096;
        if (wanted >= static_cast<double>(out_.max_size() / 2)) return;
        out_.reserve(start_ + static_cast<std::size_t>(wanted));
    }

    void populateAhead() {
        if (out_.capacity() - start_ < largeText) return;
        // Not before a window's worth is written: the first children's projection is rough, and
        // pages asked for in a buffer that a better projection then replaces stay with the heap.
        if (out_.size() - start_ < window) return;
        if (out_.data() != populatedBuffer_) {
            populatedBuffer_ = out_.data();
            populatedTo_ = 0;
        }
        if (out_.size() + window / 2 < populatedTo_) return;
        // Not beyond the projected end: pages asked for and never written would only add to the
        // memory the text holds.
        const std::size_t from = std::max(populatedTo_, out_.size());
        const std::size_t to = std::min(from + window, std::max(from, projectedEnd_));
        populateText(out_, from, to);
        populatedTo_ = to;
    }

    std::string& out_;
    std::size_t start_;
    std::size_t children_;
    std::size_t written_ = 0;
    const char* populatedBuffer_ = nullptr;
    std::size_t populatedTo_ = 0;
    std::size_t projectedEnd_ = 0;
};

} // namespace

std::string LXICalendarComponent::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

void LXICalendarComponent::appendDescription(std::string& out) const {
    // The text goes into one buffer that is not copied to a larger one as it grows: sized as the
    // children of the root are written, or, for a root with few children, by a first pass.
    const std::size_t children = components_ ? components_->size() : 0;
    ProjectedRoom room(out, children);
    if (children < ProjectedRoom::fewestChildren)
        reserveText(out, out.size() + blockSizeEstimate(this));
    forEachBlock(
        this,
        [&](const LXICalendarComponent* component, std::size_t depth) {
            if (depth == 1 && children >= ProjectedRoom::fewestChildren) room.beforeChild();
            appendTypeLine(out, "BEGIN:", component->type_);
            if (const auto& properties = component->properties_)
                for (const auto& property : *properties)
                    if (property) property->appendDescription(out);
        },
        [&](const LXICalendarComponent* component) {
            appendTypeLine(out, "END:", component->type_);
        });
}

// ----- typed values of properties -----

namespace {

using morvik::detail::refuse;

// Reads the first property of the name with one of the property's typed readers.
template <class Value>
std::optional<Value>
readFirst(const LXICalendarComponent& component, const LXText& name, LXICalendarValueError* error,
          std::optional<Value> (LXICalendarProperty::*read)(LXICalendarValueError*) const) {
    const auto property = component.propertyForName(name);
    if (!property) return refuse(error, "no property of that name", 0);
    return ((*property).*read)(error);
}

// The first property of the name, appended (with an empty value) when there is none; nullptr
// when the component has no property list.
std::shared_ptr<LXICalendarProperty> firstOrNew(LXICalendarComponent& component,
                                                const LXText& name) {
    if (auto property = component.propertyForName(name)) return property;
    component.setPropertyValue(LXText(""), name);
    return component.propertyForName(name);
}

// Sets a list on the first property of the name, appending one only when the list can be set.
// A property's list setter changes nothing when it refuses, so an existing property is set
// directly; only a new one is tried on a scratch property first.
template <class Item>
bool setListOnFirst(LXICalendarComponent& component, const std::vector<Item>& items,
                    const LXText& name,
                    bool (LXICalendarProperty::*set)(const std::vector<Item>&)) {
    if (const auto existing = component.propertyForName(name)) return ((*existing).*set)(items);
    LXICalendarProperty check;
    if (!(check.*set)(items)) return false;
    const auto property = firstOrNew(component, name);
    return property && ((*property).*set)(items);
}

} // namespace

std::optional<LXICalendarDateTime>
LXICalendarComponent::propertyDateTimeForName(const LXText& name,
                                              LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::dateTimeValue);
}

void LXICalendarComponent::setPropertyDateTime(const LXICalendarDateTime& dateTime,
                                               const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setDateTimeValue(dateTime);
}

std::optional<std::vector<LXICalendarDateTime>>
LXICalendarComponent::propertyDateTimeListForName(const LXText& name,
                                                  LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::dateTimeListValue);
}

bool LXICalendarComponent::setPropertyDateTimeList(
    const std::vector<LXICalendarDateTime>& dateTimes, const LXText& name) {
    return setListOnFirst(*this, dateTimes, name, &LXICalendarProperty::setDateTimeListValue);
}

std::optional<LXICalendarDuration>
LXICalendarComponent::propertyDurationForName(const LXText& name,
                                              LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::durationValue);
}

void LXICalendarComponent::setPropertyDuration(const LXICalendarDuration& duration,
                                               const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setDurationValue(duration);
}

std::optional<LXICalendarPeriod>
LXICalendarComponent::propertyPeriodForName(const LXText& name,
                                            LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::periodValue);
}

std::optional<std::vector<LXICalendarPeriod>>
LXICalendarComponent::propertyPeriodListForName(const LXText& name,
                                                LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::periodListValue);
}

bool LXICalendarComponent::setPropertyPeriodList(const std::vector<LXICalendarPeriod>& periods,
                                                 const LXText& name) {
    return setListOnFirst(*this, periods, name, &LXICalendarProperty::setPeriodListValue);
}

std::optional<LXICalendarUTCOffset>
LXICalendarComponent::propertyUTCOffsetForName(const LXText& name,
                                               LXICalendarValueError* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::utcOffsetValue);
}

void LXICalendarComponent::setPropertyUTCOffset(const LXICalendarUTCOffset& offset,
                                                const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setUTCOffsetValue(offset);
}

LXText LXICalendarComponent::propertyTextForName(const LXText& name,
                                                 LXICalendarValueError* error) const {
    const auto property = propertyForName(name);
    return property ? property->textValue(error) : std::nullopt;
}

void LXICalendarComponent::setPropertyText(const LXText& text, const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setTextValue(text);
}

std::vector<std::string>
LXICalendarComponent::propertyTextListForName(const LXText& name,
                                              LXICalendarValueError* error) const {
    const auto property = propertyForName(name);
    return property ? property->textListValue(error) : std::vector<std::string>{};
}

void LXICalendarComponent::setPropertyTextList(const std::vector<std::string>& texts,
                                               const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setTextListValue(texts);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::startDateTime(LXICalendarValueError* error) const {
    return propertyDateTimeForName(std::string("DTSTART"), error);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::dueDateTime(LXICalendarValueError* error) const {
    return propertyDateTimeForName(std::string("DUE"), error);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::recurrenceIDDateTime(LXICalendarValueError* error) const {
    return propertyDateTimeForName(std::string("RECURRENCE-ID"), error);
}

std::optional<LXICalendarEnd> LXICalendarComponent::end(LXICalendarValueError* error) const {
    if (hasPropertyForName(std::string("DTEND"))) {
        const auto end = propertyDateTimeForName(std::string("DTEND"), error);
        if (!end) return std::nullopt;
        return LXICalendarEnd{*end, std::nullopt};
    }
    const auto start = startDateTime(error);
    if (!start) return std::nullopt;
    const auto duration = morvik::detail::durationAfterStart(*this, *start, error);
    if (!duration) return std::nullopt;
    return LXICalendarEnd{*start, *duration};
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::endDateTime(LXICalendarValueError* error) const {
    const auto end = this->end(error);
    if (!end) return std::nullopt;
    if (!end->duration) return end->dateTime;
    const LXICalendarDateTime& start = end->dateTime;
    const LXICalendarDuration& duration = *end->duration;
    const bool exact = duration.exactTime().count() != 0;
    if (start.isDate() && exact)
        return refuse(error, "a date start takes a duration of whole days or weeks", 0);
    if (start.isZoned() && exact)
        return refuse(error, "the end of a zoned start after exact time needs its time zone", 0);
    const auto moved = LXICalendarDateTime::withForm(
        start.form(), duration.addedTo(start.localTime()), start.timeZoneID());
    if (!moved) return refuse(error, "the end lies outside the years 0000 to 9999", 0);
    return moved;
}
