// Morvik's side of bench/compare.sh: parses a file's text, writes the tree back as text and frees
// the tree, several times, and reports the median times, the peak resident memory and the
// resident memory before the first parse and after the last free. With HOLD_SECONDS, each tree
// is held that long after it is written, before it is freed (a program that keeps what it read
// for a while). With --occurrences, it times the occurrences of a month and of a year of the
// parsed calendar instead, as libical_driver does.
//
//   morvik_driver FILE [REPEATS [HOLD_SECONDS]]
//   morvik_driver --occurrences FILE [REPEATS]
#include <morvik/morvik.hpp>

#include "driver_support.hpp"

#include <thread>

using namespace morvik_bench;

namespace {

// The timings of REPEATS calls for every occurrence of the document in the window, and how many
// there are.
Timing timeWindow(const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
                  int repeats, std::size_t& found) {
    std::vector<double> times;
    for (int round = 0; round < repeats; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto occurrences = LXICalendarOccurrences::occurrencesOfDocument(document, window);
        times.push_back(secondsSince(start));
        found = occurrences.size();
    }
    return timingOf(times);
}

int occurrences(int argc, char** argv) {
    using namespace std::chrono;
    const LXText text = inputOf(argc - 1, argv + 1, "morvik_driver --occurrences");
    const int repeats = repeatsFrom(argc - 1, argv + 1);
    const auto document = LXICalendar::initWithString(text);
    std::size_t components = 0;
    for (const auto& object : *document->objects())
        for (const auto& component : *object->components())
            if (component->type() == "VEVENT" || component->type() == "VTODO") ++components;
    std::size_t monthFound = 0, yearFound = 0;
    const auto month =
        timeWindow(*document, {sys_days{2024y / March / 1}, sys_days{2024y / April / 1}, nullptr},
                   repeats, monthFound);
    const auto year = timeWindow(
        *document, {sys_days{2024y / January / 1}, sys_days{2025y / January / 1}, nullptr}, repeats,
        yearFound);
    std::printf("month_seconds=%.6f first_month_seconds=%.6f month_occurrences=%zu "
                "year_seconds=%.6f first_year_seconds=%.6f year_occurrences=%zu components=%zu\n",
                month.others, month.first, monthFound, year.others, year.first, yearFound,
                components);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "--occurrences") return occurrences(argc, argv);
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
