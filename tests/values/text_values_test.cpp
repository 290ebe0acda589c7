// TEXT values and their comma lists decoded and encoded with their escapes, and parameter values
// with their quotes, RFC 6868 escapes and comma lists.
#include <morvik/morvik.hpp>

#include "values/ValueText.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// ----- TEXT -----

TEST(TextValue, DecodesEveryEscape) {
    struct Case {
        std::string_view escaped;
        std::string_view text;
    };
    // The row with two backslashes and an n tells a left-to-right scan from plain replacement: the
    // pair becomes one backslash and the n stays a letter. Replacing backslash-n first would
    // produce a line break there.
    const Case cases[] = {
        {"Project XYZ Final Review\\nConference Room - 3B\\nCome Prepared.",
         "Project XYZ Final Review\nConference Room - 3B\nCome Prepared."},
        {"Lunch\\; then\\, talks", "Lunch; then, talks"},
        {"a\\\\b", "a\\b"},
        {"a\\Nb", "a\nb"},
        {"\\\\n", "\\n"},
        {"", ""},
        // Unescaped separators are kept: many writers leave commas bare.
        {"a,b;c", "a,b;c"},
    };
    for (const auto& c : cases) {
        LXICalendarFault error;
        EXPECT_EQ(LXICalendarTextValue::decode(c.escaped, &error), c.text) << c.escaped;
        // The empty reason is the sign of success, since decode returns a text in either case.
        EXPECT_TRUE(error.reason.empty()) << c.escaped << ": " << error.reason;
        // The check without decoding agrees.
        EXPECT_TRUE(morvik::detail::isEscapedTextSound(c.escaped, nullptr)) << c.escaped;
    }
}

TEST(TextValue, KeepsAndReportsWhatIsNoEscape) {
    struct Case {
        std::string_view escaped;
        std::string_view text;
        // Offset of the backslash that starts the first bad escape.
        std::size_t position;
    };
    // Positions count in the escaped text, not the decoded one: in the last row the bad backslash
    // is at 10, though the earlier line break has shrunk from two characters to one by then. The
    // second row has two faults, at 1 and 4, and reports the first. A lone backslash at the end is
    // a fault as well.
    const Case cases[] = {
        {"C:\\temp", "C:\\temp", 2},
        {"a\\:b\\x", "a\\:b\\x", 1},
        {"end\\", "end\\", 3},
        {"ok\\n then \\q", "ok\n then \\q", 10},
    };
    for (const auto& c : cases) {
        LXICalendarFault error;
        // A fault does not stop the decoding: the bad escape is kept as it stands, and what
        // follows is still decoded.
        EXPECT_EQ(LXICalendarTextValue::decode(c.escaped, &error), c.text) << c.escaped;
        EXPECT_FALSE(error.reason.empty()) << c.escaped;
        EXPECT_EQ(error.position, c.position) << c.escaped;
        // The check without decoding finds the same first fault.
        LXICalendarFault checked;
        // Decoding and checking are separate functions that must agree on what counts as an
        // escape; a change to one without the other fails here.
        EXPECT_FALSE(morvik::detail::isEscapedTextSound(c.escaped, &checked)) << c.escaped;
        EXPECT_EQ(checked.reason, error.reason) << c.escaped;
        EXPECT_EQ(checked.position, error.position) << c.escaped;
    }
}

