// Text services: newline trimming, UTF-16 length, UTF-8 validation and folding at 75 UTF-16
// code units.
#include <morvik/LXICalendarProperty.hpp>

#include "format/Escapes.hpp"
#include "format/Fold.hpp"
#include "format/Text.hpp"

#include <gtest/gtest.h>
#include <random>

namespace {

const std::string fourByte = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 code units
const std::string threeByte = "\xE2\x82\xAC";    // U+20AC, one code unit
const std::string twoByte = "\xC3\xA9";          // U+00E9, one code unit

// The prefix followed by the piece so many times.
std::string repeat(const std::string& piece, std::size_t times, const std::string& prefix = "") {
    std::string text = prefix;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The physical lines of a folded text: the pieces between the CR LF + space joints.
std::vector<std::string> foldedPieces(const std::string& folded) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (auto at = folded.find("\r\n "); at != std::string::npos;
         at = folded.find("\r\n ", start)) {
        pieces.push_back(folded.substr(start, at - start));
        start = at + 3;
    }
    pieces.push_back(folded.substr(start));
    return pieces;
}

std::string unfolded(const std::string& folded) {
    std::string text;
    for (const auto& piece : foldedPieces(folded))
        text += piece;
    return text;
}

std::string fold(const std::string& text) {
    return LXICalendarProperty::foldPropertyLine(text).value();
}

} // namespace

// ----- newline characters -----

TEST(TextTrimNewlines, RemovesExactlyTheNewlineCharactersAtBothEnds) {
    // LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR go; nothing else does.
    const std::string newlines[] = {"\n",       "\v",           "\f",          "\r",
                                    "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    for (const auto& n : newlines) {
        EXPECT_EQ(morvik::detail::trimNewlines(n + "a" + n), "a");
        EXPECT_EQ(morvik::detail::trimNewlines(n + n), "");
    }
    EXPECT_EQ(morvik::detail::trimNewlines("\r\n\xE2\x80\xA8 a\r\nb \xC2\x85\v\f"), " a\r\nb ");

    // Space, tab, no-break space, C0 neighbours of the newlines and near misses of the
    // multi-byte newlines in UTF-8 (U+2026, U+2027, U+202A, U+00A0) all stay.
    const std::string kept[] = {" ",        "\t",           "\x0E",         "\x1C",
                                "\xC2\xA0", "\xE2\x80\xA6", "\xE2\x80\xA7", "\xE2\x80\xAA"};
    for (const auto& k : kept)
        EXPECT_EQ(morvik::detail::trimNewlines(k + "a" + k), k + "a" + k);
}

// ----- utf16Length -----

// The reference: one byte at a time.
std::string replacedLineBreaksByByte(const std::string& text, const std::string& replacement) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r' && text[at] != '\n') {
            out.push_back(text[at]);
            continue;
        }
        out += replacement;
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
    return out;
}

// A line break of each kind, a pair of them and one next to a byte that is not ASCII, at every
// offset of texts longer than two blocks, so that each falls at every place in a block and in
// the tail after the last whole block.
TEST(TextReplaceLineBreaks, ReplacesWhereTheByteByByteReferenceDoes) {
    const std::string breaks[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n", "\n\n", "\xC3\r"};
    for (std::size_t length = 0; length < 40; ++length)
        for (std::size_t offset = 0; offset <= length; ++offset)
            for (const auto& lineBreak : breaks) {
                std::string text(length, 'x');
                text.insert(offset, lineBreak);
                for (const std::string replacement : {"\\n", ""}) {
                    std::string out = "head";
                    morvik::detail::appendReplacingLineBreaks(out, text, replacement);
                    ASSERT_EQ(out, "head" + replacedLineBreaksByByte(text, replacement))
                        << testing::PrintToString(text);
                }
            }
    // Many breaks in one text, of every kind, at random places.
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t length = random() % 200;
        while (text.size() < length)
            text += "ab\r\n\xE2\x82\xAC"[random() % 7];
        std::string out;
        morvik::detail::appendReplacingLineBreaks(out, text, "^n");
        ASSERT_EQ(out, replacedLineBreaksByByte(text, "^n")) << testing::PrintToString(text);
    }
}

// Texts up to three blocks long are copied in blocks and words that overlap at their end: with
// a different byte at every offset, a byte copied to the wrong place or left out shows.
TEST(TextReplaceLineBreaks, CopiesEveryByteOfTextsInOverlappingBlocks) {
    for (std::size_t length = 0; length <= 48; ++length)
        for (std::size_t offset = 0; offset <= length + 1; ++offset) {
            std::string text;
            for (std::size_t at = 0; at < length; ++at)
                text.push_back(static_cast<char>('!' + at % 90));
            if (offset <= length) text.insert(offset, "\n");
            std::string out = "head";
            morvik::detail::appendReplacingLineBreaks(out, text, "\\n");
            ASSERT_EQ(out, "head" + replacedLineBreaksByByte(text, "\\n"))
                << testing::PrintToString(text);
        }
}

