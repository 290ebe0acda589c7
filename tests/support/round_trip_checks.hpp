// The invariants that every input must keep, shared by the fuzz targets and the regression
// replay test. Each check answers the empty string when the invariant holds and otherwise a
// short account of how it broke, so that a fuzz target can abort with it and a test can show it.
#pragma once

#include <morvik/morvik.hpp>

#include "occurrences_checks.hpp"
#include "recurrence_checks.hpp"
#include "tree_dump.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

namespace morvik_test {

// Text for a failure message: printable ASCII kept, every other byte as \xHH.
inline std::string shown(std::string_view text, std::size_t limit = 400) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < text.size() && at < limit; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out.push_back(static_cast<char>(byte));
        } else {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

// A float with all the digits that tell it apart.
inline std::string floatShown(float number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(number));
    return buffer;
}

// The first place where two texts differ, with a little of each around it.
inline std::string difference(std::string_view what, std::string_view expected,
                              std::string_view actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    return std::string(what) + " differ at byte " + std::to_string(at) + ": expected \"" +
           shown(expected.substr(std::min(from, expected.size())), 120) + "\", got \"" +
           shown(actual.substr(std::min(from, actual.size())), 120) + "\"";
}

// ----- text -> document -> text -----

// Reading what the writer wrote gives the same tree, as the writer sees it, and writing that tree
// again gives the same text.
inline std::string documentRoundTripFault(std::string_view input) {
    const auto first = LXICalendar::initWithString(std::string(input));
    const std::string written = first->description();
    const auto second = LXICalendar::initWithString(written);
    const std::string rewritten = second->description();
    const std::string firstTree = dumpDocument(*first, DumpMode::AsWritten);
    const std::string secondTree = dumpDocument(*second, DumpMode::AsWritten);
    if (firstTree != secondTree)
        return difference("the tree read and the tree read back from its text", firstTree,
                          secondTree);
    if (rewritten != written)
        return difference("the text written and written again", written, rewritten);
    return {};
}

// ----- one content line -----

// The length of the spaces, tabs and newline characters (U+000A to U+000D, U+0085, U+2028,
// U+2029) that begin the text: what a written line must not begin with, since a space or a tab
// makes it continue the line before and reading trims newline characters away.
inline std::size_t lineStartBlankLength(std::string_view text) {
    std::size_t length = 0;
    for (bool more = true; more;) {
        more = false;
        for (std::string_view blank :
             {" ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
            if (text.substr(length).starts_with(blank)) {
                length += blank.size();
                more = true;
            }
    }
    return length;
}

// A written line holds no line break but the fold (CR LF and a space) and its final CR LF, and
// does not begin with a blank that would join it to the line before or be trimmed away.
inline std::string writtenLineFault(std::string_view what, std::string_view line) {
    if (!line.ends_with("\r\n")) return std::string(what) + " does not end in CR LF";
    if (lineStartBlankLength(line) > 0)
        return std::string(what) + " begins with a blank: \"" + shown(line) + "\"";
    const std::string_view body = line.substr(0, line.size() - 2);
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] == '\r' && body.substr(at, 3) == "\r\n ") {
            at += 2;
        } else if (body[at] == '\r' || body[at] == '\n') {
            return std::string(what) + " holds a line break at byte " + std::to_string(at) +
                   ": \"" + shown(line) + "\"";
        }
    }
    return {};
}

// The logical line of a written line: its final CR LF and every fold taken out.
inline std::string unfolded(std::string_view line) {
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    std::string out;
    out.reserve(line.size());
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line.substr(at, 3) == "\r\n ") {
            at += 2;
            continue;
        }
        out.push_back(line[at]);
    }
    return out;
}

// A field as the writers write it: absent as empty, line breaks replaced.
inline std::string asWritten(const LXText& text, const std::string& lineBreak) {
    return field(text, DumpMode::AsWritten, lineBreak);
}

// A property name as the writer writes it at the start of its line: without line breaks, and
// without the blanks in front that a line must not begin with.
inline std::string nameAsWritten(const LXText& name) {
    const std::string text = asWritten(name, "");
    return text.substr(lineStartBlankLength(text));
}

