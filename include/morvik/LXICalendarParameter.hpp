// One property parameter: name "=" value.
#pragma once

#include <morvik/LXICalendarValue.hpp>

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

    // The value as meant: the quotes of quoted stretches taken off, outside them a backslash
    // before ";", ",", ":" or a backslash taken off (as older producers escape unquoted
    // values), and the RFC 6868 escapes decoded (^n a line break, ^^ a caret, ^' a double
    // quote). Absent when the value is.
    LXText decodedValue() const;
    // A multi-valued parameter (MEMBER, DELEGATED-TO, DELEGATED-FROM): the pieces between the
    // commas that are neither in quotes nor escaped, each decoded. None when the value is absent.
    std::vector<std::string> decodedValues() const;
    // The reverse: carets, double quotes and line breaks escaped, and the value put in quotes
    // when it holds ";", ":", "," or a backslash. Absent stores absent.
    void setDecodedValue(const LXText& value);
    // Each value encoded (and quoted where needed), joined by commas.
    void setDecodedValues(const std::vector<std::string>& values);
};
