// Text -> document -> checks: any text gives faults, each with a reason, a code, and the line of
// a property or a component the reading recorded, within the text (only "no calendar" has
// none). And what Morvik writes of the text is never less valid than the text: every fault of
// the written text, read and checked again, is one the text had. Anything else aborts the run.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

[[noreturn]] void failWith(const char* what, const LXICalendarFault& fault) {
    std::fprintf(stderr, "%s: %llu: %.*s [%.*s]\n", what,
                 static_cast<unsigned long long>(fault.line), static_cast<int>(fault.reason.size()),
                 fault.reason.data(), static_cast<int>(fault.code.size()), fault.code.data());
    std::abort();
}

// The faults of the text, reading's and checks', and the document read.
LXICalendarFaults faultsOf(const std::string& text, LXICalendar& document, std::size_t& read) {
    LXICalendarFaults faults;
    LXICalendarPropertyLines lines;
    document.parseWithString(text, faults, lines);
    read = faults.size();
    LXICalendarValueChecks::appendFaults(document, faults, lines);
    return faults;
}

// The checks' faults by what they say, lines aside.
std::set<std::pair<std::string, std::string>> said(const LXICalendarFaults& faults,
                                                   std::size_t from) {
    std::set<std::pair<std::string, std::string>> out;
    for (std::size_t index = from; index < faults.size(); ++index)
        out.emplace(std::string(faults[index].code), std::string(faults[index].reason));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    LXICalendar document;
    std::size_t read = 0;
    const auto faults = faultsOf(input, document, read);
    const auto lastLine =
        static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (std::size_t index = read; index < faults.size(); ++index) {
        const auto& fault = faults[index];
        const bool needsLine = fault.code != "no-calendar";
        if ((needsLine && (fault.line < 1 || fault.line > lastLine)) || fault.reason.empty() ||
            fault.code.empty() || fault.section.empty())
            failWith("check fault without a line of the text or a rule", fault);
    }
    const auto before = said(faults, read);
    LXICalendar written;
    std::size_t writtenRead = 0;
    const auto after = faultsOf(document.description(), written, writtenRead);
    for (std::size_t index = writtenRead; index < after.size(); ++index)
        if (!before.contains({std::string(after[index].code), std::string(after[index].reason)}))
            failWith("the written text has a fault the text did not", after[index]);
    return 0;
}
