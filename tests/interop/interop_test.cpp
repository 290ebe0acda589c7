// Interoperability with the iCalendar libraries users already run. For each calendar and each
// installed peer: the peer reads the text Morvik writes and must see Morvik's tree; the peer
// writes its own text of that calendar and Morvik must read the tree the peer holds. Both
// directions go through one comparison (interop_compare.hpp).
#include "interop_calendars.hpp"
#include "interop_compare.hpp"
#include "support/tree_dump.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/wait.h>

namespace {

using namespace morvik_interop;
namespace fs = std::filesystem;

// ----- the peers -----

struct Peer {
    std::string name;
    // Describes the peer as a reader; differences() takes it as it is when the peer reads Morvik's
    // text and derives asWriter() from it for the other direction.
    PeerModel model;
    // The driver's command line before its mode and file arguments.
    std::vector<std::string> command;
};

// The build decides which peers exist, through the driver macros; with neither defined the list is
// empty and the parameterized tests get no cases. The list is made on the first call and never
// changes, so an index into it stays good for the whole run.
const std::vector<Peer>& installedPeers() {
    static const std::vector<Peer> peers = [] {
        std::vector<Peer> found;
#ifdef MORVIK_LIBICAL_DRIVER
        found.push_back({"libical", libicalModel(), {MORVIK_LIBICAL_DRIVER}});
#endif
#ifdef MORVIK_ICALENDAR_DRIVER
        // Python's -I runs the driver isolated from PYTHON* environment variables and the user's
        // site-packages, so the result does not hang on the shell the tests start from.
        found.push_back(
            {"icalendar", icalendarModel(), {MORVIK_PYTHON, "-I", MORVIK_ICALENDAR_DRIVER}});
#endif
        return found;
    }();
    return peers;
}

// Inside single quotes a POSIX shell treats everything literally except the quote itself, so a
// quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Binary mode keeps CRLF line ends as they are. A file that cannot be opened gives an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs the peer's driver in a mode ("dump" or "write") on a file and gives what it printed; a
// driver that fails is a test failure, with what it wrote to its error stream.
std::string runDriver(const Peer& peer, const std::string& mode, const fs::path& input) {
    // The mode becomes part of the extension, so x.ics gives x.dump.stderr and x.write.stderr, and
    // the two runs of one test do not overwrite each other's messages.
    const fs::path errors = fs::path(input).replace_extension(mode + ".stderr");
    std::string command;
    for (const auto& word : peer.command)
        command += shellQuoted(word) + " ";
    // The error stream goes to its own file because popen gives only standard output, and a
    // warning mixed into that would be parsed as part of the dump or the calendar. The mode stands
    // unquoted, as callers pass only plain words.
    command += mode + " " + shellQuoted(input.string()) + " 2>" + shellQuoted(errors.string());
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return output;
    }
    char buffer[1 << 14];
    // Reads until fread gives 0. The pipe has to be drained before pclose, or a driver with much
    // to print could block or die on a closed pipe.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code, so a driver killed by a signal has to be told
    // apart before WEXITSTATUS means anything. A driver the shell cannot find also lands here,
    // with exit code 127. The error file stays after a failure, and after a success that printed
    // warnings; only an empty one is removed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << peer.name << " " << mode << " failed (status " << status
                      << "): " << readFile(errors);
    else if (fs::is_empty(errors))
        fs::remove(errors);
    return output;
}

// ----- the calendars -----

struct Calendar {
    std::string name;
    // Called once per test, so listing the calendars builds none of them and no test shares a
    // document with another.
    std::function<std::shared_ptr<LXICalendar>()> build;
};

