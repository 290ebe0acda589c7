// Occurrences of a small calendar in a window: sorted by start, each in the window by RFC 4791
// 9.9, COUNT honoured (see occurrencesFault). Any input that breaks this aborts the run; one
// that takes too long is a hang for libFuzzer.
#include "support/occurrences_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto fault = morvik_test::occurrencesFault(input); !fault.empty()) {
        std::fprintf(stderr, "occurrences broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
