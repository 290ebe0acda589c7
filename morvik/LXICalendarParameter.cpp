#include "LXICalendarParameter.hpp"

#include "LXICalendarPlatform.hpp"

std::shared_ptr<LXICalendarParameter> LXICalendarParameter::initWithString(const LXText& text) {
    auto parameter = std::make_shared<LXICalendarParameter>();
    parameter->setString(text);
    return parameter;
}

void LXICalendarParameter::setString(const LXText& text) {
    if (!text) return;
    const auto equals = text->find('=');
    if (equals == std::string::npos) return;
    setName(text->substr(0, equals));
    setValue(text->substr(equals + 1));
}

std::string LXICalendarParameter::string() const {
    std::string text;
    appendText(text);
    return text;
}

void LXICalendarParameter::appendText(std::string& out) const {
    if (name()) LXPlatform::appendReplacingLineBreaks(out, *name(), "");
    out.push_back('=');
    if (value()) LXPlatform::appendReplacingLineBreaks(out, *value(), "^n");
}
