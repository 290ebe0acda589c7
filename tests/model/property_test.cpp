// Properties: the parameter list (find, find-or-create, removal, the absent list) and the
// property line writer with its folding.
#include <morvik/morvik.hpp>

#include "memory/PropertyHead.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Parameter = std::shared_ptr<LXICalendarParameter>;

Parameter parameter(const LXText& name, const LXText& value) {
    auto made = std::make_shared<LXICalendarParameter>();
    made->setName(name);
    made->setValue(value);
    return made;
}

LXICalendarProperty property(const LXText& name, const LXText& value,
                             std::initializer_list<Parameter> parameters = {}) {
    LXICalendarProperty made;
    made.setName(name);
    made.setValue(value);
    for (const auto& p : parameters)
        made.addParameter(p);
    return made;
}

// The parameters by identity, in list order.
std::vector<LXICalendarParameter*> identities(const LXICalendarProperty& property) {
    std::vector<LXICalendarParameter*> out;
    for (const auto& p : *property.parameters())
        out.push_back(p.get());
    return out;
}

} // namespace

// ----- finding and setting parameters -----

TEST(PropertyParameters, NewPropertyHasAnEmptyListAndTagZero) {
    LXICalendarProperty fresh;
    ASSERT_NE(fresh.parameters(), nullptr);
    EXPECT_TRUE(fresh.parameters()->empty());
    EXPECT_EQ(fresh.type(), 0);
    EXPECT_EQ(fresh.name(), std::nullopt);
    EXPECT_EQ(fresh.value(), std::nullopt);
}

TEST(PropertyParameters, FindOrCreateOverwritesTheFirstInPlace) {
    auto p = property("X", "v", {parameter("A", "1"), parameter("B", "2")});
    const auto before = identities(p);
    p.setParameterValue("3", "A");
    p.setParameterValue(std::nullopt, "B");
    EXPECT_EQ(identities(p), before);
    EXPECT_EQ(p.parameterValueForName("A"), "3");
    EXPECT_EQ(p.parameterForName("B")->value(), std::nullopt);

    p.setParameterValue("4", "C");
    ASSERT_EQ(p.parameters()->size(), 3u);
    EXPECT_EQ(p.parameterAtIndex(2)->name(), "C");
    EXPECT_EQ(p.parameterAtIndex(2)->value(), "4");
    // The four-argument form does the same and ignores its lists.
    p.setParameterValue("5", "C", {"x"}, {"C"});
    EXPECT_EQ(p.parameters()->size(), 3u);
    EXPECT_EQ(p.parameterValueForName("C"), "5");
}

TEST(PropertyParameters, AbsentOrEmptyNameNeverMatchesSoEachSetAppends) {
    LXICalendarProperty p;
    p.setParameterValue("1", std::nullopt);
    p.setParameterValue("2", std::nullopt);
    p.setParameterValue("3", "");
    ASSERT_EQ(p.parameters()->size(), 3u);
    EXPECT_EQ(p.parameterAtIndex(0)->name(), std::nullopt);
    EXPECT_EQ(p.parameterAtIndex(2)->name(), "");
    EXPECT_EQ(p.parameterForName(""), nullptr);
    EXPECT_EQ(p.parameterForName(std::nullopt), nullptr);
}

TEST(PropertyParameters, LookupsTakeTheFirstExactMatch) {
    auto first = parameter("A", "1");
    auto second = parameter("A", "2");
    auto p = property("X", "v", {parameter("a", "lower"), first, second});
    EXPECT_EQ(p.parameterForName("A"), first);
    EXPECT_EQ(p.parameterForName("A "), nullptr);
    EXPECT_EQ(p.parameterValueForName("A"), "1");
    EXPECT_EQ(p.parameterValueForName("B"), std::nullopt);
}

TEST(PropertyParameters, ValueForNameKeepsAbsentAndEmptyApart) {
    auto p = property("X", "v", {parameter("ABSENT", std::nullopt), parameter("EMPTY", "")});
    EXPECT_EQ(p.parameterValueForName("ABSENT"), std::nullopt);
    EXPECT_EQ(p.parameterValueForName("EMPTY"), "");
}

