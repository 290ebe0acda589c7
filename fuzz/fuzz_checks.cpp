// Text -> document -> checks of its values: any text gives faults, each with a reason and the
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
    LXICalendarFaults faults;
    LXICalendarPropertyLines lines;
    document.parseWithString(input, faults, lines);
    const std::size_t read = faults.size();
    LXICalendarValueChecks::appendFaults(document, faults, lines);
    const auto lastLine =
        static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (std::size_t index = read; index < faults.size(); ++index) {
        const auto& fault = faults[index];
        if (fault.line < 1 || fault.line > lastLine || fault.reason.empty()) {
            std::fprintf(stderr, "check fault without a line of the text: %llu: %.*s\n",
                         static_cast<unsigned long long>(fault.line),
                         static_cast<int>(fault.reason.size()), fault.reason.data());
            std::abort();
        }
    }
    return 0;
}
