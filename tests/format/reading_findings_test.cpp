// The reading that says what it guessed: the same tree as the plain reading, and one finding,
// with its line, for each place where the reader had to guess.
#include <morvik/morvik.hpp>

#include "support/findings_shown.hpp"
#include "support/tree_dump.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>

namespace {

namespace fs = std::filesystem;

const std::string guesses = std::string(MORVIK_TEST_DATA) + "/lenient/guesses.ics";

std::string bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using Expected = morvik_test::ShownFinding;
using morvik_test::shown;

} // namespace

TEST(ReadingFindings, NamesEveryGuessOfAFixtureWithItsLine) {
    const std::vector<Expected> expected = {
        {"1", "byte-order mark: dropped"},
        {"1", "text outside every block: dropped"},
        {"4", "line without a colon: read with an empty value"},
        {"5", "empty name"},
        {"6", "name with characters left out: SUMMARY"},
        {"7", "parameter without \"=\": read as a name without a value"},
        {"10", "END of type 'VTODO' closes the block of type 'VEVENT'"},
        {"12", "END with no block open: ignored"},
        {"13", "block still open at the end of the text"},
    };
    LXICalendar fromFile, fromText, plain;
    LXICalendarFaults fileFindings, textFindings;
    ASSERT_TRUE(fromFile.parseWithPath(guesses, fileFindings));
    ASSERT_TRUE(fromText.parseWithString(bytesOf(guesses), textFindings));
    EXPECT_EQ(shown(fileFindings), expected);
    EXPECT_EQ(shown(textFindings), expected);
    // The logical line, unfolded, is the finding's content line.
    EXPECT_EQ(fileFindings[2].contentLine, "ORGANIZER;CN=Sixt SE");
    // Asking for findings changes nothing in what is read.
    ASSERT_TRUE(plain.parseWithPath(guesses));
    const auto tree = morvik_test::dumpDocument(plain, morvik_test::DumpMode::Exact);
    EXPECT_EQ(morvik_test::dumpDocument(fromFile, morvik_test::DumpMode::Exact), tree);
    EXPECT_EQ(morvik_test::dumpDocument(fromText, morvik_test::DumpMode::Exact), tree);
    EXPECT_EQ(fromFile.parserStack()->size(), 1u);
}

TEST(ReadingFindings, WellFormedTextHasNone) {
    LXICalendar document;
    LXICalendarFaults findings;
    ASSERT_TRUE(document.parseWithString(
        std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY;LANGUAGE=en:A\r\n long one\r\n"
                    "END:VEVENT\r\nEND:VCALENDAR\r\n\r\n"),
        findings));
    EXPECT_TRUE(findings.empty());
}

// A line number counts physical lines, so a fold before a guess moves it on; LF line ends count
// as CR LF ones.
TEST(ReadingFindings, CountsPhysicalLines) {
    LXICalendar document;
    LXICalendarFaults findings;
    document.parseWithString(std::string("BEGIN:A\nX:1\n 2\n 3\nno colon\r\nEND:B\n"), findings);
    EXPECT_EQ(shown(findings), (std::vector<Expected>{
                                   {"5", "line without a colon: read with an empty value"},
                                   {"6", "END of type 'B' closes the block of type 'A'"},
                               }));
}

// Every block still open at the end is a finding at its BEGIN line, outermost first, with the
// line as read: unfolded, without its line end, whether or not later blocks opened and closed.
TEST(ReadingFindings, NamesEveryUnclosedBlockAtItsBeginLine) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::uint64_t, std::string>> open;
    };
    const Case cases[] = {
        {"BEGIN:A\r\nBEGIN:B\r\n", {{1, "BEGIN:A"}, {2, "BEGIN:B"}}},
        {"BEGIN:A\nX:1\nBEGIN:B", {{1, "BEGIN:A"}, {3, "BEGIN:B"}}},
        {"BEGIN:A\r\nBEGIN:B\r\nEND:B\r\nBEGIN:C\r\n", {{1, "BEGIN:A"}, {4, "BEGIN:C"}}},
        {"BEGIN:VEV\r\n ENT\r\n\r\nBEGIN:X\r\n", {{1, "BEGIN:VEVENT"}, {4, "BEGIN:X"}}},
        // A folded block closed between two others that stay open.
        {"BEGIN:A\r\n B\r\nBEGIN:C\r\n D\r\nEND:CD\r\nBEGIN:E\r\n\tF\r\n",
         {{1, "BEGIN:AB"}, {6, "BEGIN:EF"}}},
        // A closed calendar object before the open one, and blank lines between.
        {"BEGIN:A\r\nEND:A\r\n\r\n\nBEGIN:B\nBEGIN:C\r\n", {{5, "BEGIN:B"}, {6, "BEGIN:C"}}},
    };
    for (const auto& c : cases) {
        LXICalendar document;
        LXICalendarFindings findings;
        document.parseWithString(c.text, findings);
        ASSERT_EQ(findings.size(), c.open.size()) << c.text;
        for (std::size_t index = 0; index < findings.size(); ++index) {
            const auto finding = findings.at(index);
            EXPECT_EQ(finding.line, c.open[index].first) << c.text;
            EXPECT_EQ(finding.contentLine, c.open[index].second) << c.text;
            EXPECT_EQ(finding.reason, "block still open at the end of the text") << c.text;
        }
        // The stack holds the open blocks themselves, outermost first: the last calendar
        // object, then each one's last child.
        const auto& stack = *document.parserStack();
        ASSERT_EQ(stack.size(), c.open.size()) << c.text;
        for (std::size_t index = 0; index < stack.size(); ++index) {
            const auto& holder =
                index == 0 ? document.objects()->back() : stack[index - 1]->components()->back();
            EXPECT_EQ(stack[index], holder) << c.text;
            EXPECT_EQ(stack[index]->type(), c.open[index].second.substr(6)) << c.text;
        }
    }
}

