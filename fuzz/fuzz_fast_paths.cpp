// Every fast path of reading and writing text against its reference on the same input: the
// search for either of two bytes, the one-pass head scan, the line-break copy of values and
// parameter values, the escaped content-line value, and the fold's cut scan and its folding in
// place. The fast paths take eight or sixteen bytes at a time and are fenced by the input's end
// and each other's blocks; any input on which one answers otherwise than its reference aborts.
#include "format/Escapes.hpp"
#include "format/Fold.hpp"
#include "format/HeadScan.hpp"
#include "format/Text.hpp"
#include "support/tree_dump.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace morvik::detail;

[[noreturn]] void differs(const char* path) {
    std::fprintf(stderr, "fast path differs from its reference: %s\n", path);
    std::abort();
}

std::size_t findEitherByByte(std::string_view text, char first, char second, std::size_t from) {
    for (std::size_t at = from; at < text.size(); ++at)
        if (text[at] == first || text[at] == second) return at;
    return std::string_view::npos;
}

// Every match of the pair, each search starting after the last, as the writers and readers walk.
void checkFindEither(std::string_view text, char first, char second) {
    for (std::size_t from = 0;; ++from) {
        const auto fast = findEither(text, first, second, from);
        if (fast != findEitherByByte(text, first, second, from)) differs("findEither");
        if (fast == std::string_view::npos) return;
        from = fast;
    }
}

void checkHeadScan(std::string_view line) {
    const auto fast = splitContentLine(line), reference = splitContentLineByByte(line);
    if (fast.hasColon != reference.hasColon || fast.value != reference.value ||
        fast.head.size() != reference.head.size())
        differs("splitContentLine");
    for (std::size_t index = 0; index < reference.head.size(); ++index)
        if (fast.head[index] != reference.head[index]) differs("splitContentLine (a piece)");
}

// The text after a few bytes already written, so that the copy's blocks start off alignment.
void checkLineBreakCopy(const std::string& text, const std::string& replacement) {
    std::string out = "head";
    appendReplacingLineBreaks(out, text, replacement);
    if (out != "head" + morvik_test::replaceLineBreaks(text, replacement))
        differs("appendReplacingLineBreaks");
}

// Line breaks as \n, ";" and "," with a backslash, everything else as it stands.
std::string escapedTextByByte(std::string_view value) {
    std::string out;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '\r' || c == '\n') {
            out.append("\\n");
            if (c == '\r' && at + 1 < value.size() && value[at + 1] == '\n') ++at;
        } else {
            if (c == ';' || c == ',') out.push_back('\\');
            out.push_back(c);
        }
    }
    return out;
}

void checkEscapedText(std::string_view value) {
    std::string out;
    appendEscapedText(out, value);
    if (out != escapedTextByByte(value)) differs("appendEscapedText");
}

void checkFold(const std::string& line) {
    if (foldCutOffsets(line) != foldCutOffsetsByCharacter(line)) differs("foldCutOffsets");
    std::string inPlace = "BEGIN:X\r\n" + line, appended = "BEGIN:X\r\n";
    foldTail(inPlace, 9);
    appendFolded(appended, line);
    if (inPlace != appended) differs("foldTail");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkFindEither(input, '\r', '\n');
    checkFindEither(input, ';', ',');
    checkHeadScan(trimNewlines(input));
    checkLineBreakCopy(input, "\\n");
    checkLineBreakCopy(input, "^n");
    checkLineBreakCopy(input, "");
    checkEscapedText(input);
    checkFold(input);
    return 0;
}