TEST(PropertyParameters, RemovalTakesEveryOccurrenceOfTheFoundObjectOnly) {
    auto twice = parameter("A", "1");
    auto other = parameter("A", "2");
    auto keep = parameter("B", "3");
    auto p = property("X", "v", {twice, keep, twice, other});
    p.removeParameterForName("A");
    EXPECT_EQ(identities(p), (std::vector{keep.get(), other.get()}));
    EXPECT_EQ(p.parameterForName("A"), other);
    p.removeParameterForName("NONE");
    p.removeParameterForName(std::nullopt);
    EXPECT_EQ(identities(p), (std::vector{keep.get(), other.get()}));
}

TEST(PropertyParameters, HasParameterForNameIsAPureTest) {
    auto only = parameter("A", "1");
    auto p = property("X", "v", {only});
    EXPECT_TRUE(p.hasParameterForName("A"));
    EXPECT_TRUE(p.hasParameterForName("A"));
    EXPECT_EQ(identities(p), (std::vector{only.get()}));
    EXPECT_FALSE(p.hasParameterForName("B"));
    EXPECT_FALSE(p.hasParameterForName(""));
    EXPECT_EQ(identities(p), (std::vector{only.get()}));
}

TEST(PropertyParameters, AllParameterKeysGivesOneEntryPerElement) {
    EXPECT_TRUE(LXICalendarProperty().allParameterKeys().empty());
    // A parameter without a name gives the empty text.
    auto p = property("X", "v",
                      {parameter("A", "1"), parameter(std::nullopt, "2"), parameter("A", "3"),
                       parameter("", "4")});
    EXPECT_EQ(p.allParameterKeys(), (std::vector<std::string>{"A", "", "A", ""}));
}

TEST(PropertyParameters, ListErrorsLeaveTheListUnchanged) {
    auto p = property("X", "v", {parameter("A", "1")});
    EXPECT_THROW(p.addParameter(nullptr), std::invalid_argument);
    EXPECT_THROW(p.parameterAtIndex(1), std::out_of_range);
    EXPECT_THROW(p.parameterAtIndex(LXNotFound), std::out_of_range);
    EXPECT_EQ(p.parameters()->size(), 1u);
}

TEST(PropertyParameters, AbsentListBehavesAsEmptyAndIgnoresAdditions) {
    auto p = property("X", "v", {parameter("A", "1")});
    p.setParameters(nullptr);
    p.addParameter(parameter("B", "2"));
    p.setParameterValue("3", "C");
    EXPECT_EQ(p.parameters(), nullptr);
    EXPECT_EQ(p.parameterForName("B"), nullptr);
    EXPECT_EQ(p.parameterValueForName("C"), std::nullopt);
    EXPECT_FALSE(p.hasParameterForName("C"));
    EXPECT_EQ(p.parameterAtIndex(0), nullptr);
    EXPECT_EQ(p.parameterAtIndex(5), nullptr);
    EXPECT_TRUE(p.allParameterKeys().empty());
    p.removeParameterForName("C");
    EXPECT_EQ(p.description(), "X:v\r\n");
    EXPECT_NO_THROW(p.addParameter(nullptr));
}

TEST(PropertyParameters, SetParametersAdoptsTheGivenList) {
    auto list = std::make_shared<std::vector<Parameter>>();
    LXICalendarProperty p;
    p.setParameters(list);
    p.setParameterValue("1", "A");
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(p.parameters(), list);
}

// ----- the property line -----

