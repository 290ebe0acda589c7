// One content line -> name, parameters and value -> written line: both writers keep it one line,
// and the property writer's line reads back to the same fields. Any input that breaks this
// aborts the run.
#include "support/round_trip_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto fault = morvik_test::contentLineRoundTripFault(input); !fault.empty()) {
        std::fprintf(stderr, "content line round trip broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
