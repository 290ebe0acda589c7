// The parser: physical lines, unfolding, BEGIN/END nesting, property lines, the VERSION and
// PRODID defaults of a calendar object, and the text kept exactly as read. Expected trees are
// written as tree dumps: "C[type]" per component, " P[name][value]" per property and
// "  A[name][value]" per parameter, each led by the depth.
#include <morvik/morvik.hpp>

#include "support/tree_dump.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using morvik_test::DumpMode;

std::string tree(const LXICalendar& document) {
    return morvik_test::dumpDocument(document, DumpMode::Exact);
}

std::string tree(const std::string& text) {
    return tree(*LXICalendar::initWithString(text));
}

// The dump of a calendar object that holds its default VERSION and PRODID, before the rest.
const std::string calendarWithDefaults =
    "0 C[VCALENDAR]\n0  P[VERSION][2.0]\n0  P[PRODID][//Lexavo//Morvik//EN]\n";

std::string inCalendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\n" + body + "END:VCALENDAR\r\n";
}

struct Case {
    const char* what;
    std::string text;
    std::string tree;
};

void expectTrees(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.what;
}

} // namespace

// ----- a whole calendar -----

TEST(Parser, ReadsAndWritesAFoldedCalendar) {
    const std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Example//Demo//EN\r\nVERSION:2.0\r\n"
                             "BEGIN:VEVENT\r\nUID:42\r\nDESCRIPTION;LANGUAGE=en:Bring the fig\r\n"
                             " ures and the notes\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(text));
    EXPECT_EQ(tree(document), "0 C[VCALENDAR]\n"
                              "0  P[VERSION][2.0]\n"
                              "0  P[PRODID][-//Example//Demo//EN]\n"
                              "1 C[VEVENT]\n"
                              "1  P[UID][42]\n"
                              "1  P[DESCRIPTION][Bring the figures and the notes]\n"
                              "1   A[LANGUAGE][en]\n");
    ASSERT_NE(document.parserStack(), nullptr);
    EXPECT_TRUE(document.parserStack()->empty());
    ASSERT_NE(std::dynamic_pointer_cast<LXICalendarObject>(document.objectAtIndex(0)), nullptr);
    EXPECT_EQ(document.description(),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Demo//EN\r\nBEGIN:VEVENT\r\n"
              "UID:42\r\nDESCRIPTION;LANGUAGE=en:Bring the figures and the notes\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
}

TEST(Parser, AVersionOrProdidInAnotherCaseFillsTheDefaultAndKeepsItsSpelling) {
    // Names ignore case: a second VERSION would make the written text hold two.
    const std::string text = "BEGIN:VCALENDAR\r\nversion:2.0\r\nProdID:-//Example//EN\r\n"
                             "END:VCALENDAR\r\n";
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(text));
    EXPECT_EQ(tree(document), "0 C[VCALENDAR]\n"
                              "0  P[version][2.0]\n"
                              "0  P[ProdID][-//Example//EN]\n");
    EXPECT_EQ(document.description(), text);
}

// ----- physical lines and unfolding -----

TEST(Parser, EndsLinesAtCRLFAndAtALoneLF) {
    expectTrees({
        {"LF and CR LF mixed", "BEGIN:VCALENDAR\nA:1\r\nB:2\nEND:VCALENDAR\n",
         calendarWithDefaults + "0  P[A][1]\n0  P[B][2]\n"},
        {"a lone CR stays in the value", inCalendar("A:x\ry\r\n"),
         calendarWithDefaults + "0  P[A][x\ry]\n"},
        {"a lone CR in a parameter value stays", inCalendar("A;P=x\ry:v\r\n"),
         calendarWithDefaults + "0  P[A][v]\n0   A[P][x\ry]\n"},
        {"CRs at the ends of a line are trimmed", inCalendar("A:x\r\r\n\rB:y\n"),
         calendarWithDefaults + "0  P[A][x]\n0  P[B][y]\n"},
        {"the last line needs no line end", "BEGIN:VCALENDAR\r\nA:1",
         calendarWithDefaults + "0  P[A][1]\n"},
        {"a final line end adds nothing", "BEGIN:VCALENDAR\r\nA:1\r\n",
         calendarWithDefaults + "0  P[A][1]\n"},
    });
}

