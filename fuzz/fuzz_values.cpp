// The value readers: the date and number readers never fail, and what they accept is written
// back as it was read; every typed reader (DATE, DATE-TIME, DURATION, PERIOD, UTC-OFFSET, TEXT,
// parameter values, and the typed values of the input read as a property line) refuses with a
// reason and a position, or writes what reads back as the same value. Any input that breaks this
// aborts the run.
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
    if (const auto fault = morvik_test::typedValuesFault(input); !fault.empty()) {
        std::fprintf(stderr, "typed value readers broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
