// Text -> document -> checks: any text gives faults, each with a reason, a code, and the line of
// a property or a component the reading recorded, within the text (only "no calendar" has
// none). And what Morvik writes of the text is never less valid than the text: every fault of
// the written text, read and checked again, is one the text had. Anything else aborts the run.
#include <morvik/morvik.hpp>

#include "support/validity_checks.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void failWith(const char* what, const LXICalendarFault& fault) {
    std::fprintf(stderr, "%s: %llu: %.*s [%.*s]\n", what,
                 static_cast<unsigned long long>(fault.line), static_cast<int>(fault.reason.size()),
                 fault.reason.data(), static_cast<int>(fault.code.size()), fault.code.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    LXICalendar document;
    const auto faults = morvik_test::checkFaultsOf(input, document);
    const auto lastLine =
        static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (const auto& fault : faults) {
        const bool needsLine = fault.code != "no-calendar";
        if ((needsLine && (fault.line < 1 || fault.line > lastLine)) || fault.reason.empty() ||
            fault.code.empty() || fault.section.empty())
            failWith("check fault without a line of the text or a rule", fault);
    }
    for (const auto& fault : morvik_test::faultsAddedByWriting(input))
        failWith("the written text has a fault the text did not", fault);
    return 0;
}
