#include <morvik/LXICalendarDate.hpp>
#include <morvik/LXICalendarProperty.hpp>
#include <morvik/LXICalendarTextValue.hpp>

#include "format/Fold.hpp"
#include "format/HeadScan.hpp"
#include "format/Names.hpp"
#include "memory/ParameterHead.hpp"
#include "memory/PropertyHead.hpp"
#include "model/Lists.hpp"
#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

#include <limits>
#include <memory>
#include <utility>

using namespace morvik::detail;

// A new property starts as one read from a line without parameters: its empty list is made only
// when someone asks for it, which most properties of a parsed tree are never asked.
LXICalendarProperty::LXICalendarProperty() = default;

LXICalendarProperty::LXICalendarProperty(const LXICalendarProperty& other)
    : LXICalendarValue(other) {
    setParameters(parametersOf(other));
}

LXICalendarProperty& LXICalendarProperty::operator=(const LXICalendarProperty& other) {
    LXICalendarValue::operator=(other);
    setParameters(parametersOf(other));
    return *this;
}

LXICalendarProperty::~LXICalendarProperty() {
    PropertyHead::freeHeld(*this);
}

const LXList<LXICalendarParameter>& LXICalendarProperty::parameters() const {
    return parametersOf(*this);
}

void LXICalendarProperty::setParameters(LXList<LXICalendarParameter> parameters) {
    PropertyHead::setList(*this, std::move(parameters));
}

void LXICalendarProperty::addParameter(const std::shared_ptr<LXICalendarParameter>& parameter) {
    append(parametersOf(*this), parameter);
}

std::shared_ptr<LXICalendarParameter>
LXICalendarProperty::parameterAtIndex(std::uint64_t index) const {
    return elementAt(parametersOf(*this), index);
}

std::shared_ptr<LXICalendarParameter>
LXICalendarProperty::parameterForName(const LXText& name) const {
    return firstNamed(parametersOf(*this), name);
}

namespace {

// The raw value of the named parameter from the kept head text, while the property has no list:
// asking for one parameter makes none. Nothing when the list is made (it is asked instead).
std::optional<LXText> keptParameterValue(const LXICalendarProperty& property, const LXText& name) {
    if (morvik::detail::PropertyHead(property).isListMade()) return std::nullopt;
    const auto text = name ? morvik::detail::parameterTextNamed(property, *name) : std::nullopt;
    return text ? LXText(std::string(*text)) : LXText();
}

} // namespace

LXText LXICalendarProperty::parameterValueForName(const LXText& name) const {
    if (auto kept = keptParameterValue(*this, name)) return std::move(*kept);
    const auto parameter = parameterForName(name);
    return parameter ? parameter->value() : std::nullopt;
}

std::vector<std::string> LXICalendarProperty::allParameterKeys() const {
    return namesOf(parametersOf(*this));
}

void LXICalendarProperty::removeParameterForName(const LXText& name) {
    const auto parameter = parameterForName(name);
    removeEvery(parametersOf(*this), parameter.get());
}

void LXICalendarProperty::setParameterValue(const LXText& value, const LXText& name) {
    auto parameter = parameterForName(name);
    if (!parameter) {
        parameter = std::make_shared<LXICalendarParameter>();
        parameter->setName(name);
        addParameter(parameter);
    }
    parameter->setValue(value);
}

void LXICalendarProperty::setParameterValue(const LXText& value, const LXText& name,
                                            const std::vector<LXText>&,
                                            const std::vector<LXText>&) {
    setParameterValue(value, name);
}

void LXICalendarProperty::setParameterObject(const LXText& object, const LXText& name) {
    setParameterValue(object, name);
}

void LXICalendarProperty::setParameterObject(const LXText& object, const LXText& name,
                                             const std::vector<LXText>& parameterValues,
                                             const std::vector<LXText>& parameterNames) {
    setParameterValue(object, name, parameterValues, parameterNames);
}

