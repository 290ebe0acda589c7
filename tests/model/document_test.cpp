// The document: its two lists, the parser-stack operations, the writer and the error record.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An object made this way already carries VERSION and PRODID, which is why the expected text of
// the description test has both lines although nothing there adds them.
std::shared_ptr<LXICalendarObject> objectOfType(const char* type) {
    return LXICalendarObject::initWithType(std::string(type));
}

} // namespace

TEST(Document, StartsWithNoObjectsAndNoStack) {
    LXICalendar document;
    ASSERT_NE(document.objects(), nullptr);
    EXPECT_TRUE(document.objects()->empty());
    EXPECT_EQ(document.parserStack(), nullptr);
    EXPECT_EQ(document.description(), "");
    // Before the first parse the stack operations do nothing.
    document.pushParserObject(LXICalendarComponent::event());
    // A push does not create the missing stack: the pointer is still nullptr afterwards, not an
    // empty list.
    EXPECT_EQ(document.parserStack(), nullptr);
    EXPECT_EQ(document.peekParserObject(), nullptr);
    EXPECT_EQ(document.popParserObject(), nullptr);
}

TEST(Document, ParserStackIsLastInFirstOut) {
    LXICalendar document;
    // A new document has no stack, and pushes onto it would be dropped. This call gives it an
    // empty one, so it has to come before the first push.
    document.clearParserObjects();
    const auto outer = LXICalendarComponent::event();
    const auto inner = LXICalendarComponent::alarm();
    document.pushParserObject(outer);
    document.pushParserObject(inner);
    // Peeking leaves the entry in place, so the pop below gives the same component again. The
    // comparisons are between pointers: the very object that was pushed must come back.
    EXPECT_EQ(document.peekParserObject(), inner);
    EXPECT_EQ(document.popParserObject(), inner);
    EXPECT_EQ(document.popParserObject(), outer);
    // An empty stack gives nullptr and stays empty.
    EXPECT_EQ(document.popParserObject(), nullptr);
    EXPECT_EQ(document.peekParserObject(), nullptr);
    // Popping the last entry leaves an empty list, not an absent one. The assertion also guards
    // the dereference below.
    ASSERT_NE(document.parserStack(), nullptr);
    EXPECT_TRUE(document.parserStack()->empty());
    EXPECT_THROW(document.pushParserObject(nullptr), std::invalid_argument);
    EXPECT_TRUE(document.parserStack()->empty());

    // Holding a copy of the pointer keeps the old list alive, so a new list cannot land at the
    // same address. The comparison below therefore shows that clearing puts another list in place
    // instead of emptying the old one.
    const auto stack = document.parserStack();
    document.clearParserObjects();
    EXPECT_NE(document.parserStack(), stack);
}

TEST(Document, ObjectsAreAddedAndReadByIndex) {
    LXICalendar document;
    const auto first = objectOfType("VCALENDAR");
    const auto second = objectOfType("X-OTHER");
    document.addObject(first);
    document.addObject(second);
    // Adding an object a second time is allowed. The list keeps both entries, in the order of the
    // calls.
    document.addObject(first);
    EXPECT_EQ(document.objectAtIndex(0), first);
    EXPECT_EQ(document.objectAtIndex(1), second);
    EXPECT_EQ(document.objectAtIndex(2), first);
    // With three entries, 3 is the first index past the end.
    EXPECT_THROW(document.objectAtIndex(3), std::out_of_range);
    EXPECT_THROW(document.addObject(nullptr), std::invalid_argument);
    EXPECT_EQ(document.objects()->size(), 3u);

    // Without a list, additions do nothing and reads give nullptr.
    document.setObjects(nullptr);
    document.addObject(first);
    EXPECT_EQ(document.objects(), nullptr);
    // Index 0 gives nullptr here instead of throwing, because an absent list is tested before the
    // range matters.
    EXPECT_EQ(document.objectAtIndex(0), nullptr);
    EXPECT_EQ(document.description(), "");
}

