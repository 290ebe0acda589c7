// How each peer reads raw iCalendar text and what its writer means, so that Morvik's raw value
// text can be held against what the peer decoded. Every rule here is a difference listed in
// README.md, with the side that follows RFC 5545.
#pragma once

#include "peer_tree.hpp"

#include <set>

namespace morvik_interop {

inline std::string identityField(std::string_view raw) {
    return std::string(raw);
}

struct PeerModel {
    std::string name;
    // The peer's reading of a text Morvik wrote: applied to every raw name and value text
    // before anything else, and the values it takes from a raw parameter value.
    std::string (*readField)(std::string_view raw) = identityField;
    std::vector<std::string> (*readParameter)(std::string_view raw) = nullptr;
    // What the peer's writer means by a field and a parameter value it wrote, where its own
    // reader would make something else of them.
    std::string (*writtenField)(std::string_view raw) = identityField;
    std::vector<std::string> (*writtenParameter)(std::string_view raw) = nullptr;
    // A TEXT value, and a list-valued TEXT property (TEXT-LIST), as the peer decodes them.
    std::string (*decodeText)(std::string_view field) = nullptr;
    std::vector<std::string> (*decodeTextList)(std::string_view field) = nullptr;
    // Properties the peer holds as one property per comma-separated value.
    std::set<std::string> splitProperties = {};
    // The peer keeps a map from property name to its values and from parameter name to one
    // value, and its writer sorts by name: order is compared only among properties of one name,
    // and a repeated parameter name keeps its first place with its last value.
    bool keyedByName = false;
    // The peer reads components of a type it does not know without their type ("?"), and its
    // writer leaves them out together with everything inside them.
    bool losesUnknownComponents = false;
    // The peer takes spaces and tabs off both ends of every value, and puts an X-LIC-ERROR
    // property in place of a property whose value is then empty.
    bool trimsValues = false;
    // The peer's writer states the value type of a property of RFC 5545 only where it is not
    // the property's default (a VALUE parameter that names the default is left out, one is
    // added for a value read as another type), leaves it out on an x-name property whose value
    // it holds as text, and writes VALUE first.
    bool writesValueTypeFirst = false;
    // Parameter names the peer keeps besides x-names; when not empty, it drops the others.
    std::set<std::string> knownParameters = {};
    // The peer moves each VTIMEZONE to the front of its parent's components, so that they stand
    // in reverse order before all the others.
    bool movesTimezonesFirst = false;

    // The model for the text the peer wrote.
    PeerModel asWriter() const {
        PeerModel writer = *this;
        writer.readField = writtenField;
        writer.readParameter = writtenParameter;
        // A peer that splits list values writes one property per value (it writes a comma
        // inside a value unescaped, though: read back, that value splits).
        writer.splitProperties.clear();
        return writer;
    }
};

// libical 3.0.16: TEXT and x-name values decoded per RFC 5545, plus \t \r \b \f \" as in C; any
// other escaped character becomes a space and a lone backslash at the end is dropped.
inline std::string libicalDecodeText(std::string_view raw) {
    std::string out;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] != '\\') {
            out += raw[at];
            continue;
        }
        if (++at == raw.size()) break;
        switch (raw[at]) {
        case 'n':
        case 'N':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case '\\':
        case ';':
        case ',':
        case '"':
            out += raw[at];
            break;
        default:
            out += ' ';
        }
    }
    return out;
}

