// Hostile inputs: generates one input in a folder, reads it, writes it back, checks the result
// the library defines for it, and reports the time taken and the peak memory per input byte.
//
//   hostile_inputs CASE FOLDER [SCALE]
//
// SCALE (default 1) shrinks or grows the input: 0.25 reads a quarter of the full size. Each case
// runs in a process of its own, so that the peak resident size (getrusage) is that case's alone.
// Exit status 0 when the defined result held, 1 when it did not, 2 for a usage error.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What a case found: the size of its largest input, the time of its reads and writes, and the
// first way in which the result broke the rule (empty when it held).
struct Outcome {
    std::uint64_t inputBytes = 0;
    double readSeconds = 0;
    double writeSeconds = 0;
    std::string fault;
    // The most peak resident memory over the start that the case may take, in bytes per input
    // byte; 0 for no bound.
    double memoryBound = 0;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident size of this process so far, in bytes.
std::uint64_t peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::uint64_t fileSize(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Streams an input file through a small buffer, so that generating it takes little memory.
class InputFile {
public:
    explicit InputFile(const fs::path& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) {
            std::perror(path.c_str());
            std::exit(1);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(); }
    InputFile& operator<<(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
            std::perror("write");
            std::exit(1);
        }
        return *this;
    }
    void repeat(std::string_view text, std::uint64_t times) {
        std::string block;
        const std::uint64_t perBlock = std::max<std::uint64_t>(1, (1 << 16) / text.size());
        for (std::uint64_t i = 0; i < perBlock; ++i)
            block += text;
        for (; times >= perBlock; times -= perBlock)
            *this << block;
        for (; times > 0; --times)
            *this << text;
    }
    void close() {
        if (file_ && std::fclose(file_) != 0) {
            std::perror("close");
            std::exit(1);
        }
        file_ = nullptr;
    }

private:
    std::FILE* file_;
};

// The written text of a calendar object's default frame around its own lines.
const std::string calendarBegin =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID://Lexavo//Morvik//EN\r\n";
const std::string calendarEnd = "END:VCALENDAR\r\n";

// The size of a property line of `units` ASCII code units once folded at 75 and ended by CR LF.
std::uint64_t foldedLineSize(std::uint64_t units) {
    const std::uint64_t pieces = units == 0 ? 1 : (units + 74) / 75;
    return units + 3 * (pieces - 1) + 2;
}

// Reads the file, writes the document beside it and checks the written size.
struct ReadAndWrite {
    std::shared_ptr<LXICalendar> document = std::make_shared<LXICalendar>();
    bool parsed = false;
    bool written = false;
    std::uint64_t writtenBytes = 0;
    LXICalendarFindings findings;
};

// With findings, reads as the command does: every place where the reading guessed is kept, as a
// compact finding.
ReadAndWrite readAndWrite(const fs::path& input, const fs::path& output, Outcome& outcome,
                          bool withFindings = false) {
    ReadAndWrite result;
    outcome.inputBytes = std::max(outcome.inputBytes, fileSize(input));
    auto start = Clock::now();
    result.parsed = withFindings ? result.document->parseWithPath(input.string(), result.findings)
                                 : result.document->parseWithPath(input.string());
    outcome.readSeconds += secondsSince(start);
    start = Clock::now();
    result.written = result.document->writeToFile(output.string());
    outcome.writeSeconds += secondsSince(start);
    result.writtenBytes = fileSize(output);
    return result;
}

std::string expectSize(std::string_view what, std::uint64_t expected, std::uint64_t actual) {
    if (expected == actual) return {};
    return std::string(what) + ": " + std::to_string(actual) + " instead of " +
           std::to_string(expected);
}

// A case's size at `scale` of its full `count`, and at least `least`.
std::uint64_t scaledCount(std::uint64_t count, double scale, std::uint64_t least) {
    return std::max(least, static_cast<std::uint64_t>(static_cast<double>(count) * scale));
}

// Whether the file was read and written back as one calendar object; says so in the outcome
// when it was not.
bool readAsOneObject(const ReadAndWrite& result, Outcome& outcome) {
    if (result.parsed && result.written && result.document->objects()->size() == 1) return true;
    outcome.fault = "not read as one calendar object";
    return false;
}

std::shared_ptr<LXICalendarComponent> onlyEvent(const LXICalendar& document) {
    if (document.objects()->size() != 1) return nullptr;
    const auto& object = document.objects()->front();
    if (object->components()->size() != 1) return nullptr;
    return object->components()->front();
}

// ----- the cases -----

// One DESCRIPTION of about 1 GB folded over continuation lines of 73 characters each: one value
// holding every piece in order, written back as one folded line.
Outcome continuationLines(const fs::path& folder, double scale) {
    Outcome outcome;
    constexpr std::size_t piece = 73;
    const auto continuations = static_cast<std::uint64_t>(1e9 * scale / (piece + 3));
    const fs::path input = folder / "continuation-lines.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDESCRIPTION:" << std::string(piece, 'a');
        // Piece i is made of one letter, 'a' + i % 26, so that a lost or doubled piece shows.
        std::string cycle;
        for (int letter = 0; letter < 26; ++letter)
            cycle += "\r\n " + std::string(piece, static_cast<char>('a' + (letter + 1) % 26));
        file.repeat(cycle, continuations / 26);
        for (std::uint64_t i = continuations / 26 * 26; i < continuations; ++i)
            file << "\r\n " << std::string(piece, static_cast<char>('a' + (i + 1) % 26));
        file << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "continuation-lines.out.ics", outcome);
    const auto event = onlyEvent(*result.document);
    if (!result.parsed || !result.written || !event || event->properties()->size() != 1 ||
        !event->properties()->front()->value()) {
        outcome.fault = "not read as one event with one property";
        return outcome;
    }
    const std::string& value = *event->properties()->front()->value();
    if (value.size() != piece * (continuations + 1)) {
        outcome.fault = expectSize("value bytes", piece * (continuations + 1), value.size());
        return outcome;
    }
    for (std::uint64_t at = 0; at < value.size(); ++at)
        if (value[at] != static_cast<char>('a' + (at / piece) % 26)) {
            outcome.fault = "value wrong at byte " + std::to_string(at);
            return outcome;
        }
    const std::uint64_t expected =
        calendarBegin.size() + std::string("BEGIN:VEVENT\r\n").size() +
        foldedLineSize(std::string("DESCRIPTION:").size() + value.size()) +
        std::string("END:VEVENT\r\n").size() + calendarEnd.size();
    outcome.fault = expectSize("written bytes", expected, result.writtenBytes);
    return outcome;
}

