/*
 * Edits a property's list of parameters, reads and writes them by name as text, dates or numbers,
 * and writes the property as one folded line. The typed setters turn their argument into text and
 * end in the two-argument setParameterValue, while the typed getters look the parameter up with
 * parameterForName and let it parse its own text. Writing runs from appendDescription through
 * appendHead and appendValue to foldAndEndLine, in that order, since folding measures the finished
 * line.
 */
#include "LXICalendarProperty.hpp"

#include "LXICalendarDate.hpp"
#include "detail/LineFormat.hpp"
#include "detail/Lists.hpp"
#include "detail/Numbers.hpp"

using namespace morvik::detail;

LXICalendarProperty::LXICalendarProperty() : parameters_(newList<LXICalendarParameter>()) {}

void LXICalendarProperty::addParameter(const std::shared_ptr<LXICalendarParameter>& parameter) {
    append(parameters_, parameter);
}

std::shared_ptr<LXICalendarParameter>
LXICalendarProperty::parameterAtIndex(std::uint64_t index) const {
    return elementAt(parameters_, index);
}

std::shared_ptr<LXICalendarParameter>
LXICalendarProperty::parameterForName(const LXText& name) const {
    return firstNamed(parameters_, name);
}

LXText LXICalendarProperty::parameterValueForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->value() : std::nullopt;
}

std::vector<std::string> LXICalendarProperty::allParameterKeys() const {
    return namesOf(parameters_);
}

void LXICalendarProperty::removeParameterForName(const LXText& name) {
    const auto parameter = parameterForName(name);
    // The match is on the object found, not on the name, so a different parameter object with the
    // same name stays in the list and is found by the next lookup.
    removeEvery(parameters_, parameter.get());
}

void LXICalendarProperty::setParameterValue(const LXText& value, const LXText& name) {
    auto parameter = parameterForName(name);
    if (!parameter) {
        parameter = std::make_shared<LXICalendarParameter>();
        parameter->setName(name);
        // The list shares this object, so the value set below reaches the listed parameter.
        // Without a list the addition is ignored and the new parameter is gone on return.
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
// An absent date becomes an absent text, so setParameterDate then keeps or creates the parameter
// without a value; it does not remove it.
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
    // A result of 0 may also be a stored zero; hasParameterForName tells a missing parameter
    // apart.
    return parameter ? parameter->integerValue() : 0;
}

float LXICalendarProperty::parameterFloatForName(const LXText& name) const {
    const auto parameter = parameterForName(name);
    return parameter ? parameter->floatValue() : 0.0f;
}

// The position of a text is its numeric status: setParticipationStatus indexes with the enum and
// participationStatus casts the index back, so the order must match the enum. TENTATIVE, for
// example, is 4.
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
    // With eight texts, 0 to 7 pass, while -1 or 8 leaves the earlier value in place. Status 0
    // stores an empty text, not an absent value.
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
    // The call is virtual, so a subclass that overrides appendDescription changes this text too.
    appendDescription(out);
    return out;
}

void LXICalendarProperty::appendHead(std::string& out) const {
    // The buffer may already hold earlier text, so the keyword test below must start at this name.
    const std::size_t nameStart = out.size();
    if (name()) appendName(out, *name(), NamePlace::LineStart);
    // A head named BEGIN or END without a value, as a line without a colon reads, is written
    // without its colon: with it, the line would read back as a block line.
    const bool isBlockLine = isBlockKeyword(std::string_view(out).substr(nameStart));
    if (parameters_) {
        for (const auto& parameter : *parameters_) {
            out.push_back(';');
            // An empty piece of the head (";;") is read as a parameter with neither name nor
            // value, and written again as the empty piece.
            if (parameter && (parameter->name() || parameter->value()))
                appendParameterText(out, parameter->name(), parameter->value());
        }
    }
    // BEGIN with the value VEVENT gives "BEGIN:VEVENT", and with an empty value just "BEGIN".
    // Under other names an absent and an empty value both end in the colon.
    if (!isBlockLine || (value() && !value()->empty())) out.push_back(':');
}

void LXICalendarProperty::foldAndEndLine(std::string& out, std::size_t lineStart) {
    // Folding comes before the line end so that CR LF is not counted: a line of 75 ASCII
    // characters stays whole, but with CR LF it would measure 77 and be cut.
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
    // The space that opens a continuation is not counted in its 75 units: 160 ASCII letters become
    // pieces of 75, 75 and 10. No CR LF is added at the end.
    appendFolded(folded, *text);
    return folded;
}