TEST(Document, DescriptionJoinsTheObjectsWithNothingBetween) {
    LXICalendar document;
    const auto first = objectOfType("VCALENDAR");
    // A component given just a type writes its BEGIN and END lines with nothing between, unlike an
    // object, which brings VERSION and PRODID. It is written after those two lines and before the
    // object's END.
    first->addComponent(LXICalendarComponent::componentWithType(std::string("VTODO")));
    document.addObject(first);
    document.addObject(objectOfType("X"));
    // The text of each object ends with its own line break, so joining with nothing between still
    // starts the next BEGIN on a new line.
    EXPECT_EQ(
        document.description(),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\nBEGIN:VTODO\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\nBEGIN:X\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\n"
        "END:X\r\n");
}

TEST(Document, InitialisersParseAndAlwaysGiveADocument) {
    // The text stops right after END:VCALENDAR, so a last line without a line break must still
    // give a complete reading with one object.
    const auto parsed =
        LXICalendar::initWithString(std::string("BEGIN:VCALENDAR\r\nEND:VCALENDAR"));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->objects()->size(), 1u);

    const auto absent = LXICalendar::initWithString(std::nullopt);
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->objects()->empty());
    // The stack exists although there was no text: an absent string still goes through the parse,
    // whereas the unreadable path below leaves the stack nullptr.
    ASSERT_NE(absent->parserStack(), nullptr);

    // A path that cannot be read leaves the document as init made it.
    const auto missing = LXICalendar::initWithPath(std::string("/nonexistent/morvik.ics"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->objects()->empty());
    EXPECT_EQ(missing->parserStack(), nullptr);
}

// A reading of a view reads only the view's bytes (here the middle of a larger text, with a
// block left open at its end) and finds what a reading of the same text as a string finds.
TEST(Document, ReadsAViewAsTheSameTextAsAString) {
    const std::string text = "BEGIN:VCALENDAR\r\nno colon\r\nBEGIN:VEVENT\r\nUID:a\r\n";
    // The prefix X-BEFORE:1 and its line break take 10 + 2 = 12 bytes, hence the offset 12 below.
    // The END lines after the text would close both open blocks, so a reading that ran past the
    // view would give a different result.
    const std::string around = "X-BEFORE:1\r\n" + text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    LXICalendar fromString, fromView;
    LXICalendarFindings stringFindings, viewFindings;
    // The view's map starts with an entry under nullptr, so the last check can tell whether the
    // parse discards what the caller's map held before.
    LXICalendarPropertyLines stringLines, viewLines{{nullptr, 1}};
    fromString.parseWithString(text, stringFindings, stringLines);
    fromView.parseWithBytes(std::string_view(around).substr(12, text.size()), viewFindings,
                            viewLines);
    EXPECT_EQ(fromView.description(), fromString.description());
    // Equal sizes are required before the loop, since it uses one index for both lists.
    ASSERT_EQ(viewFindings.size(), stringFindings.size());
    for (std::size_t index = 0; index < viewFindings.size(); ++index)
        EXPECT_EQ(viewFindings.at(index).reason, stringFindings.at(index).reason);
    EXPECT_EQ(viewLines.size(), stringLines.size());
    EXPECT_FALSE(viewLines.contains(nullptr));
}

TEST(Document, CreatesAnErrorRecord) {
    // The line number becomes decimal text in userInfo, so 12 is stored as "12".
    const auto error = LXICalendar::createErrorAt(12, std::string("SUMMARY:x"));
    EXPECT_EQ(error.domain, "Morvik");
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(error.userInfo, (std::map<std::string, std::string>{{"LineNumber", "12"},
                                                                  {"ContentLine", "SUMMARY:x"}}));

    // This is 2 to the power 64 minus 1, the largest unsigned 64-bit number. Narrowing it or
    // writing it as signed would change the text. An absent line leaves out the ContentLine key
    // altogether.
    const auto withoutLine = LXICalendar::createErrorAt(18446744073709551615u, std::nullopt);
    EXPECT_EQ(withoutLine.userInfo,
              (std::map<std::string, std::string>{{"LineNumber", "18446744073709551615"}}));
    // An empty line differs from an absent one: its key is present with empty text, and at() would
    // throw if it were not.
    EXPECT_EQ(LXICalendar::createErrorAt(0, std::string("")).userInfo.at("ContentLine"), "");
}
