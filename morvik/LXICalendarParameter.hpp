// One property parameter: name "=" value.
#pragma once

#include "LXICalendarValue.hpp"

class LXICalendarParameter : public LXICalendarValue {
public:
    LXICalendarParameter() = default;

    // A new parameter read from its text (see setString).
    static std::shared_ptr<LXICalendarParameter> initWithString(const LXText& text);

    // Reads NAME=VALUE: the name before the first "=", the value after it (further "=" kept).
    // A text without "=" (or absent) changes nothing.
    void setString(const LXText& text);
    // Writes name "=" value, unquoted and unescaped; an absent part is written as empty.
    std::string string() const;
    std::string description() const override { return string(); }
};