// GoogleTest accepts only letters, digits and underscores in parameter names: a-b.c becomes a_b_c.
// Two fixtures whose names differ only in other characters would collide, and GoogleTest refuses
// duplicate names. The cast keeps negative chars of non-ASCII names valid for isalnum.
std::string testName(std::string_view text) {
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Every fixture in the test data folder (found when the tests are listed), the calendars built
// through the API and the generated ones.
const std::vector<Calendar>& allCalendars() {
    static const std::vector<Calendar> calendars = [] {
        std::vector<Calendar> found;
        std::vector<fs::path> fixtures;
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception, which would end the program while the tests are still being registered. The
        // iterator does not descend, so the repair folder's fixtures stay out of this list.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(MORVIK_TEST_DATA, error))
            if (entry.path().extension() == ".ics") fixtures.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the indexes and the order of the tests the
        // same from run to run.
        std::sort(fixtures.begin(), fixtures.end());
        for (const auto& path : fixtures)
            found.push_back({"fixture_" + testName(path.stem().string()),
                             [path] { return LXICalendar::initWithPath(path.string()); }});
        found.push_back({"many_attendees", manyAttendees});
        found.push_back({"long_non_ascii_text", longNonAsciiText});
        found.push_back({"quoted_parameters", quotedParameters});
        found.push_back({"values_with_line_breaks", valuesWithLineBreaks});
        found.push_back({"timezone_with_rules", timezoneWithRules});
        found.push_back({"todo_with_alarms", todoWithAlarms});
        found.push_back({"every_kind", everyKind});
        // The seed is in the name, so a failing test tells which argument to give
        // generatedCalendar to build its calendar again.
        for (std::uint64_t seed = 1; seed <= 40; ++seed)
            found.push_back(
                {"generated_" + std::to_string(seed), [seed] { return generatedCalendar(seed); }});
        return found;
    }();
    return calendars;
}

// ----- the tests -----

struct Case {
    // Both fields are indexes, into installedPeers() and allCalendars(), which keeps a case cheap
    // to copy.
    std::size_t peer;
    std::size_t calendar;
};

// Every peer is paired with every calendar. This runs while GoogleTest registers the tests, before
// any of them starts, and is what first fills both lists.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (std::size_t peer = 0; peer < installedPeers().size(); ++peer)
        for (std::size_t calendar = 0; calendar < allCalendars().size(); ++calendar)
            cases.push_back({peer, calendar});
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const Case& testCase, std::ostream* out) {
    *out << installedPeers()[testCase.peer].name << " on "
         << allCalendars()[testCase.calendar].name;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return installedPeers()[info.param.peer].name + "_" + allCalendars()[info.param.calendar].name;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += "\n  " + line;
    return out;
}

class Interop : public testing::TestWithParam<Case> {
protected:
    const Peer& peer() const { return installedPeers()[GetParam().peer]; }

    // Morvik's text of the calendar in a file of this test's own, and the tree Morvik reads
    // back from it, which must be the tree it wrote.
    void SetUp() override {
        const auto original = allCalendars()[GetParam().calendar].build();
        // The skip returns from SetUp and keeps the test body from running, so the tests below can
        // count on at least one calendar object.
        if (!original->objects() || original->objects()->empty())
            GTEST_SKIP() << "Morvik reads no calendar object here: there is nothing to exchange";
        morvikText_ = original->description();
        const fs::path folder = MORVIK_INTEROP_WORK;
        fs::create_directories(folder);
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together hold the direction, the peer and the calendar, so tests run
        // in parallel processes write to different files. The extension is added afterwards
        // because testName would turn its dot into an underscore.
        input_ = folder / testName(std::string(test->test_suite_name()) + "_" + test->name());
        input_ += ".ics";
        writeFile(input_, morvikText_);
        const auto reread = LXICalendar::initWithString(morvikText_);
        // Checks Morvik against itself first. A fatal failure here skips the test body, so a
        // difference reported there comes from the exchange with the peer and not from Morvik's
        // own round trip.
        ASSERT_EQ(morvik_test::dumpDocument(*reread, morvik_test::DumpMode::AsWritten),
                  morvik_test::dumpDocument(*original, morvik_test::DumpMode::AsWritten));
        morvikTree_ = treeOf(*reread);
    }

    std::string morvikText_;
    fs::path input_;
    Tree morvikTree_;
};

TEST_P(Interop, PeerReadsWhatMorvikWrites) {
    const Tree seen = parseDump(runDriver(peer(), "dump", input_));
    const auto found = differences(morvikTree_, seen, peer().model, Direction::PeerReadsMorvik);
    EXPECT_TRUE(found.empty()) << peer().name << " reads " << input_
                               << " differently:" << listed(found);
}

