// The round trip: real-looking calendars (tests/data/NAME.ics) are written exactly as the golden
// file beside them (NAME.expected.ics) says, and over generated texts reading what the writer
// wrote gives the same tree and writing that tree gives the same text again. The generator mixes
// block lines, names, parameters with quotes, folds, every kind of line end, NUL and non-ASCII
// bytes, so that the lines it makes land on every path of the reader and the writer.
#include "support/round_trip_checks.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <support/seeded_sequence.hpp>
#include <vector>

namespace {

std::string fixturePath(const std::string& name) {
    return std::string(MORVIK_TEST_DATA) + "/" + name;
}

std::string bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text cut after every CR LF; a rest without one is a last line of its own.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const auto length = end == std::string_view::npos ? text.size() : end + 2;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// Compares two texts line by line and names the first line that differs.
void expectSameLines(const std::string& expected, const std::string& actual) {
    const auto want = linesOf(expected);
    const auto got = linesOf(actual);
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
        ASSERT_EQ(morvik_test::shown(want[i]), morvik_test::shown(got[i])) << "line " << i + 1;
    ASSERT_EQ(want.size(), got.size()) << "number of lines";
}

using Generator = morvik_test::SeededSequence;

// Pieces of text that mean something to the reader or the writer, and some that mean nothing.
// clang-format off
constexpr std::array<std::string_view, 34> atoms = {
    "A", "x", "SUMMARY", "VERSION", "PRODID", "BEGIN", "END", "VEVENT", ":", ";", "=", "\"", ",",
    "\\", "\\n", "^", "^n", " ", "\t", "\r", "\n", "\r\n", "\v", std::string_view("\0", 1),
    "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xC2\x85", "\xE2\x80\xA8", "\xFF",
    "\xE2\x80", "\xEF\xBB\xBF", "mailto:a@example.com",
    "0123456789012345678901234567890123456789"};
// What a name or a type may carry that the writer cannot write as it is: line breaks (a lone CR
// stays in a line), blanks and newline characters that a line cannot begin with, and the halves
// of a character that leaving out a CR joins.
constexpr std::array<std::string_view, 9> nameNoise = {
    "\r", "\r\r", " ", "\t", "\v", "\xC2", "\x85", "\xE2\x80\xA8", std::string_view("\0", 1)};
// clang-format on
constexpr std::array<std::string_view, 10> names = {
    "SUMMARY", "ATTENDEE", "VERSION", "PRODID", "X-A", "", "begin", "DTSTART", "BEGIN", "END"};
constexpr std::array<std::string_view, 5> types = {"VCALENDAR", "VEVENT", "VTIMEZONE", "VALARM",
                                                   ""};
constexpr std::array<std::string_view, 5> lineEnds = {"\r\n", "\r\n", "\n", "\r", ""};

std::string soup(Generator& random, std::size_t maxAtoms) {
    std::string text;
    for (std::size_t n = random.below(maxAtoms + 1); n > 0; --n)
        text += random.pick(atoms);
    return text;
}

// One to three pieces of noise, or nothing.
std::string noise(Generator& random, std::size_t percent) {
    std::string text;
    if (random.chance(percent))
        for (std::size_t n = random.below(3) + 1; n > 0; --n)
            text += random.pick(nameNoise);
    return text;
}

// A name or a type, now and then with noise before, inside or after it.
std::string noisy(Generator& random, std::string_view name) {
    const std::size_t split = random.below(name.size() + 1);
    std::string text = noise(random, 10);
    text += name.substr(0, split);
    text += noise(random, 25);
    text += name.substr(split);
    return text += noise(random, 10);
}

std::string parameter(Generator& random) {
    std::string text(";");
    text += noisy(random, random.pick(names));
    if (random.chance(85)) text += '=';
    if (!random.chance(30)) return text += soup(random, 3);
    text += '"';
    text += soup(random, 4);
    return text += '"';
}

std::string line(Generator& random) {
    std::string text;
    switch (random.below(10)) {
    case 0:
        return (text = "BEGIN:") += noisy(random, random.pick(types));
    case 1:
        return (text = "END:") += random.pick(types);
    case 2: // a continuation, also of nothing
        text = random.chance(50) ? " " : "\t";
        return text += soup(random, 6);
    case 3: // anything at all
        return soup(random, 10);
    default:
        text = noisy(random, random.pick(names));
        if (random.chance(20)) text += soup(random, 2);
        for (std::size_t n = random.below(4); n > 0; --n)
            text += parameter(random);
        text += ':';
        text += soup(random, 8);
        // Long values, so that folds fall on characters and escapes of every kind.
        if (random.chance(15))
            for (std::size_t n = random.below(12) + 1; n > 0; --n)
                text += soup(random, 4);
        return text;
    }
}

std::string calendarText(Generator& random) {
    std::string text = random.chance(10) ? "\xEF\xBB\xBF" : "";
    if (random.chance(70)) text += "BEGIN:VCALENDAR\r\n";
    for (std::size_t n = random.below(24); n > 0; --n)
        (text += line(random)) += random.pick(lineEnds);
    return text;
}

class GoldenFile : public testing::TestWithParam<const char*> {};

} // namespace