// A finding's reason and content line are kept whole beside its neighbours', however long.
TEST(ReadingFindings, KeepsLongReasonsAndLinesWhole) {
    const std::string type(300, 'B');
    LXICalendar document;
    LXICalendarFindings findings;
    document.parseWithString("END:X\r\nBEGIN:A\r\nEND:" + type + "\r\nno colon\r\n", findings);
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings.at(0).contentLine, "END:X");
    EXPECT_EQ(findings.at(0).reason, "END with no block open: ignored");
    EXPECT_EQ(findings.at(1).line, 3u);
    EXPECT_EQ(findings.at(1).contentLine, "END:" + type);
    EXPECT_EQ(findings.at(1).reason, "END of type '" + type + "' closes the block of type 'A'");
    EXPECT_EQ(findings.back().contentLine, "no colon");
    EXPECT_EQ(findings.back().reason, "text outside every block: dropped");
}

// Runs of findings with the same texts keep them once: each finding of a run, its first, its
// middle and its last, still says its own line, its content line and its own kind's reason,
// also where two kinds share the texts.
TEST(ReadingFindings, KeepsEachFindingOfARunOfTheSameLine) {
    const std::string unopened = "END with no block open: ignored";
    const std::string outside = "text outside every block: dropped";
    const std::string mismatched = "END of type 'Y' closes the block of type 'V'";
    const std::string unclosed = "block still open at the end of the text";
    const std::vector<std::tuple<std::uint64_t, std::string, std::string>> expected = {
        {1, "END:X", unopened},    {2, "END:X", unopened},
        {3, "END:X", unopened},    {4, "END:Y", unopened},
        {5, "END:X", unopened},    {6, "X", outside},
        {7, "X", outside},         {9, "X", "line without a colon: read with an empty value"},
        {11, "END:Y", mismatched}, {13, "END:Y", mismatched},
        {14, "END:Y", mismatched}, {15, "END:Y", unopened},
        {16, "BEGIN:V", unclosed}, {17, "BEGIN:V", unclosed},
    };
    LXICalendar document;
    LXICalendarFindings findings;
    document.parseWithString("END:X\r\nEND:X\r\nEND:X\r\nEND:Y\r\nEND:X\r\nX\r\nX\r\nBEGIN:V\r\n"
                             "X\r\nBEGIN:V\r\nEND:Y\r\nBEGIN:V\r\nEND:Y\r\nEND:Y\r\nEND:Y\r\n"
                             "BEGIN:V\r\nBEGIN:V\r\n",
                             findings);
    ASSERT_EQ(findings.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto finding = findings.at(index);
        EXPECT_EQ(finding.line, std::get<0>(expected[index])) << index;
        EXPECT_EQ(finding.contentLine, std::get<1>(expected[index])) << index;
        EXPECT_EQ(finding.reason, std::get<2>(expected[index])) << index;
    }
}

// Bytes that are not UTF-8: a caller's text is still read and the place is a finding; a file
// is refused, with the place as its one finding, and one that cannot be read says why.
TEST(ReadingFindings, SaysWhereUTF8BreaksAndWhyAFileIsRefused) {
    const std::string latin1 = "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xE9\r\nEND:VCALENDAR\r\n";
    LXICalendar document;
    LXICalendarFaults findings;
    EXPECT_TRUE(document.parseWithString(latin1, findings));
    EXPECT_EQ(shown(findings),
              (std::vector<Expected>{{"2", "not valid UTF-8 at byte 12 of the line"}}));
    EXPECT_EQ(document.objectAtIndex(0)->propertyValueForName("SUMMARY"), "Caf\xE9");

    const fs::path file = fs::temp_directory_path() / "morvik-findings-latin1.ics";
    std::ofstream(file, std::ios::binary) << latin1;
    findings.clear();
    EXPECT_FALSE(document.parseWithPath(file.string(), findings));
    fs::remove(file);
    EXPECT_EQ(shown(findings),
              (std::vector<Expected>{{"2", "not valid UTF-8 at byte 12 of the line"}}));
    EXPECT_TRUE(document.objects()->empty());

    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {"/nonexistent/morvik.ics", "cannot be read: No such file or directory"},
        {fs::temp_directory_path().string(), "cannot be read: Is a directory"},
        {"/dev/null", "cannot be read: Not a regular file"},
        {"", "cannot be read: No such file or directory"},
    };
    for (const auto& r : refused) {
        findings.clear();
        EXPECT_FALSE(document.parseWithPath(r.path, findings)) << r.path;
        EXPECT_EQ(shown(findings), (std::vector<Expected>{{"0", r.reason}})) << r.path;
        EXPECT_FALSE(findings.at(0).contentLine);
    }
}