TEST_P(Interop, MorvikReadsWhatPeerWrites) {
    // Two runs of the driver on the same input: the first gives the tree the peer holds, the
    // second the text it makes of it. Comparing Morvik's reading with that tree, and not with
    // Morvik's own, keeps the peer's reading differences out of this direction.
    const Tree held = parseDump(runDriver(peer(), "dump", input_));
    const std::string peerText = runDriver(peer(), "write", input_);
    // Kept beside the input for looking into a failure: x.ics gives x.libical.ics. The path is
    // copied first because replace_extension changes it in place.
    writeFile(fs::path(input_).replace_extension(peer().name + ".ics"), peerText);
    const auto document = LXICalendar::initWithString(peerText);
    const auto found =
        differences(treeOf(*document), held, peer().model, Direction::MorvikReadsPeer);
    EXPECT_TRUE(found.empty()) << "Morvik reads the text " << peer().name << " wrote from "
                               << input_ << " differently:" << listed(found);
}

INSTANTIATE_TEST_SUITE_P(Calendars, Interop, testing::ValuesIn(allCases()), caseName);

// ----- the comparison itself -----

Property& firstProperty(Tree& tree, const std::string& name) {
    // Names are matched exactly, case included, and the first match in tree order wins. The
    // reference points into the tree and lasts only until its vectors change.
    for (auto& component : tree.components)
        for (auto& property : component.properties)
            if (property.name == name) return property;
    throw std::invalid_argument("no property " + name);
}

class Comparison : public testing::TestWithParam<std::size_t> {};

// Each change to Morvik's side of a calendar that the peer reads alike is reported: the
// comparison cannot pass a tree the peer reads differently.
TEST_P(Comparison, ReportsEveryChangeToWhatThePeerRead) {
    const Peer& peer = installedPeers()[GetParam()];
    auto document = documentWith(LXICalendarObject::objectWithProdid("-//Morvik//Changes//EN"));
    auto event = addEvent(*document->objectAtIndex(0), "changes@morvik.test");
    // CN comes first and ROLE last; the changes below rely on that order. The value carries its
    // own quotes, since it holds a semicolon, a colon and a comma.
    addProperty(*event, "ATTENDEE", "mailto:jane@example.com",
                {{"CN", "\"Doe; Jane: the, boss\""}, {"ROLE", "CHAIR"}});
    addProperty(*event, "DESCRIPTION", textValue("a\nb"));
    addProperty(*event, "LOCATION", textValue("Room 4, east"));
    const fs::path input = fs::path(MORVIK_INTEROP_WORK) / ("comparison_" + peer.name + ".ics");
    fs::create_directories(input.parent_path());
    writeFile(input, document->description());
    const Tree seen = parseDump(runDriver(peer, "dump", input));
    const Tree written = treeOf(*LXICalendar::initWithString(document->description()));
    // The unchanged tree must compare equal first; otherwise the checks below would pass on a
    // difference that was there all along.
    ASSERT_EQ(differences(written, seen, peer.model, Direction::PeerReadsMorvik),
              std::vector<std::string>());
    const struct {
        const char* change;
        void (*apply)(Tree&);
    } changes[] = {
        {"a parameter value",
         [](Tree& tree) {
             // Only the comma goes. The value stays quoted, so sameParameterValues compares it
             // exactly.
             firstProperty(tree, "ATTENDEE").parameters[0].values[0] = "\"Doe; Jane: the boss\"";
         }},
        {"a parameter left out",
         [](Tree& tree) { firstProperty(tree, "ATTENDEE").parameters.pop_back(); }},
        {"a value", [](Tree& tree) { firstProperty(tree, "SUMMARY").values[0] += "!"; }},
        {"a line break in a value",
         [](Tree& tree) { firstProperty(tree, "DESCRIPTION").values[0] = "ab"; }},
        {"a property left out",
         [](Tree& tree) {
             // Drops LOCATION from the tree, which differences() notices by the number of
             // properties.
             for (auto& component : tree.components)
                 std::erase_if(component.properties,
                               [](const Property& p) { return p.name == "LOCATION"; });
         }},
        {"a component type", [](Tree& tree) { tree.components.at(1).type = "VTODO"; }},
    };
    for (const auto& [change, apply] : changes) {
        // A fresh copy each time, so changes do not add up and each must be noticed alone.
        Tree changed = written;
        apply(changed);
        EXPECT_FALSE(differences(changed, seen, peer.model, Direction::PeerReadsMorvik).empty())
            << peer.name << ": " << change << " goes unnoticed";
        // The same trees go through the writer's model and the steps of the other direction, so
        // that the reshaping done there cannot hide a change either.
        EXPECT_FALSE(differences(changed, seen, peer.model, Direction::MorvikReadsPeer).empty())
            << peer.name << ": " << change << " goes unnoticed in text the peer wrote";
    }
}

