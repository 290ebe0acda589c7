/*
 * Converts one parameter between its name=value text, its raw value and its decoded values. The
 * raw value is what is stored: string() writes it out, and the decoded getters work from it on
 * each call.
 */
#include <morvik/LXICalendarParameter.hpp>

#include "format/HeadScan.hpp"
#include "format/Names.hpp"

using namespace morvik::detail;
#include "values/ValueText.hpp"

std::shared_ptr<LXICalendarParameter> LXICalendarParameter::initWithString(const LXText& text) {
    auto parameter = std::make_shared<LXICalendarParameter>();
    parameter->setString(text);
    return parameter;
}

void LXICalendarParameter::setString(const LXText& text) {
    if (!text) return;
    const auto parts = splitParameter(*text);
    // Text without an equals sign leaves the name and value as they were, as null text does, so
    // initWithString then returns a parameter in its default state.
    if (!parts.hasEquals) return;
    setName(std::string(parts.name));
    setValue(std::string(parts.value));
}

std::string LXICalendarParameter::string() const {
    std::string text;
    appendParameterText(text, name(), value());
    return text;
}

LXText LXICalendarParameter::decodedValue() const {
    if (!value()) return std::nullopt;
    return morvik::detail::decodedParameterValue(*value());
}

std::vector<std::string> LXICalendarParameter::decodedValues() const {
    if (!value()) return {};
    return morvik::detail::decodedParameterValues(*value());
}

void LXICalendarParameter::setDecodedValue(const LXText& value) {
    // Null clears the value, whereas an empty string goes through the encoder and is stored.
    if (!value) return setValue(std::nullopt);
    std::string text;
    morvik::detail::appendEncodedParameterValue(text, *value);
    setValue(std::move(text));
}

void LXICalendarParameter::setDecodedValues(const std::vector<std::string>& values) {
    // Each value is encoded by itself, apart from the commas that join them.
    setValue(morvik::detail::joinedWithCommas(values, [](std::string& out, const std::string& v) {
        morvik::detail::appendEncodedParameterValue(out, v);
    }));
}