// Ten million empty lines inside an event: blank lines hold nothing and are skipped, so the
// event is read and written without a property.
Outcome emptyLinesInEvent(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto lines = static_cast<std::uint64_t>(1e7 * scale);
    const fs::path input = folder / "empty-lines-in-event.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n";
        file.repeat("\r\n", lines);
        file << "END:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "empty-lines-in-event.out.ics", outcome);
    const auto event = onlyEvent(*result.document);
    if (!result.parsed || !result.written || !event) {
        outcome.fault = "not read as one event";
        return outcome;
    }
    if (!event->properties()->empty()) {
        outcome.fault = expectSize("properties", 0, event->properties()->size());
        return outcome;
    }
    const std::uint64_t expected = calendarBegin.size() + 14 + 12 + calendarEnd.size();
    outcome.fault = expectSize("written bytes", expected, result.writtenBytes);
    return outcome;
}

// Ten million empty lines between two calendar objects: no effect at all.
Outcome emptyLinesBetweenBlocks(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto lines = static_cast<std::uint64_t>(1e7 * scale);
    const fs::path input = folder / "empty-lines-between-blocks.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
        file.repeat("\r\n", lines);
        file << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "empty-lines-between-blocks.out.ics", outcome);
    if (!result.parsed || !result.written || result.document->objects()->size() != 2) {
        outcome.fault = "not read as two calendar objects";
        return outcome;
    }
    outcome.fault = expectSize("written bytes", 2 * (calendarBegin.size() + calendarEnd.size()),
                               result.writtenBytes);
    return outcome;
}

// One line of ten million parameters: one property that keeps them all, in order, written back
// as the same line folded.
Outcome manyParameters(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto count = static_cast<std::uint64_t>(1e7 * scale);
    const fs::path input = folder / "parameters.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nX-P";
        file.repeat(";A=1", count);
        file << ":v\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "parameters.out.ics", outcome);
    const auto event = onlyEvent(*result.document);
    if (!result.parsed || !result.written || !event || event->properties()->size() != 1) {
        outcome.fault = "not read as one event with one property";
        return outcome;
    }
    const auto& parameters = *event->properties()->front()->parameters();
    if (parameters.size() != count) {
        outcome.fault = expectSize("parameters", count, parameters.size());
        return outcome;
    }
    for (const auto& parameter : parameters)
        if (parameter->name() != "A" || parameter->value() != "1") {
            outcome.fault = "a parameter other than A=1";
            return outcome;
        }
    const std::uint64_t expected =
        calendarBegin.size() + 14 + foldedLineSize(3 + 4 * count + 2) + 12 + calendarEnd.size();
    outcome.fault = expectSize("written bytes", expected, result.writtenBytes);
    return outcome;
}

// A million nested blocks that are never closed: all in the tree, all still open, written back
// with their END lines, and freed without running out of stack. The empty line after the last
// CR LF is blank and adds nothing.
Outcome openNesting(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto depth = static_cast<std::uint64_t>(1e6 * scale);
    const fs::path input = folder / "open-nesting.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\n";
        file.repeat("BEGIN:X\r\n", depth);
    }
    auto result = readAndWrite(input, folder / "open-nesting.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    if (result.document->parserStack()->size() != depth + 1) {
        outcome.fault =
            expectSize("open blocks", depth + 1, result.document->parserStack()->size());
        return outcome;
    }
    std::uint64_t levels = 0;
    for (std::shared_ptr<LXICalendarComponent> at = result.document->objects()->front();
         !at->components()->empty(); at = at->components()->front())
        ++levels;
    if (levels != depth) {
        outcome.fault = expectSize("nesting depth", depth, levels);
        return outcome;
    }
    const std::uint64_t expected =
        calendarBegin.size() + calendarEnd.size() + depth * (9 + std::string("END:X\r\n").size());
    outcome.fault = expectSize("written bytes", expected, result.writtenBytes);
    // Frees the tree here, inside the measured case: a recursive destructor would overflow.
    result.document->clearParserObjects();
    result.document.reset();
    return outcome;
}

// Ten million END lines before and after one block: every one that closes nothing is ignored.
Outcome endFlood(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto ends = static_cast<std::uint64_t>(5e6 * scale);
    const fs::path input = folder / "end-flood.ics";
    {
        InputFile file(input);
        file.repeat("END:VCALENDAR\r\n", ends);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        file.repeat("END:VEVENT\r\n", ends);
    }
    const auto result = readAndWrite(input, folder / "end-flood.out.ics", outcome);
    const auto event = onlyEvent(*result.document);
    if (!result.parsed || !result.written || !event || event->UID() != "1" ||
        !result.document->parserStack()->empty()) {
        outcome.fault = "not read as one closed calendar object with one event";
        return outcome;
    }
    const std::uint64_t expected = calendarBegin.size() + calendarEnd.size() +
                                   std::string("BEGIN:VEVENT\r\nUID:1\r\n").size() +
                                   std::string("END:VEVENT\r\n").size();
    outcome.fault = expectSize("written bytes", expected, result.writtenBytes);
    return outcome;
}