namespace {
LXText dateText(const std::optional<LXDate>& date) {
    return date ? LXText(descriptionICalendar(*date)) : std::nullopt;
}
} // namespace

void LXICalendarProperty::setParameterDate(const std::optional<LXDate>& date, const LXText& name) {
    setParameterValue(dateText(date), name);
}

void LXICalendarProperty::setParameterDate(const std::optional<LXDate>& date, const LXText& name,
                                           const std::vector<LXText>& parameterValues,
                                           const std::vector<LXText>& parameterNames) {
    setParameterValue(dateText(date), name, parameterValues, parameterNames);
}

void LXICalendarProperty::setParameterInteger(std::int64_t number, const LXText& name) {
    setParameterValue(integerText(number), name, {}, {});
}

void LXICalendarProperty::setParameterInteger(std::int64_t number, const LXText& name,
                                              const std::vector<LXText>& parameterValues,
                                              const std::vector<LXText>& parameterNames) {
    setParameterValue(integerText(number), name, parameterValues, parameterNames);
}

void LXICalendarProperty::setParameterFloat(float number, const LXText& name) {
    setParameterValue(floatText(number), name, {}, {});
}

void LXICalendarProperty::setParameterFloat(float number, const LXText& name,
                                            const std::vector<LXText>& parameterValues,
                                            const std::vector<LXText>& parameterNames) {
    setParameterValue(floatText(number), name, parameterValues, parameterNames);
}

std::optional<LXDate> LXICalendarProperty::parameterDateForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->dateValue() : std::nullopt;
}

std::int64_t LXICalendarProperty::parameterIntegerForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->integerValue() : 0;
}

float LXICalendarProperty::parameterFloatForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->floatValue() : 0.0f;
}

const std::vector<std::string>& LXICalendarProperty::participationStatusStrings() {
    // Made once, on first use; a function-local static is initialised thread-safely.
    static const std::vector<std::string> statusStrings{"",          "NEEDS-ACTION", "ACCEPTED",
                                                        "DECLINED",  "TENTATIVE",    "DELEGATED",
                                                        "COMPLETED", "IN-PROCESS"};
    return statusStrings;
}

void LXICalendarProperty::setParticipationStatus(LXICalendarParticipationStatus status) {
    const auto& table = participationStatusStrings();
    const auto index = static_cast<std::int32_t>(status);
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
    setValue(table[static_cast<std::size_t>(index)]);
}

LXICalendarParticipationStatus LXICalendarProperty::participationStatus() const {
    if (!value()) return LXICalendarParticipationStatusUnknown;
    const auto& table = participationStatusStrings();
    for (std::size_t index = 0; index < table.size(); ++index)
        if (table[index] == *value()) return static_cast<LXICalendarParticipationStatus>(index);
    return LXICalendarParticipationStatusUnknown;
}

std::string LXICalendarProperty::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

void LXICalendarProperty::appendHead(std::string& out) const {
    const std::size_t nameStart = out.size();
    if (name()) appendName(out, *name(), NamePlace::LineStart);
    // A head named BEGIN or END without a value, as a line without a colon reads, is written
    // without its colon: with it, the line would read back as a block line.
    const bool isBlockLine = isBlockKeyword(std::string_view(out).substr(nameStart));
    if (const PropertyHead head(*this); !head.isListMade()) {
        // Read from a line and never asked for: written as it was read.
        out.append(head.textAsRead());
    } else if (const auto& parameters = head.made().parameters) {
        for (const auto& parameter : *parameters) {
            out.push_back(';');
            if (parameter) appendParameterPiece(out, parameter->name(), parameter->value());
        }
    }
    if (!isBlockLine || (value() && !value()->empty())) out.push_back(':');
}

void LXICalendarProperty::foldAndEndLine(std::string& out, std::size_t lineStart) {
    foldTail(out, lineStart);
    out.append("\r\n");
}

void LXICalendarProperty::appendDescription(std::string& out) const {
    const std::size_t lineStart = out.size();
    appendHead(out);
    if (value()) appendValue(out, *value());
    foldAndEndLine(out, lineStart);
}

