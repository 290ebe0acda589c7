// Shared by the comparison drivers: reading the input, timing, and the report line that
// bench/compare.sh reads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace morvik_bench {

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the timings, or -1 when there are none.
inline double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The largest resident set the process has had so far, in KiB.
inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident set the process has now, in KiB (from /proc/self/statm); -1 where it cannot be
// told.
inline long residentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    long sizePages = 0, residentPages = -1;
    const int read = std::fscanf(statm, "%ld %ld", &sizePages, &residentPages);
    std::fclose(statm);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return read == 2 && pageBytes > 0 ? residentPages * (pageBytes / 1024) : -1;
}

// The text of the file a driver is given (its first argument); prints the usage and exits with 2
// when there is none, prints the failure and exits with 1 when it cannot be read.
inline std::string inputOf(int argc, char** argv, const char* driver) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", driver);
        std::exit(2);
    }
    auto text = readFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read %s\n", driver, argv[1]);
        std::exit(1);
    }
    return std::move(*text);
}

inline int repeatsFrom(int argc, char** argv) {
    return argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
}

// The first of the timings (made with nothing yet allocated in the process), and the median of
// the others (with the memory of earlier rounds to reuse); the first again when it is alone.
struct Timing {
    double first = -1;
    double others = -1;
};

inline Timing timingOf(const std::vector<double>& values) {
    if (values.empty()) return {};
    if (values.size() == 1) return {values[0], values[0]};
    return {values[0], median(std::vector<double>(values.begin() + 1, values.end()))};
}

// One line of key=value pairs; a write (free) time of -1 means the driver does not write (free
// a tree), a resident set of -1 that it was not measured (before the first parse, after the last
// free).
inline void report(const std::vector<double>& parseTimes, const std::vector<double>& writeTimes,
                   std::size_t inputBytes, std::size_t outputBytes, long parsePeakKiB,
                   const std::vector<double>& freeTimes = {}, long residentBeforeKiB = -1,
                   long residentFreedKiB = -1) {
    const auto parse = timingOf(parseTimes), write = timingOf(writeTimes),
               freeing = timingOf(freeTimes);
    std::printf("parse_seconds=%.6f write_seconds=%.6f first_parse_seconds=%.6f "
                "first_write_seconds=%.6f input_bytes=%zu output_bytes=%zu parse_peak_kib=%ld "
                "peak_kib=%ld free_seconds=%.6f first_free_seconds=%.6f resident_before_kib=%ld "
                "resident_freed_kib=%ld\n",
                parse.others, write.others, parse.first, write.first, inputBytes, outputBytes,
                parsePeakKiB, peakResidentKiB(), freeing.others, freeing.first, residentBeforeKiB,
                residentFreedKiB);
}

} // namespace morvik_bench