std::string eventsText(std::uint64_t from, std::uint64_t to) {
    std::string text;
    for (std::uint64_t uid = from; uid < to; ++uid)
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(uid) + "\r\nSUMMARY:event " +
                std::to_string(uid) + "\r\nEND:VEVENT\r\n";
    return text;
}

// The events of the only calendar object, checked to be numbered 0, 1, 2... in order; the last
// may be cut short (a read that stopped inside it). Answers the number of whole events.
std::optional<std::uint64_t> numberedEvents(const LXICalendar& document) {
    if (document.objects()->empty()) return 0;
    if (document.objects()->size() != 1) return std::nullopt;
    const auto& events = *document.objects()->front()->components();
    std::uint64_t whole = 0;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const auto uid = events[index]->UID();
        const bool last = index + 1 == events.size();
        if (!uid || *uid != std::to_string(index)) {
            if (last) break;
            return std::nullopt;
        }
        if (events[index]->summary() == "event " + std::to_string(index))
            ++whole;
        else if (!last)
            return std::nullopt;
    }
    return whole;
}

// A file that changes while it is read: appended to, replaced whole, and cut short and rewritten.
// Every read succeeds and sees one state the file passed through: a prefix of what was appended,
// the old or the new file, never a mixture of two.
Outcome changingFile(const fs::path& folder, double scale) {
    Outcome outcome;
    const fs::path path = folder / "changing.ics";
    const auto total = std::max<std::uint64_t>(1000, static_cast<std::uint64_t>(2e5 * scale));
    const fs::path output = folder / "changing.out.ics";

    // Appended to: each read sees a prefix, so the events read never decrease.
    {
        InputFile(path) << "BEGIN:VCALENDAR\r\n";
        std::atomic<bool> done{false};
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            for (std::uint64_t uid = 0; uid < total; uid += 100) {
                const std::string text = eventsText(uid, std::min(total, uid + 100));
                if (::write(fd, text.data(), text.size()) < 0) break;
            }
            ::close(fd);
            done = true;
        });
        std::uint64_t seen = 0;
        bool lastRound = false;
        while (outcome.fault.empty() && !lastRound) {
            lastRound = done.load();
            const auto result = readAndWrite(path, output, outcome);
            const auto events = numberedEvents(*result.document);
            if (!result.parsed || !result.written || !events || *events < seen)
                outcome.fault = "a growing file read as something it never held";
            else
                seen = *events;
        }
        writer.join();
        if (outcome.fault.empty() && seen != total)
            outcome.fault = expectSize("events after the last append", total, seen);
    }

    // Replaced whole, as an atomic writer does: each read sees the old file or the new one.
    if (outcome.fault.empty()) {
        const auto few = LXICalendar::initWithString("BEGIN:VCALENDAR\r\n" + eventsText(0, 3) +
                                                     "END:VCALENDAR\r\n");
        const auto many = LXICalendar::initWithString("BEGIN:VCALENDAR\r\n" + eventsText(0, total) +
                                                      "END:VCALENDAR\r\n");
        many->writeToFile(path.string());
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (bool flip = false; !stop; flip = !flip)
                (flip ? many : few)->writeToFile(path.string());
        });
        for (int round = 0; round < 40 && outcome.fault.empty(); ++round) {
            const auto result = readAndWrite(path, output, outcome);
            const auto events = numberedEvents(*result.document);
            if (!result.parsed || !events || (*events != 3 && *events != total) ||
                !result.document->parserStack()->empty())
                outcome.fault = "a replaced file read as neither the old nor the new one";
        }
        stop = true;
        writer.join();
    }

    // Cut short and rewritten in place: each read succeeds and holds numbered events only.
    if (outcome.fault.empty()) {
        const std::string text = "BEGIN:VCALENDAR\r\n" + eventsText(0, total) + "END:VCALENDAR\r\n";
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                for (std::size_t at = 0; at < text.size() && !stop; at += 4096)
                    if (::write(fd, text.data() + at,
                                std::min<std::size_t>(4096, text.size() - at)) < 0)
                        break;
                ::close(fd);
            }
        });
        for (int round = 0; round < 40 && outcome.fault.empty(); ++round) {
            const auto result = readAndWrite(path, output, outcome);
            if (!result.parsed || !numberedEvents(*result.document))
                outcome.fault = "a file rewritten in place read as something it never held";
        }
        stop = true;
        writer.join();
    }
    return outcome;
}

// Paths that are not regular files: a FIFO (with and without a writer), a directory, a device
// that never ends, a path through a file. Reading answers false at once and leaves the document
// as it was; writing answers false and leaves the path as it was.
Outcome specialPaths(const fs::path& folder, double) {
    Outcome outcome;
    const fs::path fifo = folder / "fifo.ics";
    const fs::path directory = folder / "directory.ics";
    const fs::path plain = folder / "plain.ics";
    fs::remove(fifo);
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        outcome.fault = "cannot make a FIFO";
        return outcome;
    }
    fs::create_directories(directory);
    InputFile(plain) << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";

    auto check = [&](const std::string& path, const char* what) {
        if (!outcome.fault.empty()) return;
        auto document = LXICalendar::initWithString("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        const auto objects = document->objects();
        const auto start = Clock::now();
        const bool parsed = document->parseWithPath(path);
        outcome.readSeconds += secondsSince(start);
        const bool written = document->writeToFile(path);
        if (parsed || written || document->objects() != objects || objects->size() != 1)
            outcome.fault = std::string(what) + ": read or written, or the document changed";
    };

    check(fifo.string(), "a FIFO without a writer");
    {
        // A writer that holds the FIFO open and sends a calendar: still not a file to read.
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            const std::string text = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
            [[maybe_unused]] const auto sent = ::write(fd, text.data(), text.size());
            ::close(fd);
        });
        // Keep a reader open so that the writer's open returns, then read through the path.
        const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        check(fifo.string(), "a FIFO with a writer");
        writer.join();
        ::close(keep);
    }
    check(directory.string(), "a directory");
    check(directory.string() + "/", "a directory with a trailing slash");
    check("/dev/zero", "an endless device");
    check((plain / "inside").string(), "a path through a file");
    if (outcome.fault.empty() && !fs::is_fifo(fifo)) outcome.fault = "the FIFO was replaced";
    if (outcome.fault.empty() && !fs::is_directory(directory))
        outcome.fault = "the directory was replaced";
    return outcome;
}

