// The morvik command's behaviour, seen from outside: what it writes, where, and with what status.
#include <morvik/morvik.hpp>

#include "run_command.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdlib.h>

namespace fs = std::filesystem;
using morvik_test::runMorvik;

namespace {

// The build supplies this path as a macro. Fixtures read through it are shared by the tests, so a
// test that rewrites a file works on a copy from copyOfFixture instead.
const std::string DataFolder = MORVIK_COMMAND_DATA;

// Binary mode keeps CR LF as two bytes, so comparisons are exact. A file that cannot be opened
// yields an empty string and no error, so a missing file shows up as a mismatch with the expected
// text.
std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a command
// started next sees all the bytes. An existing file is replaced.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The text with every LF turned into the CR LF the writer ends lines with.
std::string crlf(const std::string& text) {
    // The text must have bare LF line ends, as a CR already there is kept: "a\r\n" would become
    // "a\r\r\n".
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A directory is listed in no fixed order, so the paths are sorted to make the tests visit them
// alike on every machine. Subfolders are not entered, and the extension has to be ".ics" in lower
// case.
std::vector<fs::path> bundledExamples() {
    std::vector<fs::path> examples;
    for (const auto& entry : fs::directory_iterator(MORVIK_EXAMPLES))
        if (entry.path().extension() == ".ics") examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    return examples;
}

// getline drops the LF and gives no extra entry after a final one, so "a\nb\n" makes two lines and
// an empty text none. A CR before the LF stays in the line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Each test works in a folder of its own, removed afterwards.
class Command : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's in the buffer itself, so the pattern has to be a writable
    // string and holds the folder's real name afterwards. If it fails, the ASSERT leaves SetUp
    // before folder_ is set, and googletest skips the test's body.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvik-command-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // Runs after a failed test too. Symbolic links in the folder are removed as links, without
    // following them to what they point at.
    void TearDown() override { fs::remove_all(folder_); }

    // A copy of a fixture in the test's folder.
    fs::path copyOfFixture(const std::string& name) {
        // copy_file throws if the target exists, so a test can copy a given fixture once; a
        // missing fixture throws as well, which googletest reports as a failure.
        const fs::path copy = folder_ / name;
        fs::copy_file(fs::path(DataFolder) / name, copy);
        return copy;
    }
    // Lists everything directly in the folder, names starting with a dot included, so a temporary
    // file that a command leaves behind shows up in the comparison. Sorting makes the result
    // comparable with a literal list.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// What the library writes for meeting.ics, byte for byte. The DESCRIPTION line is folded after 75
// bytes, the most RFC 5545 allows before the line break: the cut falls inside "next", leaving "n"
// on the first line and "ext" after the one space that marks a continuation. That space belongs to
// the fold and not to the text. The raw string opens directly before BEGIN, because a line break
// there would become an empty first line.
const std::string MeetingAsWritten = crlf(R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Example//Team//EN
BEGIN:VEVENT
UID:planning-1@example.com
DTSTART:20240108T090000Z
SUMMARY:Weekly planning
ATTENDEE;CN="Doe; Jane";PARTSTAT=ACCEPTED:mailto:jane@example.com
ATTENDEE;CN=Bob:mailto:bob@example.com
DESCRIPTION:Agenda: review what the last sprint left open\, then plan the n
 ext one\; who takes which ticket
END:VEVENT
END:VCALENDAR
)");
// The meeting with the DTSTAMP every event needs: a calendar with nothing to report.
const std::string CompleteMeeting = [] {
    // MeetingAsWritten is defined above in the same file, so it is already built when this
    // initializer runs; moving this constant above it would copy a string not yet constructed.
    std::string text = MeetingAsWritten;
    const std::string uid = "UID:planning-1@example.com\r\n";
    // The new line goes in directly after the UID line, CR LF included. MeetingAsWritten therefore
    // has to contain that UID line exactly as spelled here, since the position found is used as it
    // is.
    return text.insert(text.find(uid) + uid.size(), "DTSTAMP:20240101T000000Z\r\n");
}();

// Checks that help, asked for in either spelling, goes to standard output with status 0, and that
// the text mentions the listed fragments. These are substrings, so the wording around them can
// change without breaking the test.
TEST_F(Command, HelpDescribesEveryCommandAndOption) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> mentions;
    };
    // The stats case gives a file name before --help: help has to win over reading x.ics, which
    // would otherwise fail with status 1.
    const std::vector<Case> cases = {
        {{"--help"},
         {"Usage: morvik COMMAND", "cat", "fmt", "events", "new", "stats", "--version"}},
        {{"-h"}, {"Usage: morvik COMMAND"}},
        {{"cat", "--help"}, {"Usage: morvik cat FILE...", "'-'", "--help"}},
        {{"fmt", "-h"}, {"Usage: morvik fmt FILE...", "atomically", "--help"}},
        {{"events", "--help"},
         {"Usage: morvik events [--strict] FILE...", "START", "SUMMARY", "UID"}},
        {{"new", "--help"},
         {"Usage: morvik new event|todo|journal", "--summary S", "--start T", "--end T",
          "-o, --output FILE", "--help"}},
        {{"stats", "x.ics", "--help"}, {"Usage: morvik stats FILE...", "--help"}},
        {{"freebusy", "--help"},
         {"Usage: morvik freebusy --from T --to T", "BUSY-TENTATIVE", "BUSY-UNAVAILABLE"}},
    };
    for (const auto& c : cases) {
        // Uses the first and last argument as the label, so a case needs at least one argument.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const auto result = runMorvik(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        for (const auto& mention : c.mentions)
            EXPECT_NE(result.out.find(mention), std::string::npos) << mention;
    }
    EXPECT_EQ(runMorvik({"--version"}).out, "morvik 1.0\n");
}

