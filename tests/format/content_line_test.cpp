// Content lines: taking a logical line apart, the continuation test, BEGIN and END, and the
// escaped, folded writer.
#include <morvik/morvik.hpp>

#include "format/HeadScan.hpp"

#include <gtest/gtest.h>
#include <random>

namespace {

using Line = std::shared_ptr<LXICalendarContentLine>;
using Pair = std::pair<LXText, LXText>;

std::vector<Pair> parameterPairs(const LXICalendarContentLine& line) {
    std::vector<Pair> out;
    for (const auto& parameter : *line.parameters())
        out.emplace_back(parameter->name(), parameter->value());
    return out;
}

Line read(const LXText& text) {
    return LXICalendarContentLine::contentLineWithString(text);
}

} // namespace

// ----- reading -----

TEST(ContentLineReading, TakesTheLineApart) {
    struct Case {
        std::string text;
        LXText name;
        std::vector<Pair> parameters;
        LXText value;
    };
    const Pair neither{std::nullopt, std::nullopt};
    const Case cases[] = {
        {"SUMMARY:a:b", "SUMMARY", {}, "a:b"},
        {"SUMMARY;LANGUAGE=en:Review", "SUMMARY", {{"LANGUAGE", "en"}}, "Review"},
        {"X;A=1;B=x=y:v", "X", {{"A", "1"}, {"B", "x=y"}}, "v"},
        {"X;;A=1:v", "X", {neither, {"A", "1"}}, "v"},
        {"X;A:v", "X", {{"A", std::nullopt}}, "v"},
        {"A:", "A", {}, ""},
        {":v", "", {}, "v"},
        {";A=1:v", "", {{"A", "1"}}, "v"},
        {"BEGIN;X-A=1:VEVENT", "BEGIN", {{"X-A", "1"}}, "VEVENT"},
        {"BEGIN:VEVENT ", "BEGIN", {}, "VEVENT "},
        {"DESCRIPTION:a\\nb\\;c\\,d", "DESCRIPTION", {}, "a\\nb\\;c\\,d"},
        {"x-name;cn=\\\\a:v", "x-name", {{"cn", "\\\\a"}}, "v"},
        // Newline characters go at both ends only; spaces, tabs and inner breaks stay.
        {"SUMMARY:v\r\n", "SUMMARY", {}, "v"},
        {"SUMMARY:v\n", "SUMMARY", {}, "v"},
        {"SUMMARY:v\xE2\x80\xA8", "SUMMARY", {}, "v"},
        {"\r\n\x0B\x0CSUMMARY:v\xC2\x85\xE2\x80\xA9", "SUMMARY", {}, "v"},
        {"SUMMARY:a\rb\nc", "SUMMARY", {}, "a\rb\nc"},
        // Names are kept as they read back once written, as the document reader keeps them:
        // without a CR, nor the blank that would make the line a continuation.
        {"\tSUMMARY: v\t", "SUMMARY", {}, " v\t"},
        {"SUM\rMARY;C\rN=a:x", "SUMMARY", {{"CN", "a"}}, "x"},
        {"\r\n:\r\n", "", {}, ""},
    };
    for (const auto& c : cases) {
        const auto line = read(c.text);
        EXPECT_EQ(line->name(), c.name) << c.text;
        EXPECT_EQ(parameterPairs(*line), c.parameters) << c.text;
        EXPECT_EQ(line->value(), c.value) << c.text;
    }
}

TEST(ContentLineReading, QuotedParameterValuesDoNotSplitTheHead) {
    struct Case {
        std::string text;
        std::vector<Pair> parameters;
        LXText value;
    };
    const Case cases[] = {
        {"ATTENDEE;CN=\"Doe; Jane\";DELEGATED-FROM=\"mailto:a@b.c\":mailto:x@y.z",
         {{"CN", "\"Doe; Jane\""}, {"DELEGATED-FROM", "\"mailto:a@b.c\""}},
         "mailto:x@y.z"},
        {"X-NOTE;LABEL=\"a:b\":text", {{"LABEL", "\"a:b\""}}, "text"},
        {"X;MEMBER=\"a:1\",\"b;2\";R=x:\"v:w\"",
         {{"MEMBER", "\"a:1\",\"b;2\""}, {"R", "x"}},
         "\"v:w\""},
        // A double quote that no other one follows is an ordinary character: the ";" and ":"
        // after it separate as usual.
        {"X;A=\"x:y\";B=5\":v", {{"A", "\"x:y\""}, {"B", "5\""}}, "v"},
        {"X;A=\"b;C=d:v", {{"A", "\"b"}, {"C", "d"}}, "v"},
        // With no colon outside a pair of quotes the head ends at the first colon, so that the
        // value is kept.
        {"X;A=\"b:c\"", {{"A", "\"b"}}, "c\""},
    };
    for (const auto& c : cases) {
        const auto line = read(c.text);
        EXPECT_EQ(line->name(), c.text.substr(0, c.text.find(';'))) << c.text;
        EXPECT_EQ(parameterPairs(*line), c.parameters) << c.text;
        EXPECT_EQ(line->value(), c.value) << c.text;
        // The quotes stay in the values, so both writers give the line back unchanged.
        std::string plain;
        line->LXICalendarProperty::appendDescription(plain);
        EXPECT_EQ(plain, c.text + "\r\n");
        EXPECT_EQ(line->description(), c.text + "\r\n");
    }
}