// Typed values of two million items each, an EXDATE list and a CATEGORIES list of escaped texts,
// and a DURATION number and a TZID of ten million characters. Each typed reader
// takes time and memory in proportion to its value and gives its defined result.
Outcome typedValues(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto count = static_cast<std::uint64_t>(2e6 * scale);
    const fs::path input = folder / "typed-values.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEXDATE:19970101T000000Z";
        file.repeat(",19970101T000000Z", count - 1);
        file << "\r\nCATEGORIES:a\\,b";
        file.repeat(",a\\,b", count - 1);
        file << "\r\nDURATION:P";
        file.repeat("99999", count);
        file << "D\r\nDTSTART;TZID=";
        file.repeat("Zone/", count);
        file << ":19970101T000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "typed-values.out.ics", outcome);
    const auto event = onlyEvent(*result.document);
    if (!result.parsed || !result.written || !event) {
        outcome.fault = "not read as one event";
        return outcome;
    }
    const auto start = Clock::now();
    const auto exdates = event->propertyDateTimeListForName(std::string("EXDATE"));
    const auto categories = event->propertyTextListForName(std::string("CATEGORIES"));
    LXICalendarFault durationError;
    const auto duration = event->propertyDurationForName(std::string("DURATION"), &durationError);
    const auto dtstart = event->startDateTime();
    outcome.readSeconds += secondsSince(start);
    if (!exdates || exdates->size() != count) {
        outcome.fault = "the EXDATE list did not read whole";
    } else if (categories.size() != count || categories.front() != "a,b") {
        outcome.fault = expectSize("categories", count, categories.size());
    } else if (duration || durationError.position != 1) {
        outcome.fault = "the endless DURATION was not refused at its number";
    } else if (!dtstart || dtstart->timeZoneID().size() != 5 * count) {
        outcome.fault = "the long TZID was not kept";
    }
    return outcome;
}

// A VTIMEZONE of European changes written as three observances of each kind, each changing
// every third year: the rules do not repeat with the 400-year calendar, which a zone built
// ahead of use had to expand up to year 9999.
std::string everyThirdYearZone(const std::string& tzid) {
    std::string text = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
    for (int first = 1971; first < 1974; ++first) {
        const auto year = std::to_string(first);
        text += "BEGIN:DAYLIGHT\r\nDTSTART:" + year +
                "0328T020000\r\nRRULE:FREQ=YEARLY;INTERVAL=3;BYMONTH=3;BYDAY=-1SU\r\n"
                "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nEND:DAYLIGHT\r\n"
                "BEGIN:STANDARD\r\nDTSTART:" +
                year +
                "1024T030000\r\nRRULE:FREQ=YEARLY;INTERVAL=3;BYMONTH=10;BYDAY=-1SU\r\n"
                "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nEND:STANDARD\r\n";
    }
    return text + "END:VTIMEZONE\r\n";
}

// The zones "Zone 0" on of everyThirdYearZone, and an event at 14:00 on 1 July 2024 in each of
// the first `events` of them.
void writeZonesAndEvents(InputFile& file, std::uint64_t zones, std::uint64_t events) {
    for (std::uint64_t zone = 0; zone < zones; ++zone)
        file << everyThirdYearZone("Zone " + std::to_string(zone));
    for (std::uint64_t zone = 0; zone < events; ++zone)
        file << "BEGIN:VEVENT\r\nUID:" << std::to_string(zone) << "\r\nDTSTART;TZID=Zone "
             << std::to_string(zone) << ":20240701T140000\r\nEND:VEVENT\r\n";
}

// The start instants of the only object's events, through one resolver as the event listing
// reads them; the time is the read's.
std::vector<std::optional<LXICalendarInstant>> startInstants(const LXICalendar& document,
                                                             Outcome& outcome) {
    std::vector<std::optional<LXICalendarInstant>> instants;
    if (document.objects()->size() != 1) return instants;
    const auto start = Clock::now();
    const auto& object = document.objects()->front();
    const LXICalendarTimeZoneResolver resolver(object);
    for (const auto& component : *object->components())
        if (component->isEvent()) instants.push_back(resolver.startInstant(*component));
    outcome.readSeconds += secondsSince(start);
    return instants;
}

// The occurrences of the only object within [from, to), as the occurrences command lists them;
// the time is the read's.
std::vector<LXICalendarOccurrence> occurrencesInWindow(const ReadAndWrite& result,
                                                       std::chrono::sys_seconds from,
                                                       std::chrono::sys_seconds to,
                                                       Outcome& outcome) {
    const auto start = Clock::now();
    const LXICalendarOccurrenceWindow window{from, to, nullptr};
    auto occurrences =
        LXICalendarOccurrences::occurrencesOfObject(result.document->objects()->front(), window);
    outcome.readSeconds += secondsSince(start);
    return occurrences;
}

constexpr std::chrono::sys_seconds july2024Noon{
    std::chrono::sys_days{std::chrono::year{2024} / 7 / 1} + std::chrono::hours{12}};