// Range leaves out its end, so with no peer installed there are no cases.
INSTANTIATE_TEST_SUITE_P(Peers, Comparison, testing::Range<std::size_t>(0, installedPeers().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return installedPeers()[info.param].name;
                         });

// ----- repaired calendars -----

// What a peer says is wrong with a text: its errors, and the X-LIC-ERROR properties libical
// puts into the tree.
std::multiset<std::string> faultsReported(const Tree& tree) {
    // Starts from the errors the dump lists itself; property values are added to the same set, so
    // callers need not know which way a peer reports.
    std::multiset<std::string> faults(tree.errors.begin(), tree.errors.end());
    for (const auto& component : tree.components)
        for (const auto& property : component.properties)
            if (property.name == "X-LIC-ERROR")
                for (const auto& value : property.values)
                    faults.insert(value);
    return faults;
}

// Where a peer refuses what RFC 5545 asks of a repaired text, and why. Each row must still be
// met, so that a mended peer shows up here.
struct RepairDeparture {
    // Compared with Peer::name; fault must equal the whole reported text, while why is only shown
    // in a failure.
    const char* peer;
    const char* fault;
    const char* why;
};
const RepairDeparture repairDepartures[] = {
    {"icalendar",
     "ValueError: RRULE UNTIL values must be specified in UTC when DTSTART is timezone-aware",
     "an observance's UNTIL must be in UTC (RFC 5545 3.3.10), but icalendar hands it to "
     "dateutil beside the observance's floating DTSTART, which dateutil refuses: it reads no "
     "calendar"},
};

// The repair fixtures, repaired, read by each peer with no fault it did not report for the
// fixture as it was.
TEST(RepairedCalendars, PeersReportNoFaultTheyDidNotReportBeforeTheRepair) {
    std::map<std::string, int> departuresMet;
    const fs::path folder = MORVIK_INTEROP_WORK;
    fs::create_directories(folder);
    std::size_t fixtures = 0;
    // Unlike the listing of calendars, this throws when the folder is missing, which fails the
    // test. The count of fixtures guards against a folder that is there but holds none.
    for (const auto& entry : fs::directory_iterator(fs::path(MORVIK_TEST_DATA) / "repair")) {
        const auto name = entry.path().filename().string();
        // Expected results also end in .ics, so they have to be ruled out by their longer ending.
        if (!name.ends_with(".ics") || name.ends_with(".expected.ics")) continue;
        ++fixtures;
        LXICalendar document;
        ASSERT_TRUE(document.parseWithPath(entry.path().string()));
        // A fixed day is passed in, so this argument does not vary with the date of the run.
        LXICalendarRepairs::repairDocument(document,
                                           std::chrono::sys_days{std::chrono::year{2025} / 3 / 1});
        const fs::path repaired = folder / ("repaired_" + name);
        writeFile(repaired, document.description());
        for (const auto& peer : installedPeers()) {
            // The baseline is the peer's reading of the fixture file itself, not of Morvik's
            // rewriting of it, so a fault brought in by the writing counts as new too.
            const auto before = faultsReported(parseDump(runDriver(peer, "dump", entry.path())));
            for (const auto& fault : faultsReported(parseDump(runDriver(peer, "dump", repaired)))) {
                // Faults are matched by text, not by number: one reported before may come up
                // again, even more often.
                if (before.contains(fault)) continue;
                const auto* row =
                    std::find_if(std::begin(repairDepartures), std::end(repairDepartures),
                                 [&](const RepairDeparture& d) {
                                     // The std::string on the right makes these comparisons go by
                                     // content and not by pointer.
                                     return d.peer == peer.name && d.fault == fault;
                                 });
                if (row != std::end(repairDepartures)) {
                    ++departuresMet[row->fault];
                    continue;
                }
                ADD_FAILURE() << peer.name << " reports for " << repaired << ": " << fault;
            }
        }
    }
    EXPECT_GT(fixtures, 0u);
    for (const auto& row : repairDepartures) {
        // A row can only be met where its peer is installed, so the others are passed over.
        const bool installed = std::any_of(installedPeers().begin(), installedPeers().end(),
                                           [&](const Peer& peer) { return peer.name == row.peer; });
        if (!installed) continue;
        // A fault that never came up reads as 0 from the map and fails here, the sign that the row
        // can go.
        EXPECT_GT(departuresMet[row.fault], 0) << row.peer << " no longer departs: " << row.why;
    }
}

} // namespace