TEST(PropertyLine, WritesNameParametersColonAndValueUnescaped) {
    struct Case {
        LXICalendarProperty property;
        std::string line;
    };
    const Case cases[] = {
        {LXICalendarProperty(), ":\r\n"},
        {property("SUMMARY", ""), "SUMMARY:\r\n"},
        {property("SUMMARY", std::nullopt), "SUMMARY:\r\n"},
        {property("", "v"), ":v\r\n"},
        {property("X", "y", {parameter("A", "1"), parameter("B", "2")}), "X;A=1;B=2:y\r\n"},
        {property("X", "a;b:c,d\\e=f", {parameter("M", "a,b;c:d")}),
         "X;M=a,b;c:d:a;b:c,d\\e=f\r\n"},
        // A parameter with neither name nor value is an empty piece of the head.
        {property(std::nullopt, std::nullopt, {parameter(std::nullopt, std::nullopt)}), ";:\r\n"},
        {property("X", "", {parameter("", std::nullopt), parameter(std::nullopt, "")}),
         "X;=;=:\r\n"},
        // A head named BEGIN or END without a value is written without its colon, which would
        // make it a block line; with a value it is a block line.
        {property("BEGIN", std::nullopt, {parameter("A", "1")}), "BEGIN;A=1\r\n"},
        {property(" END", ""), "END\r\n"},
        {property("END", "X"), "END:X\r\n"},
        {property(
             "ATTENDEE", "mailto:x@y.z",
             {parameter("CN", "\"Doe; Jane\""), parameter("DELEGATED-FROM", "\"mailto:a@b.c\"")}),
         "ATTENDEE;CN=\"Doe; Jane\";DELEGATED-FROM=\"mailto:a@b.c\":mailto:x@y.z\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.property.description(), c.line);
}

TEST(PropertyLine, NoFieldWritesALineBreak) {
    // CR LF, CR and LF each become one escape: \n in the value, ^n in a parameter value;
    // in a name or a parameter name they are left out.
    struct Case {
        LXICalendarProperty property;
        std::string line;
    };
    const Case cases[] = {
        {property("X", "a\r\nb\rc\nd\n\re\r"), "X:a\\nb\\nc\\nd\\n\\ne\\n\r\n"},
        {property("X", "v", {parameter("A", "1\r\n2\r3\n4")}), "X;A=1^n2^n3^n4:v\r\n"},
        {property("SUM\r\nMARY", "v", {parameter("L\nANG\r", "en")}), "SUMMARY;LANG=en:v\r\n"},
        {property("X", "\r\nBEGIN:VEVENT\r\n"), "X:\\nBEGIN:VEVENT\\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.property.description(), c.line);
}

TEST(PropertyLine, FoldsTheWholeLineAt75Units) {
    // 80 units before folding: 75, then CR LF, a space and the last 5. The cut ignores
    // separators: here it falls inside a parameter value.
    auto p = property("X", "vvv", {parameter("A", std::string(72, 'p'))});
    EXPECT_EQ(p.description(), "X;A=" + std::string(71, 'p') + "\r\n p:vvv\r\n");
}

TEST(PropertyLine, FoldKeepsAWrittenLineBreakEscapeWhole) {
    // The \n that replaces the line break would straddle the cut: it moves to the next line.
    auto p = property("X", std::string(72, 'a') + "\nb");
    EXPECT_EQ(p.description(), "X:" + std::string(72, 'a') + "\r\n \\nb\r\n");
    // The same for the ^n of a parameter value.
    auto q = property("X", "v", {parameter("A", std::string(70, 'a') + "\n")});
    EXPECT_EQ(q.description(), "X;A=" + std::string(70, 'a') + "\r\n ^n:v\r\n");
}

namespace {

// Asking a read property for one parameter reads its kept head text and makes no list; the
// answers are those the list gives once it is made.
TEST(Property, OneParameterIsFoundInTheKeptHeadWithoutAList) {
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(
        "BEGIN:VEVENT\r\nATTENDEE;CN=\"Doe; J^'o^'\";ROLE=CHAIR;CN=Second:mailto:a@b\r\n"
        "END:VEVENT\r\n"));
    const auto property = document.objectAtIndex(0)->propertyAtIndex(0);
    const auto ask = [&] {
        return std::vector<LXText>{property->parameterValueForName(std::string("CN")),
                                   property->parameterDecodedValueForName(std::string("CN")),
                                   property->parameterValueForName(std::string("ROLE")),
                                   property->parameterValueForName(std::string("role")),
                                   property->parameterValueForName(std::string("")),
                                   property->parameterDecodedValueForName(std::nullopt)};
    };
    const std::vector<LXText> expected = {"\"Doe; J^'o^'\"", "Doe; J\"o\"", "CHAIR",
                                          std::nullopt,      std::nullopt,  std::nullopt};
    EXPECT_EQ(ask(), expected);
    EXPECT_FALSE(morvik::detail::PropertyHead(*property).isListMade());
    ASSERT_EQ(property->parameters()->size(), 3u); // makes the list
    EXPECT_TRUE(morvik::detail::PropertyHead(*property).isListMade());
    EXPECT_EQ(ask(), expected);
}

} // namespace
