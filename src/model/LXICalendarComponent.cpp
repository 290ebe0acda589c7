/*
 * Keeps a component as two ordered lists of shared references, its subcomponents and its
 * properties, and gives access to the properties by name. Access by name rests on propertyForName,
 * which picks the first property of that name: getters read it, and setters change it in place or
 * append one when it is missing. The accessors for well-known properties only fix the name and the
 * value's type. Typed values are left to the property's own readers and setters, the rules for
 * start, due and end to the ComponentTime functions, and the written text to the block writer.
 */
#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarDate.hpp>

#include "model/BlockWriter.hpp"
#include "model/ComponentTime.hpp"
#include "model/Lists.hpp"
#include "platform/Files.hpp"
#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

using namespace morvik::detail;

namespace {

// An absent date stays an absent text, so setting no date does not remove the property: it stays,
// or is even appended, and is given an absent value.
LXText dateText(const std::optional<LXDate>& date) {
    return date ? LXText(descriptionICalendar(*date)) : std::nullopt;
}

// The factories set these texts as the type and the kind tests compare with them, so what event()
// makes also answers isEvent().
const LXText kindEvent{"VEVENT"}, kindTodo{"VTODO"}, kindJournal{"VJOURNAL"},
    kindFreebusy{"VFREEBUSY"}, kindTimezone{"VTIMEZONE"}, kindAlarm{"VALARM"};

} // namespace

// Both lists exist from the start; the absent list that methods below test for can only come about
// later.
LXICalendarComponent::LXICalendarComponent()
    : components_(newNodeList<LXICalendarComponent>()),
      properties_(newNodeList<LXICalendarProperty>()) {}

