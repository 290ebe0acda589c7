// Named values (set tests, exact name and value comparison, the tag, names shared by values read
// from text) and parameters (reading and writing name "=" value).
#include <morvik/morvik.hpp>

#include <functional>
#include <gtest/gtest.h>
#include <limits>

// ----- values -----

TEST(Value, NewValueHasTagZeroAndNothingSet) {
    const LXICalendarValue value;
    EXPECT_EQ(value.type(), 0);
    EXPECT_FALSE(value.hasName());
    EXPECT_FALSE(value.hasValue());
    EXPECT_EQ(value.name(), std::nullopt);
    EXPECT_EQ(value.value(), std::nullopt);
}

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
        value.setType(tag);
        value.setName("X");
        value.setValue("v");
        EXPECT_EQ(value.type(), tag);
    }
}

// ----- names shared by values read from text -----

namespace {

std::shared_ptr<LXICalendarProperty> readProperty(const std::string& line) {
    return LXICalendar::initWithString("BEGIN:VEVENT\r\n" + line + "\r\nEND:VEVENT\r\n")
        ->objectAtIndex(0)
        ->propertyAtIndex(0);
}

LXICalendarProperty named(const LXText& name) {
    LXICalendarProperty property;
    property.setName(name);
    return property;
}

} // namespace

// Every way a value comes by its name, copied, "moved" (which copies), and assigned over every
// other way, gives the same name with absent and empty apart; a later setName on either side
// never reaches the other.
TEST(ValueNames, CopiesMovesAndAssignmentsKeepTheNameAndLeaveTheOriginalAlone) {
    struct Source {
        const char* what;
        std::function<LXICalendarProperty()> make;
        LXText name;
    };
    const std::vector<Source> sources{
        {"new", [] { return LXICalendarProperty(); }, std::nullopt},
        {"set absent", [] { return named(std::nullopt); }, std::nullopt},
        {"set empty", [] { return named(""); }, ""},
        {"set well-known", [] { return named("SUMMARY"); }, "SUMMARY"},
        {"read well-known", [] { return *readProperty("SUMMARY:x"); }, "SUMMARY"},
        {"read other", [] { return *readProperty("X-NAME:x"); }, "X-NAME"},
        {"read empty", [] { return *readProperty(":x"); }, ""},
    };
    for (const auto& source : sources) {
        const LXICalendarProperty original = source.make();
        LXICalendarProperty copied(original);
        LXICalendarProperty temporary = source.make();
        const LXICalendarProperty moved(std::move(temporary));
        EXPECT_EQ(original.name(), source.name) << source.what;
        EXPECT_EQ(copied.name(), source.name) << source.what;
        EXPECT_EQ(moved.name(), source.name) << source.what;
        EXPECT_EQ(copied.hasName(), source.name && !source.name->empty()) << source.what;
        for (const auto& target : sources) {
            LXICalendarProperty assigned = target.make();
            assigned = original;
            EXPECT_EQ(assigned.name(), source.name) << target.what << " = " << source.what;
            assigned.setName(std::string("X-CHANGED"));
            EXPECT_EQ(original.name(), source.name) << target.what << " = " << source.what;
        }
        copied.setName(std::string("X-COPY"));
        EXPECT_EQ(original.name(), source.name) << source.what;
        auto changed = source.make();
        const LXICalendarProperty copyOfChanged(changed);
        changed.setName(std::nullopt);
        EXPECT_EQ(changed.name(), std::nullopt) << source.what;
        EXPECT_EQ(copyOfChanged.name(), source.name) << source.what;
    }
}

