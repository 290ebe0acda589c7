// The occurrences of a daily rule from 1990 in one late week, the next 10 from a late day, and a
// century of them as rows per second, beside libical in one run: Morvik's
// occurrencesOfComponent, libical's component expansion (icalcomponent_foreach_recurrence) and
// its rule iterator started at the window (icalrecur_iterator_set_start) or walking there from
// DTSTART; and the same rule with COUNT, plain and limited to weekdays. Each Morvik case also
// reports the bytes it allocates per query, which must not grow with the instances before the
// window.
#include <morvik/morvik.hpp>

#include "generate_calendar.hpp"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <libical/ical.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <string>
#include <sys/resource.h>

namespace {

std::atomic<std::size_t> allocatedBytes{0};

} // namespace

// Counts what is allocated, so that a case can report its bytes per query.
void* operator new(std::size_t size) {
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace std::chrono;

std::string dailyEvent(const std::string& start, const std::string& rule = "FREQ=DAILY") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:daily\r\n"
           "DTSTAMP:19900101T000000Z\r\nDTSTART" +
           start + "\r\nDURATION:PT30M\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One week from 1 March of the year.
LXICalendarOccurrenceWindow weekOf(int year) {
    const sys_seconds from = sys_days{std::chrono::year{year} / March / 1};
    return {from, from + days{7}, nullptr};
}

void morvikWeek(benchmark::State& state, const std::string& start,
                const std::string& rule = "FREQ=DAILY", std::size_t expected = 7) {
    const auto document = LXICalendar::initWithString(dailyEvent(start, rule));
    const auto object = document->objectAtIndex(0);
    const auto event = object->events().front();
    const LXICalendarTimeZoneResolver resolver(object);
    const auto window = weekOf(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    const auto before = allocatedBytes.load();
    for (auto _ : state) {
        const auto occurrences =
            LXICalendarOccurrences::occurrencesOfComponent(event, {}, resolver, window);
        found = occurrences.size();
        benchmark::DoNotOptimize(occurrences.data());
    }
    state.counters["occurrences"] = static_cast<double>(found);
    state.counters["bytes_per_query"] = static_cast<double>(allocatedBytes.load() - before) /
                                        static_cast<double>(state.iterations());
    if (found != expected) state.SkipWithError("not the expected number of occurrences");
}

void MorvikWeekOfDailyFrom1990(benchmark::State& state) {
    morvikWeek(state, ":19900101T090000Z");
}
BENCHMARK(MorvikWeekOfDailyFrom1990)->Arg(1990)->Arg(2030)->Arg(2990);

void MorvikWeekOfZonedDailyFrom1990(benchmark::State& state) {
    morvikWeek(state, ";TZID=Europe/Berlin:19900101T090000");
}
BENCHMARK(MorvikWeekOfZonedDailyFrom1990)->Arg(1990)->Arg(2030)->Arg(2990);

// With COUNT the instances before the window are counted: in closed form for a plain daily
// rule, by 400-year cycles for one limited to weekdays.
void MorvikWeekOfCountedDailyFrom1990(benchmark::State& state) {
    morvikWeek(state, ":19900101T090000Z", "FREQ=DAILY;COUNT=1000000");
}
BENCHMARK(MorvikWeekOfCountedDailyFrom1990)->Arg(1990)->Arg(2030)->Arg(2990);

void MorvikWeekOfCountedWeekdaysFrom1990(benchmark::State& state) {
    morvikWeek(state, ":19900101T090000Z", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=1000000", 5);
}
BENCHMARK(MorvikWeekOfCountedWeekdaysFrom1990)->Arg(1990)->Arg(2030)->Arg(2990);

// The next 10 occurrences from 1 March of the year, of the same rule: through the stream of the
// component (as the week's case asks) and through the stream of the whole document, which also
// makes its resolver and groups its components.
void MorvikNext10OfDailyFrom1990(benchmark::State& state) {
    const auto document = LXICalendar::initWithString(dailyEvent(":19900101T090000Z"));
    const auto object = document->objectAtIndex(0);
    const auto event = object->events().front();
    const LXICalendarTimeZoneResolver resolver(object);
    const auto from = weekOf(static_cast<int>(state.range(0))).from;
    const LXICalendarOccurrenceWindow window{from, sys_days{year{9999} / 12 / 31}, nullptr};
    std::size_t found = 0;
    const auto before = allocatedBytes.load();
    for (auto _ : state) {
        auto stream = LXICalendarOccurrenceStream::ofComponent(event, {}, resolver, window);
        LXICalendarOccurrence occurrence;
        for (found = 0; found < 10 && stream.next(occurrence); ++found)
            benchmark::DoNotOptimize(occurrence.startInstant);
    }
    state.counters["bytes_per_query"] = static_cast<double>(allocatedBytes.load() - before) /
                                        static_cast<double>(state.iterations());
    if (found != 10) state.SkipWithError("not 10 occurrences");
}
BENCHMARK(MorvikNext10OfDailyFrom1990)->Arg(2030);

void MorvikNext10OfDocumentFrom1990(benchmark::State& state) {
    const auto document = LXICalendar::initWithString(dailyEvent(":19900101T090000Z"));
    const auto from = weekOf(static_cast<int>(state.range(0))).from;
    std::size_t found = 0;
    for (auto _ : state) {
        auto stream = LXICalendarOccurrenceStream::startingFrom({document.get()}, from);
        LXICalendarOccurrence occurrence;
        for (found = 0; found < 10 && stream.next(occurrence); ++found)
            benchmark::DoNotOptimize(occurrence.startInstant);
    }
    if (found != 10) state.SkipWithError("not 10 occurrences");
}
BENCHMARK(MorvikNext10OfDocumentFrom1990)->Arg(2030);

// A hundred years of the daily rule (36,525 occurrences), as rows per second: the window call,
// which returns them all in one vector (with its page faults per call), and the stream read one
// occurrence at a time, as the command reads it. Run alone with --benchmark_min_time=0 (one call)
// under valgrind --tool=callgrind, each gives the instructions of one century.
constexpr int centuryFrom = 1990;
constexpr std::size_t centuryRows = 36525;

LXICalendarOccurrenceWindow century() {
    return {sys_days{year{centuryFrom} / 1 / 1}, sys_days{year{centuryFrom + 100} / 1 / 1},
            nullptr};
}

// The page faults of the process so far: fresh memory the list of a window call is written to
// costs one each (a few microseconds), unless it comes in huge pages.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// With `freshPages`, the heap's free pages go back to the system after each call (outside the
// time taken), so that every list is written to fresh memory, as in a program whose heap gave
// them back meanwhile; without it, the heap may keep the memory of the last list for the next.
void centuryWindowCall(benchmark::State& state, bool freshPages) {
    const auto document = LXICalendar::initWithString(dailyEvent(":19900101T090000Z"));
    std::size_t found = 0;
    const long faultsBefore = pageFaults();
    for (auto _ : state) {
        {
            const auto occurrences =
                LXICalendarOccurrences::occurrencesOfDocument(*document, century());
            found = occurrences.size();
            benchmark::DoNotOptimize(occurrences.data());
        }
#if defined(__GLIBC__)
        if (freshPages) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
#endif
    }
    state.counters["faults_per_call"] =
        static_cast<double>(pageFaults() - faultsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
    if (found != centuryRows) state.SkipWithError("not a century of days");
}

void MorvikCenturyWindowCall(benchmark::State& state) {
    centuryWindowCall(state, false);
}
BENCHMARK(MorvikCenturyWindowCall)->Unit(benchmark::kMillisecond);

void MorvikCenturyWindowCallFreshPages(benchmark::State& state) {
    centuryWindowCall(state, true);
}
BENCHMARK(MorvikCenturyWindowCallFreshPages)->Unit(benchmark::kMillisecond);

void MorvikCenturyStream(benchmark::State& state) {
    const auto document = LXICalendar::initWithString(dailyEvent(":19900101T090000Z"));
    std::size_t found = 0;
    for (auto _ : state) {
        auto stream = LXICalendarOccurrenceStream::inWindow(*document, century());
        LXICalendarOccurrence occurrence;
        for (found = 0; stream.next(occurrence); ++found)
            benchmark::DoNotOptimize(occurrence.startInstant);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
    if (found != centuryRows) state.SkipWithError("not a century of days");
}
BENCHMARK(MorvikCenturyStream)->Unit(benchmark::kMillisecond);

// A month (March 2024) of the generated 16 MiB calendar, the feed of the Python comparison:
// thousands of events and to-dos, a share of them recurring, most with no occurrence in the
// month. The figure to watch is the time per component of the calendar.
void MorvikMonthOfFeed(benchmark::State& state) {
    const auto document =
        LXICalendar::initWithString(morvik_bench::generateCalendar(std::size_t{16} << 20));
    const LXICalendarOccurrenceWindow month{sys_days{2024y / March / 1},
                                            sys_days{2024y / April / 1}, nullptr};
    std::size_t components = 0;
    for (const auto& object : *document->objects())
        components += object->components() ? object->components()->size() : 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto occurrences = LXICalendarOccurrences::occurrencesOfDocument(*document, month);
        found = occurrences.size();
        benchmark::DoNotOptimize(occurrences.data());
    }
    state.counters["occurrences"] = static_cast<double>(found);
    state.counters["components"] = static_cast<double>(components);
    state.counters["us_per_component"] = benchmark::Counter(
        static_cast<double>(components) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(MorvikMonthOfFeed)->Unit(benchmark::kMillisecond);

// libical's rule iterator walking every instance from DTSTART up to `to`: how many lie from
// `from` on.
std::size_t libicalWalk(const icalrecurrencetype& rule, const icaltimetype& start,
                        std::int64_t from, std::int64_t to) {
    std::size_t found = 0;
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
    for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(iterator)) {
        const auto instant = icaltime_as_timet(next);
        if (instant >= to) break;
        if (instant >= from) ++found;
    }
    icalrecur_iterator_free(iterator);
    return found;
}

// libical's rule iterator over the same century, instants only.
void LibicalCenturyIterator(benchmark::State& state) {
    const icalrecurrencetype rule = icalrecurrencetype_from_string("FREQ=DAILY");
    const icaltimetype start = icaltime_from_string("19900101T090000Z");
    const auto window = century();
    std::size_t found = 0;
    for (auto _ : state)
        found = libicalWalk(rule, start, window.from.time_since_epoch().count(),
                            window.to.time_since_epoch().count());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
}
BENCHMARK(LibicalCenturyIterator)->Unit(benchmark::kMillisecond);

void countSpan(icalcomponent*, struct icaltime_span*, void* data) {
    ++*static_cast<std::size_t*>(data);
}

// libical's expansion of the component: every instance from DTSTART is made to reach the week.
void LibicalForeachRecurrence(benchmark::State& state) {
    icalcomponent* calendar = icalparser_parse_string(dailyEvent(":19900101T090000Z").c_str());
    icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    const auto window = weekOf(static_cast<int>(state.range(0)));
    const icaltimetype from = icaltime_from_timet_with_zone(window.from.time_since_epoch().count(),
                                                            0, icaltimezone_get_utc_timezone());
    const icaltimetype to = icaltime_from_timet_with_zone(window.to.time_since_epoch().count(), 0,
                                                          icaltimezone_get_utc_timezone());
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        icalcomponent_foreach_recurrence(event, from, to, countSpan, &found);
    }
    state.counters["occurrences"] = static_cast<double>(found);
    icalcomponent_free(calendar);
}
BENCHMARK(LibicalForeachRecurrence)->Arg(1990)->Arg(2030);

// libical's rule iterator, started at the window with icalrecur_iterator_set_start.
void LibicalIteratorSetStart(benchmark::State& state) {
    const icalrecurrencetype rule = icalrecurrencetype_from_string("FREQ=DAILY");
    const icaltimetype start = icaltime_from_string("19900101T090000Z");
    const auto window = weekOf(static_cast<int>(state.range(0)));
    const icaltimetype from = icaltime_from_timet_with_zone(window.from.time_since_epoch().count(),
                                                            0, icaltimezone_get_utc_timezone());
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
        icalrecur_iterator_set_start(iterator, from);
        for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
             next = icalrecur_iterator_next(iterator)) {
            if (icaltime_as_timet(next) >= window.to.time_since_epoch().count()) break;
            ++found;
        }
        icalrecur_iterator_free(iterator);
    }
    state.counters["occurrences"] = static_cast<double>(found);
}
BENCHMARK(LibicalIteratorSetStart)->Arg(1990)->Arg(2030);

// libical's rule iterator walking every instance from DTSTART to the window, as an expansion
// without a jump does.
void LibicalIteratorWalk(benchmark::State& state) {
    const icalrecurrencetype rule = icalrecurrencetype_from_string("FREQ=DAILY");
    const icaltimetype start = icaltime_from_string("19900101T090000Z");
    const auto window = weekOf(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state)
        found = libicalWalk(rule, start, window.from.time_since_epoch().count(),
                            window.to.time_since_epoch().count());
    state.counters["occurrences"] = static_cast<double>(found);
}
BENCHMARK(LibicalIteratorWalk)->Arg(1990)->Arg(2030);

} // namespace

BENCHMARK_MAIN();
