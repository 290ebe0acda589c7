/*
 * Converts a parameter between its text and its stored name and value, leaving the syntax to
 * helper functions.
 */
#include "LXICalendarParameter.hpp"

#include "detail/LineFormat.hpp"

using namespace morvik::detail;

std::shared_ptr<LXICalendarParameter> LXICalendarParameter::initWithString(const LXText& text) {
    auto parameter = std::make_shared<LXICalendarParameter>();
    // Text that setString rejects still yields an object, not null, with neither part set.
    parameter->setString(text);
    return parameter;
}

void LXICalendarParameter::setString(const LXText& text) {
    if (!text) return;
    const auto parts = splitParameter(*text);
    // Returning before both setters keeps the old name and value together.
    if (!parts.hasEquals) return;
    setName(std::string(parts.name));
    setValue(std::string(parts.value));
}

std::string LXICalendarParameter::string() const {
    std::string text;
    appendParameterText(text, name(), value());
    return text;
}
