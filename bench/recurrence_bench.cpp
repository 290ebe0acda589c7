// Google Benchmark cases for the recurrence engine beside libical's icalrecur_iterator, on the
// rules of recurrence_rules.hpp: instances per second ("items_per_second") of expanding each
// rule from DTSTART to its UNTIL, the iterator's setup included, and the cost of one week of
// 2030 from a daily rule of 1990. The zoned case turns every instance into an instant in
// America/New_York (Morvik: date/tz, gaps and repeats by RFC 5545 3.3.5; libical: its built-in
// zone and icaltime_as_timet_with_zone). bench/compare_recurrence.sh adds dateutil's figures.
#include <morvik/morvik.hpp>

#include "recurrence_rules.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <date/tz.h>
#include <string>

#ifdef MORVIK_BENCH_LIBICAL
#include <libical/ical.h>
#endif

namespace {

using namespace std::chrono;
using morvik_bench::RecurrenceCase;

local_seconds wallClock(const char* text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text, "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s);
    return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

// A wall-clock time of America/New_York as an instant: a time in a gap takes the offset before
// it, a repeated time its first occurrence.
sys_seconds newYorkInstant(local_seconds local) {
    static const date::time_zone* zone = date::locate_zone("America/New_York");
    const auto info = zone->get_info(date::local_seconds{local.time_since_epoch()});
    return sys_seconds{local.time_since_epoch() - info.first.offset};
}

void MorvikExpand(benchmark::State& state, const RecurrenceCase& c) {
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.rule);
    const auto start = wallClock(c.start);
    std::int64_t instances = 0;
    for (auto _ : state) {
        LXICalendarRecurrence recurrence(*rule, start);
        if (c.zoned) recurrence.setInstantOfLocalTime(newYorkInstant);
        while (const auto instance = recurrence.next()) {
            if (c.zoned)
                benchmark::DoNotOptimize(newYorkInstant(*instance));
            else
                benchmark::DoNotOptimize(*instance);
            ++instances;
        }
    }
    state.SetItemsProcessed(instances);
}

void MorvikWindow(benchmark::State& state) {
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(morvik_bench::windowRule);
    const auto start = wallClock(morvik_bench::windowStart);
    const auto from = wallClock(morvik_bench::windowFrom);
    for (auto _ : state) {
        LXICalendarRecurrence recurrence(*rule, start);
        benchmark::DoNotOptimize(recurrence.firstAtOrAfter(from));
        for (int day = 1; day < morvik_bench::windowDays; ++day)
            benchmark::DoNotOptimize(recurrence.next());
    }
}

#ifdef MORVIK_BENCH_LIBICAL
struct icaltimetype libicalTime(const char* text, const RecurrenceCase* c) {
    struct icaltimetype time = icaltime_from_string(text);
    if (c && c->zoned)
        time = icaltime_set_timezone(&time, icaltimezone_get_builtin_timezone("America/New_York"));
    return time;
}

void LibicalExpand(benchmark::State& state, const RecurrenceCase& c) {
    const struct icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
    const struct icaltimetype start = libicalTime(c.start, &c);
    icaltimezone* zone = icaltimezone_get_builtin_timezone("America/New_York");
    std::int64_t instances = 0;
    for (auto _ : state) {
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
        for (struct icaltimetype next = icalrecur_iterator_next(iterator);
             !icaltime_is_null_time(next); next = icalrecur_iterator_next(iterator)) {
            if (c.zoned)
                benchmark::DoNotOptimize(icaltime_as_timet_with_zone(next, zone));
            else
                benchmark::DoNotOptimize(next);
            ++instances;
        }
        icalrecur_iterator_free(iterator);
    }
    state.SetItemsProcessed(instances);
}

// libical's own jump (icalrecur_iterator_set_start), or, with `walk`, every instance from 1990.
void LibicalWindow(benchmark::State& state, bool walk) {
    const struct icalrecurrencetype rule = icalrecurrencetype_from_string(morvik_bench::windowRule);
    const struct icaltimetype start = libicalTime(morvik_bench::windowStart, nullptr);
    const struct icaltimetype from = libicalTime(morvik_bench::windowFrom, nullptr);
    for (auto _ : state) {
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
        struct icaltimetype next;
        if (walk) {
            do
                next = icalrecur_iterator_next(iterator);
            while (icaltime_compare(next, from) < 0);
        } else {
            icalrecur_iterator_set_start(iterator, from);
            next = icalrecur_iterator_next(iterator);
        }
        benchmark::DoNotOptimize(next);
        for (int day = 1; day < morvik_bench::windowDays; ++day)
            benchmark::DoNotOptimize(icalrecur_iterator_next(iterator));
        icalrecur_iterator_free(iterator);
    }
}
#endif

void registerCases() {
    for (const auto& c : morvik_bench::recurrenceCases) {
        benchmark::RegisterBenchmark((std::string("Morvik/") + c.name).c_str(), MorvikExpand, c);
#ifdef MORVIK_BENCH_LIBICAL
        benchmark::RegisterBenchmark((std::string("libical/") + c.name).c_str(), LibicalExpand, c);
#endif
    }
    benchmark::RegisterBenchmark("Morvik/window_2030_of_daily_1990", MorvikWindow);
#ifdef MORVIK_BENCH_LIBICAL
    benchmark::RegisterBenchmark("libical/window_2030_of_daily_1990_set_start", LibicalWindow,
                                 false);
    benchmark::RegisterBenchmark("libical/window_2030_of_daily_1990_walk", LibicalWindow, true);
#endif
}

} // namespace

int main(int argc, char** argv) {
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
