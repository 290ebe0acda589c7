/*
 * Reads one content line into a name, parameters and a value, and writes these back as escaped,
 * folded text. Reading splits at the colon first, then cuts the head into pieces; writing appends
 * to a caller's string, so lines can be gathered in one buffer.
 */
#include "LXICalendarContentLine.hpp"

#include "LXICalendarPlatform.hpp"

// Never answers nullptr: a text that setString refuses leaves the new line as constructed.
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
    const auto halves = LXPlatform::splitAtColon(LXPlatform::trimNewlines(*text));
    // Returns before any setter runs, so a refused text leaves the previous name, parameters and
    // value in place.
    if (!halves.hasColon) return;
    auto parameters = LXPlatform::newList<LXICalendarParameter>();
    bool first = true;
    // The first piece is the name, the others parameters: "DTSTART;TZID=X:1" gives DTSTART and one
    // parameter.
    LXPlatform::forEachHeadPiece(halves.head, [&](std::string_view piece) {
        if (first) {
            setName(std::string(piece));
            first = false;
            return;
        }
        parameters->push_back(LXICalendarParameter::initWithString(std::string(piece)));
    });
    setParameters(std::move(parameters));
    setValue(std::string(halves.value));
}

std::string LXICalendarContentLine::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

void LXICalendarContentLine::appendDescription(std::string& out) const {
    // Taken before the head is appended, because out may already hold earlier lines.
    const std::size_t lineStart = out.size();
    appendHead(out);
    if (value()) {
        // TEXT escapes: line breaks (CR LF, CR or LF) as \n, then ";" and ",".
        const std::string_view text = *value();
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '\r' || c == '\n') {
                out.append("\\n");
                // Skips the LF of a CR LF pair, which would otherwise give a second \n.
                if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
            } else if (c == ';' || c == ',') {
                out.push_back('\\');
                out.push_back(c);
            } else {
                out.push_back(c);
            }
        }
    }
    foldAndEndLine(out, lineStart);
}
