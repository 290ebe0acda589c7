// Hostile inputs: unbalanced blocks, a million nested components (closed and left open), a
// million properties in one component, a line of 100 MB, NUL bytes and undecodable files. Each
// has a defined result, and reading, writing and freeing it neither crashes nor overflows the
// stack. How the time grows with the size is measured by the benchmarks, not here. Texts of
// megabytes are compared with EXPECT_TRUE(a == b): a failing EXPECT_EQ would print them and work
// out their difference line by line, which takes far more memory than the texts themselves.
#include <morvik/morvik.hpp>

#include "support/round_trip_checks.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define MORVIK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVIK_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr std::size_t million = 1'000'000;

// Sanitized builds run many times slower: they read a fifth of the large inputs, which still
// takes every path the full size takes. The nesting keeps its million levels in every build,
// since its depth is what would overflow a stack.
#ifdef MORVIK_TEST_SANITIZED
constexpr std::size_t shrink = 5;
#else
constexpr std::size_t shrink = 1;
#endif
constexpr std::size_t manyLines = million / shrink;
constexpr std::size_t hugeLine = 100 * million / shrink;

const std::string defaults = "VERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\n";

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(text);
    return out;
}

// The depth of the deepest component below the object, following first children.
std::size_t depthBelow(const LXICalendarComponent& object) {
    std::size_t depth = 0;
    for (const auto* component = &object; !component->components()->empty();
         component = component->components()->front().get())
        ++depth;
    return depth;
}

} // namespace

TEST(HostileInput, UnbalancedBlocksHaveADefinedResult) {
    // A great many END lines with nothing open change nothing; then one block with more END
    // lines than BEGIN lines, and one left open.
    const std::string text = repeated("END:VCALENDAR\r\n", manyLines) +
                             "BEGIN:A\r\nBEGIN:B\r\nEND:B\r\nEND:A\r\nEND:A\r\nEND:B\r\n"
                             "BEGIN:C\r\nBEGIN:D\r\nX:1";
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(text));
    EXPECT_EQ(morvik_test::dumpDocument(document, morvik_test::DumpMode::Exact),
              "0 C[A]\n1 C[B]\n0 C[C]\n1 C[D]\n1  P[X][1]\n");
    ASSERT_EQ(document.parserStack()->size(), 2u);
    EXPECT_EQ(document.parserStack()->back()->type(), "D");
}

TEST(HostileInput, MillionDeepNestingIsReadWrittenAndFreed) {
    const std::string begins = repeated("BEGIN:X\r\n", million);
    const std::string ends = repeated("END:X\r\n", million);
    {
        LXICalendar closed;
        ASSERT_TRUE(closed.parseWithString(begins + ends));
        ASSERT_EQ(closed.objects()->size(), 1u);
        EXPECT_EQ(depthBelow(*closed.objectAtIndex(0)), million - 1);
        EXPECT_TRUE(closed.parserStack()->empty());
    }
    {
        LXICalendar open;
        // Without a final line end, which would add an empty line to the innermost block.
        ASSERT_TRUE(open.parseWithString(begins.substr(0, begins.size() - 2)));
        ASSERT_EQ(open.parserStack()->size(), million);
        EXPECT_EQ(open.parserStack()->front(), open.objectAtIndex(0));
        EXPECT_TRUE(open.peekParserObject()->components()->empty());
        EXPECT_EQ(depthBelow(*open.objectAtIndex(0)), million - 1);
        // The writer closes every block the text left open.
        EXPECT_TRUE(open.description() == begins + ends);
    }
}