TEST(Parser, JoinsContinuationsLessTheirFirstCharacter) {
    expectTrees({
        {"space, tab and two spaces", inCalendar("A:x\r\n y\r\n\tz\r\n  w\r\n"),
         calendarWithDefaults + "0  P[A][xyz w]\n"},
        {"continuations after LF", "BEGIN:VCAL\n ENDAR\nA:x\n y",
         calendarWithDefaults + "0  P[A][xy]\n"},
        {"a fold inside the head", inCalendar("A;P=\"a\r\n :b\":v\r\n"),
         calendarWithDefaults + "0  P[A][v]\n0   A[P][\"a:b\"]\n"},
        // Blank lines hold nothing and end nothing: a continuation after them continues the
        // last content line, as a folded text whose CR LF became LF LF still means.
        {"a fold after blank lines", inCalendar("A:x\r\n\r\n B:y\r\n"),
         calendarWithDefaults + "0  P[A][xB:y]\n"},
        {"a fold after LF LF fills the VERSION",
         "BEGIN:VCALENDAR\nVERSION\n\n :3.0\nEND:VCALENDAR\n",
         "0 C[VCALENDAR]\n0  P[VERSION][3.0]\n0  P[PRODID][//Lexavo//Morvik//EN]\n"},
        {"blank lines of CRs and form feeds", inCalendar("A:x\r\n\r\r\n\f\n\r\n\ty\r\nB:z\r\n"),
         calendarWithDefaults + "0  P[A][xy]\n0  P[B][z]\n"},
        {"a blank line still ends nothing before a new line", inCalendar("A:x\r\n\r\nB:y\r\n"),
         calendarWithDefaults + "0  P[A][x]\n0  P[B][y]\n"},
        // The dropped first line would have opened the calendar: the event is the top block.
        {"a leading continuation is dropped", " BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n",
         "0 C[VEVENT]\n"},
    });
}