// Both writers of a content line keep it one line; the property writer's line, unfolded and read
// again, gives the same name, parameters and value, as the writer sees them.
inline std::string contentLineRoundTripFault(std::string_view input) {
    const auto line = LXICalendarContentLine::initWithString(std::string(input));
    if (auto fault = writtenLineFault("the escaped line", line->description()); !fault.empty())
        return fault;

    LXICalendarProperty property;
    property.setName(line->name());
    property.setValue(line->value());
    property.setParameters(line->parameters());
    const std::string written = property.description();
    if (auto fault = writtenLineFault("the property line", written); !fault.empty()) return fault;

    // A head named BEGIN or END without a value is written without its colon, so that a document
    // does not read it as a block line; read alone, as a content line, it needs the colon back.
    std::string logical = unfolded(written);
    const std::string name = nameAsWritten(line->name());
    if ((name == "BEGIN" || name == "END") && asWritten(line->value(), "").empty())
        logical.push_back(':');
    const auto reread = LXICalendarContentLine::initWithString(logical);
    const auto expect = [](std::string what, const std::string& expected,
                           const std::string& actual) {
        return expected == actual ? std::string() : difference(what, expected, actual);
    };
    if (auto fault =
            expect("the names", nameAsWritten(line->name()), asWritten(reread->name(), ""));
        !fault.empty())
        return fault;
    if (auto fault = expect("the values", asWritten(line->value(), "\\n"),
                            asWritten(reread->value(), "\\n"));
        !fault.empty())
        return fault;
    const auto& before = *line->parameters();
    const auto& after = *reread->parameters();
    if (before.size() != after.size())
        return "the line read back has " + std::to_string(after.size()) +
               " parameters instead of " + std::to_string(before.size()) + ": \"" + shown(written) +
               "\"";
    for (std::size_t index = 0; index < before.size(); ++index) {
        const std::string which = "parameter " + std::to_string(index);
        if (auto fault = expect(which + " names", asWritten(before[index]->name(), ""),
                                asWritten(after[index]->name(), ""));
            !fault.empty())
            return fault;
        if (auto fault = expect(which + " values", asWritten(before[index]->value(), "^n"),
                                asWritten(after[index]->value(), "^n"));
            !fault.empty())
            return fault;
    }
    return {};
}

// ----- dates and numbers -----

// The local form is checked in UTC, where every wall-clock time exists exactly once; call this
// before valueReadersFault.
inline void useUTCAsLocalZone() {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
}

// The hour field of a text in the UTC form (characters 10 and 11) or the local form (12 and 13).
inline bool hasHour24(std::string_view text, std::size_t at) {
    return text.size() > at + 1 && text[at] == '2' && text[at + 1] == '4';
}

// The readers never fail; a text that a date reader accepts is written back as it was (hour 24
// aside, which reads as hour 00); an integer is written as text that reads back as itself; a
// finite float as text that reads back within the 7 digits it is written with.
inline std::string valueReadersFault(std::string_view input) {
    const std::string text(input);
    if (const auto date = dateWithICalendarString(text); date && !hasHour24(text, 9)) {
        const std::string written = descriptionICalendar(*date);
        if (written != text) return difference("the UTC text read and written", text, written);
    }
    if (const auto date = dateWithICalendarISO8601(text); date && !hasHour24(text, 11)) {
        const std::string written = descriptionISO8601(*date);
        if (written != text) return difference("the local text read and written", text, written);
    }

    LXICalendarProperty property;
    property.setValue(text);
    const std::int64_t integer = property.integerValue();
    property.setParameterInteger(integer, std::string("I"));
    if (const auto back = property.parameterIntegerForName(std::string("I")); back != integer)
        return "the integer " + std::to_string(integer) + " read back as " + std::to_string(back);

    const float number = property.floatValue();
    if (std::isnan(number)) return "the float read from \"" + shown(text) + "\" is not a number";
    if (std::isfinite(number)) {
        property.setParameterFloat(number, std::string("F"));
        const float back = property.parameterFloatForName(std::string("F"));
        const float tolerance =
            std::max(std::abs(number) * 1e-6f, 2 * std::numeric_limits<float>::denorm_min());
        if (!(std::abs(back - number) <= tolerance))
            return "the float " + floatShown(number) + " written as \"" +
                   property.parameterValueForName(std::string("F")).value_or("") +
                   "\" read back as " + floatShown(back);
    }
    return {};
}

// ----- typed values -----

// A typed reader either refuses the text with a reason and a position inside it, or accepts it,
// and then what the value writes reads back as the same value.
template <class Read>
std::string typedRoundTripFault(const std::string& what, std::string_view text, Read read) {
    LXICalendarFault error;
    const auto value = read(text, &error);
    if (!value) {
        if (error.reason.empty()) return what + " refused \"" + shown(text) + "\" without a reason";
        if (error.position > text.size())
            return what + " refused \"" + shown(text) + "\" at " + std::to_string(error.position) +
                   ", past its end";
        return {};
    }
    const std::string written = value->description();
    const auto back = read(written, nullptr);
    if (!back || !(*back == *value)) return difference(what + " read and written", text, written);
    return {};
}