// libical 3.0.16 holds one value per parameter: a quoted value up to its closing quote (a quoted
// list keeps its first value), an unquoted one whole; RFC 6868 escapes decoded.
inline std::vector<std::string> libicalDecodeParameter(std::string_view raw) {
    if (!raw.empty() && raw[0] == '"') {
        const std::size_t close = raw.find('"', 1);
        raw = raw.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    return {decodeCaretEscapes(raw)};
}

inline std::vector<std::string> libicalDecodeTextList(std::string_view raw) {
    return {libicalDecodeText(raw)};
}

// What libical puts in place of a property it reads without a value.
inline Property libicalNoValueError(const std::string& name) {
    const std::string kind = upper(name).rfind("X-", 0) == 0 ? "X" : upper(name);
    return {"X-LIC-ERROR",
            "",
            {"No value for " + kind + " property. Removing entire property:"},
            {{"X-LIC-ERRORTYPE", {"VALUE-PARSE-ERROR"}}}};
}

// The parameter names libical 3.0.16 knows (icalparameter_string_to_kind); it drops parameters
// of any other name that is not an x-name.
inline std::set<std::string> libicalParameterNames() {
    // clang-format off
    return {"ACTIONPARAM", "ALTREP", "CHARSET", "CN", "CUTYPE", "DELEGATED-FROM", "DELEGATED-TO",
            "DIR", "DISPLAY", "EMAIL", "ENABLE", "ENCODING", "FBTYPE", "FEATURE", "FILENAME",
            "FMTTYPE", "ID", "LABEL", "LANGUAGE", "LATENCY", "LOCAL", "LOCALIZE", "MANAGED-ID",
            "MEMBER", "MODIFIED", "OPTIONS", "PARTSTAT", "PATCH-ACTION", "PUBLIC-COMMENT", "RANGE",
            "REASON", "RELATED", "RELTYPE", "REQUIRED", "RESPONSE", "ROLE", "RSVP",
            "SCHEDULE-AGENT", "SCHEDULE-FORCE-SEND", "SCHEDULE-STATUS", "SENT-BY", "SIZE",
            "STAY-INFORMED", "SUBSTATE", "TZID", "VALUE"};
    // clang-format on
}

inline PeerModel libicalModel() {
    return {.name = "libical",
            .readParameter = libicalDecodeParameter,
            .writtenParameter = libicalDecodeParameter,
            .decodeText = libicalDecodeText,
            .decodeTextList = libicalDecodeTextList,
            .splitProperties = {"CATEGORIES", "RESOURCES", "EXDATE", "RDATE", "FREEBUSY"},
            .losesUnknownComponents = true,
            .trimsValues = true,
            .writesValueTypeFirst = true,
            .knownParameters = libicalParameterNames(),
            .movesTimezonesFirst = true};
}

// icalendar 4.0.3 reads each content line after turning \, \: \; \\ into %2C %3A %3B %5C (so
// that they split nothing) and turns those four back into , : ; \ in every name, parameter and
// value: a backslash escape is decoded before the value's own reading, and a literal %2C in the
// text becomes a comma.
using Replacement = std::pair<std::string_view, std::string_view>;

inline std::string icalendarHideEscapes(std::string text) {
    static constexpr Replacement hide[] = {
        {"\\,", "%2C"}, {"\\:", "%3A"}, {"\\;", "%3B"}, {"\\\\", "%5C"}};
    for (const auto& [from, to] : hide)
        text = replaceAll(std::move(text), from, to);
    return text;
}

inline std::string icalendarRestoreEscapes(std::string text) {
    static constexpr Replacement restore[] = {
        {"%2C", ","}, {"%3A", ":"}, {"%3B", ";"}, {"%5C", "\\"}};
    for (const auto& [from, to] : restore)
        text = replaceAll(std::move(text), from, to);
    return text;
}

inline std::string icalendarReadField(std::string_view raw) {
    return icalendarRestoreEscapes(icalendarHideEscapes(std::string(raw)));
}

// icalendar's TEXT decoding, applied to the already read field: \N and \n are line breaks,
// \, \; \\ their characters, other escapes stay as they are.
inline std::string icalendarDecodeText(std::string_view field) {
    std::string text(field);
    text = replaceAll(std::move(text), "\\N", "\\n");
    text = replaceAll(std::move(text), "\r\n", "\n");
    text = replaceAll(std::move(text), "\\n", "\n");
    text = replaceAll(std::move(text), "\\,", ",");
    text = replaceAll(std::move(text), "\\;", ";");
    return replaceAll(std::move(text), "\\\\", "\\");
}

// CATEGORIES: the decoded text split at every comma, escaped or not.
inline std::vector<std::string> icalendarDecodeTextList(std::string_view field) {
    std::vector<std::string> items(1);
    for (const char c : icalendarDecodeText(field)) {
        if (c == ',')
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

// A parameter value is a comma-separated list; quotes around an item are taken off (all of
// them).
inline std::vector<std::string> icalendarParameterItems(const std::string& text,
                                                        std::string (*restore)(std::string)) {
    std::vector<std::string> values;
    for (std::string item : splitOutsideQuotes(text, ',')) {
        if (!item.empty() && item.front() == '"' && item.back() == '"') {
            const auto first = item.find_first_not_of('"');
            item = first == std::string::npos
                       ? std::string()
                       : item.substr(first, item.find_last_not_of('"') - first + 1);
        }
        values.push_back(restore(std::move(item)));
    }
    return values;
}

// Read: the escapes hidden while the line is split come back in each item.
inline std::vector<std::string> icalendarReadParameter(std::string_view raw) {
    return icalendarParameterItems(icalendarHideEscapes(std::string(raw)), icalendarRestoreEscapes);
}

// Written: icalendar's writer escapes nothing in a parameter value; it quotes it.
inline std::vector<std::string> icalendarWrittenParameter(std::string_view raw) {
    return icalendarParameterItems(std::string(raw), [](std::string item) { return item; });
}

// The writer escapes TEXT per RFC 5545, which its reader does not undo exactly (see
// icalendarReadField): its text is held against the plain TEXT decoding.
inline PeerModel icalendarModel() {
    return {.name = "icalendar",
            .readField = icalendarReadField,
            .readParameter = icalendarReadParameter,
            .writtenParameter = icalendarWrittenParameter,
            .decodeText = icalendarDecodeText,
            .decodeTextList = icalendarDecodeTextList,
            .keyedByName = true};
}

} // namespace morvik_interop