TEST(ContentLineReading, TextWithoutColonChangesNothing) {
    auto line = read("X;A=1:v");
    const auto parameters = line->parameters();
    for (const LXText& text : {LXText("SUMMARY"), LXText(""), LXText("\r\n"), LXText()}) {
        line->setString(text);
        EXPECT_EQ(line->name(), "X");
        EXPECT_EQ(line->parameters(), parameters);
        EXPECT_EQ(line->value(), "v");
    }
}

TEST(ContentLineReading, TextWithColonReplacesAllThreeWithANewList) {
    auto line = read("X;A=1:v");
    const auto parameters = line->parameters();
    line->setString("Y:w");
    EXPECT_EQ(line->name(), "Y");
    EXPECT_EQ(line->value(), "w");
    ASSERT_NE(line->parameters(), nullptr);
    EXPECT_NE(line->parameters(), parameters);
    EXPECT_TRUE(line->parameters()->empty());
    EXPECT_EQ(parameters->size(), 1u); // the old list itself is left alone
}

TEST(ContentLineReading, AbsentTextGivesAnEmptyLine) {
    for (const auto& line :
         {LXICalendarContentLine::initWithString(std::nullopt), read(std::nullopt)}) {
        EXPECT_EQ(line->name(), std::nullopt);
        EXPECT_EQ(line->value(), std::nullopt);
        ASSERT_NE(line->parameters(), nullptr);
        EXPECT_TRUE(line->parameters()->empty());
    }
}

TEST(ContentLineReading, BeginAndEndAreExactNames) {
    struct Case {
        LXText text;
        bool begin, end;
    };
    const Case cases[] = {
        {"BEGIN:VEVENT", true, false}, {"END:VEVENT", false, true},
        {"BEGIN;X=1:", true, false},   {"begin:VEVENT", false, false},
        {"end:VEVENT", false, false},  {"BEGIN", false, false},
        {"END", false, false},         {"BEGIN :VEVENT", false, false},
        {":VEVENT", false, false},
    };
    for (const auto& c : cases) {
        const auto line = read(c.text);
        EXPECT_EQ(line->isBegin(), c.begin) << *c.text;
        EXPECT_EQ(line->isEnd(), c.end) << *c.text;
    }
}

// Older producers escape ";", ",", ":" and "\\" in unquoted parameter values with a backslash.
// Such a pair ends neither the parameter nor the head; the raw value keeps the text as written.
// Only a parameter's value escapes: the name and a piece before its "=" do not.
TEST(ContentLineReading, EscapedSeparatorsKeepAParameterValueWhole) {
    struct Case {
        std::string text;
        LXText name;
        std::vector<Pair> parameters;
        LXText value;
    };
    const Case cases[] = {
        {"ORGANIZER;CN=Society\\; 2014:that", "ORGANIZER", {{"CN", "Society\\; 2014"}}, "that"},
        {"ORGANIZER;CN=that\\, that\\; x\\ that\\::v",
         "ORGANIZER",
         {{"CN", "that\\, that\\; x\\ that\\:"}},
         "v"},
        {"X;A=\"q\";B=b\\;c;C=1:v", "X", {{"A", "\"q\""}, {"B", "b\\;c"}, {"C", "1"}}, "v"},
        {"X\\;A:v", "X\\", {{"A", std::nullopt}}, "v"},
        {"X;A\\;B=1:v", "X", {{"A\\", std::nullopt}, {"B", "1"}}, "v"},
        // No colon is left outside quotes and escapes: the head ends at the first one of all.
        {"X;A=b\\:c", "X", {{"A", "b\\"}}, "c"},
    };
    for (const auto& c : cases) {
        const auto line = read(c.text);
        EXPECT_EQ(line->name(), c.name) << c.text;
        EXPECT_EQ(parameterPairs(*line), c.parameters) << c.text;
        EXPECT_EQ(line->value(), c.value) << c.text;
    }

    // Both peers read these otherwise: they look only at the byte before a separator.
    struct Departure {
        std::string text;
        std::vector<Pair> parameters;
        std::string_view peers;
        std::string_view why;
    };
    const Departure departures[] = {
        {"X;A=a\\\\;B=1:v",
         {{"A", "a\\\\"}, {"B", "1"}},
         "one parameter A: 'a\\;B=1' (icalendar 4.0.3), 'a\\\\;B=1' (libical 3.0.16)",
         "read in pairs, as TEXT is (RFC 5545 3.3.11), '\\\\' is an escaped backslash and the ';' "
         "after it separates"},
    };
    for (const auto& d : departures)
        EXPECT_EQ(parameterPairs(*read(d.text)), d.parameters) << d.text << ": " << d.why;
}

