/*
 * Builds JSON by appending to a string. jsonString takes its input one UTF-8 sequence at a time,
 * as measured by utf8SequenceLength, and escapes or replaces what cannot stand as it is. The
 * JsonObject methods each write the name first and then exactly one value; text_ is the only
 * state, so a name without its value would spoil the object.
 */
#include "json.hpp"

#include <array>

namespace morvik_cli {

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when none starts there
// (overlong forms, surrogates and values past U+10FFFF are none).
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto isContinuation = [&](std::size_t at) {
        // The bounds test comes first, so a sequence cut off at the end of the text is refused
        // without reading past it.
        return at < text.size() && (byte(at) & 0xC0) == 0x80;
    };
    // Needs a text that is not empty, which the loop in jsonString ensures.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // 80 to BF only continue a sequence, and C0 and C1 could only start overlong forms, so these
    // leads fall through to the final 0.
    if (lead >= 0xC2 && lead <= 0xDF) return isContinuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!isContinuation(1) || !isContinuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        // ED 9F BF is U+D7FF, the last value before the surrogates; ED A0 80 would be U+D800.
        if (lead == 0xED && byte(1) >= 0xA0) return 0; // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!isContinuation(1) || !isContinuation(2) || !isContinuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        // F4 8F BF BF is U+10FFFF, the last value; F4 90 80 80 would be U+110000.
        if (lead == 0xF4 && byte(1) >= 0x90) return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

void appendEscapedControl(std::string& out, unsigned char control) {
    switch (control) {
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    constexpr std::array<char, 16> Hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\u00";
    out += Hex[control >> 4];
    out += Hex[control & 0xF];
}

} // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for the byte that starts no character
            // Only one byte is dropped, since the next may start a good character: C3 41 becomes
            // U+FFFD and then "A".
            text.remove_prefix(1);
            continue;
        }
        // The first byte settles the case: quotes, backslashes and control characters below 0x20
        // are single bytes, and longer sequences start at C2 or above.
        const auto lead = static_cast<unsigned char>(text[0]);
        if (lead == '"' || lead == '\\') {
            out += '\\';
            out += static_cast<char>(lead);
        } else if (lead < 0x20) {
            appendEscapedControl(out, lead);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

void JsonObject::name(std::string_view name) {
    // text_ starts as "{", so more than one character means that a field is already there and a
    // comma is due.
    if (text_.size() > 1) text_ += ',';
    text_ += jsonString(name);
    text_ += ':';
}

JsonObject& JsonObject::field(std::string_view fieldName, std::string_view text) {
    name(fieldName);
    text_ += jsonString(text);
    return *this;
}

JsonObject& JsonObject::field(std::string_view fieldName, std::int64_t number) {
    name(fieldName);
    text_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::field(std::string_view fieldName, std::uint64_t number) {
    name(fieldName);
    text_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::field(std::string_view fieldName, bool value) {
    name(fieldName);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::field(std::string_view fieldName,
                              const std::optional<std::uint64_t>& number) {
    if (!number) {
        name(fieldName);
        text_ += "null";
        return *this;
    }
    // The dereferenced value is a plain std::uint64_t, so this calls the overload for numbers and
    // not itself.
    return field(fieldName, *number);
}

JsonObject& JsonObject::textOrNull(std::string_view fieldName,
                                   const std::optional<std::string>& text) {
    if (!text) {
        name(fieldName);
        // Written bare, as the text overload would put quotes around it and make it the string
        // "null".
        text_ += "null";
        return *this;
    }
    return field(fieldName, std::string_view(*text));
}

} // namespace morvik_cli
