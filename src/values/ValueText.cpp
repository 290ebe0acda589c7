#include "values/ValueText.hpp"

namespace morvik::detail {

bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char lowered = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
        if (lowered != upper[at]) return false;
    }
    return true;
}

DigitsRead fixedDigits(std::string_view text, std::size_t at, std::size_t width) {
    DigitsRead read;
    for (std::size_t i = at; i < at + width; ++i) {
        if (i >= text.size() || !isDigit(text[i])) {
            read.badAt = i < text.size() ? i : text.size();
            return read;
        }
        read.value = read.value * 10 + (text[i] - '0');
    }
    return read;
}

void appendFixedDigits(std::string& out, int number, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i, number /= 10)
        digits[i] = static_cast<char>('0' + number % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

namespace {

void appendSeparator(std::string& out, char separator) {
    if (separator != '\0') out.push_back(separator);
}

} // namespace

void appendDateDigits(std::string& out, std::chrono::year_month_day day, char separator) {
    appendFixedDigits(out, static_cast<int>(day.year()), 4);
    appendSeparator(out, separator);
    appendFixedDigits(out, static_cast<int>(static_cast<unsigned>(day.month())), 2);
    appendSeparator(out, separator);
    appendFixedDigits(out, static_cast<int>(static_cast<unsigned>(day.day())), 2);
}

void appendTimeDigits(std::string& out, std::chrono::seconds timeOfDay, char separator) {
    const std::chrono::hh_mm_ss time{timeOfDay};
    appendFixedDigits(out, static_cast<int>(time.hours().count()), 2);
    appendSeparator(out, separator);
    appendFixedDigits(out, static_cast<int>(time.minutes().count()), 2);
    appendSeparator(out, separator);
    appendFixedDigits(out, static_cast<int>(time.seconds().count()), 2);
}

std::vector<std::string_view> splitAtCommas(std::string_view text, bool quotes) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quotes && c == '"') {
            quoted = !quoted;
        } else if (!quotes && c == '\\') {
            ++at;
        } else if (c == ',' && !quoted) {
            pieces.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool isEscapedTextSound(std::string_view escaped, LXICalendarFault* error) {
    for (std::size_t at = escaped.find('\\'); at != std::string_view::npos;
         at = escaped.find('\\', at + 2)) {
        if (at + 1 == escaped.size()) {
            refuse(error, "a backslash ends the text", at);
            return false;
        }
        const char next = escaped[at + 1];
        if (next != 'n' && next != 'N' && next != '\\' && next != ';' && next != ',') {
            refuse(error, "unknown escape after a backslash", at);
            return false;
        }
    }
    return true;
}

std::string decodedText(std::string_view escaped, LXICalendarFault* error) {
    std::string out;
    out.reserve(escaped.size());
    bool faultSeen = false;
    const auto fault = [&](std::string_view reason, std::size_t at) {
        if (!faultSeen) refuse(error, reason, at);
        faultSeen = true;
    };
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        const char c = escaped[at];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (at + 1 == escaped.size()) {
            // Kept as it stands: the text is not lost.
            fault("a backslash ends the text", at);
            out.push_back(c);
            continue;
        }
        const char next = escaped[++at];
        if (next == 'n' || next == 'N') {
            out.push_back('\n');
        } else if (next == '\\' || next == ';' || next == ',') {
            out.push_back(next);
        } else {
            fault("unknown escape after a backslash", at - 1);
            out.push_back(c);
            out.push_back(next);
        }
    }
    return out;
}

void appendEncodedText(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        switch (c) {
        case '\\':
        case ';':
        case ',':
            out.push_back('\\');
            out.push_back(c);
            break;
        case '\r':
            if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
            [[fallthrough]];
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
        }
    }
}

namespace {

// RFC 6868: ^n is a line break, ^^ a caret, ^' a double quote; a caret before anything else
// stays as it is.
void appendCaretDecoded(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (c == '^' && (next == 'n' || next == '^' || next == '\'')) {
            out.push_back(next == 'n' ? '\n' : next == '\'' ? '"' : '^');
            ++at;
        } else {
            out.push_back(c);
        }
    }
}

} // namespace

// One parameter value: the quotes of each quoted stretch taken off, the rest kept, then the
// carets decoded.
std::string decodedParameterValue(std::string_view raw) {
    std::string unquoted;
    unquoted.reserve(raw.size());
    for (const char c : raw)
        if (c != '"') unquoted.push_back(c);
    std::string out;
    out.reserve(unquoted.size());
    appendCaretDecoded(out, unquoted);
    return out;
}

std::vector<std::string> decodedParameterValues(std::string_view raw) {
    std::vector<std::string> values;
    for (const std::string_view piece : splitAtCommas(raw, true))
        values.push_back(decodedParameterValue(piece));
    return values;
}

void appendEncodedParameterValue(std::string& out, std::string_view value) {
    const bool quoted = value.find_first_of(";:,") != std::string_view::npos;
    if (quoted) out.push_back('"');
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '^') {
            out += "^^";
        } else if (c == '"') {
            out += "^'";
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && at + 1 < value.size() && value[at + 1] == '\n') ++at;
            out += "^n";
        } else {
            out.push_back(c);
        }
    }
    if (quoted) out.push_back('"');
}

} // namespace morvik::detail
