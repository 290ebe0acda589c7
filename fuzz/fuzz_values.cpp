// The date and number readers: they never fail, and what they accept is written back as it was
// read. Any input that breaks this aborts the run.
#include "support/round_trip_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    morvik_test::useUTCAsLocalZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto fault = morvik_test::valueReadersFault(input); !fault.empty()) {
        std::fprintf(stderr, "value readers broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
