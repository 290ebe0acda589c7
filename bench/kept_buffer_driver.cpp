// Parses a file once and writes its tree REPEATS times (15 by default) into one string kept
// across the writes, so that no write waits for fresh pages: the writer's own work at any size.
// Prints the bytes written, the median and the fastest write in ms, and an FNV-1a hash of the
// text, which a change to the writer must leave as it was.
//
//   morvik_kept_buffer_driver FILE [REPEATS]
#include <morvik/morvik.hpp>

#include "driver_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char byte : text)
        hash = (hash ^ byte) * 1099511628211ULL;
    return hash;
}

} // namespace

int main(int argc, char** argv) {
    const std::string text = morvik_bench::inputOf(argc, argv, "morvik_kept_buffer_driver");
    const int repeats = argc > 2 ? morvik_bench::repeatsFrom(argc, argv) : 15;
    LXICalendar document;
    if (!document.parseWithString(text)) {
        std::fprintf(stderr, "morvik_kept_buffer_driver: the file was not read\n");
        return 1;
    }
    std::string out;
    std::vector<double> times;
    for (int round = 0; round < repeats; ++round) {
        out.clear();
        const auto start = std::chrono::steady_clock::now();
        if (const auto& objects = document.objects())
            for (const auto& object : *objects)
                if (object) object->appendDescription(out);
        times.push_back(morvik_bench::secondsSince(start) * 1000);
    }
    std::printf("%zu bytes, median %.2f ms, fastest %.2f ms, hash %016llx\n", out.size(),
                morvik_bench::median(times), *std::min_element(times.begin(), times.end()),
                static_cast<unsigned long long>(fnv1a(out)));
    return 0;
}
