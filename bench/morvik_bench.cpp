// Google Benchmark cases for Morvik's hot paths, each reporting bytes per second. The inputs are
// generated calendars (generate_calendar.hpp) of 1 and 16 MiB.
#include <morvik/morvik.hpp>

#include "generate_calendar.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

const LXText& calendarText(std::int64_t mebibytes) {
    static std::map<std::int64_t, LXText> texts;
    auto& text = texts[mebibytes];
    if (!text) text = morvik_bench::generateCalendar(static_cast<std::size_t>(mebibytes) << 20);
    return text;
}

const std::shared_ptr<LXICalendar>& parsedCalendar(std::int64_t mebibytes) {
    static std::map<std::int64_t, std::shared_ptr<LXICalendar>> documents;
    auto& document = documents[mebibytes];
    if (!document) document = LXICalendar::initWithString(calendarText(mebibytes));
    return document;
}

// A file in the temporary folder, removed when the benchmark ends.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& name)
        : path_("/tmp/morvik-bench-" + std::to_string(::getpid()) + "-" + name) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void setBytes(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytesPerIteration));
}

// Freeing the tree is left out of the time, as in bench/compare.
void freeUntimed(benchmark::State& state, std::unique_ptr<LXICalendar>& document) {
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
}

void ParseString(benchmark::State& state) {
    const auto& text = calendarText(state.range(0));
    for (auto _ : state) {
        auto document = std::make_unique<LXICalendar>();
        document->parseWithString(text);
        benchmark::DoNotOptimize(document->objects());
        freeUntimed(state, document);
    }
    setBytes(state, text->size());
}

void ReadFile(benchmark::State& state) {
    const auto& text = calendarText(state.range(0));
    TemporaryFile file("read.ics");
    {
        std::ofstream out(file.path(), std::ios::binary);
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
    }
    for (auto _ : state) {
        auto document = std::make_unique<LXICalendar>();
        if (!document->parseWithPath(file.path())) state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(document->objects());
        freeUntimed(state, document);
    }
    setBytes(state, text->size());
}

void Description(benchmark::State& state) {
    const auto& document = parsedCalendar(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string written = document->description();
        bytes = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    setBytes(state, bytes);
}

void WriteToFile(benchmark::State& state) {
    const auto& document = parsedCalendar(state.range(0));
    TemporaryFile file("write.ics");
    for (auto _ : state)
        if (!document->writeToFile(file.path())) state.SkipWithError("the file was not written");
    setBytes(state, document->description().size());
}

// A small calendar written over a file that shares its folder with N other files (empty, named
// as a mail or photo folder's are): what the folder's size adds to a write, its fsync included.
void WriteToFileBesideOtherFiles(benchmark::State& state) {
    const auto others = static_cast<std::size_t>(state.range(0));
    const std::string folder = "/tmp/morvik-bench-" + std::to_string(::getpid()) + "-folder";
    std::filesystem::create_directory(folder);
    for (std::size_t i = 0; i < others; ++i)
        std::ofstream(folder + "/" + std::to_string(1000000 + i) + ".eml");
    const auto document = LXICalendar::initWithString(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
        "DTSTART:20240101T100000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const std::string target = folder + "/calendar.ics";
    for (auto _ : state)
        if (!document->writeToFile(target)) state.SkipWithError("the file was not written");
    std::filesystem::remove_all(folder);
}

// One long DESCRIPTION line of the generated calendar: mixed ASCII and multi-byte text with
// escapes, cut at 75 UTF-16 code units.
void FoldPropertyLine(benchmark::State& state) {
    const auto& document = parsedCalendar(1);
    LXText line;
    for (const auto& component : *document->objectAtIndex(0)->components())
        if (const auto notes = component->notes(); notes && (!line || notes->size() > line->size()))
            line = "DESCRIPTION:" + *notes;
    for (auto _ : state)
        benchmark::DoNotOptimize(LXICalendarProperty::foldPropertyLine(line));
    setBytes(state, line->size());
}

// A long line of text that is mostly not ASCII (Cyrillic, CJK, accented Latin, an emoji), with
// a few escapes: the folding of each character counts.
void FoldNonAsciiLine(benchmark::State& state) {
    LXText line = std::string("DESCRIPTION:");
    while (line->size() < 1500)
        *line +=
            "встреча 会議: ロードマップ\\, Überprüfung 🙂 naïveté déjà vu "
            "Kraków\\; ";
    for (auto _ : state)
        benchmark::DoNotOptimize(LXICalendarProperty::foldPropertyLine(line));
    setBytes(state, line->size());
}

// Named lookups over every event and to-do of a calendar: properties that come early, late and
// not at all, and a parameter of each attendee. Bytes are the calendar's text, searched once per
// iteration.
void LookupsByName(benchmark::State& state) {
    const auto& document = parsedCalendar(state.range(0));
    const LXText uid("UID"), description("DESCRIPTION"), alarmless("X-MISSING"), cn("CN"),
        attendee("ATTENDEE");
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& object : *document->objects())
            for (const auto& component : *object->components()) {
                found += component->propertyForName(uid) != nullptr;
                found += component->propertyValueForName(description).has_value();
                found += component->hasPropertyForName(alarmless);
                for (const auto& property : *component->properties())
                    if (property->isName(attendee))
                        found += property->parameterValueForName(cn).has_value();
            }
        benchmark::DoNotOptimize(found);
    }
    setBytes(state, calendarText(state.range(0))->size());
}