// Two events whose TZIDs are 600 KB of "/a" parts, one ending in Europe/Berlin and one in
// nothing a zone is named: the first resolves to Europe/Berlin, the second to nothing, each in
// time linear in its length.
Outcome vendorPrefixedTZID(const fs::path& folder, double scale) {
    Outcome outcome;
    const auto parts = static_cast<std::uint64_t>(3e5 * scale);
    const fs::path input = folder / "vendor-tzid.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;TZID=";
        file.repeat("/a", parts);
        file << "/Europe/Berlin:20240701T140000\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:2\r\n"
                "DTSTART;TZID=";
        file.repeat("/a", parts);
        file << "/Nowhere:20240701T120000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "vendor-tzid.out.ics", outcome);
    const auto instants = startInstants(*result.document, outcome);
    using Basis = LXICalendarInstantBasis;
    if (!result.parsed || !result.written || instants.size() != 2 || !instants[0] || !instants[1])
        outcome.fault = "not read as two events with a start";
    else if (instants[0]->basis != Basis::zoned || instants[0]->instant != july2024Noon)
        outcome.fault = "the prefixed Europe/Berlin did not resolve to it";
    else if (instants[1]->basis != Basis::unresolvedZone || instants[1]->instant != july2024Noon)
        outcome.fault = "the prefixed garbage resolved to a zone";
    return outcome;
}

// Distinct VTIMEZONEs each used by one event at 14:00 on 1 July 2024, which is noon UTC in
// every one of them.
Outcome distinctZones(const fs::path& folder, double scale, std::uint64_t fullCount,
                      const std::string& name) {
    Outcome outcome;
    outcome.memoryBound = 30;
    const auto zones = scaledCount(fullCount, scale, 1);
    const fs::path input = folder / (name + ".ics");
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\n";
        writeZonesAndEvents(file, zones, zones);
        file << "END:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / (name + ".out.ics"), outcome);
    const auto instants = startInstants(*result.document, outcome);
    if (!result.parsed || !result.written || instants.size() != zones) {
        outcome.fault = expectSize("events with a start", zones, instants.size());
        return outcome;
    }
    for (std::uint64_t zone = 0; zone < zones; ++zone)
        if (!instants[zone] || instants[zone]->basis != LXICalendarInstantBasis::zoned ||
            instants[zone]->instant != july2024Noon) {
            outcome.fault = "the event in Zone " + std::to_string(zone) + " is not at noon UTC";
            break;
        }
    return outcome;
}

Outcome zones1024(const fs::path& folder, double scale) {
    return distinctZones(folder, scale, 1024, "zones-1024");
}

Outcome zones4097(const fs::path& folder, double scale) {
    return distinctZones(folder, scale, 4097, "zones-4097");
}

// 4,097 VTIMEZONEs, the first 4,096 each used by an event, then a daily series of 2,000 days in
// the last one with 1,000 EXDATEs in it: 1,000 occurrences are left, and the zone the EXDATEs
// name is built once, not once for each.
Outcome exdatesInALateZone(const fs::path& folder, double scale) {
    Outcome outcome;
    outcome.memoryBound = 30;
    const auto zones = scaledCount(4097, scale, 2);
    const std::string late = "Zone " + std::to_string(zones - 1);
    const fs::path input = folder / "exdates-late-zone.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\n";
        writeZonesAndEvents(file, zones, zones - 1);
        file << "BEGIN:VEVENT\r\nUID:series\r\nDTSTART;TZID=" << late
             << ":20240101T140000\r\nRRULE:FREQ=DAILY;COUNT=2000\r\n";
        for (int day = 0; day < 1000; ++day) {
            const auto date =
                std::chrono::year_month_day{std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} +
                                            std::chrono::days{2 * day}};
            char text[16];
            std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
            file << "EXDATE;TZID=" << late << ":" << text << "T140000\r\n";
        }
        file << "END:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "exdates-late-zone.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    using namespace std::chrono;
    const auto occurrences = occurrencesInWindow(result, sys_days{year{2024} / 1 / 1},
                                                 sys_days{year{2030} / 1 / 1}, outcome);
    const auto series = std::count_if(occurrences.begin(), occurrences.end(),
                                      [](const auto& o) { return o.component->UID() == "series"; });
    outcome.fault =
        expectSize("occurrences of the series", 1000, static_cast<std::uint64_t>(series));
    return outcome;
}

std::string utcText(std::chrono::sys_seconds instant) {
    return LXICalendarDateTime::utc(instant)->description();
}

// A daily series at 09:00 UTC from 1 January 1900 of `fullCount` instances at scale 1, with an
// override of each instance that `overridden` picks, moved an hour on, with `range` after its
// RECURRENCE-ID. Every occurrence of the series is listed: `ofMaster` by the master, the others
// by the overrides.
Outcome overriddenSeries(const fs::path& folder, double scale, const std::string& name,
                         std::uint64_t fullCount,
                         const std::function<bool(std::uint64_t)>& overridden,
                         const std::string& range, std::uint64_t ofMaster) {
    using namespace std::chrono;
    Outcome outcome;
    outcome.memoryBound = 30;
    const auto count = scaledCount(fullCount, scale, 2);
    const sys_seconds first = sys_days{year{1900} / 1 / 1} + hours{9};
    const fs::path input = folder / (name + ".ics");
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Master\r\nDTSTART:"
             << utcText(first) << "\r\nRRULE:FREQ=DAILY;COUNT=" << std::to_string(count)
             << "\r\nEND:VEVENT\r\n";
        for (std::uint64_t instance = 0; instance < count; ++instance) {
            if (!overridden(instance)) continue;
            const auto at = first + days{instance};
            file << "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Moved\r\nRECURRENCE-ID" << range << ":"
                 << utcText(at) << "\r\nDTSTART:" << utcText(at + hours{1}) << "\r\nEND:VEVENT\r\n";
        }
        file << "END:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / (name + ".out.ics"), outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const auto occurrences =
        occurrencesInWindow(result, first - days{1}, first + days{count + 1}, outcome);
    const auto master = static_cast<std::uint64_t>(
        std::count_if(occurrences.begin(), occurrences.end(),
                      [](const auto& o) { return o.component->summary() == "Master"; }));
    outcome.fault = expectSize("rows of the master", ofMaster, master);
    if (outcome.fault.empty())
        outcome.fault =
            expectSize("rows of the overrides", count - ofMaster, occurrences.size() - master);
    return outcome;
}