TEST(ContentLineReading, ContinuationIsALeadingSpaceOrTab) {
    struct Case {
        LXText text;
        bool continuation;
    };
    const Case cases[] = {
        {" ", true},          {"\t", true},      {" x", true}, {"\tx", true},         {"x ", false},
        {"\xC2\xA0x", false}, {"\r\n x", false}, {"", false},  {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LXICalendarContentLine::IsFoldingLineString(c.text), c.continuation)
            << c.text.value_or("<absent>");
}

// ----- the one-pass split against the searches -----

namespace {

void expectSplitOfReference(const std::string& line) {
    using morvik::detail::splitContentLine, morvik::detail::splitContentLineByByte;
    const auto fast = splitContentLine(line), plain = splitContentLineByByte(line);
    ASSERT_EQ(fast.hasColon, plain.hasColon) << line;
    ASSERT_EQ(fast.value, plain.value) << line;
    ASSERT_EQ(fast.head.size(), plain.head.size()) << line;
    for (std::size_t index = 0; index < plain.head.size(); ++index)
        ASSERT_EQ(fast.head[index], plain.head[index]) << line << " piece " << index;
}

} // namespace

// The one-pass scan must split every line where the byte-by-byte walk does. Separators, quotes
// (paired, unpaired, around the colon) and backslashes (escaping in a value or not) fall at every
// offset around the 16- and 32-byte blocks, and random lines mix them with plain bytes, NUL and
// line-end bytes.
TEST(ContentLineSplit, OnePassScanSplitsWhereTheByteWalkDoes) {
    const std::string inserts[] = {":",        ";",       "\"",        "\"\"",      "\";:\"",
                                   "\":\"x:",  ";;",      "::",        ";\":",      "\":;\"",
                                   "=\"a;b\"", "\"a:b",   "=a\\;b",    "=\\:\\\\;", "\\",
                                   "\\:",      "=\"\\\"", "=a\\\\\\:", ";=\\;:"};
    const std::string afters[] = {"", "X", ":v", ";A=1:v", "\":v", std::string(20, 'b')};
    for (const auto& insert : inserts)
        for (std::size_t before = 0; before < 40; ++before)
            for (const auto& after : afters) {
                expectSplitOfReference(std::string(before, 'a') + insert + after);
                expectSplitOfReference("N;P=" + std::string(before, 'a') + insert + after + ":val");
            }
    const char atoms[] = {'a', ':', ';', '"', '=', '\0', '\r', '\n', ',', '\xC3', '\\'};
    std::mt19937 random(5545);
    for (int round = 0; round < 20000; ++round) {
        std::string line(random() % 70, 'x');
        for (auto& c : line)
            c = random() % 3 == 0 ? atoms[random() % sizeof atoms] : 'x';
        expectSplitOfReference(line);
    }
}

// ----- writing -----

TEST(ContentLineWriting, EscapesTheValueOnly) {
    struct Case {
        LXText text;
        std::string line;
    };
    const Case cases[] = {
        {std::nullopt, ":\r\n"},
        {"DESCRIPTION;LANGUAGE=en:a,b;c", "DESCRIPTION;LANGUAGE=en:a\\,b\\;c\r\n"},
        {"X;MEMBER=a,b:v", "X;MEMBER=a,b:v\r\n"},
        {"X;;A=1:v", "X;;A=1:v\r\n"},
        {";A=1:v", ";A=1:v\r\n"},
        {"X;A:", "X;A:\r\n"},
        // Backslashes and colons are not escaped.
        {"X:a\\b:c", "X:a\\b:c\r\n"},
        {"X:,;,", "X:\\,\\;\\,\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text)->description(), c.line) << c.text.value_or("<absent>");
}

TEST(ContentLineWriting, NoFieldWritesALineBreak) {
    LXICalendarContentLine line;
    line.setName("X\r\n-NOTE\n");
    line.setValue("a\r\nb\rc\nd;e");
    line.setParameterValue("1\r\n2\r3\n4", "A");
    line.setParameterValue("v", "B\r");
    EXPECT_EQ(line.description(), "X-NOTE;A=1^n2^n3^n4;B=v:a\\nb\\nc\\nd\\;e\r\n");
}

TEST(ContentLineWriting, FoldsTheEscapedLine) {
    // 82 units: 75, then CR LF, a space and the last 7.
    auto line = read("X:" + std::string(80, 'v'));
    const std::string expected = "X:" + std::string(73, 'v') + "\r\n " + std::string(7, 'v');
    EXPECT_EQ(line->description(), expected + "\r\n");

    // An escape that the value's "," becomes straddles the cut: it moves to the next line.
    auto escaped = read("X:" + std::string(72, 'v') + ",w");
    EXPECT_EQ(escaped->description(), "X:" + std::string(72, 'v') + "\r\n \\,w\r\n");
}