// Every name is new, so a reader that looked each line's name up among the properties before it
// would take quadratic time here and never finish.
TEST(HostileInput, MillionPropertiesInOneComponent) {
    std::string body;
    body.reserve(24 * manyLines);
    for (std::size_t i = 0; i < manyLines; ++i)
        body.append("X-").append(std::to_string(i)).append(";N=1:x\r\n");
    const std::string text = "BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n";
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(text));
    const auto event = document.objectAtIndex(0);
    ASSERT_EQ(event->properties()->size(), manyLines);
    EXPECT_EQ(event->propertyAtIndex(manyLines - 1)->name(), "X-" + std::to_string(manyLines - 1));
    EXPECT_TRUE(document.description() == text);
}

TEST(HostileInput, HundredMegabyteLines) {
    constexpr std::size_t size = hugeLine;
    const std::string value(size, 'a');
    // One physical line, inside a block and outside every block.
    {
        LXICalendar document;
        ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nX:" + value));
        const auto property = document.objectAtIndex(0)->propertyAtIndex(2);
        ASSERT_EQ(property->value()->size(), size);
        // Written folded into pieces of 75 units joined by CR LF and a space, and closed.
        const std::string written = document.description();
        const std::size_t cuts = (size + 2 - 1) / 75;
        EXPECT_EQ(written.size(), 17 + defaults.size() + (size + 2) + 3 * cuts + 2 + 15);
        EXPECT_EQ(written.find("\r\n a"), 17 + defaults.size() + 75);
        EXPECT_TRUE(document.parseWithString(value + ":" + value));
        EXPECT_TRUE(document.objects()->empty());
    }
    // One logical line of the same size made of many folded pieces.
    {
        const std::string piece(size / manyLines, 'b');
        LXICalendar document;
        ASSERT_TRUE(document.parseWithString("BEGIN:VCALENDAR\r\nX:" +
                                             repeated(piece + "\r\n ", manyLines)));
        const auto& folded = document.objectAtIndex(0)->propertyAtIndex(2)->value();
        ASSERT_EQ(folded->size(), size);
        EXPECT_EQ(folded->find_first_not_of('b'), std::string::npos);
    }
}

TEST(HostileInput, NulBytesAreOrdinaryCharacters) {
    using namespace std::string_literals;
    const std::string text = "BEGIN:V\0X\r\nN\0A;P\0=\0v:a\0b\r\n\0\r\nEND:V\0X\r\n"s;
    LXICalendar document;
    ASSERT_TRUE(document.parseWithString(text));
    EXPECT_EQ(morvik_test::dumpDocument(document, morvik_test::DumpMode::Exact),
              "0 C[V\0X]\n0  P[N\0A][a\0b]\n0   A[P\0][\0v]\n0  P[\0][]\n"s);
    EXPECT_EQ(document.description(), "BEGIN:V\0X\r\nN\0A;P\0=\0v:a\0b\r\n\0:\r\nEND:V\0X\r\n"s);
    EXPECT_EQ(morvik_test::documentRoundTripFault(text), "");
}

// Bytes that are not UTF-8: a file of them is refused; the same bytes handed in as a string are
// read as they are, and such a tree is not written to a file.
TEST(HostileInput, UndecodableBytes) {
    std::string bytes = "BEGIN:VCALENDAR\r\nSUMMARY:";
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        bytes.push_back(static_cast<char>(byte));
    bytes += "\r\nEND:VCALENDAR\r\n";
    const auto path = std::filesystem::temp_directory_path() /
                      ("morvik-undecodable-" + std::to_string(::getpid()) + ".ics");
    std::ofstream(path, std::ios::binary) << bytes;
    LXICalendar document;
    EXPECT_FALSE(document.parseWithPath(path.string()));
    EXPECT_TRUE(document.objects()->empty());
    std::filesystem::remove(path);

    ASSERT_TRUE(document.parseWithString(bytes));
    EXPECT_EQ(document.objectAtIndex(0)->propertyAtIndex(2)->value()->size(), 128u);
    EXPECT_EQ(morvik_test::documentRoundTripFault(bytes), "");
    EXPECT_FALSE(document.writeToFile(path.string()));
    EXPECT_FALSE(std::filesystem::exists(path));
}
