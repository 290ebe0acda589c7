// The command's JSON text: every string it writes is valid JSON that reads back as the text
// (or, for bytes that are not UTF-8, with U+FFFD in their place).
#include "../../tools/json.hpp"

#include <gtest/gtest.h>

namespace {

using morvik_cli::JsonObject;
using morvik_cli::jsonString;

TEST(Json, StringsAreEscapedAsJsonRequires) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(a "quoted" \ path)", R"("a \"quoted\" \\ path")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        // '/' needs no escape; characters beyond ASCII stay as they are.
        {"a/b Caf\xC3\xA9 \xF0\x9F\x93\x85", "\"a/b Caf\xC3\xA9 \xF0\x9F\x93\x85\""},
        // Bytes that start no character: a lone continuation, a cut sequence, an overlong
        // form, a surrogate, a value past U+10FFFF.
        {"\x80", "\"\xEF\xBF\xBD\""},
        {"a\xC3", "\"a\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsonString(text), json);
    }
}

TEST(Json, ObjectsKeepTheirFieldsInOrder) {
    EXPECT_EQ(JsonObject().text(), "{}");
    EXPECT_EQ(JsonObject()
                  .field("file", "a\"b.ics")
                  .field("line", std::optional<std::uint64_t>(12))
                  .field("none", std::optional<std::uint64_t>())
                  .field("offset", std::int64_t{-3})
                  .field("ok", false)
                  .text(),
              R"({"file":"a\"b.ics","line":12,"none":null,"offset":-3,"ok":false})");
}

} // namespace
