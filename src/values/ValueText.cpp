/*
 * Handles value text byte by byte: fixed-width digits, comma lists, and the escapes of TEXT and of
 * parameter values. TEXT has backslash escapes alone, while parameter values mix double quotes,
 * backslashes outside them and carets. A parameter list is split while still raw and its pieces
 * decoded afterwards, since decoding removes the quotes and backslashes that shield a comma. The
 * digit writers fill fixed buffers without checking ranges, so numbers and widths must fit before
 * the call. No state is kept between calls.
 */
#include "values/ValueText.hpp"

#include "values/ParameterEscape.hpp"

#include <algorithm>

namespace morvik::detail {

// Only `text` is raised to upper case, so a lower-case letter in `upper` can never match.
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
            // When the text ends too early the offset is its size: four digits wanted at 2 in
            // "2024" give badAt 4. The value then holds just the digits before the fault, so badAt
            // has to be tested first.
            read.badAt = i < text.size() ? i : text.size();
            return read;
        }
        read.value = read.value * 10 + (text[i] - '0');
    }
    return read;
}

void writeFixedDigits(char* at, int number, int width) {
    // Fills from the last place to the first, which gives the leading zeros: 7 in width 2 writes
    // '7', then '0'. Digits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i, number /= 10)
        at[i] = static_cast<char>('0' + number % 10);
}

void appendFixedDigits(std::string& out, int number, int width) {
    // Limits the width to 8.
    char digits[8];
    writeFixedDigits(digits, number, width);
    out.append(digits, static_cast<std::size_t>(width));
}

std::size_t writeDateTimeDigits(char* at, std::chrono::local_seconds time, bool withTime) {
    // Rounds down rather than towards zero, so that times before 1970 keep a non-negative time of
    // day: one second before the epoch is 1969-12-31 with 86399 seconds, written as 235959.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    writeFixedDigits(at, static_cast<int>(date.year()), 4);
    writeFixedDigits(at + 4, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    writeFixedDigits(at + 6, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    if (!withTime) return 8;
    const auto seconds = static_cast<int>((time - day).count());
    at[8] = 'T';
    writeFixedDigits(at + 9, seconds / 3600, 2);
    writeFixedDigits(at + 11, seconds / 60 % 60, 2);
    writeFixedDigits(at + 13, seconds % 60, 2);
    return 15;
}

// Each writes its digits into a buffer and appends that once: a listing writes millions.
void appendDateDigits(std::string& out, std::chrono::year_month_day day, char separator) {
    char text[10];
    // Without a separator step is 0, and the '\0' put at index 4 is overwritten by the month's
    // first digit. The fields must therefore be written from left to right.
    const std::size_t step = separator != '\0' ? 1 : 0;
    writeFixedDigits(text, static_cast<int>(day.year()), 4);
    text[4] = separator;
    writeFixedDigits(text + 4 + step, static_cast<int>(static_cast<unsigned>(day.month())), 2);
    text[6 + step] = separator;
    writeFixedDigits(text + 6 + 2 * step, static_cast<int>(static_cast<unsigned>(day.day())), 2);
    out.append(text, 8 + 2 * step);
}

void appendTimeDigits(std::string& out, std::chrono::seconds timeOfDay, char separator) {
    // Splits a duration into its fields and keeps a sign apart, which is not written here; the
    // input has to be a non-negative time of day.
    const std::chrono::hh_mm_ss time{timeOfDay};
    char text[8];
    const std::size_t step = separator != '\0' ? 1 : 0;
    writeFixedDigits(text, static_cast<int>(time.hours().count()), 2);
    text[2] = separator;
    writeFixedDigits(text + 2 + step, static_cast<int>(time.minutes().count()), 2);
    text[4 + step] = separator;
    writeFixedDigits(text + 4 + 2 * step, static_cast<int>(time.seconds().count()), 2);
    out.append(text, 6 + 2 * step);
}

// The pieces are views into `text` and are valid only as long as its characters are.
std::vector<std::string_view> splitAtCommas(std::string_view text, bool quotes) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quotes && c == '"') {
            quoted = !quoted;
        } else if (!quotes && c == '\\') {
            // Skips whatever follows the backslash, a second backslash included, so a comma after
            // an escaped backslash still splits.
            ++at;
        } else if (quotes && !quoted && c == '\\' && at + 1 < text.size() &&
                   isEscapedInParameterValue(text[at + 1])) {
            ++at;
        } else if (c == ',' && !quoted) {
            pieces.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    // The stretch after the last comma is added even when empty: "" gives one empty piece and "a,"
    // gives two pieces, so the result is never an empty vector.
    pieces.push_back(text.substr(start));
    return pieces;
}

bool isEscapedTextSound(std::string_view escaped, LXICalendarFault* error) {
    // Continues two past each backslash, so the second of an escaped pair is not taken for a new
    // escape.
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
    // Enough for the whole result, as no escape decodes to more characters than it has.
    out.reserve(escaped.size());
    bool faultSeen = false;
    const auto fault = [&](std::string_view reason, std::size_t at) {
        // refuse overwrites the error, so later faults are held back and the first one stays.
        // Decoding goes on to the end either way.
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
            // `at` is already on the character after the backslash; the fault is placed on the
            // backslash itself.
            fault("unknown escape after a backslash", at - 1);
            // Both characters are kept, so "a\:b" comes out unchanged.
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
            // A CR LF pair is one break and gives one \n; a lone CR gives one too. Decoding turns
            // each of them into a line feed.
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
        // The '\0' past the end matches no escape, which keeps a caret that ends the text.
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (c == '^' && (next == 'n' || next == '^' || next == '\'')) {
            out.push_back(next == 'n' ? '\n' : next == '\'' ? '"' : '^');
            // The second character is used up as well, so "^^n" becomes "^n" and not a line break.
            ++at;
        } else {
            out.push_back(c);
        }
    }
}

} // namespace

// One parameter value: the quotes of each quoted stretch taken off, outside them the backslash
// of each escape taken off, the rest kept, then the carets decoded.
std::string decodedParameterValue(std::string_view raw) {
    // Most values have no quote, backslash or caret: those are their own decoding.
    if (std::none_of(raw.begin(), raw.end(),
                     [](char c) { return c == '"' || c == '\\' || c == '^'; }))
        return std::string(raw);
    std::string plain;
    plain.reserve(raw.size());
    bool quoted = false;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // Moves on to the escaped character, which is why the push below reads raw[at] and not c.
        if (!quoted && c == '\\' && at + 1 < raw.size() && isEscapedInParameterValue(raw[at + 1]))
            ++at;
        plain.push_back(raw[at]);
    }
    // Carets come last: a quote made from ^' is then content and cannot open or close a quoted
    // stretch.
    std::string out;
    out.reserve(plain.size());
    appendCaretDecoded(out, plain);
    return out;
}

std::vector<std::string> decodedParameterValues(std::string_view raw) {
    std::vector<std::string> values;
    // "A, B" in quotes followed by ,C gives two values, A, B and C. An empty raw text gives one
    // empty value.
    for (const std::string_view piece : splitAtCommas(raw, true))
        values.push_back(decodedParameterValue(piece));
    return values;
}

void appendEncodedParameterValue(std::string& out, std::string_view value) {
    // In quotes a backslash is an ordinary character; outside them it may begin an escape.
    const bool quoted = value.find_first_of(";:,\\") != std::string_view::npos;
    if (quoted) out.push_back('"');
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        // Doubling the caret keeps a literal "^n" in the value from being read back as a line
        // break.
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
