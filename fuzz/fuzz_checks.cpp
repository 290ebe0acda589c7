// Text -> document -> checks of its values: any text gives findings, each with a reason and the
// line of a property the reading recorded, within the text. Anything else aborts the run.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    LXICalendar document;
    LXICalendarFindings findings;
    LXICalendarPropertyLines lines;
    document.parseWithString(input, findings, lines);
    const std::size_t read = findings.size();
    LXICalendarValueChecks::appendFindings(document, findings, lines);
    const auto lastLine =
        static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (std::size_t index = read; index < findings.size(); ++index) {
        const auto& info = findings[index].userInfo;
        const auto line = std::stoull(info.at("LineNumber"));
        if (line < 1 || line > lastLine || info.at("Reason").empty()) {
            std::fprintf(stderr, "check finding without a line of the text: %s: %s\n",
                         info.at("LineNumber").c_str(), info.at("Reason").c_str());
            std::abort();
        }
    }
    return 0;
}