// The file read and written gives the golden text; the golden text read and written gives itself.
TEST_P(GoldenFile, IsWrittenAsExpected) {
    const std::string name = GetParam();
    const std::string expected = bytesOf(fixturePath(name + ".expected.ics"));
    const auto document = LXICalendar::initWithPath(fixturePath(name + ".ics"));
    expectSameLines(expected, document->description());
    // Once the dump has made every parameter list from its kept text, the lists write it alike.
    morvik_test::dumpDocument(*document, morvik_test::DumpMode::Exact);
    expectSameLines(expected, document->description());
    expectSameLines(expected, LXICalendar::initWithString(expected)->description());
    EXPECT_EQ(morvik_test::documentRoundTripFault(bytesOf(fixturePath(name + ".ics"))), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenFile,
                         testing::Values("server_export", "invitation", "lf_bom", "bare_event",
                                         // Shapes of real files that peers read otherwise.
                                         "lenient/lines_without_colon",
                                         // Escaped separators in parameter values, a piece
                                         // without "=", folds after blank lines.
                                         "lenient/escaped_parameters"));

TEST(RoundTrip, HoldsForGeneratedTexts) {
    constexpr std::uint64_t seeds = 4000;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        Generator random(seed);
        const std::string text = calendarText(random);
        const std::string fault = morvik_test::documentRoundTripFault(text);
        ASSERT_EQ(fault, "") << "seed " << seed << ", text \"" << morvik_test::shown(text, 2000)
                             << "\"";
    }
}

// A tree built by a caller may hold empty places in its lists: the writer skips a missing
// component or property and writes a missing parameter as a bare ";", and the tree read back is
// the one the dump describes.
TEST(RoundTrip, HoldsForListsWithEmptyPlaces) {
    LXICalendar document;
    const auto object = LXICalendarObject::object();
    object->properties()->push_back(nullptr);
    object->components()->push_back(nullptr);
    const auto property = std::make_shared<LXICalendarProperty>();
    property->setName(std::string("X"));
    property->setValue(std::string("v"));
    property->parameters()->push_back(nullptr);
    object->addProperty(property);
    document.objects()->push_back(nullptr);
    document.addObject(object);

    const std::string written = document.description();
    EXPECT_EQ(written, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\nX;:v\r\n"
                       "END:VCALENDAR\r\n");
    EXPECT_EQ(morvik_test::dumpDocument(*LXICalendar::initWithString(written),
                                        morvik_test::DumpMode::AsWritten),
              morvik_test::dumpDocument(document, morvik_test::DumpMode::AsWritten));
}

// The generator reaches the paths it is meant to: without nesting, folds, quoted parameters and
// lines that read as several properties of one name, the test above would prove little.
TEST(RoundTrip, GeneratedTextsReachTheReadersPaths) {
    bool nested = false, folded = false, quoted = false, repeated = false;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        Generator random(seed);
        const std::string text = calendarText(random);
        const auto document = LXICalendar::initWithString(text);
        const std::string written = document->description();
        folded = folded || written.find("\r\n ") != std::string::npos;
        quoted = quoted || written.find("=\"") != std::string::npos;
        for (const auto& object : *document->objects()) {
            nested = nested || !object->components()->empty();
            const auto keys = object->allPropertyKeys();
            for (std::size_t i = 0; i < keys.size(); ++i)
                for (std::size_t j = i + 1; j < keys.size(); ++j)
                    repeated = repeated || (!keys[i].empty() && keys[i] == keys[j]);
        }
    }
    EXPECT_TRUE(nested);
    EXPECT_TRUE(folded);
    EXPECT_TRUE(quoted);
    EXPECT_TRUE(repeated);
}
