// Real-world calendars (the shared corpus, and the fixtures in tests/data) read without loss: the
// round trip holds, reading the file gives what reading its text gives, every property line
// of the input comes back in the written text, and the written text is no less valid.
#include "support/round_trip_checks.hpp"
#include "support/validity_checks.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

void addCalendars(std::vector<fs::path>& files, const fs::directory_entry& entry) {
    if (entry.is_regular_file() && entry.path().extension() == ".ics")
        files.push_back(entry.path());
}

// True when the build names a corpus folder (MORVIK_CORPUS_DIR).
bool hasCorpus() {
    return !std::string_view(MORVIK_CORPUS).empty();
}

// Every calendar of the corpus, in all its folders, and the fixtures beside the tests.
std::vector<fs::path> calendarFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    if (hasCorpus())
        for (const auto& entry : fs::recursive_directory_iterator(MORVIK_CORPUS, error))
            addCalendars(files, entry);
    for (const auto& entry : fs::directory_iterator(MORVIK_TEST_DATA, error))
        addCalendars(files, entry);
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The logical lines of a text as a reader of real files sees them: lines end at LF (a CR before
// it belongs to the line end), a line led by a space or a tab continues the one before.
std::vector<std::string> logicalLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (!lines.empty()) lines.back().append(line.substr(1));
        } else {
            lines.emplace_back(line);
        }
    }
    return lines;
}

bool startsBlockLine(std::string_view line, std::string_view keyword) {
    return line.starts_with(keyword) && line.size() > keyword.size() &&
           (line[keyword.size()] == ':' || line[keyword.size()] == ';');
}

// How many times each property line stands inside a block. A blank line is skipped; a line
// without a colon is counted as it is written back, with a colon after its head.
std::map<std::string, int> propertyLinesIn(std::string_view text) {
    std::map<std::string, int> count;
    std::size_t depth = 0;
    for (const auto& line : logicalLines(text)) {
        if (startsBlockLine(line, "BEGIN")) {
            ++depth;
        } else if (startsBlockLine(line, "END")) {
            if (depth > 0) --depth;
        } else if (depth > 0 && line.find_first_not_of("\r\n\v\f") != std::string::npos) {
            ++count[line.find(':') == std::string::npos ? line + ":" : line];
        }
    }
    return count;
}

std::string testNameOf(const testing::TestParamInfo<fs::path>& info) {
    std::string name =
        info.param.parent_path().filename().string() + "_" + info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class Calendar : public testing::TestWithParam<fs::path> {};

} // namespace

TEST_P(Calendar, KeepsTheRoundTrip) {
    EXPECT_EQ(morvik_test::documentRoundTripFault(bytesOf(GetParam())), "");
}

TEST_P(Calendar, ReadsTheSameFromItsFileAsFromItsText) {
    LXICalendar fromFile;
    ASSERT_TRUE(fromFile.parseWithPath(GetParam().string()));
    const auto fromText = LXICalendar::initWithString(bytesOf(GetParam()));
    EXPECT_EQ(morvik_test::dumpDocument(fromFile, morvik_test::DumpMode::Exact),
              morvik_test::dumpDocument(*fromText, morvik_test::DumpMode::Exact));
}

// Every property line inside a block is written again, as often as it was read: nothing is
// merged or dropped. The written text has in addition only the VERSION and PRODID lines that a
// calendar object holds when its text has none.
TEST_P(Calendar, WritesEveryPropertyLineItRead) {
    const std::string text = bytesOf(GetParam());
    auto missing = propertyLinesIn(text);
    for (const auto& [line, times] :
         propertyLinesIn(LXICalendar::initWithString(text)->description())) {
        auto& left = missing[line];
        left -= times;
        if (left < 0 && (line == "VERSION:2.0" || line == "PRODID://Lexavo//Morvik//EN")) left = 0;
    }
    for (const auto& [line, times] : missing)
        EXPECT_EQ(times, 0) << (times > 0 ? "lost: " : "added: ") << morvik_test::shown(line);
}

// What Morvik writes of a calendar (morvik cat, fmt) has no finding of morvik check that the
// calendar did not have.
TEST_P(Calendar, WritesNothingLessValidThanItRead) {
    for (const auto& fault : morvik_test::faultsAddedByWriting(bytesOf(GetParam())))
        ADD_FAILURE() << fault.line << ": " << fault.reason << " [" << fault.code << "]";
}

INSTANTIATE_TEST_SUITE_P(Files, Calendar, testing::ValuesIn(calendarFiles()), testNameOf);

// The corpus is there: without it the tests above would pass on nothing.
TEST(Corpus, HoldsTheSharedCalendars) {
    if (!hasCorpus()) GTEST_SKIP() << "no corpus folder: configure with -DMORVIK_CORPUS_DIR=FOLDER";
    EXPECT_GT(calendarFiles().size(), 100u);
}