// Compares whole outputs, so line ends, folding and parameter quoting are all pinned. With two
// inputs the documents follow one another with nothing between them.
TEST_F(Command, CatWritesTheDocumentsAsTheLibraryWritesThem) {
    const std::string meeting = DataFolder + "/meeting.ics";
    const auto one = runMorvik({"cat", meeting});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.out, MeetingAsWritten);

    // Standard input and several files, in the order given.
    const auto two = runMorvik({"cat", meeting, "-"}, {.input = readBytes(meeting)});
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out, MeetingAsWritten + MeetingAsWritten);
}

// Holds the command against the library: both read the same example, and the counts and texts
// expected come from the library's document instead of being written out. A new example is covered
// as soon as it is in the folder.
TEST_F(Command, EveryCommandReadsEveryBundledExample) {
    const auto examples = bundledExamples();
    // Without this, an empty examples folder would let the loop run zero times and the test pass
    // without checking anything.
    ASSERT_FALSE(examples.empty());
    for (const auto& example : examples) {
        SCOPED_TRACE(example.string());
        const auto document = LXICalendar::initWithPath(example.string());

        const auto cat = runMorvik({"cat", example.string()});
        EXPECT_EQ(cat.status, 0);
        EXPECT_EQ(cat.err, "");
        EXPECT_EQ(cat.out, document->description());

        // One row per event and to-do directly inside a calendar object, ordered by start.
        std::size_t expectedRows = 0;
        for (const auto& object : *document->objects())
            expectedRows += object->events().size() + object->todos().size();
        const auto events = runMorvik({"events", example.string()});
        EXPECT_EQ(events.status, 0);
        EXPECT_EQ(events.err, "");
        const auto rows = linesOf(events.out);
        EXPECT_EQ(rows.size(), expectedRows);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // Two tabs mean exactly three columns: start, summary and UID. A tab or line break let
            // through from a summary would break the count here or the row count above.
            EXPECT_EQ(std::count(rows[k].begin(), rows[k].end(), '\t'), 2) << rows[k];
            const auto start = rows[k].substr(0, rows[k].find('\t'));
            // Starts are compared as text, which agrees with time order for these fixed-width
            // forms: "20240108" sorts before "20240108T100000Z", being its prefix. Rows without a
            // start come last and are skipped.
            if (k > 0 && !start.empty()) {
                const auto before = rows[k - 1].substr(0, rows[k - 1].find('\t'));
                EXPECT_LE(before, start);
            }
        }

        const auto stats = runMorvik({"stats", example.string()});
        EXPECT_EQ(stats.status, 0);
        EXPECT_EQ(stats.err, "");
        // The name is matched with its indent and the space after it but without the count, which
        // differs between examples.
        EXPECT_NE(stats.out.find("  VCALENDAR "), std::string::npos) << stats.out;

        // fmt rewrites its argument, so it gets a copy and the bundled example stays as it is. The
        // result has to equal what cat printed, since both are compared with the same
        // description().
        const fs::path copy = folder_ / example.filename();
        fs::copy_file(example, copy);
        const auto fmt = runMorvik({"fmt", copy.string()});
        EXPECT_EQ(fmt.status, 0);
        EXPECT_EQ(fmt.err, "");
        EXPECT_EQ(readBytes(copy), document->description());
    }
}

