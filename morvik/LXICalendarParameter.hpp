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
    // Writes name "=" value, unquoted; an absent part is written as empty. A line break in the
    // name is left out, one in the value written as ^n, so the text stays on one line.
    std::string string() const;
    std::string description() const override { return string(); }
};