// Encoding is not fully reversible: CRLF, a lone CR and a lone LF are all written as the same
// escape and read back as LF. The round trip is therefore compared with a normalised copy of the
// text.
TEST(TextValue, EncodesWhatDecodingGivesBack) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    // Two CRLF pairs must give two escapes and not four, so a pair counts as one break. A colon
    // needs no escape in a TEXT value.
    const Case cases[] = {
        {"Lunch; then, talks", "Lunch\\; then\\, talks"},
        {"back\\slash", "back\\\\slash"},
        {"one\r\ntwo\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
        {"\r\n\r\n", "\\n\\n"},
        {"plain: text", "plain: text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXICalendarTextValue::encode(c.text), c.escaped) << c.text;
        std::string lineFeeds(c.text);
        // Erases the CR of each CRLF. The text gets shorter on each pass, so the search comes to
        // an end.
        for (std::size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
            lineFeeds.erase(at, 1);
        // This has to follow the loop: turning CR into LF first would make two line breaks out of
        // each CRLF.
        std::replace(lineFeeds.begin(), lineFeeds.end(), '\r', '\n');
        EXPECT_EQ(LXICalendarTextValue::decode(LXICalendarTextValue::encode(c.text)), lineFeeds);
    }
}

TEST(TextValue, ListsSplitAtUnescapedCommasOnly) {
    struct Case {
        std::string_view escaped;
        std::vector<std::string> texts;
    };
    // In the fourth row the two backslashes are one escaped backslash, so the comma after them
    // does split. Looking just at the character before a comma would get this wrong. Empty items
    // are kept, also after a trailing comma, but an empty text is a list of no items.
    const Case cases[] = {
        {"APPOINTMENT,EDUCATION", {"APPOINTMENT", "EDUCATION"}},
        {"MEETING", {"MEETING"}},
        {"Room\\, 3B,Projector\\;HDMI", {"Room, 3B", "Projector;HDMI"}},
        {"a\\\\,b", {"a\\", "b"}},
        {"a,,b,", {"a", "", "b", ""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXICalendarTextValue::decodeList(c.escaped), c.texts) << c.escaped;
        // Each row must also be written back exactly, so the rows hold escapes in the form the
        // encoder itself would choose.
        EXPECT_EQ(LXICalendarTextValue::encodeList(c.texts), c.escaped) << c.escaped;
    }
    LXICalendarFault error;
    // The fault counts from the start of the list and not of its item: the backslash is the fourth
    // character of the second item, and 3 + 3 gives 6.
    LXICalendarTextValue::decodeList("ok,bad\\q", &error);
    EXPECT_EQ(error.position, 6u);
}

// ----- parameter values -----

TEST(ParameterValue, DecodesQuotesAndCaretEscapes) {
    struct Case {
        std::string_view raw;
        std::string_view decoded;
    };
    // The enclosing quotes are dropped, while a caret escape is decoded with or without them. In
    // a^^n the pair is used up first, so the n after it does not make a line break. The escapes
    // are case-sensitive: ^N stays.
    const Case cases[] = {
        {"\"Doe; Jane\"", "Doe; Jane"},
        {"\"mailto:jsmith@example.com\"", "mailto:jsmith@example.com"},
        {"John Smith", "John Smith"},
        {"George Herman ^'Babe^' Ruth", "George Herman \"Babe\" Ruth"},
        {"\"Line one^nLine two\"", "Line one\nLine two"},
        {"a^^n", "a^n"},
        // A caret before anything else stays, as RFC 6868 says.
        {"^x^N^", "^x^N^"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The prefix gives the parameter a name, because initWithString takes the whole name=value
        // text.
        const auto parameter = LXICalendarParameter::initWithString("X=" + std::string(c.raw));
        EXPECT_EQ(parameter->decodedValue(), std::string(c.decoded)) << c.raw;
        EXPECT_EQ(parameter->value(), std::string(c.raw)) << "the raw text stays";
    }
    // A parameter without a value has no decoded value at all, unlike X= with nothing after it,
    // which decodes to an empty string.
    EXPECT_EQ(LXICalendarParameter().decodedValue(), std::nullopt);
    EXPECT_TRUE(LXICalendarParameter().decodedValues().empty());
}

// Older producers escape ";", ",", ":" and "\\" in unquoted values with a backslash. Decoded
// as Python icalendar 4.0.3 decodes them where it reads soundly; the table after lists where it
// departs and why Morvik does not follow.
TEST(ParameterValue, DecodesBackslashEscapesOutsideQuotes) {
    struct Case {
        std::string_view raw;
        std::string_view decoded;
    };
    // In the first row the backslash before the space stays, while the ones before the comma,
    // semicolon and colon go. Unlike in a TEXT value, a backslash before n is no line break.
    const Case asIcalendarReads[] = {
        {"that\\, that\\; x\\ that\\:", "that, that; x\\ that:"},
        {"Society\\; 2014", "Society; 2014"},
        {"a\\\\b", "a\\b"},
        {"a\\:b\\:c", "a:b:c"},
        // A backslash before anything else is an ordinary character.
        {"a\\b\\n", "a\\b\\n"},
    };
    for (const auto& c : asIcalendarReads)
        EXPECT_EQ(LXICalendarParameter::initWithString("X=" + std::string(c.raw))->decodedValue(),
                  std::string(c.decoded))
            << c.raw;

    struct Departure {
        std::string_view raw;
        std::string_view decoded;
        std::string_view icalendar; // what icalendar 4.0.3 gives instead
        std::string_view why;
    };
    // The second row mixes both kinds of escape in one unquoted value: the caret pair becomes a
    // line break and the backslash before the comma disappears.
    const Departure departures[] = {
        {"\"q\\;x\"", "q\\;x", "q;x",
         "between quotes a backslash is an ordinary character (RFC 5545 3.1 quoted-string)"},
        {"^n\\,", "\n,", "^n,",
         "RFC 6868 carets are decoded; icalendar 4.0.3 does not decode them"},
    };
    for (const auto& d : departures) {
        const auto decoded =
            LXICalendarParameter::initWithString("X=" + std::string(d.raw))->decodedValue();
        EXPECT_EQ(decoded, std::string(d.decoded)) << d.raw << ": " << d.why;
    }
}

TEST(ParameterValue, EncodesAndQuotesOnlyWhereNeeded) {
    struct Case {
        std::string_view value;
        std::string_view raw;
    };
    // A semicolon, colon, comma or backslash brings on the quotes. A double quote, a caret and a
    // line break do not, since their caret forms stand without quotes. Left unquoted, the pair of
    // backslashes in the last row would be read back as one.
    const Case cases[] = {
        {"Doe; Jane", "\"Doe; Jane\""},
        {"mailto:a@x", "\"mailto:a@x\""},
        {"a,b", "\"a,b\""},
        {"John Smith", "John Smith"},
        {"Say \"hi\"", "Say ^'hi^'"},
        {"x^y", "x^^y"},
        {"one\r\ntwo\nthree", "one^ntwo^nthree"},
        {"Europe/Berlin", "Europe/Berlin"},
        // Quoted, a backslash is read back as it stands.
        {"a\\\\b\\", "\"a\\\\b\\\""},
    };
    for (const auto& c : cases) {
        LXICalendarParameter parameter;
        parameter.setDecodedValue(std::string(c.value));
        EXPECT_EQ(parameter.value(), std::string(c.raw)) << c.value;
        std::string expected(c.value);
        // Line breaks come back as LF. One erase is enough because no value in the table has more
        // than one CRLF; a row with two would need a loop.
        if (const auto at = expected.find("\r\n"); at != std::string::npos) expected.erase(at, 1);
        EXPECT_EQ(parameter.decodedValue(), expected) << c.value;
    }
}

TEST(ParameterValue, MultipleValuesSplitAtCommasOutsideQuotes) {
    struct Case {
        std::string_view raw;
        std::vector<std::string> values;
        std::string_view written;
    };
    // In the fifth row the escaped comma belongs to the first value, which is then written in
    // quotes instead of with a backslash. An empty parameter holds one empty value, where an empty
    // TEXT list holds none.
    const Case cases[] = {
        {"\"mailto:a@x\",\"mailto:b@x\"",
         {"mailto:a@x", "mailto:b@x"},
         "\"mailto:a@x\",\"mailto:b@x\""},
        {"\"mailto:jdoe@example.com\"", {"mailto:jdoe@example.com"}, "\"mailto:jdoe@example.com\""},
        {"\"Doe, Jane\",Bob", {"Doe, Jane", "Bob"}, "\"Doe, Jane\",Bob"},
        {"A,B", {"A", "B"}, "A,B"},
        {"a\\,b,c", {"a,b", "c"}, "\"a,b\",c"},
        {"", {""}, ""},
    };
    for (const auto& c : cases) {
        LXICalendarProperty property;
        property.addParameter(LXICalendarParameter::initWithString("MEMBER=" + std::string(c.raw)));
        EXPECT_EQ(property.parameterDecodedValuesForName(std::string("MEMBER")), c.values) << c.raw;
        // Written under a second name, so the check below sees what the setter made and not the
        // raw text that was added above.
        property.setParameterDecodedValues(c.values, std::string("DELEGATED-TO"));
        EXPECT_EQ(property.parameterValueForName(std::string("DELEGATED-TO")),
                  std::string(c.written));
    }
    LXICalendarProperty property;
    // A missing parameter gives no values, while one that is present but empty gives a single
    // empty value, as in the last row of the table.
    EXPECT_TRUE(property.parameterDecodedValuesForName(std::string("MEMBER")).empty());
    EXPECT_EQ(property.parameterDecodedValueForName(std::string("CN")), std::nullopt);
    property.setParameterDecodedValue(std::string("Doe; Jane"), std::string("CN"));
    // The property has neither name nor value, so the line starts at the semicolon, and the colon
    // is followed directly by the line end.
    EXPECT_EQ(property.description(), ";CN=\"Doe; Jane\":\r\n");
}

} // namespace