TEST(Parser, DropsOneLeadingByteOrderMark) {
    EXPECT_EQ(tree("\xEF\xBB\xBF"
                   "BEGIN:VCALENDAR\r\nA:1\r\nEND:VCALENDAR\r\n"),
              calendarWithDefaults + "0  P[A][1]\n");
    // A second mark is text: the first line's name is no longer BEGIN.
    EXPECT_EQ(tree("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "BEGIN:VCALENDAR\r\nA:1\r\nEND:VCALENDAR\r\n"),
              "");
    // A mark further on is part of its line.
    EXPECT_EQ(tree(inCalendar("\xEF\xBB\xBF"
                              "A:1\r\n")),
              calendarWithDefaults + "0  P[\xEF\xBB\xBF"
                                     "A][1]\n");
}

// ----- property lines -----

TEST(Parser, KeepsEveryPropertyLineWithItsOwnParameters) {
    const auto document = LXICalendar::initWithString(
        inCalendar("BEGIN:VEVENT\r\nATTENDEE;ROLE=CHAIR:mailto:a@example.com\r\n"
                   "SUMMARY:first\r\nATTENDEE;RSVP=TRUE:mailto:b@example.com\r\n"
                   "SUMMARY:second\r\nX;A=1;A=2;B=3:v\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(tree(*document), calendarWithDefaults + "1 C[VEVENT]\n"
                                                      "1  P[ATTENDEE][mailto:a@example.com]\n"
                                                      "1   A[ROLE][CHAIR]\n"
                                                      "1  P[SUMMARY][first]\n"
                                                      "1  P[ATTENDEE][mailto:b@example.com]\n"
                                                      "1   A[RSVP][TRUE]\n"
                                                      "1  P[SUMMARY][second]\n"
                                                      "1  P[X][v]\n"
                                                      "1   A[A][1]\n"
                                                      "1   A[A][2]\n"
                                                      "1   A[B][3]\n");
    // Lookups by name still find the first of them.
    const auto event = document->objectAtIndex(0)->componentAtIndex(0);
    EXPECT_EQ(event->summary(), "first");
}

TEST(Parser, FillsTheDefaultVersionAndProdidInPlace) {
    expectTrees({
        {"PRODID before VERSION, with parameters",
         inCalendar("A:1\r\nPRODID;X-P=p:-//A//B\r\nVERSION;X-V=v:2.1\r\n"),
         "0 C[VCALENDAR]\n0  P[VERSION][2.1]\n0   A[X-V][v]\n0  P[PRODID][-//A//B]\n"
         "0   A[X-P][p]\n0  P[A][1]\n"},
        {"a second VERSION line is a property of its own",
         inCalendar("VERSION:2.0\r\nVERSION:3.0\r\nPRODID:p\r\nPRODID:q\r\n"),
         "0 C[VCALENDAR]\n0  P[VERSION][2.0]\n0  P[PRODID][p]\n0  P[VERSION][3.0]\n"
         "0  P[PRODID][q]\n"},
        {"VERSION inside an event is an ordinary property",
         inCalendar("BEGIN:VEVENT\r\nVERSION:9\r\nEND:VEVENT\r\n"),
         calendarWithDefaults + "1 C[VEVENT]\n1  P[VERSION][9]\n"},
        {"VERSION after a nested block still fills the default",
         inCalendar("BEGIN:VEVENT\r\nEND:VEVENT\r\nVERSION:9\r\n"),
         "0 C[VCALENDAR]\n0  P[VERSION][9]\n0  P[PRODID][//Lexavo//Morvik//EN]\n1 C[VEVENT]\n"},
        {"each top-level block has its own defaults",
         inCalendar("VERSION:1\r\n") + inCalendar("PRODID:p\r\n"),
         "0 C[VCALENDAR]\n0  P[VERSION][1]\n0  P[PRODID][//Lexavo//Morvik//EN]\n"
         "0 C[VCALENDAR]\n0  P[VERSION][2.0]\n0  P[PRODID][p]\n"},
        {"a top-level block of another type", "BEGIN:VEVENT\r\nVERSION:9\r\nEND:VEVENT\r\n",
         "0 C[VEVENT]\n0  P[VERSION][9]\n"},
    });
}

TEST(Parser, KeepsNamesValuesAndParametersAsRead) {
    expectTrees({
        {"backslashes, case and spaces", inCalendar("Note;lang=EN: a\\,b\\;c\\n \r\n"),
         calendarWithDefaults + "0  P[Note][ a\\,b\\;c\\n ]\n0   A[lang][EN]\n"},
        {"quoted values hold ; : and , with their quotes",
         inCalendar("ATTENDEE;CN=\"Doe; Jane: Sales, North\";RSVP=TRUE:mailto:j@example.com\r\n"),
         calendarWithDefaults +
             "0  P[ATTENDEE][mailto:j@example.com]\n0   A[CN][\"Doe; Jane: Sales, North\"]\n"
             "0   A[RSVP][TRUE]\n"},
        {"empty names", inCalendar(":v\r\n;A=1:w\r\nX;;B:y\r\n"),
         calendarWithDefaults + "0  P[][v]\n0  P[][w]\n0   A[A][1]\n0  P[X][y]\n"
                                "0   A[<absent>][<absent>]\n0   A[B][<absent>]\n"},
        {"lower-case begin is a property", inCalendar("begin:vevent\r\nend:vevent\r\n"),
         calendarWithDefaults + "0  P[begin][vevent]\n0  P[end][vevent]\n"},
    });
}

// A lone CR leaves a CR inside a name, a parameter name or a type. The writers leave line breaks
// out of names, so the reader drops that CR too: a name reads as it will be written, and a line
// that would be written as BEGIN or END is read as one.
TEST(Parser, DropsCRsFromNamesParameterNamesAndTypes) {
    expectTrees({
        {"name and parameter name", inCalendar("SUM\rMARY;C\rN=a\rb:x\ry\r\n"),
         calendarWithDefaults + "0  P[SUMMARY][x\ry]\n0   A[CN][a\rb]\n"},
        {"type", inCalendar("BEGIN:VEV\rENT\r\nEND:VEVENT\r\n"),
         calendarWithDefaults + "1 C[VEVENT]\n"},
        {"BEGIN and END names", inCalendar("BEGIN\r:VALARM\r\nA:1\r\nEN\rD:VALARM\r\nB:2\r\n"),
         calendarWithDefaults + "0  P[B][2]\n1 C[VALARM]\n1  P[A][1]\n"},
    });
}

// ----- blocks -----

TEST(Parser, OpensAndClosesBlocks) {
    expectTrees({
        {"lines outside blocks have no effect",
         "A:1\r\n" + inCalendar("B:2\r\n") + "C:3\r\nEND:X\r\n" + inCalendar("") + "D:4\r\n",
         calendarWithDefaults + "0  P[B][2]\n" + calendarWithDefaults},
        {"an END with nothing open is ignored",
         "END:VCALENDAR\r\nEND:X\r\n" + inCalendar("A:1\r\n"),
         calendarWithDefaults + "0  P[A][1]\n"},
        {"END closes the innermost whatever its value",
         inCalendar("BEGIN:VEVENT\r\nEND:VTODO\r\nA:1\r\n"),
         calendarWithDefaults + "0  P[A][1]\n1 C[VEVENT]\n"},
        {"a nested VCALENDAR is a plain component",
         inCalendar("BEGIN:VCALENDAR\r\nA:1\r\nEND:VCALENDAR\r\n"),
         calendarWithDefaults + "1 C[VCALENDAR]\n1  P[A][1]\n"},
        {"parameters of BEGIN are not used; an empty type",
         inCalendar("BEGIN;X-A=1:VEVENT\r\nEND:VEVENT\r\nBEGIN:\r\nEND:\r\n"),
         calendarWithDefaults + "1 C[VEVENT]\n1 C[]\n"},
        {"several top-level blocks in text order", inCalendar("") + "BEGIN:VTODO\r\nEND:VTODO\r\n",
         calendarWithDefaults + "0 C[VTODO]\n"},
    });
}

// A line without a colon is a head with an empty value, never a block line; outside every block
// it is dropped.
TEST(Parser, LinesWithoutColonInsideABlockAreHeadsWithAnEmptyValue) {
    EXPECT_EQ(tree(inCalendar("BEGIN:VEVENT\r\nstray word\r\nBEGIN\r\nEND;A=1\r\nEND:VEVENT\r\n")),
              calendarWithDefaults + "1 C[VEVENT]\n1  P[stray word][]\n1  P[BEGIN][]\n"
                                     "1  P[END][]\n1   A[A][1]\n");
    EXPECT_EQ(tree("\r\nword\r\nBEGIN\r\n"), "");
}

// A blank line holds nothing; kept, it would be written as a lone ":", which readers refuse.
TEST(Parser, SkipsBlankLines) {
    const std::string text = "BEGIN:VCALENDAR\r\n\r\nBEGIN:VEVENT\r\nUID:1\r\n\r\n\n\x0B\r\n"
                             "END:VEVENT\r\n\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(tree(text), calendarWithDefaults + "1 C[VEVENT]\n1  P[UID][1]\n");
    EXPECT_EQ(LXICalendar::initWithString(text)->description(),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\nBEGIN:VEVENT\r\n"
              "UID:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST(Parser, LeavesUnclosedComponentsOnTheStack) {
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                         "BEGIN:VALARM\r\nEND:VALARM"));
    const auto object = document.objectAtIndex(0);
    const auto event = object->componentAtIndex(0);
    ASSERT_NE(document.parserStack(), nullptr);
    ASSERT_EQ(document.parserStack()->size(), 2u);
    EXPECT_EQ(document.parserStack()->at(0), object);
    EXPECT_EQ(document.parserStack()->at(1), event);
    EXPECT_EQ(document.peekParserObject(), event);
    EXPECT_EQ(event->UID(), "1");
    EXPECT_EQ(event->components()->size(), 1u);
    // The writer closes what the text left open.
    EXPECT_EQ(document.description(),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\nBEGIN:VEVENT\r\n"
              "UID:1\r\nBEGIN:VALARM\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// ----- the lists of a parse -----

TEST(Parser, EveryParseStartsFromNewLists) {
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"));
    const auto firstObjects = document.objects();
    const auto firstStack = document.parserStack();

    ASSERT_TRUE(document.parseWithString(inCalendar("A:1\r\n")));
    EXPECT_NE(document.objects(), firstObjects);
    EXPECT_NE(document.parserStack(), firstStack);
    EXPECT_EQ(tree(document), calendarWithDefaults + "0  P[A][1]\n");
    // The lists handed out before are not emptied: they are simply no longer the document's.
    EXPECT_EQ(firstObjects->size(), 1u);
    EXPECT_EQ(firstStack->size(), 2u);

    ASSERT_TRUE(document.parseWithString(""));
    ASSERT_NE(document.objects(), nullptr);
    ASSERT_NE(document.parserStack(), nullptr);
    EXPECT_TRUE(document.objects()->empty());
    EXPECT_TRUE(document.parserStack()->empty());
}

TEST(Parser, AbsentTextGivesFalseAndEmptiesTheDocument) {
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"));
    LXICalendarError error{"untouched", 7, {{"k", "v"}}};
    EXPECT_FALSE(document.parseWithString(std::nullopt, &error));
    ASSERT_NE(document.objects(), nullptr);
    ASSERT_NE(document.parserStack(), nullptr);
    EXPECT_TRUE(document.objects()->empty());
    EXPECT_TRUE(document.parserStack()->empty());
    // The error slot is never written.
    EXPECT_EQ(error.domain, "untouched");
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.userInfo.size(), 1u);
    EXPECT_TRUE(document.parseWithString("END:X\r\nBEGIN:\r\n:\r\n", &error));
    EXPECT_EQ(error.domain, "untouched");
}

// ----- a real invitation -----

TEST(Parser, ReadsEveryAttendeeOfAnInvitation) {
    const auto document =
        LXICalendar::initWithPath(std::string(MORVIK_TEST_DATA) + "/invitation.ics");
    ASSERT_EQ(document->objects()->size(), 1u);
    const auto events = document->objectAtIndex(0)->events();
    ASSERT_EQ(events.size(), 1u);
    std::vector<std::string> names;
    for (const auto& property : *events[0]->properties())
        if (property->isName(std::string("ATTENDEE")))
            names.push_back(property->parameterValueForName(std::string("CN")).value_or("-"));
    EXPECT_EQ(names, (std::vector<std::string>{"\"Doe; Jane\"", "\"Okafor, Chidi (Einkauf)\"",
                                               "\"Note: external\"",
                                               "\"Raum 3.12: Elbblick, 8 Pl\xC3\xA4tze\""}));
    EXPECT_EQ(events[0]->propertyAtIndex(1)->value(), "mailto:jane.doe@partner.example");
}

// ----- parameters held as read -----

namespace {

// Asks every property of the document for its parameter list.
void makeEveryParameterList(const LXICalendarComponent& component) {
    if (const auto& properties = component.properties())
        for (const auto& property : *properties)
            if (property) (void)property->parameters();
    if (const auto& components = component.components())
        for (const auto& child : *components)
            if (child) makeEveryParameterList(*child);
}

} // namespace

// A property read from text keeps its parameters as read until its list is asked for; the text
// written before and after that must be the same, also for heads the reader changes.
TEST(Parser, WritesParametersAsReadAndAsListedAlike) {
    std::string many = "X-MANY";
    for (int index = 0; index < 40; ++index)
        many += ";P" + std::to_string(index) + "=" + std::to_string(index);
    const std::vector<std::string> lines{
        "ATTENDEE;CN=\"Doe; Jane\";ROLE=CHAIR:mailto:j@example.com",
        "X;A=\"unbalanced;B=2:v",
        "X\"Q;A=\"x;y\":v",
        "X;;A=1;:v",
        "X;A;B=2:v",
        "X;A=a\rb;C\rD=1:v",
        "X;A=b=c=:v",
        "X;=;=v:w",
        "BEGIN;X=1",
        "END;X=1:",
        many + ":v",
    };
    for (const auto& line : lines) {
        const std::string text = "BEGIN:VEVENT\r\n" + line + "\r\nEND:VEVENT\r\n";
        const auto asRead = LXICalendar::initWithString(text);
        const auto listed = LXICalendar::initWithString(text);
        makeEveryParameterList(*listed->objectAtIndex(0));
        EXPECT_EQ(asRead->description(), listed->description()) << line;
        // Written again after the lists are made, the text is still the same.
        makeEveryParameterList(*asRead->objectAtIndex(0));
        EXPECT_EQ(asRead->description(), listed->description()) << line;
    }
}

// The list made from the line is the one the property writes from then on, and the one every
// later call hands out: edits through a kept handle are written.
TEST(Parser, EditsOfAParameterListMadeFromTheLineAreWritten) {
    const auto document =
        LXICalendar::initWithString("BEGIN:VEVENT\r\nATTENDEE;CN=A;ROLE=CHAIR:mailto:a@b.c\r\n"
                                    "END:VEVENT\r\n");
    const auto property = document->objectAtIndex(0)->propertyAtIndex(0);
    const auto list = property->parameters();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(property->parameters(), list);
    (*list)[0]->setValue(std::string("B"));
    list->push_back(LXICalendarParameter::initWithString(std::string("RSVP=TRUE")));
    EXPECT_EQ(property->description(), "ATTENDEE;CN=B;ROLE=CHAIR;RSVP=TRUE:mailto:a@b.c\r\n");

    const auto other =
        LXICalendar::initWithString("BEGIN:VEVENT\r\nX;A=1:v\r\nY;B=2:w\r\nEND:VEVENT\r\n");
    const auto x = other->objectAtIndex(0)->propertyAtIndex(0);
    const auto y = other->objectAtIndex(0)->propertyAtIndex(1);
    x->setParameters(nullptr);
    EXPECT_EQ(x->description(), "X:v\r\n");
    // A copy shares the list, as a copied handle would.
    LXICalendarProperty copy(*y);
    copy.parameters()->front()->setValue(std::string("3"));
    EXPECT_EQ(y->description(), "Y;B=3:w\r\n");
    EXPECT_EQ(copy.parameters(), y->parameters());
    x->removeParameterForName(std::string("A"));
    y->removeParameterForName(std::string("B"));
    EXPECT_EQ(other->description(), "BEGIN:VEVENT\r\nX:v\r\nY:w\r\nEND:VEVENT\r\n");
}

// Assigning over a property read from text replaces its kept parameters by the other's list,
// whether either list is made yet or not; a property assigned from itself keeps its own.
TEST(Parser, AssignmentOverAPropertyReadFromTextTakesTheOtherList) {
    const auto document = LXICalendar::initWithString(
        "BEGIN:VEVENT\r\nX;A=1:v\r\nY;B=2:w\r\nZ;C=3:u\r\nEND:VEVENT\r\n");
    const auto& event = *document->objectAtIndex(0);
    const auto x = event.propertyAtIndex(0), y = event.propertyAtIndex(1);
    const auto z = event.propertyAtIndex(2);
    *x = *y;
    EXPECT_EQ(x->parameters(), y->parameters());
    EXPECT_EQ(x->description(), "Y;B=2:w\r\n");
    *z = *event.propertyAtIndex(2);
    EXPECT_EQ(z->description(), "Z;C=3:u\r\n");
    const auto list = z->parameters();
    *z = *event.propertyAtIndex(2);
    EXPECT_EQ(z->parameters(), list);
    // Over a made list: the list is replaced, and the one before is left to its holders.
    *z = *x;
    EXPECT_EQ(z->parameters(), y->parameters());
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(document->description(),
              "BEGIN:VEVENT\r\nY;B=2:w\r\nY;B=2:w\r\nY;B=2:w\r\nEND:VEVENT\r\n");
}
