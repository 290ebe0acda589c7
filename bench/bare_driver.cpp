// The bare reference of bench/compare.sh: only cuts the text into lines and unfolds them into
// strings, the least work any reader of iCalendar text has to do. It shows how close a parser
// comes to that limit.
//
//   bare_driver FILE [REPEATS]
#include "driver_support.hpp"

#include <cstring>
#include <string_view>

using namespace morvik_bench;

namespace {

// Logical lines: physical lines end at LF (a CR before it is dropped); a line that starts with
// a space or a tab continues the one before, less that character.
std::vector<std::string> unfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto* newline =
            static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
        const std::size_t end =
            newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (!lines.empty()) lines.back().append(line.substr(1));
        } else {
            lines.emplace_back(line);
        }
        at = end + 1;
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    const std::string text = inputOf(argc, argv, "bare_driver");
    const int repeats = repeatsFrom(argc, argv);
    std::vector<double> parseTimes;
    long parsePeak = 0;
    std::size_t lineCount = 0;
    for (int round = 0; round < repeats; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto lines = unfoldedLines(text);
        parseTimes.push_back(secondsSince(start));
        if (round == 0) parsePeak = peakResidentKiB();
        lineCount += lines.size();
    }
    if (lineCount == 0 && !text.empty()) return 1;
    report(parseTimes, {}, text.size(), 0, parsePeak);
    return 0;
}