// A calendar read and then searched once, as a program that reads a file to answer one question
// does: the parse and the first lookups of every event and to-do together (the lookups reach
// every attendee's parameters for the first time). Bytes are the calendar's text.
void ParseAndLookUpOnce(benchmark::State& state) {
    const auto& text = calendarText(state.range(0));
    const LXText uid("UID"), cn("CN"), attendee("ATTENDEE");
    std::size_t found = 0;
    for (auto _ : state) {
        auto document = std::make_unique<LXICalendar>();
        document->parseWithString(text);
        for (const auto& object : *document->objects())
            for (const auto& component : *object->components()) {
                found += component->propertyForName(uid) != nullptr;
                for (const auto& property : *component->properties())
                    if (property->isName(attendee))
                        found += property->parameterValueForName(cn).has_value();
            }
        benchmark::DoNotOptimize(found);
        freeUntimed(state, document);
    }
    setBytes(state, text->size());
}

// DATE-TIME texts of the three forms and dates, spread over the years, for the value readers.
const std::vector<std::string>& dateTimeTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (int index = 0; index < 1024; ++index) {
            char text[24];
            std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", 1900 + index % 300,
                          1 + index % 12, 1 + index % 28, index % 24, index % 60, (index * 7) % 60,
                          index % 3 == 0 ? "Z" : "");
            made.emplace_back(index % 5 == 0 ? std::string(text, 8) : std::string(text));
        }
        return made;
    }();
    return texts;
}

// Reading DATE and DATE-TIME value texts into typed values; items are values read.
void ReadDateTimeValues(benchmark::State& state) {
    const auto& texts = dateTimeTexts();
    for (auto _ : state)
        for (const auto& text : texts)
            benchmark::DoNotOptimize(LXICalendarDateTime::withString(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

// The same values read through properties with a TZID parameter, as DTSTART lines hold them.
void ReadZonedPropertyDateTimes(benchmark::State& state) {
    std::vector<std::shared_ptr<LXICalendarProperty>> properties;
    for (const auto& text : dateTimeTexts())
        properties.push_back(
            LXICalendarContentLine::initWithString("DTSTART;TZID=Europe/Berlin:" + text));
    for (auto _ : state)
        for (const auto& property : properties)
            benchmark::DoNotOptimize(property->dateTimeValue());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(properties.size()));
}

BENCHMARK(ParseString)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
// 100 MiB, to show that reading time grows in proportion to the size: a few rounds, so that the
// first touch of fresh memory (page faults) does not stand for the whole measurement.
BENCHMARK(ParseString)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFile)->Arg(100)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Description)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteToFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteToFileBesideOtherFiles)
    ->Arg(0)
    ->Arg(100000)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FoldPropertyLine);
BENCHMARK(FoldNonAsciiLine);
BENCHMARK(LookupsByName)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseAndLookUpOnce)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDateTimeValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadZonedPropertyDateTimes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
