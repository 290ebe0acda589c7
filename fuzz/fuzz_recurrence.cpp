// Recurrence rules read and expanded: a refusal gives a reason and a place, an accepted rule
// reads back from its text, and its instances start at DTSTART, increase strictly and keep to
// COUNT, UNTIL and year 9999 (see recurrenceFault). Any input that breaks this aborts the run.
#include "support/recurrence_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto fault = morvik_test::recurrenceFault(input); !fault.empty()) {
        std::fprintf(stderr, "recurrence broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