// A daily series of 20,000 instances with a RANGE=THISANDFUTURE override of every other one from
// the second, 10,000 in a chain: each instance is listed once, the first by the master and the
// others by the override before them.
Outcome thisAndFutureChain(const fs::path& folder, double scale) {
    return overriddenSeries(
        folder, scale, "thisandfuture-chain", 20000,
        [](std::uint64_t instance) { return instance % 2 == 1; }, ";RANGE=THISANDFUTURE", 1);
}

// A daily series of 100,000 instances, each replaced by an override of its own: each is listed
// once, by its override.
Outcome overrideEachInstance(const fs::path& folder, double scale) {
    return overriddenSeries(
        folder, scale, "override-each-instance", 100000, [](std::uint64_t) { return true; }, "", 0);
}

// A property of `count` UTC date-times, `instant(i)` for i = 0, 1, 2..., a hundred to a line.
void writeUTCList(InputFile& file, std::string_view name, std::uint64_t count,
                  const std::function<std::chrono::sys_seconds(std::uint64_t)>& instant) {
    for (std::uint64_t at = 0; at < count; at += 100) {
        file << name << ":";
        for (std::uint64_t i = at; i < std::min(count, at + 100); ++i)
            file << (i == at ? "" : ",") << utcText(instant(i));
        file << "\r\n";
    }
}

// The number of occurrences whose start is not `first` plus a whole number of `step`s.
std::uint64_t offStep(const std::vector<LXICalendarOccurrence>& occurrences,
                      std::chrono::sys_seconds first, std::chrono::seconds step) {
    return static_cast<std::uint64_t>(
        std::count_if(occurrences.begin(), occurrences.end(), [&](const auto& o) {
            return !o.startInstant || *o.startInstant < first ||
                   ((*o.startInstant - first) % step).count() != 0;
        }));
}

// One event at 09:00 UTC on 1 January 2024 with 100,000 RDATEs seven minutes apart from its
// start (the first names DTSTART again): the occurrences of 2024 are the RDATEs up to its end,
// each listed once.
Outcome manyRDates(const fs::path& folder, double scale) {
    using namespace std::chrono;
    Outcome outcome;
    const auto count = scaledCount(100000, scale, 2);
    const sys_seconds first = sys_days{year{2024} / 1 / 1} + hours{9};
    const sys_seconds yearEnd = sys_days{year{2025} / 1 / 1};
    const seconds step = minutes{7};
    const fs::path input = folder / "rdates-100000.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:rdates\r\nDTSTART:" << utcText(first)
             << "\r\n";
        writeUTCList(file, "RDATE", count, [&](std::uint64_t i) { return first + i * step; });
        file << "END:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "rdates-100000.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const auto occurrences =
        occurrencesInWindow(result, sys_days{year{2024} / 1 / 1}, yearEnd, outcome);
    const auto inYear = static_cast<std::uint64_t>((yearEnd - first + step - seconds{1}) / step);
    outcome.fault = expectSize("occurrences of 2024", std::min(count, inYear), occurrences.size());
    if (outcome.fault.empty())
        outcome.fault =
            expectSize("occurrences off the RDATEs", 0, offStep(occurrences, first, step));
    return outcome;
}