// The text with each CR LF and lone CR as LF: what the encoders write every line break as.
inline std::string withLineFeeds(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
            out.push_back('\n');
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

// Decoding what was encoded gives the text back, line breaks as LF.
inline std::string textCodecFault(std::string_view input) {
    const std::string text = LXICalendarTextValue::decode(input);
    if (LXICalendarTextValue::decode(LXICalendarTextValue::encode(text)) != withLineFeeds(text))
        return "the TEXT \"" + shown(text) + "\" does not read back as itself";
    std::vector<std::string> texts = LXICalendarTextValue::decodeList(input);
    const auto back = LXICalendarTextValue::decodeList(LXICalendarTextValue::encodeList(texts));
    for (auto& item : texts)
        item = withLineFeeds(item);
    if (back != texts) return "the TEXT list of \"" + shown(input) + "\" does not read back";

    LXICalendarParameter parameter;
    parameter.setValue(std::string(input));
    const std::string single = *parameter.decodedValue();
    std::vector<std::string> values = parameter.decodedValues();
    parameter.setDecodedValue(single);
    if (parameter.decodedValue() != withLineFeeds(single))
        return "the parameter value \"" + shown(single) + "\" written as \"" +
               shown(*parameter.value()) + "\" does not read back";
    parameter.setDecodedValues(values);
    for (auto& item : values)
        item = withLineFeeds(item);
    if (parameter.decodedValues() != values)
        return "the parameter values of \"" + shown(input) + "\" written as \"" +
               shown(*parameter.value()) + "\" do not read back";
    return {};
}

// A property's typed value, when it reads, is set on a new property of the same name and reads
// back the same there. Skipped for lines holding a CR, whose parameter values the writers change
// (a CR is written as a line break).
template <class Read, class Write>
std::string propertyRoundTripFault(const std::string& what, const LXICalendarProperty& property,
                                   Read read, Write write) {
    const auto value = read(property);
    if (!value) return {};
    LXICalendarProperty copy;
    copy.setName(property.name());
    write(copy, *value);
    const auto back = read(copy);
    if (!back || !(*back == *value))
        return what + " of \"" + shown(property.description()) + "\" set as \"" +
               shown(copy.description()) + "\" does not read back";
    return {};
}

inline std::string typedPropertyFault(std::string_view input) {
    if (input.find('\r') != std::string_view::npos) return {};
    const auto line = LXICalendarContentLine::initWithString(std::string(input));
    const LXICalendarProperty& property = *line;
    const std::string faults[] = {
        propertyRoundTripFault(
            "the date-time", property, [](const auto& p) { return p.dateTimeValue(); },
            [](auto& p, const auto& v) { p.setDateTimeValue(v); }),
        propertyRoundTripFault(
            "the date-time list", property, [](const auto& p) { return p.dateTimeListValue(); },
            [](auto& p, const auto& v) { p.setDateTimeListValue(v); }),
        propertyRoundTripFault(
            "the period list", property, [](const auto& p) { return p.periodListValue(); },
            [](auto& p, const auto& v) { p.setPeriodListValue(v); }),
        propertyRoundTripFault(
            "the duration", property, [](const auto& p) { return p.durationValue(); },
            [](auto& p, const auto& v) { p.setDurationValue(v); }),
        propertyRoundTripFault(
            "the UTC offset", property, [](const auto& p) { return p.utcOffsetValue(); },
            [](auto& p, const auto& v) { p.setUTCOffsetValue(v); }),
    };
    for (const auto& fault : faults)
        if (!fault.empty()) return fault;
    return {};
}

// Every typed reader on the input as a value text, the text codecs on it, and the typed readers
// of the property it makes as a content line.
inline std::string typedValuesFault(std::string_view input) {
    const std::string faults[] = {
        typedRoundTripFault("the DATE or DATE-TIME", input,
                            [](std::string_view text, LXICalendarFault* error) {
                                return LXICalendarDateTime::withString(text, error);
                            }),
        typedRoundTripFault("the DURATION", input,
                            [](std::string_view text, LXICalendarFault* error) {
                                return LXICalendarDuration::withString(text, error);
                            }),
        typedRoundTripFault("the PERIOD", input,
                            [](std::string_view text, LXICalendarFault* error) {
                                return LXICalendarPeriod::withString(text, error);
                            }),
        typedRoundTripFault("the UTC-OFFSET", input,
                            [](std::string_view text, LXICalendarFault* error) {
                                return LXICalendarUTCOffset::withString(text, error);
                            }),
        textCodecFault(input),
        typedPropertyFault(input),
    };
    for (const auto& fault : faults)
        if (!fault.empty()) return fault;
    return {};
}

// Every check at once, for an input whose kind is not known (a regression file).
inline std::string anyRoundTripFault(std::string_view input) {
    if (auto fault = documentRoundTripFault(input); !fault.empty()) return "document: " + fault;
    if (auto fault = contentLineRoundTripFault(input); !fault.empty())
        return "content line: " + fault;
    if (auto fault = valueReadersFault(input); !fault.empty()) return "values: " + fault;
    if (auto fault = typedValuesFault(input); !fault.empty()) return "typed values: " + fault;
    if (auto fault = recurrenceFault(input); !fault.empty()) return "recurrence: " + fault;
    if (auto fault = occurrencesFault(input); !fault.empty()) return "occurrences: " + fault;
    return {};
}

} // namespace morvik_test
