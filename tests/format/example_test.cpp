// The round-trip example, run as a child process on a copy of the bundled team calendar: what it
// prints and the file it writes back.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The argument in single quotes for the shell.
std::string quoted(const std::string& argument) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The text with its one occurrence of `from` replaced by `to`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // When nothing was found, `at + 1` wraps round to 0, so this search covers the whole text and
    // finds nothing again: only the check above fails.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    // Without this guard a missing `from` would make replace throw std::out_of_range.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// What one child process left behind. The status stays -1 when the child could not be started or
// did not exit normally.
struct ExampleRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test its own temporary folder with a fresh copy of the calendar, so a run that writes
// never changes the bundled file or another test's input.
class RoundTripExample : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef MORVIK_ROUND_TRIP
        // The skip returns from SetUp, so folder_ stays empty and TearDown has nothing to remove.
        GTEST_SKIP() << "the examples are not built";
#endif
        std::string pattern = (fs::temp_directory_path() / "morvik-example-XXXXXX").string();
        // mkdtemp replaces the six X in the buffer itself, so folder_ is set from the pattern only
        // after the call has succeeded.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        calendar_ = folder_ / "team.ics";
        fs::copy_file(fs::path(MORVIK_SOURCE_DIR) / "examples" / "team.ics", calendar_);
        original_ = contentsOf(calendar_);
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // Runs the example with the arguments in a zone two hours ahead of UTC.
    ExampleRun run(const std::vector<std::string>& arguments) const {
        // In a POSIX zone string the sign counts hours west of UTC, so -2 lies two hours east. The
        // assignment holds for this command only and keeps local times the same on every machine.
        std::string command = "TZ=XST-2";
#ifdef MORVIK_ROUND_TRIP
        command.append(" ").append(quoted(MORVIK_ROUND_TRIP));
#endif
        for (const auto& argument : arguments)
            command.append(" ").append(quoted(argument));
        // popen with "r" hands over standard output only, so standard error goes through a file.
        const fs::path errors = folder_ / "stderr";
        command.append(" 2>").append(quoted(errors.string()));
        ExampleRun result;
        FILE* child = ::popen(command.c_str(), "r");
        if (!child) return result;
        std::array<char, 4096> buffer{};
        // Reading to the end before pclose keeps the child from blocking on a full pipe. The bytes
        // are appended by count, so a NUL would be kept.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), child)) > 0;)
            result.out.append(buffer.data(), n);
        const int status = ::pclose(child);
        // pclose returns a wait status, from which the exit code has to be extracted.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = contentsOf(errors);
        fs::remove(errors);
        return result;
    }

    fs::path folder_;
    fs::path calendar_;
    std::string original_;
};

// The numbers at the line starts are the ones the tests pass to choose an event.
const std::string listing =
    "5 events\n"
    "1. Stand-up | starts 20240304T091500 (Europe/Oslo)\n"
    "2. Release review 2.4 | starts 2024-03-12 16:00:00 (local time)\n"
    "3. Team offsite | starts 20240321 (all day)\n"
    "4. Sprint planning | starts 20240305T130000 (Europe/Oslo)\n"
    "5. Sprint planning (moved to Wednesday) | starts 20240320T100000 (Europe/Oslo)\n";

} // namespace

TEST_F(RoundTripExample, ListsTheEventsAndLeavesTheFileAlone) {
    const auto result = run({calendar_.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, listing);
    EXPECT_EQ(contentsOf(calendar_), original_);
}

// Everything but the two changed lines is written back exactly as it was read.
TEST_F(RoundTripExample, RenamesAnEventRaisesItsSequenceAndWritesTheFileBack) {
    const auto result = run({calendar_.string(), "2", "Release review 2.4 (moved)"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The listing comes before the change, so it still shows the old summary.
    EXPECT_EQ(result.out, listing +
                              "Event 2: summary \"Release review 2.4 (moved)\", sequence 3\n"
                              "Written " +
                              calendar_.string() + "\n");
    auto expected = replacedOnce(original_, "SUMMARY:Release review 2.4\r\n",
                                 "SUMMARY:Release review 2.4 (moved)\r\n");
    expected = replacedOnce(expected, "SEQUENCE:2\r\n", "SEQUENCE:3\r\n");
    EXPECT_EQ(contentsOf(calendar_), expected);

    // A second run reads the written file afresh. The comparison starts at event 2, and the events
    // after it must be unchanged.
    const auto again = run({calendar_.string()});
    EXPECT_EQ(again.out.substr(again.out.find("2. ")),
              "2. Release review 2.4 (moved) | starts 2024-03-12 16:00:00 (local time)\n"
              "3. Team offsite | starts 20240321 (all day)\n"
              "4. Sprint planning | starts 20240305T130000 (Europe/Oslo)\n"
              "5. Sprint planning (moved to Wednesday) | starts 20240320T100000 (Europe/Oslo)\n");
}

TEST_F(RoundTripExample, GivesAnEventWithoutSequenceItsFirstOne) {
    const auto result = run({calendar_.string(), "3", "Team offsite, Lillehammer"});
    EXPECT_EQ(result.status, 0);
    // The new SEQUENCE line is expected as the last property of its event. TRANSP and END:VEVENT
    // are matched together to fix that place.
    const auto expected = replacedOnce(replacedOnce(original_, "SUMMARY:Team offsite\r\n",
                                                    "SUMMARY:Team offsite, Lillehammer\r\n"),
                                       "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n",
                                       "TRANSP:TRANSPARENT\r\nSEQUENCE:1\r\nEND:VEVENT\r\n");
    EXPECT_EQ(contentsOf(calendar_), expected);
}

TEST_F(RoundTripExample, RefusesBadArgumentsWithoutTouchingTheFile) {
    // In order: no arguments, a number without a summary, numbers just outside 1 to 5, a number
    // with trailing letters and a negative one.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {calendar_.string(), "2"},
        {calendar_.string(), "0", "x"},
        {calendar_.string(), "6", "x"},
        {calendar_.string(), "2nd", "x"},
        {calendar_.string(), "-1", "x"},
    };
    for (const auto& arguments : bad) {
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 2) << arguments.size();
        EXPECT_NE(result.err.find("usage"), std::string::npos);
        EXPECT_EQ(contentsOf(calendar_), original_);
    }
    // A file that cannot be read gives status 1, apart from the 2 for wrong usage, and must not be
    // created by the attempt.
    const auto missing = run({(folder_ / "missing.ics").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err, "");
    EXPECT_FALSE(fs::exists(folder_ / "missing.ics"));
}