LXText LXICalendarProperty::foldPropertyLine(const LXText& text) {
    if (!text) return std::nullopt;
    std::string folded;
    appendFolded(folded, *text);
    return folded;
}

// ----- decoded parameter values -----

LXText LXICalendarProperty::parameterDecodedValueForName(const LXText& name) const {
    // From the kept head text, decoded from the raw text as it stands.
    if (!morvik::detail::PropertyHead(*this).isListMade()) {
        const auto text = name ? morvik::detail::parameterTextNamed(*this, *name) : std::nullopt;
        return text ? LXText(morvik::detail::decodedParameterValue(*text)) : std::nullopt;
    }
    const auto parameter = parameterForName(name);
    return parameter ? parameter->decodedValue() : std::nullopt;
}

std::vector<std::string>
LXICalendarProperty::parameterDecodedValuesForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->decodedValues() : std::vector<std::string>{};
}

void LXICalendarProperty::setParameterDecodedValue(const LXText& value, const LXText& name) {
    LXICalendarParameter encoded;
    encoded.setDecodedValue(value);
    setParameterValue(encoded.value(), name);
}

void LXICalendarProperty::setParameterDecodedValues(const std::vector<std::string>& values,
                                                    const LXText& name) {
    LXICalendarParameter encoded;
    encoded.setDecodedValues(values);
    setParameterValue(encoded.value(), name);
}

// ----- typed values -----

namespace {

using morvik::detail::equalsIgnoringCase;
using morvik::detail::refuse;
using Form = LXICalendarDateTime::Form;

// Plain characters, not std::string objects, so that no order of static initialisation matters
// to a caller that reads values from its own static initialisers.
constexpr const char* valueName = "VALUE";
constexpr const char* timeZoneName = "TZID";

// The value text, or a refusal when it is absent.
std::optional<std::string_view> presentValue(const LXICalendarProperty& property,
                                             LXICalendarFault* error) {
    if (!property.value()) return refuse(error, "the property has no value", 0);
    return std::string_view(*property.value());
}

// The value text when the VALUE parameter is absent or names the type.
std::optional<std::string_view> valueOfType(const LXICalendarProperty& property,
                                            std::string_view type, LXICalendarFault* error) {
    const auto named = property.parameterDecodedValueForName(std::string(valueName));
    if (named && !equalsIgnoringCase(*named, type))
        return refuse(error, "the VALUE parameter names another type", 0);
    return presentValue(property, error);
}

std::string timeZoneIDOf(const LXICalendarProperty& property) {
    return property.parameterDecodedValueForName(std::string(timeZoneName)).value_or(std::string());
}

// A floating time under a TZID is a time of that zone. So is a time in the UTC form under a
// TZID (DTSTART;TZID=America/New_York:20211222T170000Z), which Google writes and shows as 17:00
// in New York: the TZID says where the wall-clock time is, and the Z is taken for a slip.
LXICalendarDateTime inZone(const LXICalendarDateTime& dateTime, const std::string& timeZoneID) {
    if (dateTime.isDate() || dateTime.isZoned() || timeZoneID.empty()) return dateTime;
    return LXICalendarDateTime::zoned(dateTime.localTime(), timeZoneID).value_or(dateTime);
}

// One DATE or DATE-TIME item as the VALUE parameter says (or by its shape without one).
struct DateTimeReader {
    std::optional<std::string> type;
    std::string timeZoneID;

    explicit DateTimeReader(const LXICalendarProperty& property)
        : type(property.parameterDecodedValueForName(std::string(valueName))),
          timeZoneID(timeZoneIDOf(property)) {}

