// Zoned local times to instants, beside libical in one run: each case reads the same DATE-TIME
// texts (local times of Europe/Berlin, 1970 to 2100, gaps and overlaps among them) and turns
// each into an instant in that zone. Morvik: LXICalendarDateTime::withDateTimeString and the
// zone's instantOfLocalTime; libical: icaltime_from_string and icaltime_as_timet_with_zone.
// Items per second are date-times.
#include <morvik/morvik.hpp>

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <libical/ical.h>
#include <string>
#include <vector>

namespace {

// The same texts on every machine: a splitmix64 sequence over the seconds of 1970 to 2100, and
// every quarter hour of the nights Berlin changes its clocks in 2024.
const std::vector<std::string>& dateTimeTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        std::uint64_t state = 0x5eed;
        auto next = [&state] {
            std::uint64_t z = (state += 0x9e3779b97f4a7c15);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
            z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
            return z ^ (z >> 31);
        };
        using namespace std::chrono;
        const auto first = sys_days{1970y / January / 1}.time_since_epoch().count() * 86400;
        const auto span = std::int64_t{130} * 365 * 86400;
        std::vector<local_seconds> locals;
        for (int i = 0; i < 4000; ++i)
            locals.push_back(local_seconds{seconds{
                first + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(span))}});
        for (const auto night : {local_days{2024y / March / 31}, local_days{2024y / October / 27}})
            for (local_seconds t = night; t < night + hours{4}; t += minutes{15})
                locals.push_back(t);
        for (const auto& local : locals)
            out.push_back(LXICalendarDateTime::floating(local)->description());
        return out;
    }();
    return texts;
}

void MorvikZonedInstants(benchmark::State& state) {
    const auto& texts = dateTimeTexts();
    const auto zone = LXICalendarTimeZone::timeZoneWithName(std::string("Europe/Berlin"));
    for (auto _ : state)
        for (const auto& text : texts) {
            const auto dateTime = LXICalendarDateTime::withDateTimeString(text);
            benchmark::DoNotOptimize(zone->instantOfLocalTime(dateTime->localTime()));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(MorvikZonedInstants);

// The same through the resolver of a calendar object, as an event's TZID is read.
void MorvikZonedInstantsThroughResolver(benchmark::State& state) {
    const auto& texts = dateTimeTexts();
    const LXICalendarTimeZoneResolver resolver(nullptr);
    for (auto _ : state)
        for (const auto& text : texts) {
            const auto local = LXICalendarDateTime::withDateTimeString(text)->localTime();
            const auto dateTime = LXICalendarDateTime::zoned(local, "Europe/Berlin");
            benchmark::DoNotOptimize(resolver.instantOfDateTime(*dateTime).instant);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(MorvikZonedInstantsThroughResolver);

void LibicalZonedInstants(benchmark::State& state) {
    const auto& texts = dateTimeTexts();
    icaltimezone* zone = icaltimezone_get_builtin_timezone("Europe/Berlin");
    if (!zone) {
        state.SkipWithError("libical has no Europe/Berlin");
        return;
    }
    for (auto _ : state)
        for (const auto& text : texts) {
            const icaltimetype time = icaltime_from_string(text.c_str());
            benchmark::DoNotOptimize(icaltime_as_timet_with_zone(time, zone));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(LibicalZonedInstants);

// Reading the texts alone, for the share of the zone work in the cases above.
void ReadDateTimeTexts(benchmark::State& state) {
    const auto& texts = dateTimeTexts();
    for (auto _ : state)
        for (const auto& text : texts)
            benchmark::DoNotOptimize(LXICalendarDateTime::withDateTimeString(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(ReadDateTimeTexts);

} // namespace

BENCHMARK_MAIN();
