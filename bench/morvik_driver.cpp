// Morvik's side of bench/compare.sh: parses a file's text, writes the tree back as text and frees
// the tree, several times, and reports the median times, the peak resident memory and the
// resident memory before the first parse and after the last free. With HOLD_SECONDS, each tree
// is held that long after it is written, before it is freed (a program that keeps what it read
// for a while).
//
//   morvik_driver FILE [REPEATS [HOLD_SECONDS]]
#include <morvik/morvik.hpp>

#include "driver_support.hpp"

#include <thread>

using namespace morvik_bench;

int main(int argc, char** argv) {
    const LXText text = inputOf(argc, argv, "morvik_driver");
    const int repeats = repeatsFrom(argc, argv);
    std::vector<double> parseTimes, writeTimes, freeTimes;
    std::size_t outputBytes = 0;
    long parsePeak = 0;
    const double holdSeconds = argc > 3 ? std::atof(argv[3]) : 0;
    const long residentBefore = residentKiB();
    for (int round = 0; round < repeats; ++round) {
        auto document = std::make_shared<LXICalendar>();
        auto start = std::chrono::steady_clock::now();
        document->parseWithString(text);
        parseTimes.push_back(secondsSince(start));
        if (round == 0) parsePeak = peakResidentKiB();

        start = std::chrono::steady_clock::now();
        const std::string written = document->description();
        writeTimes.push_back(secondsSince(start));
        outputBytes = written.size();
        if (holdSeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(holdSeconds));

        start = std::chrono::steady_clock::now();
        document.reset();
        freeTimes.push_back(secondsSince(start));
    }
    report(parseTimes, writeTimes, text->size(), outputBytes, parsePeak, freeTimes, residentBefore,
           residentKiB());
    return 0;
}
