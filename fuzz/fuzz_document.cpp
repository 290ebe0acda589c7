// Text -> document -> text: reading what the writer wrote gives the same tree, and writing it
// again gives the same text, also for heads without a colon (BEGIN and END among them), which
// must not come back as block lines. Any input that breaks this aborts the run.
#include "support/round_trip_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto fault = morvik_test::documentRoundTripFault(input); !fault.empty()) {
        std::fprintf(stderr, "document round trip broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