LXICalendarComponent::~LXICalendarComponent() {
    // Take apart, level by level, every subcomponent list that only this tree still holds, so
    // that no destructor below runs with a deep list of its own: any depth is freed without
    // recursion.
    std::vector<LXList<LXICalendarComponent>> pending;
    // A count of one means that no one else holds the list. A list held elsewhere too is left
    // whole for its other holders.
    if (components_ && components_.use_count() == 1) pending.push_back(std::move(components_));
    while (!pending.empty()) {
        // Moved out before pop_back, so that the list lives until the end of this pass while
        // pending may grow under it.
        auto list = std::move(pending.back());
        pending.pop_back();
        // The entry is taken by reference: a copy would raise its count to two, and no list below
        // would be taken out.
        for (auto& child : *list) {
            // The child's list is moved out before reset() frees the child, whose own destructor
            // then finds nothing to do. For a chain A, B, C, A's list is taken first, then B's
            // list before B is freed, then C's before C is. A child still held elsewhere keeps its
            // list. One that stands twice in this list has a count of two at its first entry and
            // is taken apart at its second.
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

// Each setter finds no property of its name yet and appends one, so the order of the calls is the
// order in the list: UID, DTSTAMP, SEQUENCE.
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
    // The clock is read a second time here, so CREATED can come out later than DTSTAMP.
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

// No SEQUENCE is set, as RFC 5545 has it only for events, to-dos and journals; sequenceNumber()
// answers 0 without it.
std::shared_ptr<LXICalendarComponent> LXICalendarComponent::freebusy() {
    auto component = componentWithType(kindFreebusy);
    component->setUID(newUUID());
    component->setDateTimeStamp(std::chrono::system_clock::now());
    return component;
}

// Starts with its type alone. A VTIMEZONE is known by its TZID, which the caller has to set, and
// takes no UID or DTSTAMP.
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
    // An index equal to the size is allowed and appends: with three subcomponents, 3 puts the new
    // one last and 4 throws.
    if (index > components_->size())
        throw std::out_of_range("Morvik: index beyond the end of the list");
    components_->insert(components_->begin() + static_cast<std::ptrdiff_t>(index), component);
}

std::shared_ptr<LXICalendarComponent>
LXICalendarComponent::componentAtIndex(std::uint64_t index) const {
    return elementAt(components_, index);
}

// Compares references, not contents: a separate component with the same properties is not found.
// One that stands in the list more than once gives its first place.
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
    // Has to come before the erase, which is undefined for a place past the last entry.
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

// Absent both when the property is missing and when it has no value; propertyForName tells the two
// apart.
LXText LXICalendarComponent::propertyValueForName(const LXText& name) const {
    const auto property = propertyForName(name);
    return property ? property->value() : std::nullopt;
}

std::vector<std::string> LXICalendarComponent::allPropertyKeys() const {
    return namesOf(properties_);
}

void LXICalendarComponent::removePropertyForName(const LXText& name) {
    // The local reference keeps the property alive until the removal is over, so the bare pointer
    // handed on stays valid even when the list held the last other reference. Without a property
    // of that name the pointer is null.
    const auto property = propertyForName(name);
    removeEvery(properties_, property.get());
}

void LXICalendarComponent::setPropertyValue(const LXText& value, const LXText& name) {
    setPropertyValue(value, name, {}, {});
}

// Changes the first property of the name only; later ones of the same name keep their values. To
// add a second one beside it, use addProperty.
void LXICalendarComponent::setPropertyValue(const LXText& value, const LXText& name,
                                            const std::vector<LXText>& parameterValues,
                                            const std::vector<LXText>& parameterNames) {
    auto property = propertyForName(name);
    if (!property) {
        property = std::make_shared<LXICalendarProperty>();
        // Named before it is added, since the lookups find a property by its name. With an absent
        // property list addProperty does nothing, and the new property is gone when this method
        // returns.
        property->setName(name);
        addProperty(property);
    }
    // Set before the parameters are checked, so the value changes even when the parameters are
    // then left out.
    property->setValue(value);
    // Values and names are paired by their place, so lists of different lengths set no parameter
    // at all: two values with one name change only the property's value. Parameters that the
    // property already has under other names are not removed here.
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

// A missing property gives 0, the same as a written 0; where the difference counts, ask
// propertyForName first.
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
// endPropertyName rests on this answer to choose DUE over DTEND, so the type decides which
// property ends the component.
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
// Each getter and its setter share one of these names, so that both reach the same property.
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
// Without a PRIORITY the answer is 0, which is also RFC 5545's value for an undefined priority.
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
// Writes COMPLETED alone. STATUS and PERCENT-COMPLETE stay as they are, so a caller that marks a
// to-do as done sets them as well.
void LXICalendarComponent::setCompleted(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameCompleted);
}
// Looks at DTEND alone: an event that has a DURATION in its place gives nothing here, while end()
// works from the start and the length.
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
// Has to be called on its own after a change: the other setters touch only the property they name
// and leave LAST-MODIFIED, DTSTAMP and SEQUENCE alone.
void LXICalendarComponent::setLastModified(const std::optional<LXDate>& date) {
    setPropertyDate(date, nameLastModified);
}
std::uint64_t LXICalendarComponent::sequenceNumber() const {
    return static_cast<std::uint64_t>(propertyIntegerForName(nameSequence));
}
void LXICalendarComponent::setSequenceNumber(std::uint64_t sequence) {
    setPropertyInteger(static_cast<std::int64_t>(sequence), nameSequence);
}
// A missing SEQUENCE counts as 0, so the first call on such a component appends one with the value
// 1.
void LXICalendarComponent::incrementSequenceNumber() {
    setSequenceNumber(sequenceNumber() + 1);
}

LXICalendarParticipationStatus LXICalendarComponent::participationStatus() const {
    const auto property = propertyForName(namePartstat);
    return property ? property->participationStatus() : LXICalendarParticipationStatusUnknown;
}

// The property itself turns the status into its value, so this cannot go through setPropertyValue
// with a text and does the same find-or-append step by hand.
void LXICalendarComponent::setParticipationStatus(LXICalendarParticipationStatus status) {
    auto property = propertyForName(namePartstat);
    if (!property) {
        property = std::make_shared<LXICalendarProperty>();
        property->setName(namePartstat);
        addProperty(property);
    }
    property->setParticipationStatus(status);
}

// ----- the written text -----

std::string LXICalendarComponent::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

// Adds to what out already holds, so that several components can be gathered in one buffer.
void LXICalendarComponent::appendDescription(std::string& out) const {
    // A component does not know the document that holds it, so no stack of open blocks is given to
    // the writer.
    appendBlock(out, *this);
}

// ----- typed values of properties -----

namespace {

using morvik::detail::refuse;

// Reads the first property of the name with one of the property's typed readers.
template <class Value>
std::optional<Value>
readFirst(const LXICalendarComponent& component, const LXText& name, LXICalendarFault* error,
          std::optional<Value> (LXICalendarProperty::*read)(LXICalendarFault*) const) {
    const auto property = component.propertyForName(name);
    // A missing property gets a reason of its own, which tells it apart from a value that is there
    // but does not read; that reason comes from the reader.
    if (!property) return refuse(error, "no property of that name", 0);
    // Dereferenced first because std::shared_ptr has no ->* operator for a pointer to a member
    // function.
    return ((*property).*read)(error);
}

// The first property of the name, appended (with an empty value) when there is none; nullptr
// when the component has no property list.
std::shared_ptr<LXICalendarProperty> firstOrNew(LXICalendarComponent& component,
                                                const LXText& name) {
    if (auto property = component.propertyForName(name)) return property;
    // The empty value only holds the place until the caller's typed setter, which runs straight
    // after, puts in the real one.
    component.setPropertyValue(LXText(""), name);
    // Looked up again because setPropertyValue returns nothing; with an absent property list this
    // second lookup fails too, and the callers test for that.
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
    // Leaving here keeps the component as it was. Appending first would leave a property with an
    // empty value behind a refused list.
    if (!(check.*set)(items)) return false;
    const auto property = firstOrNew(component, name);
    // The list is set a second time, now on the property in the component. The result is also
    // false when there is no property list to hold it.
    return property && ((*property).*set)(items);
}

} // namespace

std::optional<LXICalendarDateTime>
LXICalendarComponent::propertyDateTimeForName(const LXText& name, LXICalendarFault* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::dateTimeValue);
}

void LXICalendarComponent::setPropertyDateTime(const LXICalendarDateTime& dateTime,
                                               const LXText& name) {
    // Does nothing when the component has no property list, and the caller is not told; the other
    // typed setters without a result act the same.
    if (const auto property = firstOrNew(*this, name)) property->setDateTimeValue(dateTime);
}

std::optional<std::vector<LXICalendarDateTime>>
LXICalendarComponent::propertyDateTimeListForName(const LXText& name,
                                                  LXICalendarFault* error) const {
    // Reads the list inside one property, not across all of that name: with two EXDATE properties
    // of two dates each, it gives the two dates of the first.
    return readFirst(*this, name, error, &LXICalendarProperty::dateTimeListValue);
}

bool LXICalendarComponent::setPropertyDateTimeList(
    const std::vector<LXICalendarDateTime>& dateTimes, const LXText& name) {
    // Sets the first property of the name only; further ones keep their own dates, so replacing a
    // whole set spread over several means removing those first.
    return setListOnFirst(*this, dateTimes, name, &LXICalendarProperty::setDateTimeListValue);
}

std::optional<LXICalendarDuration>
LXICalendarComponent::propertyDurationForName(const LXText& name, LXICalendarFault* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::durationValue);
}