    std::optional<LXICalendarDateTime> operator()(std::string_view text,
                                                  LXICalendarFault* error) const {
        std::optional<LXICalendarDateTime> read;
        if (!type)
            read = LXICalendarDateTime::withString(text, error);
        else if (equalsIgnoringCase(*type, "DATE"))
            read = LXICalendarDateTime::withDateString(text, error);
        else if (equalsIgnoringCase(*type, "DATE-TIME"))
            read = LXICalendarDateTime::withDateTimeString(text, error);
        else
            return refuse(error, "the VALUE parameter names another type", 0);
        if (!read) return std::nullopt;
        return inZone(*read, timeZoneID);
    }
};

// One PERIOD item, its local times in the TZID's zone.
struct PeriodReader {
    std::string timeZoneID;

    std::optional<LXICalendarPeriod> operator()(std::string_view text,
                                                LXICalendarFault* error) const {
        const auto read = LXICalendarPeriod::withString(text, error);
        if (!read || timeZoneID.empty()) return read;
        const LXICalendarDateTime start = inZone(read->start(), timeZoneID);
        if (read->end()) return LXICalendarPeriod::withEnd(start, inZone(*read->end(), timeZoneID));
        return LXICalendarPeriod::withDuration(start, *read->duration());
    }
};

// The one zone that the local times of a line share: "" when none is zoned, nullopt when they
// cannot share one TZID (two zones, or zoned beside floating).
class SharedZone {
public:
    void add(const LXICalendarDateTime& dateTime) {
        if (dateTime.isDate() || dateTime.isUTC()) return;
        const std::string& zone = dateTime.timeZoneID();
        if (!seen_) {
            seen_ = true;
            zone_ = zone;
        } else if (zone != zone_) {
            conflict_ = true;
        }
    }
    std::optional<std::string> zone() const {
        if (conflict_) return std::nullopt;
        return zone_;
    }

private:
    bool seen_ = false;
    bool conflict_ = false;
    std::string zone_;
};

// Sets VALUE to the type: always when `always`, otherwise only when a VALUE parameter is there.
void setValueType(LXICalendarProperty& property, std::string_view type, bool always) {
    if (always || property.hasParameterForName(std::string(valueName)))
        property.setParameterValue(std::string(type), std::string(valueName));
}

// A zone sets TZID; none removes every TZID parameter.
void setTimeZoneID(LXICalendarProperty& property, const std::string& timeZoneID) {
    const LXText name(timeZoneName);
    if (!timeZoneID.empty()) return property.setParameterDecodedValue(timeZoneID, name);
    while (property.hasParameterForName(name))
        property.removeParameterForName(name);
}

// A value of a type with a text reader of its own, when VALUE allows the type.
template <class Value>
std::optional<Value> readOfType(const LXICalendarProperty& property, std::string_view type,
                                LXICalendarFault* error) {
    const auto text = valueOfType(property, type, error);
    if (!text) return std::nullopt;
    return Value::withString(*text, error);
}

// The value's text, and an existing VALUE set to its type.
template <class Value>
void writeOfType(LXICalendarProperty& property, const Value& value, std::string_view type) {
    property.setValue(value.description());
    setValueType(property, type, false);
}

// A list's items joined by commas, with VALUE and TZID set.
template <class Item>
void writeList(LXICalendarProperty& property, const std::vector<Item>& items, std::string_view type,
               bool alwaysSetType, const std::string& timeZoneID) {
    property.setValue(morvik::detail::joinedWithCommas(
        items, [](std::string& out, const Item& item) { item.appendDescription(out); }));
    setValueType(property, type, alwaysSetType);
    setTimeZoneID(property, timeZoneID);
}

} // namespace

std::optional<LXICalendarDateTime>
LXICalendarProperty::dateTimeValue(LXICalendarFault* error) const {
    const auto text = presentValue(*this, error);
    if (!text) return std::nullopt;
    return DateTimeReader(*this)(*text, error);
}

void LXICalendarProperty::setDateTimeValue(const LXICalendarDateTime& dateTime) {
    setValue(dateTime.description());
    setValueType(*this, dateTime.isDate() ? "DATE" : "DATE-TIME", dateTime.isDate());
    setTimeZoneID(*this, dateTime.timeZoneID());
}