TEST(TextUtf16Length, CountsCodeUnits) {
    struct Case {
        std::string text;
        std::uint64_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {twoByte + threeByte, 2},
        {fourByte, 2},
        {"a" + fourByte + twoByte + fourByte, 6},
        // Bytes that start no character count one unit each; a lead byte cut short by the end
        // of the text counts one unit together with the continuation bytes it has.
        {"\xFF", 1},
        {"\x80\x80", 2},
        {"a\xF0\x9F\x98", 2},
        {"\xE2\x82"
         "a",
         2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(morvik::detail::utf16Length(c.text), c.units) << testing::PrintToString(c.text);
}

// ----- isValidUTF8 -----

TEST(TextIsValidUTF8, AcceptsWellFormedTextOnly) {
    const std::string valid[] = {
        "",
        "plain ASCII longer than eight bytes",
        twoByte + threeByte + fourByte,
        "\xF4\x8F\xBF\xBF", // U+10FFFF
        "\xEF\xBB\xBF"
        "abcdefgh"
        "\xE2\x80\xA8", // multi-byte after an ASCII block
    };
    for (const auto& text : valid)
        EXPECT_TRUE(morvik::detail::isValidUTF8(text)) << testing::PrintToString(text);

    const std::string invalid[] = {
        "\x80",                     // continuation byte without a lead
        "\xC0\xAF",                 // overlong two-byte form
        "\xC1\xBF",                 // overlong two-byte form
        "\xE0\x80\xAF",             // overlong three-byte form
        "\xF0\x80\x80\xAF",         // overlong four-byte form
        "\xED\xA0\x80",             // UTF-16 surrogate
        "\xF4\x90\x80\x80",         // beyond U+10FFFF
        "\xF5\x80\x80\x80",         // lead byte that never occurs
        "\xFF",                     //
        "\xE2\x82",                 // cut short by the end
        "\xE2\x28\xA1",             // second byte not a continuation
        "\xE2\x82\x28",             // third byte not a continuation
        "abcdefgh\xFF",             // after a whole ASCII block
        "abcdefg\xFF",              // inside the first eight bytes
        "abcdefghabcdefgh\xF0\x9F", // cut short after two blocks
    };
    for (const auto& text : invalid)
        EXPECT_FALSE(morvik::detail::isValidUTF8(text)) << testing::PrintToString(text);
}

// The offset where the text stops being UTF-8 is that of the sequence that breaks, also past a
// block of eight ASCII bytes.
TEST(TextIsValidUTF8, GivesTheOffsetOfTheFirstBrokenSequence) {
    const struct {
        std::string text;
        std::size_t offset;
    } cases[] = {
        {"abc", std::string::npos},          {"\xFF", 0},
        {"ab" + twoByte + "\xE2\x82", 4},    {"abcdefghij\xC3(", 10},
        {"abcdefg" + fourByte + "\x80", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(morvik::detail::invalidUTF8Offset(c.text), c.offset)
            << testing::PrintToString(c.text);
}

// ----- folding -----

TEST(Folding, CutsAtEveryMultipleOf75CodeUnits) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieceLengths;
    };
    const Case cases[] = {
        {0, {0}},        {1, {1}},           {74, {74}},
        {75, {75}},      {76, {75, 1}},      {80, {75, 5}},
        {150, {75, 75}}, {151, {75, 75, 1}}, {300, {75, 75, 75, 75}},
    };
    for (const auto& c : cases) {
        // Varied letters and digits (no escape characters), so that a lost or repeated unit
        // shows.
        static const std::string alphabet =
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i)
            text.push_back(alphabet[i % alphabet.size()]);
        const std::string folded = fold(text);
        std::vector<std::size_t> lengths;
        for (const auto& piece : foldedPieces(folded))
            lengths.push_back(piece.size());
        EXPECT_EQ(lengths, c.pieceLengths) << c.length;
        EXPECT_EQ(unfolded(folded), text) << c.length;
        EXPECT_EQ(folded.size(), c.length + 3 * (c.pieceLengths.size() - 1)) << c.length;
    }
}

TEST(Folding, AbsentTextGivesAbsent) {
    EXPECT_EQ(LXICalendarProperty::foldPropertyLine(std::nullopt), std::nullopt);
}

TEST(Folding, CountsNonAsciiInUtf16Units) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        // 75 three-byte characters are 225 bytes but 75 units: one line.
        {repeat(threeByte, 75), {repeat(threeByte, 75)}},
        {repeat(threeByte, 76), {repeat(threeByte, 75), threeByte}},
        {repeat(twoByte, 151), {repeat(twoByte, 75), repeat(twoByte, 75), twoByte}},
        // A four-byte character counts two units: 1 + 37 * 2 = 75 fits, one more does not.
        {repeat(fourByte, 37, "a"), {repeat(fourByte, 37, "a")}},
        {repeat(fourByte, 38, "a"), {repeat(fourByte, 37, "a"), fourByte}},
        {repeat(fourByte, 75), {repeat(fourByte, 37), repeat(fourByte, 37), fourByte}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldedPieces(fold(c.text)), c.pieces) << c.text;
}