TEST_F(Command, EventsListsEventsAndTodosByStart) {
    // Standard input gives a second calendar whose events sort among those of the file.
    const std::string second = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:from-input\r\n"
                               "DTSTART:20240109T000000Z\r\nSUMMARY:Early call\r\n"
                               "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:floating\r\n"
                               "DTSTART:20240109T070000\r\n"
                               "SUMMARY:Breakfast\\, then\\; talks\\nand \\\\o/\r\n"
                               "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:unreadable\r\n"
                               "DTSTART:2024-01-08\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
                               "UID:mars\r\nDTSTART;TZID=Mars/Olympus:20240108T120000\r\n"
                               "END:VEVENT\r\nBEGIN:VTODO\r\nUID:todo-due\r\n"
                               "DUE:20240108T100000Z\r\nSUMMARY:Due soon\r\nEND:VTODO\r\n"
                               "END:VCALENDAR\r\n";
    const auto result = runMorvik({"events", DataFolder + "/events.ics", "-"}, {.input = second});
    // A zone name that resolves to nothing and a DTSTART that does not read are no errors to this
    // command: the rows are still listed, the status is 0 and standard error stays empty.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Rows go by the instant of their start: a UTC start as read (hour 24, which only the UTC
    // date getter reads, is hour 00 of that day), a zoned one in UTC; dates, floating times and
    // a TZID that names no zone are read in UTC and shown as written; a start that does not
    // read sorts with the missing ones; a to-do without DTSTART starts at its DUE, as morvik
    // occurrences lists it. TEXT is shown decoded. Journals and components nested in events are
    // not listed.
    EXPECT_EQ(result.out, "20240107T000000Z\tMidnight release\tmidnight\n"
                          "20240108\tOffsite\tall-day\n"
                          "20240108T100000Z\tDue soon\ttodo-due\n"
                          "20240108T120000\t\tmars\n"
                          "20240109T000000Z\tEarly call\tfrom-input\n"
                          "20240109T070000\tBreakfast, then; talks and \\o/\tfloating\n"
                          "20240109T080000Z\tStand-up in Oslo\tlocal\n"
                          "20240110T120000Z\tLate review\tlate\n"
                          "\tFile the report\ttodo-without-start\n"
                          "2024-01-08\t\tunreadable\n");
}

TEST_F(Command, FreebusyPrintsTheMergedBusyTimeOfEveryFile) {
    // Wraps component text in a calendar with VERSION and PRODID. The text passed in has to end
    // each of its lines with CR LF itself, as has the times argument of the helper below.
    const auto calendar = [](const std::string& events) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + events +
               "END:VCALENDAR\r\n";
    };
    const auto event = [](const std::string& uid, const std::string& times) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\n" + times +
               "END:VEVENT\r\n";
    };
    // A name that JSON has to escape.
    const auto path = (folder_ / "busy \"1\".ics").string();
    // Event a is busy from 09:00 to 11:00 and b tentatively from 14:00 to 15:00, so that one file
    // holds two kinds of busy time.
    writeBytes(path, calendar(event("a", "DTSTART:20240110T090000Z\r\nDURATION:PT2H\r\n") +
                              event("b", "DTSTART:20240110T140000Z\r\nDURATION:PT1H\r\n"
                                         "STATUS:TENTATIVE\r\n")));
    // The second calendar, on standard input, overlaps the first one's busy hours.
    const auto result =
        runMorvik({"freebusy", "--from", "20240110", "--to", "20240111", path, "-"},
                  {.input = calendar(event("c", "DTSTART:20240110T100000Z\r\nDURATION:PT2H\r\n"))});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const auto start = result.out.find("BEGIN:VFREEBUSY");
    // The search begins at the VFREEBUSY block, and the comparison at its DTSTART, so the lines
    // before that one, whatever they hold, do not take part.
    const auto stamp = result.out.find("DTSTART:", start);
    // If the block is missing, the search that starts from it finds nothing either, and substr
    // would throw on that position. The ASSERT ends the test with a clear failure first.
    ASSERT_NE(start, std::string::npos);
    // Event a, 09:00 to 11:00, and c from standard input, 10:00 to 12:00, merge into 09:00 to
    // 12:00. The tentative period has its own FBTYPE and so its own line. That line is folded
    // after 75 bytes, which splits 150000Z into "15000" and "0Z". The two dates given as the range
    // come back as midnights in UTC.
    EXPECT_EQ(result.out.substr(stamp),
              "DTSTART:20240110T000000Z\r\nDTEND:20240111T000000Z\r\n"
              "FREEBUSY;FBTYPE=BUSY;VALUE=PERIOD:20240110T090000Z/20240110T120000Z\r\n"
              "FREEBUSY;FBTYPE=BUSY-TENTATIVE;VALUE=PERIOD:20240110T140000Z/20240110T15000\r\n"
              " 0Z\r\nEND:VFREEBUSY\r\nEND:VCALENDAR\r\n");
    // Leaving out --to is a mistake in the command line, hence status 2, although the file itself
    // could be read.
    EXPECT_EQ(runMorvik({"freebusy", "--from", "20240110", path}).status, 2);
    // With --json, each file's periods are objects of their own, sorted by start.
    const auto json =
        runMorvik({"freebusy", "--json", "--from", "20240110", "--to", "20240111", path, "-"},
                  {.input = calendar(event("c", "DTSTART:20240110T100000Z\r\nDURATION:PT2H\r\n"))});
    EXPECT_EQ(json.status, 0);
    // A real JSON parser reads the output, so the quotes in the file's name have to be escaped
    // correctly: Python prints the plain name again, and badly escaped output would leave nothing
    // to compare.
    const auto readBack = morvik_test::runPython(
        "import json,sys\n"
        "for l in sys.stdin.buffer:\n"
        "    o = json.loads(l)\n"
        "    print(o['startUtc'], o['startIso'], o['endUtc'], o['endIso'], o['fbtype'],\n"
        "          o['file'], sep='|')\n",
        json.out);
    // Unlike the calendar output, the periods are not merged across files: 09:00 to 11:00 and
    // 10:00 to 12:00 both appear although they overlap, as each carries the file it came from.
    // Standard input is named in words, not as "-".
    EXPECT_EQ(readBack.out, "20240110T090000Z|2024-01-10T09:00:00+00:00|20240110T110000Z|"
                            "2024-01-10T11:00:00+00:00|BUSY|" +
                                path +
                                "\n"
                                "20240110T100000Z|2024-01-10T10:00:00+00:00|20240110T120000Z|"
                                "2024-01-10T12:00:00+00:00|BUSY|standard input\n"
                                "20240110T140000Z|2024-01-10T14:00:00+00:00|20240110T150000Z|"
                                "2024-01-10T15:00:00+00:00|BUSY-TENTATIVE|" +
                                path + "\n")
        << json.out << readBack.err;
}