// A reference taken from name() stays valid. While the name is shared it keeps showing the text
// it showed; once setName has given the value a name of its own, later changes assign that text
// in place, so the reference follows them.
TEST(ValueNames, AReferenceFromNameStaysValidAcrossSetName) {
    const auto property = readProperty("SUMMARY:x");
    const LXText& shared = property->name();
    property->setName(std::string("COMMENT"));
    EXPECT_EQ(shared, "SUMMARY");
    EXPECT_EQ(property->name(), "COMMENT");
    const LXText& own = property->name();
    property->setName(std::string("X-LATER"));
    EXPECT_EQ(&property->name(), &own);
    EXPECT_EQ(own, "X-LATER");
    *property = *readProperty("UID:y");
    EXPECT_EQ(own, "UID");
    property->setName(std::nullopt);
    EXPECT_EQ(own, std::nullopt);

    // The shared text outlives every value that showed it.
    const LXText* kept = nullptr;
    {
        const auto gone = readProperty("LOCATION:z");
        kept = &gone->name();
    }
    EXPECT_EQ(*kept, "LOCATION");
    LXICalendarValue value;
    const LXText& absent = value.name();
    value.setName(std::string("A"));
    EXPECT_EQ(absent, std::nullopt);
    EXPECT_EQ(value.name(), "A");
}

// Values read with one well-known name share its text: property names, and parameter names
// whether the list is made on first use or while reading. Other names, and names that differ in
// case, are each value's own; a new name for one value leaves the others as read.
TEST(ValueNames, ValuesReadWithAWellKnownNameShareItsText) {
    const auto document = LXICalendar::initWithString(
        "BEGIN:VEVENT\r\nSUMMARY:a\r\nSUMMARY:b\r\nsummary:c\r\nX-A:d\r\nX-A:e\r\n"
        "ATTENDEE;CN=A;ROLE=CHAIR:m\r\nATTENDEE;X;CN=B:n\r\nEND:VEVENT\r\n");
    const auto& properties = *document->objectAtIndex(0)->properties();
    ASSERT_EQ(properties.size(), 7u);
    EXPECT_EQ(&properties[0]->name(), &properties[1]->name());
    EXPECT_EQ(&properties[5]->name(), &properties[6]->name());
    EXPECT_EQ(properties[2]->name(), "summary");
    EXPECT_NE(&properties[2]->name(), &properties[0]->name());
    EXPECT_EQ(properties[3]->name(), properties[4]->name());
    EXPECT_NE(&properties[3]->name(), &properties[4]->name());
    const auto onFirstUse = properties[5]->parameterForName(std::string("CN"));
    const auto whileReading = properties[6]->parameterForName(std::string("CN"));
    ASSERT_TRUE(onFirstUse && whileReading);
    EXPECT_EQ(&onFirstUse->name(), &whileReading->name());

    properties[0]->setName(std::string("COMMENT"));
    onFirstUse->setName(std::string("X-CN"));
    EXPECT_EQ(properties[1]->name(), "SUMMARY");
    EXPECT_EQ(whileReading->name(), "CN");
    EXPECT_EQ(readProperty("SUMMARY:again")->name(), "SUMMARY");
    EXPECT_EQ(document->description(),
              "BEGIN:VEVENT\r\nCOMMENT:a\r\nSUMMARY:b\r\nsummary:c\r\nX-A:d\r\nX-A:e\r\n"
              "ATTENDEE;X-CN=A;ROLE=CHAIR:m\r\nATTENDEE;X;CN=B:n\r\nEND:VEVENT\r\n");
}

// ----- parameters -----

TEST(Parameter, ReadsNameBeforeTheFirstEqualsAndValueAfterIt) {
    struct Case {
        LXText text;
        LXText name;
        LXText value;
    };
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
        EXPECT_EQ(parameter->type(), 0);
    }
}

TEST(Parameter, TextWithoutEqualsLeavesAReadParameterUnchanged) {
    auto parameter = LXICalendarParameter::initWithString("A=1");
    for (const LXText& text : {LXText("X"), LXText(""), LXText(std::nullopt)}) {
        parameter->setString(text);
        EXPECT_EQ(parameter->name(), "A");
        EXPECT_EQ(parameter->value(), "1");
    }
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
        EXPECT_EQ(back->name(), c.name.value_or(""));
        EXPECT_EQ(back->value(), c.value.value_or(""));
    }
}

// Its text stays on one line: a line break in the name is left out, one in the value is ^n.
TEST(Parameter, WritesNoLineBreak) {
    LXICalendarParameter parameter;
    parameter.setName(std::string("C\r\nN"));
    parameter.setValue(std::string("a\r\nb\rc\nd"));
    EXPECT_EQ(parameter.string(), "CN=a^nb^nc^nd");
    EXPECT_EQ(parameter.description(), parameter.string());
}
