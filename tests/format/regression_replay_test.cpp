// Every input that once crashed the library or broke one of its round trips (tests/data/
// regressions, each file named after what it showed), replayed through the checks that the fuzz
// targets make.
#include "support/round_trip_checks.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regressionFiles() {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(MORVIK_TEST_DATA) / "regressions";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The file name with every character that a test name cannot hold as "_".
std::string testNameOf(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RegressionReplay : public testing::TestWithParam<fs::path> {
protected:
    static void SetUpTestSuite() { morvik_test::useUTCAsLocalZone(); }
};

} // namespace

TEST_P(RegressionReplay, KeepsEveryRoundTrip) {
    EXPECT_EQ(morvik_test::anyRoundTripFault(bytesOf(GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Regressions, RegressionReplay, testing::ValuesIn(regressionFiles()),
                         testNameOf);

TEST(RegressionCorpus, IsThere) {
    EXPECT_FALSE(regressionFiles().empty());
}

// The line check that the content line target relies on: it must tell a line break inside a
// written line from a fold and from the final CR LF, and find a line that would not stand alone.
TEST(RoundTripChecks, FindLinesThatBreakOrDoNotStandAlone) {
    struct Case {
        const char* line;
        bool broken;
    };
    const Case cases[] = {
        {"X:v\r\n", false},       {"X:a\r\n b\r\n", false},      {"X:v", true},
        {"X:a\rb\r\n", true},     {"X:a\nb\r\n", true},          {"X:a\r\nb\r\n", true},
        {"X:a\r\n\tb\r\n", true}, {"X:a\r\n \r\n", false},       {" X:v\r\n", true},
        {"\tX:v\r\n", true},      {"\xE2\x80\xA9X:v\r\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!morvik_test::writtenLineFault("line", c.line).empty(), c.broken)
            << morvik_test::shown(c.line);
    EXPECT_EQ(morvik_test::unfolded("X:a\r\n b\r\n c\r\n"), "X:abc");
}
