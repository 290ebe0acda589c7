// Named values (set tests, exact name and value comparison, the tag) and parameters (reading
// and writing name "=" value).
#include <gtest/gtest.h>
#include <limits>
#include <morvik/morvik.hpp>

// ----- values -----

TEST(Value, NewValueHasTagZeroAndNothingSet) {
    const LXICalendarValue value;
    EXPECT_EQ(value.type(), 0);
    EXPECT_FALSE(value.hasName());
    EXPECT_FALSE(value.hasValue());
    // An absent text is nullopt here, which the getters keep apart from an empty one.
    EXPECT_EQ(value.name(), std::nullopt);
    EXPECT_EQ(value.value(), std::nullopt);
}

// The set tests ask for non-empty text while the getters return whatever was stored. After
// setName("") the name is therefore "" and not nullopt, although hasName() is false. Nothing is
// trimmed, so a single space counts as set.
TEST(Value, EmptyTextIsStoredButDoesNotCountAsSet) {
    LXICalendarValue value;
    value.setName("");
    value.setValue("");
    EXPECT_FALSE(value.hasName());
    EXPECT_FALSE(value.hasValue());
    EXPECT_EQ(value.name(), "");
    EXPECT_EQ(value.value(), "");
    value.setName(" ");
    EXPECT_TRUE(value.hasName());
    EXPECT_EQ(value.name(), " ");
}

TEST(Value, ComparisonIsExactAndNeverMatchesAnAbsentOrEmptyArgument) {
    struct Case {
        LXText own;
        LXText argument;
        bool matches;
    };
    // The row with "" on both sides is false although the texts are equal, so isName("") cannot be
    // used to ask whether a name is empty.
    const Case cases[] = {
        {"SUMMARY", "SUMMARY", true},
        {"SUMMARY", "summary", false},
        {"SUMMARY", "SUMMARY ", false},
        {" SUMMARY", "SUMMARY", false},
        {"SUMMARY", std::nullopt, false},
        {"SUMMARY", "", false},
        {"", "", false},
        {std::nullopt, "SUMMARY", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        LXICalendarValue value;
        // The same text goes into both fields, so one table covers isName and isValue.
        value.setName(c.own);
        value.setValue(c.own);
        EXPECT_EQ(value.isName(c.argument), c.matches)
            << c.own.value_or("<absent>") << " / " << c.argument.value_or("<absent>");
        EXPECT_EQ(value.isValue(c.argument), c.matches)
            << c.own.value_or("<absent>") << " / " << c.argument.value_or("<absent>");
    }
    // The two tests look at their own field only.
    LXICalendarValue value;
    value.setName("A");
    value.setValue("B");
    EXPECT_FALSE(value.isName("B"));
    EXPECT_FALSE(value.isValue("A"));
}

TEST(Value, TagStoresAnySigned32BitNumber) {
    for (const std::int32_t tag :
         {-1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        LXICalendarValue value;
        // The tag is set first so that the check at the end would also notice if setting the name
        // or value changed it.
        value.setType(tag);
        value.setName("X");
        value.setValue("v");
        EXPECT_EQ(value.type(), tag);
    }
}

// ----- parameters -----

TEST(Parameter, ReadsNameBeforeTheFirstEqualsAndValueAfterIt) {
    struct Case {
        LXText text;
        LXText name;
        LXText value;
    };
    // The split is at the first "=", so "A=B=C" gives "A" and "B=C". Blanks and quotes stay in the
    // parts, and the backslash and "n" in the "cn" row remain two characters, so reading does no
    // unescaping.
    const Case cases[] = {
        {"LANGUAGE=en", "LANGUAGE", "en"},
        {"A=B=C", "A", "B=C"},
        {"=", "", ""},
        {"A=", "A", ""},
        {"=v", "", "v"},
        {" cn = \"Doe, J\\n\" ", " cn ", " \"Doe, J\\n\" "},
        // Without "=" nothing is read.
        {"X", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parameter = LXICalendarParameter::initWithString(c.text);
        EXPECT_EQ(parameter->name(), c.name) << c.text.value_or("<absent>");
        EXPECT_EQ(parameter->value(), c.value) << c.text.value_or("<absent>");
        // Reading sets only the name and value; the tag stays at zero.
        EXPECT_EQ(parameter->type(), 0);
    }
}

// A text without "=" must not clear or half overwrite what an earlier reading stored.
TEST(Parameter, TextWithoutEqualsLeavesAReadParameterUnchanged) {
    auto parameter = LXICalendarParameter::initWithString("A=1");
    for (const LXText& text : {LXText("X"), LXText(""), LXText(std::nullopt)}) {
        parameter->setString(text);
        EXPECT_EQ(parameter->name(), "A");
        EXPECT_EQ(parameter->value(), "1");
    }
    // With an "=" present both parts are replaced, so the old value "1" gives way to an empty one.
    parameter->setString("B=");
    EXPECT_EQ(parameter->name(), "B");
    EXPECT_EQ(parameter->value(), "");
}

TEST(Parameter, WritesNameEqualsValueWithAbsentPartsEmpty) {
    struct Case {
        LXText name;
        LXText value;
        std::string text;
    };
    // Absent and empty parts are written alike, so both give "=" when name and value are missing.
    // The MEMBER row shows that quotes, commas, semicolons and colons in a value are written as
    // they are, with no quotes added.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "="},
        {"X", std::nullopt, "X="},
        {std::nullopt, "v", "=v"},
        {"", "", "="},
        {"MEMBER", "\"a\",\"b\";c:d", "MEMBER=\"a\",\"b\";c:d"},
    };
    for (const auto& c : cases) {
        LXICalendarParameter parameter;
        parameter.setName(c.name);
        parameter.setValue(c.value);
        EXPECT_EQ(parameter.string(), c.text);
        EXPECT_EQ(parameter.description(), c.text);
        // Reading back what was written gives the same name and value, present.
        const auto back = LXICalendarParameter::initWithString(parameter.string());
        // An absent part comes back as "", hence value_or(""): the text form cannot carry the
        // difference.
        EXPECT_EQ(back->name(), c.name.value_or(""));
        EXPECT_EQ(back->value(), c.value.value_or(""));
    }
}

// Its text stays on one line: a line break in the name is left out, one in the value is ^n.
TEST(Parameter, WritesNoLineBreak) {
    LXICalendarParameter parameter;
    parameter.setName(std::string("C\r\nN"));
    // The value holds a CR LF pair, a lone CR and a lone LF. The pair counts as one break, so
    // three ^n are expected and not four.
    parameter.setValue(std::string("a\r\nb\rc\nd"));
    EXPECT_EQ(parameter.string(), "CN=a^nb^nc^nd");
    EXPECT_EQ(parameter.description(), parameter.string());
}
