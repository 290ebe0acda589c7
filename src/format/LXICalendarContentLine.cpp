/*
 * Splits one line of text into name, parameters and value, and writes them back as a folded line.
 * Reading stores the split parts through the setters; writing appends the head, then the escaped
 * value, and folds last.
 */
#include <morvik/LXICalendarContentLine.hpp>

#include "format/Escapes.hpp"
#include "format/HeadScan.hpp"
#include "format/Names.hpp"
#include "format/Text.hpp"
#include "memory/ParameterHead.hpp"
#include "model/Lists.hpp"

using namespace morvik::detail;

// The result is never null: for null text, or text without a colon, setString returns before
// setting anything and the line stays as constructed.
std::shared_ptr<LXICalendarContentLine> LXICalendarContentLine::initWithString(const LXText& text) {
    auto line = std::make_shared<LXICalendarContentLine>();
    line->setString(text);
    return line;
}

std::shared_ptr<LXICalendarContentLine>
LXICalendarContentLine::contentLineWithString(const LXText& text) {
    return initWithString(text);
}

bool LXICalendarContentLine::IsFoldingLineString(const LXText& text) {
    return text && !text->empty() && ((*text)[0] == ' ' || (*text)[0] == '\t');
}

void LXICalendarContentLine::setString(const LXText& text) {
    if (!text) return;
    const auto parts = splitContentLine(trimNewlines(*text));
    if (!parts.hasColon) return;
    // Names are kept as they read back once written, as the document reader keeps them.
    setName(nameAsWritten(parts.head[0], NamePlace::LineStart));
    auto parameters = newList<LXICalendarParameter>();
    appendParametersOf(*parameters, parts.head);
    setParameters(std::move(parameters));
    // The value is a view into the caller's text, hence the copy into a string of its own.
    setValue(std::string(parts.value));
}

std::string LXICalendarContentLine::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

void LXICalendarContentLine::appendDescription(std::string& out) const {
    // The string may already hold earlier text; folding starts from this offset, so the width is
    // counted from this line's first byte.
    const std::size_t lineStart = out.size();
    appendHead(out);
    // TEXT escapes: line breaks (CR LF, CR or LF) as \n, then ";" and ",".
    if (value()) appendEscapedText(out, *value());
    foldAndEndLine(out, lineStart);
}