// The total of 10 is the sum of the rows, 1 + 2 + 5 + 1 + 1, so the VCALENDAR objects count as
// components too, as does the VALARM nested in another component. Types are listed alphabetically
// with their counts aligned.
TEST_F(Command, StatsCountsComponentsByTypeAndProperties) {
    const auto result =
        runMorvik({"stats", DataFolder + "/events.ics", DataFolder + "/meeting.ics"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Each calendar object holds VERSION and PRODID, given in the file or not.
    EXPECT_EQ(result.out, "components  10\n"
                          "  VALARM    1\n"
                          "  VCALENDAR 2\n"
                          "  VEVENT    5\n"
                          "  VJOURNAL  1\n"
                          "  VTODO     1\n"
                          "properties  27\n");

    // A type that differs only by a space or a control character is shown quoted, apart.
    const auto apart = runMorvik({"stats", "-"}, {.input = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT \r\n"
                                                           "END:VEVENT\r\nBEGIN:VEVENT\r\n"
                                                           "END:VEVENT\r\nEND:VCALENDAR\r\n"});
    // The input gives neither VERSION nor PRODID, so the two properties counted are those the
    // calendar object holds by default. The quoted name sorts first because a quotation mark comes
    // before letters.
    EXPECT_EQ(apart.out, "components  3\n"
                         "  \"VEVENT \" 1\n"
                         "  VCALENDAR 1\n"
                         "  VEVENT    1\n"
                         "properties  2\n");
}

TEST_F(Command, FmtRewritesInPlaceKeepingPermissionsAndLinks) {
    const fs::path file = copyOfFixture("meeting.ics");
    // Owner read and write plus group read is set on purpose: a rewrite that put a new file in
    // place without carrying the mode over would usually end up with other permissions.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = folder_ / "link.ics";
    // The link's target is a bare file name, which the system resolves against the folder the link
    // is in.
    fs::create_symlink(file.filename(), link);

    const auto result = runMorvik({"fmt", link.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    // The bytes are read through the real file, not the link. Together with the next check this
    // shows that the link was followed: replacing the link itself would leave the old text here
    // and a regular file in the link's place.
    EXPECT_EQ(readBytes(file), MeetingAsWritten);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Just the two names may remain, so a temporary file used for the rewrite has to be gone.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"link.ics", "meeting.ics"}));
}

TEST_F(Command, FmtLeavesTheFileUntouchedWhenItCannotWrite) {
    const fs::path file = copyOfFixture("meeting.ics");
    const std::string before = readBytes(file);
    // The run is set up so that files cannot grow, which makes the write fail after the reading
    // went well. "File too large" is the system's own text for that error.
    const auto result = runMorvik({"fmt", file.string()}, {.input = "", .noFileGrowth = true});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvik: cannot write " + file.string() + ": File too large\n");
    // A failed write must cost nothing: the old bytes are all there, neither cut short nor partly
    // replaced, and no half-written temporary file is left beside them.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"meeting.ics"});
}

TEST_F(Command, FmtReadsEveryFileBeforeRewritingAny) {
    const fs::path file = copyOfFixture("meeting.ics");
    const std::string before = readBytes(file);
    // The order matters: the readable file comes first, so a command that handled files one by one
    // would have rewritten it before noticing that the second is missing.
    const auto result = runMorvik({"fmt", file.string(), (folder_ / "missing.ics").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(Command, NewMakesOneComponentOfTheKind) {
    struct Case {
        std::string kind;
        std::string type;
        std::string endName;
    };
    // An empty endName marks a kind without an end: a journal entry takes no --end, and passing it
    // would be refused with status 2.
    const std::vector<Case> cases = {
        {"event", "VEVENT", "DTEND"}, {"todo", "VTODO", "DUE"}, {"journal", "VJOURNAL", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The two ways to give a value are both used: as the next argument for --summary and after
        // an equals sign for --start.
        std::vector<std::string> arguments{"new", c.kind, "--summary", "Plan; the \"week\"",
                                           "--start=20240108T090000Z"};
        if (!c.endName.empty()) arguments.insert(arguments.end(), {"--end", "20240108T100000Z"});
        const auto result = runMorvik(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");

        // The output is read back by the library instead of compared as text, because the UID and
        // the DTSTAMP differ from run to run. The size checks are ASSERTs since the lines after
        // them index into the lists.
        const auto document = LXICalendar::initWithString(result.out);
        ASSERT_EQ(document->objects()->size(), 1u);
        const auto calendar = document->objectAtIndex(0);
        EXPECT_EQ(calendar->prodid(), LXICalendarObject::DefaultProdid);
        ASSERT_EQ(calendar->components()->size(), 1u);
        const auto component = calendar->componentAtIndex(0);
        EXPECT_EQ(component->type(), c.type);
        // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
        EXPECT_EQ(component->UID()->size(), 36u);
        EXPECT_TRUE(component->dateTimeStamp().has_value());
        // propertyTextForName gives the decoded text, so the semicolon appears without the
        // backslash that the file has before it. The dates below are compared as raw values, which
        // need no decoding.
        EXPECT_EQ(component->propertyTextForName(std::string("SUMMARY")), "Plan; the \"week\"");
        EXPECT_EQ(component->propertyValueForName(std::string("DTSTART")), "20240108T090000Z");
        if (!c.endName.empty()) {
            EXPECT_EQ(component->propertyValueForName(c.endName), "20240108T100000Z");
        }
    }
}

// Each TEXT option takes the text as people write it; the file holds it escaped.
TEST_F(Command, NewWritesTextOptionsEscaped) {
    // The description holds a real line break and a single backslash, after the C++ escapes are
    // resolved. In the file the break becomes a backslash and an n, and the backslash is doubled.
    const auto result =
        runMorvik({"new", "event", "--summary", "Lunch; then, talks", "--description",
                   "Two\nlines, C:\\temp", "--location", "Room 1"});
    EXPECT_EQ(result.status, 0);
    // The CR LF on both sides makes this a match of the whole line, so nothing can precede the
    // name or follow the text.
    EXPECT_NE(result.out.find("\r\nSUMMARY:Lunch\\; then\\, talks\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("\r\nDESCRIPTION:Two\\nlines\\, C:\\\\temp\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("\r\nLOCATION:Room 1\r\n"), std::string::npos);
    // The byte E9 is an accented e in Latin-1 but not valid UTF-8 when it stands alone. Coming
    // from an argument, it is a usage error with status 2; in a file that is read, the same byte
    // gives status 1.
    const auto invalid = runMorvik({"new", "todo", "--location", "Caf\xE9"});
    EXPECT_EQ(invalid.status, 2);
    EXPECT_NE(invalid.err.find("--location is not valid UTF-8"), std::string::npos);
}

// --zone writes the times on the zone's clock, a UTC time moved onto it, with the zone's
// VTIMEZONE for the years they lie in.
TEST_F(Command, NewWritesTimesInTheZoneWithItsVTimeZone) {
    // The start has no Z and is taken as Berlin's wall clock, staying 09:00. The end is in UTC and
    // is moved: 10:00Z plus the two hours of summer time is 12:00. The zone block has to bring
    // both CEST and CET, although both times lie in summer.
    const auto result = runMorvik({"new", "event", "--zone", "Europe/Berlin", "--start",
                                   "20250704T090000", "--end", "20250704T100000Z"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* line :
         {"\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n", "\r\nTZNAME:CEST\r\n",
          "\r\nTZNAME:CET\r\n", "\r\nDTSTART;TZID=Europe/Berlin:20250704T090000\r\n",
          "\r\nDTEND;TZID=Europe/Berlin:20250704T120000\r\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line;
    const auto document = LXICalendar::initWithString(result.out);
    const auto event = document->objectAtIndex(0)->events().front();
    const LXICalendarTimeZoneResolver resolver(document->objectAtIndex(0));
    // Reads the zone back through the resolver for the written calendar: on 4 July 2025 it has to
    // be two hours ahead of UTC, the offset used for the end time above.
    EXPECT_EQ(resolver.timeZoneForTZID("Europe/Berlin")
                  ->offsetAt(std::chrono::sys_days{std::chrono::year{2025} / 7 / 4}),
              std::chrono::hours{2});
}

// repair rewrites each file in place and lists each repair; with --stdout the text goes out
// and the list to standard error.
TEST_F(Command, RepairRewritesInPlaceOrPrints) {
    const fs::path file = folder_ / "bare.ics";
    // DTSTART is the seventh line and holds a date without VALUE=DATE, the one thing to repair;
    // the messages below name that line.
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\n"
                             "UID:1\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:20250301\r\n"
                             "END:VEVENT\r\nEND:VCALENDAR\r\n";
    {
        // The inner block closes the stream, so the text is on disk before the command opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    // --stdout has to run first and leave the file alone: the in-place run after it then finds the
    // same fault, and its list, now on standard output, can be compared with the one printed here
    // to standard error.
    const auto printed = runMorvik({"repair", "--stdout", file.string()});
    EXPECT_EQ(printed.status, 0);
    EXPECT_NE(printed.out.find("\r\nDTSTART;VALUE=DATE:20250301\r\n"), std::string::npos);
    EXPECT_EQ(printed.err, file.string() + ":7: repaired: DTSTART is a date: VALUE=DATE added\n");
    const auto inPlace = runMorvik({"repair", file.string()});
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_EQ(inPlace.out, printed.err);
    EXPECT_EQ(LXICalendar::initWithPath(file.string())->description(), printed.out);
    // A repaired file has nothing left to repair, so a second run reports nothing.
    const auto again = runMorvik({"repair", file.string()});
    EXPECT_EQ(again.out, "");
    // A zone name that leads nowhere cannot be repaired, so it is listed as such at its line and
    // the status becomes 1. Standard input is named "-" in these messages.
    const auto unrepaired = runMorvik(
        {"repair", "-"}, {.input = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Nowhere:"
                                   "20250301T090000\r\nUID:1\r\nDTSTAMP:20250101T000000Z\r\n"
                                   "END:VEVENT\r\nEND:VCALENDAR\r\n"});
    EXPECT_EQ(unrepaired.status, 1);
    EXPECT_NE(unrepaired.err.find("-:3: not repaired: TZID 'Nowhere'"), std::string::npos)
        << unrepaired.err;
}

// With -o nothing goes to standard output, and the folder holds the new file alone, without a
// temporary one beside it.
TEST_F(Command, NewWritesToAFileOnlyWithOutput) {
    const fs::path file = folder_ / "new.ics";
    const auto result = runMorvik({"new", "todo", "-o", file.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const auto document = LXICalendar::initWithPath(file.string());
    ASSERT_EQ(document->objects()->size(), 1u);
    EXPECT_EQ(document->objectAtIndex(0)->todos().size(), 1u);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"new.ics"});
}

// check reports each fault as FILE:LINE: SEVERITY: message (SECTION) [CODE], like a compiler's
// diagnostics, and its status says whether it found an error.
TEST_F(Command, CheckReportsEveryFaultWithItsLineAndRule) {
    const std::string guesses = MORVIK_TEST_DATA "/lenient/guesses.ics";
    // A file that cannot be read does not stop the check: it becomes a finding on standard output
    // after those of the first file, and standard error stays empty. Other commands report the
    // same failure on standard error.
    const auto found = runMorvik({"check", guesses, "x.ics"});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.err, "");
    // The reading's findings and the checks' of what it read, in line order: TZID=X names no
    // zone, and the blocks lack what their rules require.
    const std::vector<std::string> expected = {
        ":1: warning: byte-order mark: dropped (RFC 5545 3.1.4) [byte-order-mark]",
        ":1: error: text outside every block: dropped (RFC 5545 3.4) [outside-block]",
        ":2: error: VCALENDAR has no PRODID (RFC 5545 3.6) [missing-property]",
        ":2: error: VCALENDAR has no VERSION (RFC 5545 3.6) [missing-property]",
        ":3: error: VEVENT has no DTSTAMP (RFC 5545 3.6.1) [missing-property]",
        ":3: error: VEVENT has no UID (RFC 5545 3.6.1) [missing-property]",
        ":4: error: line without a colon: read with an empty value (RFC 5545 3.1) [no-colon]",
        ":4: error: ORGANIZER has an empty value (RFC 5545 3.8.4.3) [empty-value]",
        ":5: error: empty name (RFC 5545 3.1) [empty-name]",
        ":6: error: name with characters left out: SUMMARY (RFC 5545 3.1) [invalid-name]",
        ":7: error: parameter without \"=\": read as a name without a value (RFC 5545 3.2) "
        "[parameter-without-value]",
        ":7: error: TZID 'X' names no time zone: read as floating (RFC 5545 3.2.19) "
        "[unknown-tzid]",
        ":10: error: END of type 'VTODO' closes the block of type 'VEVENT' (RFC 5545 3.6) "
        "[mismatched-end]",
        ":12: error: END with no block open: ignored (RFC 5545 3.4) [unopened-end]",
        ":13: error: block still open at the end of the text (RFC 5545 3.4) [unclosed-block]",
        ":13: error: top-level VTODO outside a VCALENDAR (RFC 5545 3.4) [not-vcalendar]",
        ":13: error: VTODO has no DTSTAMP (RFC 5545 3.6.2) [missing-property]",
    };
    // Findings start with the path as it was given on the command line, so it is put before each
    // expected line. The unreadable file's finding has no line number.
    std::string text;
    for (const auto& line : expected)
        text += guesses + line + "\n";
    EXPECT_EQ(found.out, text + "x.ics: error: cannot be read: No such file or directory "
                                "[unreadable]\n");

    const auto clean = runMorvik({"check", "-"}, {.input = CompleteMeeting});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
    const auto input = runMorvik({"check", "-"}, {.input = "BEGIN:A\r\nSUMMARY:Caf\xE9\r\n"});
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.out, "standard input:1: error: block still open at the end of the text (RFC "
                         "5545 3.4) [unclosed-block]\n"
                         "standard input:1: error: top-level A outside a VCALENDAR (RFC 5545 3.4) "
                         "[not-vcalendar]\n"
                         "standard input:2: error: not valid UTF-8 at byte 12 of the line (RFC "
                         "5545 3.1.4) [invalid-utf8]\n");
    // Status 2 keeps a wrong command line apart from status 1, which means that errors were found.
    // The misspelled option has to be refused and not ignored.
    EXPECT_EQ(runMorvik({"check"}).status, 2);
    EXPECT_EQ(runMorvik({"check", "--jsn", "-"}).status, 2);
}

// Warnings alone give status 0 unless --warnings-as-errors counts them; --json gives one object a
// line with every field of the finding, escaped, and null for a fault without a line.
TEST_F(Command, CheckStatusFollowsSeverityAndJsonCarriesEveryField) {
    // EF BB BF is the byte-order mark in UTF-8. Before a calendar that is otherwise complete it is
    // the one finding, a warning, so the status depends on the option alone.
    const std::string withMark = "\xEF\xBB\xBF" + CompleteMeeting;
    const auto warned = runMorvik({"check", "-"}, {.input = withMark});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, "standard input:1: warning: byte-order mark: dropped (RFC 5545 3.1.4) "
                          "[byte-order-mark]\n");
    EXPECT_EQ(runMorvik({"check", "--warnings-as-errors", "-"}, {.input = withMark}).status, 1);
    // A Google-style calendar, whose UTC and floating times are read in the zone of its
    // X-WR-TIMEZONE, is told so at that line.
    const std::string google = DataFolder + "/google.ics";
    const auto shown = runMorvik({"check", google});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, google + ":5: warning: X-WR-TIMEZONE 'Europe/Berlin': the events' UTC and "
                                  "floating times are read as times in Europe/Berlin, as Google "
                                  "Calendar and Apple show them; a strict reading ignores it (RFC "
                                  "5545 3.8.8.2) [x-wr-timezone]\n");

    const fs::path quoted = folder_ / "a \"b\".ics";
    // The X line comes after END:VCALENDAR, outside every block, which is an error. The file thus
    // gives one warning and one error.
    writeBytes(quoted, withMark + "X:\x01\r\n");
    const auto json = runMorvik({"check", "--json", quoted.string(), "missing.ics"});
    EXPECT_EQ(json.status, 1);
    // The name as JSON has to show it: each quotation mark with a backslash before it. The
    // backslashes are in the expected text, not in the file's real name.
    const std::string file = (folder_ / "a \\\"b\\\".ics").string();
    // The second finding's line is computed from the calendar: CompleteMeeting has 14 physical
    // lines, the folded part of DESCRIPTION counted as one of its own, so the added line is number
    // 15. The mark adds no line. The missing file has null for its line and an empty section.
    EXPECT_EQ(json.out,
              "{\"file\":\"" + file +
                  "\",\"line\":1,\"severity\":\"warning\",\"code\":\"byte-order-mark\","
                  "\"section\":\"RFC 5545 3.1.4\",\"message\":\"byte-order mark: dropped\"}\n"
                  "{\"file\":\"" +
                  file + "\",\"line\":" + std::to_string(linesOf(CompleteMeeting).size() + 1) +
                  ",\"severity\":\"error\",\"code\":\"outside-block\",\"section\":\"RFC 5545 "
                  "3.4\",\"message\":\"text outside every block: dropped\"}\n"
                  "{\"file\":\"missing.ics\",\"line\":null,\"severity\":\"error\",\"code\":"
                  "\"unreadable\",\"section\":\"\",\"message\":\"cannot be read: No such file or "
                  "directory\"}\n");
}

// Every error is one line on standard error, a non-zero status and nothing on standard output.
TEST_F(Command, ErrorsAreOneLineAndAStatus) {
    const fs::path notUTF8 = folder_ / "latin1.ics";
    writeBytes(notUTF8, "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xE9\r\nEND:VCALENDAR\r\n");
    const std::string meeting = DataFolder + "/meeting.ics";
    const std::string folder = folder_.string();
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string message;
    };
    // Status 1 stands for input that could not be read, status 2 for a command line that is wrong;
    // the latter messages end by naming the help to look at. The events case gives a readable file
    // first: its rows must not be printed once the second file fails. 20240230T090000Z has the
    // right form but names 30 February, so the date itself is checked too.
    const std::vector<Case> cases = {
        {{"cat", "x.ics"}, "", 1, "morvik: x.ics: cannot be read: No such file or directory"},
        {{"events", meeting, "x.ics"},
         "",
         1,
         "morvik: x.ics: cannot be read: No such file or directory"},
        {{"stats", folder}, "", 1, "morvik: " + folder + ": cannot be read: Is a directory"},
        {{"fmt", folder}, "", 1, "morvik: " + folder + ": cannot be read: Is a directory"},
        {{"cat", "/dev/null"}, "", 1, "morvik: /dev/null: cannot be read: Not a regular file"},
        {{"cat", notUTF8.string()},
         "",
         1,
         "morvik: " + notUTF8.string() + ":2: not valid UTF-8 at byte 12 of the line"},
        {{"events", "-"}, "SUMMARY:Caf\xE9\r\n", 1, "morvik: standard input is not valid UTF-8"},
        {{"cat", "--frob", meeting},
         "",
         2,
         "morvik: unknown option '--frob' (see 'morvik cat --help')"},
        {{"new", "event", "-x"}, "", 2, "morvik: unknown option '-x' (see 'morvik new --help')"},
        {{"new", "event", "--zone", "Nowhere/City", "--start", "20250704T090000"},
         "",
         2,
         "morvik: --zone 'Nowhere/City' is no zone of the system's database (see 'morvik new "
         "--help')"},
        {{"new", "event", "--zone", "UTC"},
         "",
         2,
         "morvik: --zone needs --start or --end (see 'morvik new --help')"},
        {{"--frob"}, "", 2, "morvik: unknown option '--frob' (see 'morvik --help')"},
        {{"frob"}, "", 2, "morvik: unknown command 'frob' (see 'morvik --help')"},
        {{}, "", 2, "morvik: no command given (see 'morvik --help')"},
        {{"stats"}, "", 2, "morvik: no FILE given (see 'morvik stats --help')"},
        {{"fmt", "-"},
         "",
         2,
         "morvik: standard input cannot be rewritten (see 'morvik fmt --help')"},
        {{"new"}, "", 2, "morvik: no kind given: event, todo or journal (see 'morvik new --help')"},
        {{"new", "alarm"},
         "",
         2,
         "morvik: unknown kind 'alarm': event, todo or journal (see 'morvik new --help')"},
        {{"new", "event", "--summary"},
         "",
         2,
         "morvik: option '--summary' needs a value (see 'morvik new --help')"},
        {{"new", "event", "--start", "20240108T090000"},
         "",
         2,
         "morvik: --start takes a UTC date-time such as 19970714T173000Z, not '20240108T090000' "
         "(see 'morvik new --help')"},
        {{"new", "event", "--end=20240230T090000Z"},
         "",
         2,
         "morvik: --end takes a UTC date-time such as 19970714T173000Z, not '20240230T090000Z' "
         "(see 'morvik new --help')"},
        {{"new", "journal", "--end", "20240108T090000Z"},
         "",
         2,
         "morvik: a journal entry takes no --end (see 'morvik new --help')"},
        {{"new", "event", "--summary", "Caf\xE9"},
         "",
         2,
         "morvik: --summary is not valid UTF-8 (see 'morvik new --help')"},
    };
    for (const auto& c : cases) {
        // The message labels the case because the arguments can be empty, as in the case where no
        // command is given.
        SCOPED_TRACE(c.message);
        const auto result = runMorvik(c.arguments, {.input = c.input});
        EXPECT_EQ(result.status, c.status);
        // Comparing the whole of standard error, with one line end added, also rules out further
        // lines after the message.
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(Command, NewLeavesNoFileWhenItCannotWrite) {
    // The parent folder is deliberately not created, so opening the output fails; the empty folder
    // at the end shows that the command does not create it either.
    const fs::path file = folder_ / "missing-folder" / "new.ics";
    const auto result = runMorvik({"new", "event", "-o", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "morvik: cannot write " + file.string() + ": No such file or directory\n");
    EXPECT_TRUE(folderEntries().empty());
}

} // namespace