void LXICalendarComponent::setPropertyDuration(const LXICalendarDuration& duration,
                                               const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setDurationValue(duration);
}

std::optional<LXICalendarPeriod>
LXICalendarComponent::propertyPeriodForName(const LXText& name, LXICalendarFault* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::periodValue);
}

std::optional<std::vector<LXICalendarPeriod>>
LXICalendarComponent::propertyPeriodListForName(const LXText& name, LXICalendarFault* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::periodListValue);
}

bool LXICalendarComponent::setPropertyPeriodList(const std::vector<LXICalendarPeriod>& periods,
                                                 const LXText& name) {
    return setListOnFirst(*this, periods, name, &LXICalendarProperty::setPeriodListValue);
}

std::optional<LXICalendarUTCOffset>
LXICalendarComponent::propertyUTCOffsetForName(const LXText& name, LXICalendarFault* error) const {
    return readFirst(*this, name, error, &LXICalendarProperty::utcOffsetValue);
}

void LXICalendarComponent::setPropertyUTCOffset(const LXICalendarUTCOffset& offset,
                                                const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setUTCOffsetValue(offset);
}

LXText LXICalendarComponent::propertyTextForName(const LXText& name,
                                                 LXICalendarFault* error) const {
    // Unlike the readers that go through readFirst, this puts no reason in error for a missing
    // property: absent with error untouched means that there is none.
    const auto property = propertyForName(name);
    return property ? property->textValue(error) : std::nullopt;
}

void LXICalendarComponent::setPropertyText(const LXText& text, const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setTextValue(text);
}

std::vector<std::string>
LXICalendarComponent::propertyTextListForName(const LXText& name, LXICalendarFault* error) const {
    // A missing property gives an empty list and leaves error untouched.
    const auto property = propertyForName(name);
    return property ? property->textListValue(error) : std::vector<std::string>{};
}

void LXICalendarComponent::setPropertyTextList(const std::vector<std::string>& texts,
                                               const LXText& name) {
    if (const auto property = firstOrNew(*this, name)) property->setTextListValue(texts);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::startDateTime(LXICalendarFault* error) const {
    // DTSTART as it stands: a floating start stays floating even beside a zoned DTEND.
    // startBesideEndOf is the one that reads it in the end's zone.
    return startOf(*this, error);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::dueDateTime(LXICalendarFault* error) const {
    // Only a DUE counts here. A to-do with DTSTART and DURATION in its place has no due date-time,
    // but end() gives its start and length.
    return dueOf(*this, error);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::recurrenceIDDateTime(LXICalendarFault* error) const {
    // A floating value is not moved into the zone of the series, whose DTSTART may stand in
    // another component; inZoneOf does that for a caller that has both.
    return propertyDateTimeForName(std::string("RECURRENCE-ID"), error);
}

std::optional<LXICalendarEnd> LXICalendarComponent::end(LXICalendarFault* error) const {
    // The start and the duration come back unadded when there is no DTEND, so that a caller with
    // the zone's rules can find the exact instant.
    return endOf(*this, error);
}

std::optional<LXICalendarDateTime>
LXICalendarComponent::endDateTime(LXICalendarFault* error) const {
    // Both steps report through the same error: this one when no end can be read, endValueOf when
    // the end needs a time zone or leaves the range of years. A start of 09:00 UTC with PT1H gives
    // 10:00 UTC; the same start with a TZID is refused here, though end() still answers it.
    const auto end = endOf(*this, error);
    if (!end) return std::nullopt;
    return endValueOf(*end, error);
}
