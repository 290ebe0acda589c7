// One logical line of iCalendar text taken apart into name, parameters and value.
#pragma once

#include <morvik/LXICalendarProperty.hpp>

class LXICalendarContentLine : public LXICalendarProperty {
public:
    LXICalendarContentLine() = default;

    // A new content line read from the text (see setString).
    static std::shared_ptr<LXICalendarContentLine> initWithString(const LXText& text);
    static std::shared_ptr<LXICalendarContentLine> contentLineWithString(const LXText& text);
    // True when the first character is a space or a tab: a continuation of the line before.
    static bool IsFoldingLineString(const LXText& text);

    // Takes the line apart as the document reader does: newline characters are trimmed from
    // both ends; the head ends at the first ":" outside double quotes, and ";" outside double
    // quotes separate the name and the parameters; the value is the rest, unescaped nothing.
    // Names are kept as they read back once written: without CRs, and the name without the
    // blanks before it. A text without ":" (or absent) changes nothing.
    void setString(const LXText& text);
    bool isBegin() const { return isName(std::string("BEGIN")); }
    bool isEnd() const { return isName(std::string("END")); }

    // The escaped line: as the property line, with "\n", "\;" and "\," in the value.
    std::string description() const override;
    void appendDescription(std::string& out) const override;
};