std::optional<std::vector<LXICalendarDateTime>>
LXICalendarProperty::dateTimeListValue(LXICalendarFault* error) const {
    const auto text = presentValue(*this, error);
    if (!text) return std::nullopt;
    // One line holds one value type: dates and date-times do not mix.
    const DateTimeReader readItem(*this);
    std::optional<bool> dates;
    return morvik::detail::readCommaList<LXICalendarDateTime>(
        *text, error,
        [&](std::string_view piece,
            LXICalendarFault* itemError) -> std::optional<LXICalendarDateTime> {
            auto item = readItem(piece, itemError);
            if (!item) return std::nullopt;
            if (!dates) dates = item->isDate();
            if (*dates != item->isDate())
                return refuse(itemError, "the list mixes dates and date-times", 0);
            return item;
        });
}

bool LXICalendarProperty::setDateTimeListValue(const std::vector<LXICalendarDateTime>& dateTimes) {
    if (dateTimes.empty()) return false;
    SharedZone zone;
    for (const auto& dateTime : dateTimes) {
        if (dateTime.isDate() != dateTimes.front().isDate()) return false;
        zone.add(dateTime);
    }
    if (!zone.zone()) return false;
    const bool dates = dateTimes.front().isDate();
    writeList(*this, dateTimes, dates ? "DATE" : "DATE-TIME", dates, *zone.zone());
    return true;
}

std::optional<LXICalendarDuration>
LXICalendarProperty::durationValue(LXICalendarFault* error) const {
    return readOfType<LXICalendarDuration>(*this, "DURATION", error);
}

void LXICalendarProperty::setDurationValue(const LXICalendarDuration& duration) {
    writeOfType(*this, duration, "DURATION");
}

std::optional<LXICalendarPeriod> LXICalendarProperty::periodValue(LXICalendarFault* error) const {
    const auto text = valueOfType(*this, "PERIOD", error);
    if (!text) return std::nullopt;
    return PeriodReader{timeZoneIDOf(*this)}(*text, error);
}

bool LXICalendarProperty::setPeriodValue(const LXICalendarPeriod& period) {
    return setPeriodListValue({period});
}

std::optional<std::vector<LXICalendarPeriod>>
LXICalendarProperty::periodListValue(LXICalendarFault* error) const {
    const auto text = valueOfType(*this, "PERIOD", error);
    if (!text) return std::nullopt;
    return morvik::detail::readCommaList<LXICalendarPeriod>(*text, error,
                                                            PeriodReader{timeZoneIDOf(*this)});
}

bool LXICalendarProperty::setPeriodListValue(const std::vector<LXICalendarPeriod>& periods) {
    if (periods.empty()) return false;
    SharedZone zone;
    for (const auto& period : periods) {
        zone.add(period.start());
        if (period.end()) zone.add(*period.end());
    }
    if (!zone.zone()) return false;
    writeList(*this, periods, "PERIOD", true, *zone.zone());
    return true;
}

std::optional<LXICalendarUTCOffset>
LXICalendarProperty::utcOffsetValue(LXICalendarFault* error) const {
    return readOfType<LXICalendarUTCOffset>(*this, "UTC-OFFSET", error);
}

void LXICalendarProperty::setUTCOffsetValue(const LXICalendarUTCOffset& offset) {
    writeOfType(*this, offset, "UTC-OFFSET");
}

LXText LXICalendarProperty::textValue(LXICalendarFault* error) const {
    if (!value()) return std::nullopt;
    return LXICalendarTextValue::decode(*value(), error);
}

void LXICalendarProperty::setTextValue(const LXText& text) {
    setValue(text ? LXText(LXICalendarTextValue::encode(*text)) : std::nullopt);
}

std::vector<std::string> LXICalendarProperty::textListValue(LXICalendarFault* error) const {
    if (!value()) return {};
    return LXICalendarTextValue::decodeList(*value(), error);
}

void LXICalendarProperty::setTextListValue(const std::vector<std::string>& texts) {
    setValue(LXICalendarTextValue::encodeList(texts));
}