// A daily series at 09:00 UTC from 1 January 2000 of 1,100,000 instances (3,011 years) with
// 1,000,000 EXDATEs, one on each instance but every eleventh: a window over the whole series
// lists the 100,000 left, each on its day.
Outcome millionExdates(const fs::path& folder, double scale) {
    using namespace std::chrono;
    Outcome outcome;
    const auto count = scaledCount(1100000, scale, 11);
    const sys_seconds first = sys_days{year{2000} / 1 / 1} + hours{9};
    const fs::path input = folder / "exdates-million.ics";
    {
        InputFile file(input);
        file << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:series\r\nDTSTART:" << utcText(first)
             << "\r\nRRULE:FREQ=DAILY;COUNT=" << std::to_string(count) << "\r\n";
        // The k-th EXDATE is on the k-th instance that is not a multiple of eleven.
        writeUTCList(file, "EXDATE", count - (count + 10) / 11,
                     [&](std::uint64_t k) { return first + days{k + k / 10 + 1}; });
        file << "END:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const auto result = readAndWrite(input, folder / "exdates-million.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const auto occurrences =
        occurrencesInWindow(result, first - days{1}, first + days{count + 1}, outcome);
    outcome.fault = expectSize("occurrences left", (count + 10) / 11, occurrences.size());
    if (outcome.fault.empty())
        outcome.fault = expectSize("occurrences off every eleventh day", 0,
                                   offStep(occurrences, first, days{11}));
    return outcome;
}

// A VTIMEZONE whose only observance has an onset every second from 1970 (FREQ=SECONDLY, from
// +0100 to +0100), used by a daily series from 14:00 on 1 July 2024 and an event at 14:00 on
// 1 July 2090: both starts are 13:00 UTC, and so is each occurrence in a week of July 2090.
Outcome secondlyZone(const fs::path& folder, double) {
    using namespace std::chrono;
    Outcome outcome;
    const fs::path input = folder / "secondly-zone.ics";
    InputFile(input)
        << "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Every second\r\nBEGIN:STANDARD\r\n"
           "DTSTART:19700101T000000\r\nRRULE:FREQ=SECONDLY\r\nTZOFFSETFROM:+0100\r\n"
           "TZOFFSETTO:+0100\r\nTZNAME:S\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
           "BEGIN:VEVENT\r\nUID:series\r\nDTSTART;TZID=Every second:20240701T140000\r\n"
           "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:2090\r\nDTSTART;TZID=Every second:20900701T140000\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto result = readAndWrite(input, folder / "secondly-zone.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const auto instants = startInstants(*result.document, outcome);
    const sys_seconds july2090 = sys_days{year{2090} / 7 / 1} + hours{13};
    using Basis = LXICalendarInstantBasis;
    if (instants.size() != 2 || !instants[0] || !instants[1] ||
        instants[0]->basis != Basis::zoned || instants[1]->basis != Basis::zoned) {
        outcome.fault = "not two starts in the zone";
        return outcome;
    }
    if (instants[0]->instant != july2024Noon + hours{1} || instants[1]->instant != july2090) {
        outcome.fault = "a start is not at 13:00 UTC";
        return outcome;
    }
    const auto occurrences =
        occurrencesInWindow(result, july2090 - hours{13}, july2090 - hours{13} + days{7}, outcome);
    // Seven of the series and the one event.
    outcome.fault = expectSize("occurrences of the week", 8, occurrences.size());
    if (outcome.fault.empty())
        outcome.fault =
            expectSize("occurrences not at 13:00 UTC", 0, offStep(occurrences, july2090, days{1}));
    return outcome;
}

// A million END lines with nothing open, read as `morvik cat` reads them: each one is a finding,
// kept compact, and the last says so at its line.
Outcome strayEnds(const fs::path& folder, double scale) {
    Outcome outcome;
    outcome.memoryBound = 30;
    const auto ends = scaledCount(1000000, scale, 1);
    const fs::path input = folder / "stray-ends.ics";
    InputFile(input).repeat("END:X\r\n", ends);
    const auto result = readAndWrite(input, folder / "stray-ends.out.ics", outcome, true);
    if (!result.parsed || !result.written || !result.document->objects()->empty()) {
        outcome.fault = "not read as an empty document";
        return outcome;
    }
    if (result.findings.size() != ends) {
        outcome.fault = expectSize("findings", ends, result.findings.size());
        return outcome;
    }
    const auto last = result.findings.back();
    if (last.line != ends || last.reason != "END with no block open: ignored" ||
        last.contentLine != "END:X") {
        outcome.fault = "the last finding is not that of the last END line";
        return outcome;
    }
    outcome.fault = expectSize("written bytes", 0, result.writtenBytes);
    return outcome;
}

// BEGIN lines of 300,000 blocks never closed, read as `morvik cat` reads them: every block is in
// the tree and still open, each a finding at its BEGIN line, and all are written back with their
// END lines.
Outcome unclosedBegins(const fs::path& folder, double scale) {
    Outcome outcome;
    // Each open block costs its node and its lists (176 bytes in the node blocks), its place in
    // its parent's list (a heap block of 32 bytes), its place on the document's stack (16) and
    // its finding (16, its text shared with the one before): about 250 bytes, 28 times its
    // line at full size, a little more at small scales, where the fixed costs weigh more.
    outcome.memoryBound = 30;
    const auto depth = scaledCount(300000, scale, 1);
    const fs::path input = folder / "unclosed-begins.ics";
    InputFile(input).repeat("BEGIN:X\r\n", depth);
    auto result = readAndWrite(input, folder / "unclosed-begins.out.ics", outcome, true);
    if (!readAsOneObject(result, outcome)) return outcome;
    if (result.document->parserStack()->size() != depth) {
        outcome.fault = expectSize("open blocks", depth, result.document->parserStack()->size());
        return outcome;
    }
    if (result.findings.size() != depth) {
        outcome.fault = expectSize("findings", depth, result.findings.size());
        return outcome;
    }
    const auto last = result.findings.back();
    if (last.line != depth || last.reason != "block still open at the end of the text") {
        outcome.fault = "the last finding is not that of the last BEGIN line";
        return outcome;
    }
    outcome.fault = expectSize("written bytes", depth * (9 + 7), result.writtenBytes);
    result.document->clearParserObjects();
    result.document.reset();
    return outcome;
}

// A million nested blocks, all closed, read as `morvik cat` reads them: one tree, no finding,
// written back as it was.
Outcome closedNesting(const fs::path& folder, double scale) {
    Outcome outcome;
    outcome.memoryBound = 30;
    const auto depth = scaledCount(1000000, scale, 1);
    const fs::path input = folder / "closed-nesting.ics";
    {
        InputFile file(input);
        file.repeat("BEGIN:X\r\n", depth);
        file.repeat("END:X\r\n", depth);
    }
    auto result = readAndWrite(input, folder / "closed-nesting.out.ics", outcome, true);
    if (!readAsOneObject(result, outcome)) return outcome;
    if (!result.document->parserStack()->empty() || !result.findings.empty()) {
        outcome.fault = "blocks left open, or findings made";
        return outcome;
    }
    outcome.fault = expectSize("written bytes", depth * (9 + 7), result.writtenBytes);
    // Frees the tree here, inside the measured case: a recursive destructor would overflow.
    result.document.reset();
    return outcome;
}

// A yearly rule that makes every second of the year a candidate (BYMONTH, BYMONTHDAY, BYHOUR,
// BYMINUTE and BYSECOND each listing every value: 31 million a year) and keeps the last by
// BYSETPOS=-1: in a window of ten years from 2024, one occurrence a year, at 23:59:59 UTC on
// 31 December.
Outcome bysetposEverySecond(const fs::path& folder, double scale) {
    using namespace std::chrono;
    Outcome outcome;
    const auto years = scaledCount(10, scale, 1);
    const auto every = [](int first, int last) {
        std::string list;
        for (int value = first; value <= last; ++value)
            list += (value == first ? "" : ",") + std::to_string(value);
        return list;
    };
    const fs::path input = folder / "bysetpos-every-second.ics";
    InputFile(input) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:last\r\nDTSTART:20000101T000000Z"
                        "\r\nRRULE:FREQ=YEARLY;BYMONTH="
                     << every(1, 12) << ";BYMONTHDAY=" << every(1, 31) << ";BYHOUR=" << every(0, 23)
                     << ";BYMINUTE=" << every(0, 59) << ";BYSECOND=" << every(0, 59)
                     << ";BYSETPOS=-1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto result = readAndWrite(input, folder / "bysetpos-every-second.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const sys_seconds from = sys_days{year{2024} / 1 / 1};
    const auto occurrences = occurrencesInWindow(
        result, from, sys_days{year{2024 + static_cast<int>(years)} / 1 / 1}, outcome);
    outcome.fault = expectSize("occurrences", years, occurrences.size());
    for (std::size_t at = 0; outcome.fault.empty() && at < occurrences.size(); ++at)
        if (occurrences[at].startInstant != sys_days{year{2024 + static_cast<int>(at)} / 12 / 31} +
                                                hours{23} + minutes{59} + seconds{59})
            outcome.fault =
                "occurrence " + std::to_string(at) + " is not at 23:59:59 on 31 December";
    return outcome;
}

// An endless SECONDLY rule from 2000 and a window of a century, 3,155,760,000 occurrences (more
// than 2^31): read as the occurrences command reads it, a row at a time up to its default limit
// of a million, the stream stops there with more to come, each row a second after the one
// before, in memory that does not grow with the rows.
Outcome endlessSecondly(const fs::path& folder, double scale) {
    using namespace std::chrono;
    Outcome outcome;
    const auto limit = scaledCount(1000000, scale, 1);
    const sys_seconds first = sys_days{year{2000} / 1 / 1};
    const fs::path input = folder / "endless-secondly.ics";
    InputFile(input) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:tick\r\nDTSTART:" << utcText(first)
                     << "\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto result = readAndWrite(input, folder / "endless-secondly.out.ics", outcome);
    if (!readAsOneObject(result, outcome)) return outcome;
    const auto start = Clock::now();
    auto stream = LXICalendarOccurrenceStream::inWindow(
        *result.document, {first, sys_days{year{2100} / 1 / 1}, nullptr});
    LXICalendarOccurrence occurrence;
    std::uint64_t rows = 0, offStep = 0;
    while (rows < limit && stream.next(occurrence))
        if (occurrence.startInstant != first + seconds{rows++}) ++offStep;
    const bool more = stream.next(occurrence);
    outcome.readSeconds += secondsSince(start);
    outcome.fault = expectSize("rows up to the limit", limit, rows);
    if (outcome.fault.empty()) outcome.fault = expectSize("rows off their second", 0, offStep);
    if (outcome.fault.empty() && !more) outcome.fault = "the stream ended at the limit";
    return outcome;
}

const std::map<std::string, std::function<Outcome(const fs::path&, double)>> cases{
    {"continuation-lines", continuationLines},
    {"empty-lines-in-event", emptyLinesInEvent},
    {"empty-lines-between-blocks", emptyLinesBetweenBlocks},
    {"parameters", manyParameters},
    {"open-nesting", openNesting},
    {"end-flood", endFlood},
    {"changing-file", changingFile},
    {"special-paths", specialPaths},
    {"typed-values", typedValues},
    {"vendor-tzid", vendorPrefixedTZID},
    {"zones-1024", zones1024},
    {"zones-4097", zones4097},
    {"exdates-late-zone", exdatesInALateZone},
    {"thisandfuture-chain", thisAndFutureChain},
    {"override-each-instance", overrideEachInstance},
    {"rdates-100000", manyRDates},
    {"exdates-million", millionExdates},
    {"secondly-zone", secondlyZone},
    {"bysetpos-every-second", bysetposEverySecond},
    {"endless-secondly", endlessSecondly},
    {"stray-ends", strayEnds},
    {"unclosed-begins", unclosedBegins},
    {"closed-nesting", closedNesting},
};

int usage() {
    std::fprintf(stderr, "usage: hostile_inputs CASE FOLDER [SCALE]\ncases:");
    for (const auto& [name, run] : cases)
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    const auto found = cases.find(argv[1]);
    if (found == cases.end()) return usage();
    const double scale = argc == 4 ? std::atof(argv[3]) : 1.0;
    if (!(scale > 0)) return usage();
    const fs::path folder = argv[2];
    fs::create_directories(folder);
    // A FIFO whose reader has gone answers a write with an error rather than ending the run.
    std::signal(SIGPIPE, SIG_IGN);

    const std::uint64_t baseline = peakResidentBytes();
    const Outcome outcome = found->second(folder, scale);
    const std::uint64_t peak = peakResidentBytes();

    const double megabyte = 1024.0 * 1024.0;
    std::printf("%-28s %12.1f MB in  read %7.2f s  write %7.2f s  peak %8.1f MB", argv[1],
                static_cast<double>(outcome.inputBytes) / megabyte, outcome.readSeconds,
                outcome.writeSeconds, static_cast<double>(peak) / megabyte);
    if (outcome.inputBytes > 0)
        std::printf("  %6.2f B/B (%.2f over the start)",
                    static_cast<double>(peak) / static_cast<double>(outcome.inputBytes),
                    static_cast<double>(peak - baseline) / static_cast<double>(outcome.inputBytes));
    std::string fault = outcome.fault;
    if (fault.empty() && outcome.memoryBound > 0 &&
        static_cast<double>(peak - baseline) >
            outcome.memoryBound * static_cast<double>(outcome.inputBytes))
        fault = "more than " + std::to_string(static_cast<int>(outcome.memoryBound)) +
                " times the input";
    std::printf("  %s\n", fault.empty() ? "ok" : ("FAILED: " + fault).c_str());
    return fault.empty() ? 0 : 1;
}