TEST(Folding, NeverSplitsAFourByteCharacter) {
    // The 75th unit is the first half of the character: the cut moves back before it.
    const std::string text = std::string(74, 'a') + fourByte + "b";
    EXPECT_EQ(foldedPieces(fold(text)),
              (std::vector<std::string>{std::string(74, 'a'), fourByte + "b"}));
    // Every offset of a run of four-byte characters and ASCII: no piece holds a broken
    // character or more than 75 units, and nothing is lost.
    for (std::size_t offset = 0; offset < 4; ++offset) {
        const std::string mixed = repeat(fourByte + "y", 60, std::string(offset, 'x'));
        const std::string folded = fold(mixed);
        for (const auto& piece : foldedPieces(folded)) {
            EXPECT_TRUE(morvik::detail::isValidUTF8(piece)) << offset;
            EXPECT_LE(morvik::detail::utf16Length(piece), 75u) << offset;
        }
        EXPECT_EQ(unfolded(folded), mixed) << offset;
    }
}

TEST(Folding, NeverSplitsAnEscape) {
    // The cut would fall between the 75th and the 76th unit.
    const std::string before(74, 'a');
    struct Case {
        std::string atCut; // units 75 and 76
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"\\n", {std::string(74, 'a'), "\\nz"}},
        {"\\,", {std::string(74, 'a'), "\\,z"}},
        {"\\\\", {std::string(74, 'a'), "\\\\z"}},
        {"^n", {std::string(74, 'a'), "^nz"}},
        {"^^", {std::string(74, 'a'), "^^z"}},
        {"^'", {std::string(74, 'a'), "^'z"}},
        {"\\" + twoByte, {std::string(74, 'a'), "\\" + twoByte + "z"}},
        // A caret before any other character starts no escape: the cut stays in place.
        {"^x", {std::string(74, 'a') + "^", "xz"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldedPieces(fold(before + c.atCut + "z")), c.pieces) << c.atCut;

    // A backslash pair ends at unit 75: the following n is plain text and the cut stays.
    EXPECT_EQ(foldedPieces(fold(std::string(73, 'a') + "\\\\n")),
              (std::vector<std::string>{std::string(73, 'a') + "\\\\", "n"}));
    // The same for a caret pair.
    EXPECT_EQ(foldedPieces(fold(std::string(73, 'a') + "^^n")),
              (std::vector<std::string>{std::string(73, 'a') + "^^", "n"}));
}

TEST(Folding, ContinuationLinesAlsoKeepEscapesWhole) {
    // Escapes on every cut of a long run: each piece is at most 75 units and never ends with
    // the first half of an escape.
    const std::string text = "X:" + repeat("ab\\n", 100);
    const std::string folded = fold(text);
    for (const auto& piece : foldedPieces(folded)) {
        EXPECT_LE(piece.size(), 75u);
        EXPECT_NE(piece.back(), '\\');
        EXPECT_NE(piece.front(), 'n');
    }
    EXPECT_EQ(unfolded(folded), text);
}

TEST(Folding, InvalidUtf8NeitherCrashesNorLosesBytes) {
    const std::string texts[] = {
        std::string(74, 'a') + "\xF0\x9F", // four-byte lead cut short at the end
        std::string(74, 'a') + "\xF0\x9F\x98" + std::string(10, 'b'),
        std::string(200, '\xFF'),
        std::string(200, '\x80'),
        repeat("\xE2\x82", 100),
        std::string(75, 'a') + "\xC3",
        repeat("\\\xF0", 80),
    };
    for (const auto& text : texts) {
        const std::string folded = fold(text);
        EXPECT_EQ(unfolded(folded), text) << testing::PrintToString(text);
        for (const auto& piece : foldedPieces(folded))
            EXPECT_LE(morvik::detail::utf16Length(piece), 75u) << testing::PrintToString(text);
    }
}

namespace {

// Checks that the fast folding scan cuts the line where the one-character-at-a-time reference
// does.
void expectCutsOfReference(const std::string& line) {
    ASSERT_EQ(morvik::detail::foldCutOffsets(line), morvik::detail::foldCutOffsetsByCharacter(line))
        << testing::PrintToString(line);
}

// A line of 60 to 460 bytes of the atoms: a third of them repeated up to `longestRun` times, so
// that runs as long as a word or more stand among single atoms.
template <std::size_t count>
std::string randomLine(std::mt19937& random, const std::string (&atoms)[count],
                       std::size_t longestRun) {
    std::string line;
    const std::size_t length = 60 + random() % 400;
    while (line.size() < length) {
        const auto& atom = atoms[random() % count];
        line += random() % 3 == 0 ? repeat(atom, 1 + random() % longestRun) : atom;
    }
    return line;
}

} // namespace

// The word-at-a-time scan must cut exactly where the one-character-at-a-time reference does.
// Generated lines mix ASCII, 2-, 3- and 4-byte characters, escapes and bytes that start no
// sequence or end one too early, so that each kind falls at every offset of a word and around
// every cut.
TEST(Folding, FastScanCutsWhereTheReferenceCuts) {
    const std::string atoms[] = {"a",       "Z0",       "\\",           "^",    "n",    "'",
                                 "\\n",     "^n",       "^^",           "^'",   "\\,",  twoByte,
                                 threeByte, fourByte,   "\x80",         "\xBF", "\xC0", "\xC1",
                                 "\xC3",    "\xE2\x82", "\xF0\x9F\x98", "\xF4", "\xF5", "\xFF"};
    std::mt19937 random(16);
    // Long enough runs of whole characters take the fast path, and the others stop it.
    for (int round = 0; round < 20000; ++round)
        expectCutsOfReference(randomLine(random, atoms, 12));
    // An escape or a stray byte at every offset around the first cuts, after each filler.
    for (const auto& filler : {std::string("a"), twoByte, threeByte, fourByte})
        for (const std::string inserted : {"\\n", "^n", "^'", "\x80", "\xC3", "\xF0\x9F"})
            for (std::size_t before = 0; before < 160; ++before)
                expectCutsOfReference(repeat(filler, before) + inserted + repeat(filler, 100));
}

// A line of well-formed UTF-8 is cut sixteen bytes at a time, with only the backslashes and
// carets before each cut looked at one by one: it must cut where the reference does, also with
// runs of escape bytes of every length across a cut, 4-byte characters on the last units of a
// piece, and a stray byte late in the line, from whose piece on the other scan takes over.
TEST(Folding, WellFormedScanCutsWhereTheReferenceCuts) {
    const std::string atoms[] = {"a",  "\\", "^",   "n",     "'",       "\\n",   "^n",
                                 "^^", "^'", "\\,", twoByte, threeByte, fourByte};
    std::mt19937 random(5545);
    for (int round = 0; round < 20000; ++round) {
        const std::string line = randomLine(random, atoms, 20);
        expectCutsOfReference(line);
        if (round % 4 == 0) expectCutsOfReference(line + "\xE2\x82" + line);
    }
    for (const auto& filler : {std::string("a"), twoByte, threeByte, fourByte})
        for (const std::string run : {"\\", "^", "\\^", "^\\"})
            for (std::size_t times = 1; times < 8; ++times)
                for (std::size_t before = 0; before < 90; ++before)
                    expectCutsOfReference(repeat(filler, before) + repeat(run, times) + "n" +
                                          repeat(filler, 80));
    expectCutsOfReference(repeat("\\", 1000));
    expectCutsOfReference(repeat("^", 1001) + "n");
}

// Folding in place gives what appending a folded copy gives, for lines of few and of many
// cuts (more than it keeps without a vector).
TEST(Folding, FoldTailFoldsAsAppendFoldedDoes) {
    for (const std::string& line :
         {std::string(76, 'a'), repeat(twoByte + "\\n", 30), repeat("abc" + fourByte, 700),
          repeat("x\xFF", 2000), std::string(75 * 40, 'b')}) {
        std::string inPlace = "BEFORE\r\n" + line;
        morvik::detail::foldTail(inPlace, 8);
        std::string appended = "BEFORE\r\n";
        morvik::detail::appendFolded(appended, line);
        EXPECT_EQ(inPlace, appended) << line.size();
    }
}

TEST(Folding, AppendFoldedCountsFromTheStartOfTheLine) {
    std::string out = "BEFORE\r\n";
    morvik::detail::appendFolded(out, std::string(76, 'a'));
    EXPECT_EQ(out, "BEFORE\r\n" + std::string(75, 'a') + "\r\n a");
}
