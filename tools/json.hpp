// JSON text for the command's machine-readable output: strings escaped as RFC 8259 wants, and
// flat objects of named fields, one object per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvik_cli {

// The text as a JSON string, quotes included: '"', '\' and the control characters U+0000 to
// U+001F escaped (the short forms where JSON has them, \u00XX otherwise), and every byte
// sequence that is not UTF-8 replaced by U+FFFD, so that the result is always valid JSON.
std::string jsonString(std::string_view text);

// A JSON object written field by field, in the order they are added; no field name is checked
// against those before it.
class JsonObject {
public:
    JsonObject& field(std::string_view name, std::string_view text);
    JsonObject& field(std::string_view name, const char* text) {
        return field(name, std::string_view(text));
    }
    JsonObject& field(std::string_view name, std::int64_t number);
    JsonObject& field(std::string_view name, std::uint64_t number);
    JsonObject& field(std::string_view name, bool value);
    // null when absent.
    JsonObject& field(std::string_view name, const std::optional<std::uint64_t>& number);
    JsonObject& textOrNull(std::string_view name, const std::optional<std::string>& text);

    // The object's text, "{...}", without a line end.
    std::string text() const { return text_ + "}"; }

private:
    void name(std::string_view name);

    std::string text_ = "{";
};

} // namespace morvik_cli
