// morvik occurrences: one row per occurrence of each event and to-do in a window (or after or
// before an instant), in order of their starts, written as they are found.
#include "command.hpp"
#include "documents.hpp"
#include "fields.hpp"
#include "occurrence_json.hpp"
#include "options.hpp"
#include "time_fields.hpp"
#include "window.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <unordered_map>

namespace morvik_cli {

namespace {

constexpr std::string_view Name = "occurrences";

constexpr std::string_view Intro =
    "Usage: morvik occurrences --from T --to T [options] FILE...\n"
    "       morvik occurrences --after T [--count N] [options] FILE...\n"
    "       morvik occurrences --before T [--count N] [options] FILE...\n"
    "\n"
    "Lists every occurrence of the VEVENT, VTODO and VJOURNAL components directly inside each\n"
    "VCALENDAR of every FILE ('-' for standard input) that lies in the window from\n"
    "--from up to --to, with their recurrence rules and dates, exceptions and moved\n"
    "instances, one row each with four fields separated by tabs:\n"
    "\n"
    "  START    the start: in the UTC form (19970714T173000Z) for a UTC or TZID\n"
    "           time, a floating time as written (in the UTC form with --zone), a\n"
    "           date for an all-day occurrence; a to-do without DTSTART its DUE\n"
    "  END      DTEND (DUE for a to-do), else the start with DURATION, else the next\n"
    "           day for a date and the start itself for a time; dates are exclusive\n"
    "  SUMMARY  the SUMMARY text, decoded\n"
    "  UID      the UID text\n"
    "\n"
    "T is a UTC date-time (20240301T000000Z) or a date (20240301: its 00:00 in ZONE, in\n"
    "UTC without --zone). ZONE is a name of the system's time-zone database; floating\n"
    "times and dates are read in it, and in UTC without it. An event lies in the window\n"
    "when it ends after the window starts and starts before the window ends (one\n"
    "without length: when it starts in the window); to-dos by their DUE, DURATION,\n"
    "COMPLETED and CREATED. Rows are sorted by start, then UID, then SUMMARY; tabs,\n"
    "line breaks and other control characters inside a field are shown as spaces.\n"
    "With --after, the rows are the occurrences that start at or after T, earliest\n"
    "first, with no last day (--count or --limit ends the listing); with --before,\n"
    "those that start before T, latest first (to-dos without DTSTART are left out of\n"
    "both). Rows are written as they are found.\n"
    "\n"
    "In a VCALENDAR whose X-WR-TIMEZONE names a zone, the UTC and floating times of\n"
    "its events are read as wall-clock times of that zone, as Google Calendar and\n"
    "Apple show them (a weekly 09:00 keeps 09:00 across a change of offset); --strict\n"
    "reads them by RFC 5545 alone.\n"
    "\n"
    "A rule, date or duration that cannot be read is reported on standard error as\n"
    "FILE:LINE: reason, and its component is listed by its DTSTART alone.\n"
    "\n"
    "A listing stops at --limit rows (1000000 unless given): where more occurrences\n"
    "follow (an endless rule, a long window), a message on standard error says so and\n"
    "the exit status is 3. --count N asks for the first N rows only, which is not cut\n"
    "short when it ends there.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, 2 for a command line\n"
    "that cannot be carried out, 3 when the listing stopped at --limit.\n"
    "\n"
    "Options:\n";

constexpr std::string_view ListingOptionsHelp =
    "  --after T    the occurrences that start at or after T\n"
    "  --before T   the occurrences that start before T, going back\n"
    "  --count N    at most N rows\n"
    "  --limit N    stop, with status 3, where more than N rows would follow (0: no\n"
    "               limit)\n";

constexpr std::string_view OutputOptionsHelp =
    "  --in ZONE    show START and END as wall-clock times in ZONE with their offset\n"
    "               (2024-03-01T10:00:00+01:00), for people; dates stay dates\n"
    "  --json       one JSON object a line for each occurrence instead of the fields:\n"
    "               kind, uid, recurrenceId, moved, start, startForm, startTzid,\n"
    "               startUtc, the same for end, allDay, summary, location, file, line\n"
    "  -h, --help   show this help\n";

// The option descriptions are joined from shared and local pieces; the list of options printed to
// users is separate from the Options table, so a new option has to be added to both.
constexpr std::string_view Help =
    joined<Intro, WindowBoundsHelp, ListingOptionsHelp, WindowReadingHelp, OutputOptionsHelp>;

// These six are added to the options shared through WindowOptions. The array's size must follow
// the number of rows.
constexpr auto Options = joinedOptions(WindowOptions, std::array<OptionSpec, 6>{{
                                                          {"--json", "", false},
                                                          {"--in", "", true},
                                                          {"--after", "", true},
                                                          {"--before", "", true},
                                                          {"--count", "", true},
                                                          {"--limit", "", true},
                                                      }});

// The rows a listing writes unless --limit says otherwise: at the command's speed, well within
// two seconds.
constexpr std::uint64_t DefaultLimit = 1000000;

// What the options ask for: a window, the occurrences after an instant, or those before one;
// how many rows at most, and the limit past which the listing is cut short.
struct Request {
    // The kind decides which bounds of the window count: both for window, only from for after,
    // only to for before.
    enum class Kind { window, after, before } kind = Kind::window;
    LXICalendarOccurrenceWindow window;
    // Empty means that no --count was given. This differs from 0, which asks for no rows at all.
    std::optional<std::uint64_t> count;
    // Here 0 means no limit, unlike a count of 0.
    std::uint64_t limit = DefaultLimit;
};

std::uint64_t numberOf(const std::string& text, std::string_view option) {
    std::uint64_t number = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    // The whole text must be consumed: "12x" stops at the x and is refused. A sign is refused as
    // well, since from_chars reads none for an unsigned type, and 18446744073709551616, one more
    // than 64 bits hold, comes back as an error instead of wrapping.
    if (text.empty() || error != std::errc() || at != end)
        failUsage(std::string(option) + " takes a whole number, not '" + text + "'", Name);
    return number;
}

// The request of the options; the window's floating zone is set only when --zone names one.
Request requestOf(const ParsedArguments& parsed) {
    Request request;
    auto& window = request.window;
    const auto* from = parsed.value("--from");
    const auto* to = parsed.value("--to");
    const auto* after = parsed.value("--after");
    // The zone has to be known before the bounds are read, because a bound given as a plain date
    // means 00:00 in that zone.
    window.floatingZone = zoneOfOptions(parsed, Name);
    window.reading = readingOfOptions(parsed);
    const auto* before = parsed.value("--before");
    // Adds up the ways of asking and requires exactly one. --from and --to count together as one,
    // so either of them alone passes here and is left to windowOfOptions; --after with --to makes
    // 2 and fails, and no bound at all makes 0 and fails.
    if (int(from || to) + int(after != nullptr) + int(before != nullptr) != 1)
        failUsage("give --from and --to, or --after, or --before", Name);
    if (const auto* count = parsed.value("--count")) request.count = numberOf(*count, "--count");
    if (const auto* limit = parsed.value("--limit")) request.limit = numberOf(*limit, "--limit");
    if (after) {
        request.kind = Request::Kind::after;
        window.from = boundOfOption(*after, "--after", window.floatingZone, Name);
        return request;
    }
    if (before) {
        request.kind = Request::Kind::before;
        window.to = boundOfOption(*before, "--before", window.floatingZone, Name);
        return request;
    }
    // This replaces the whole window, including the zone and reading set above, so the values in
    // use are those that windowOfOptions returns.
    window = windowOfOptions(parsed, Name);
    return request;
}

// Writes the rows as they come, a buffer at a time; the SUMMARY and UID fields of a component
// are made once and kept for its later rows.
class RowWriter {
public:
    RowWriter(std::ostream& out, TimeFields times) : out_(out), times_(std::move(times)) {
        // A flush happens only after a complete row has been appended, so the buffer can grow past
        // BufferSize by part of a row. The extra 256 bytes take up such an overshoot without a
        // reallocation when the rows are short.
        buffer_.reserve(BufferSize + 256);
    }

    void write(const LXICalendarOccurrence& occurrence) {
        times_.appendStart(buffer_, occurrence);
        buffer_ += '\t';
        times_.appendEnd(buffer_, occurrence);
        // The tail brings its own leading tab and the closing newline, which is why none is added
        // here.
        buffer_ += tailOf(*occurrence.component);
        if (buffer_.size() >= BufferSize) flush();
    }

    // The caller must call this after the last row: there is no destructor that writes what is
    // left in the buffer.
    void flush() {
        writeText(out_, buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t BufferSize = 1 << 16;

    const std::string& tailOf(const LXICalendarComponent& component) {
        // Successive rows often come from one component, as with a daily event listed alone, and
        // then even the map lookup is skipped.
        if (&component == lastComponent_) return *lastTail_;
        // Keyed by address, so the components must stay alive and unchanged while the writer is in
        // use. The map grows with the number of different components, not with the number of rows.
        auto [found, added] = tails_.try_emplace(&component);
        if (added)
            found->second = "\t" + oneLine(component.propertyTextForName(std::string("SUMMARY"))) +
                            "\t" + oneLine(component.UID()) + "\n";
        lastComponent_ = &component;
        // Keeping this pointer is sound because an unordered_map does not move its elements when
        // it rehashes, and nothing is erased here.
        lastTail_ = &found->second;
        return found->second;
    }

    std::ostream& out_;
    TimeFields times_;
    std::string buffer_;
    std::unordered_map<const LXICalendarComponent*, std::string> tails_;
    const LXICalendarComponent* lastComponent_ = nullptr;
    const std::string* lastTail_ = nullptr;
};

// Writes one JSON object a line for each occurrence, naming the file and line of its component.
class JsonRowWriter {
public:
    // The files are held by reference and must outlive the writer, as they do in runOccurrences.
    JsonRowWriter(std::ostream& out, const std::vector<ReadFile>& files)
        : out_(out), files_(files) {}

    void write(const LXICalendarOccurrence& occurrence) {
        JsonObject object;
        // Occurrences of all files arrive in one stream, so the file is found again for each row
        // from its component.
        const auto& file = fileOfComponent(files_, *occurrence.component);
        addOccurrenceFields(object, occurrence, file.name, file.lines);
        buffer_ += object.text();
        buffer_ += '\n';
        // The shift binds tighter than the comparison, so this flushes from 65536 bytes on. As in
        // RowWriter, the rest waits for the caller's final flush.
        if (buffer_.size() >= 1 << 16) flush();
    }
    void flush() {
        writeText(out_, buffer_);
        buffer_.clear();
    }

private:
    std::ostream& out_;
    const std::vector<ReadFile>& files_;
    std::string buffer_;
};

// Only the bound that belongs to the kind is passed on; a listing after or before an instant has
// no opposite bound. The faults vector is filled for the caller, who reads it by document index.
LXICalendarOccurrenceStream streamOf(const Request& request,
                                     const std::vector<const LXICalendar*>& documents,
                                     std::vector<LXICalendarFaults>& faults) {
    const auto& window = request.window;
    switch (request.kind) {
    case Request::Kind::after:
        return LXICalendarOccurrenceStream::startingFrom(
            documents, window.from, window.floatingZone, &faults, std::nullopt, window.reading);
    case Request::Kind::before:
        return LXICalendarOccurrenceStream::startingBefore(
            documents, window.to, window.floatingZone, &faults, std::nullopt, window.reading);
    case Request::Kind::window:
        break;
    }
    return LXICalendarOccurrenceStream::inWindow(documents, window, &faults);
}

int runOccurrences(std::span<const std::string> arguments, const Streams& streams) {
    const auto parsed = parseArguments(arguments, Options, Name);
    if (parsed.help) {
        writeText(streams.out, Help);
        return ExitSuccess;
    }
    const auto request = requestOf(parsed);
    // Comes after requestOf, so a command line with both faults is told about its bounds first.
    // Both checks run before any file is opened.
    requireOperands(parsed, Name);
    std::vector<ReadFile> files;
    // Every file is read before the first row is written, so one that cannot be read ends the
    // command without a partial listing.
    for (const auto& name : parsed.operands)
        files.push_back(readFileWithLines(name, streams.in));
    std::vector<const LXICalendar*> documents;
    // These pointers do not own the documents. The files vector keeps them alive for the stream
    // and the row writers, and the same order in both makes an index mean the same file.
    for (const auto& file : files)
        documents.push_back(file.document.get());
    std::vector<LXICalendarFaults> faults;
    auto stream = streamOf(request, documents, faults);
    // Faults are reported before the first row is fetched, so messages about unreadable rules
    // precede the listing.
    for (std::size_t index = 0; index < files.size(); ++index)
        reportFaults(files[index], faults[index], streams.err);
    std::uint64_t written = 0;
    bool cut = false;
    // Generic over the writer, which needs only write and flush, so both output formats share the
    // same stopping rules.
    const auto writeAll = [&](auto& rows) {
        LXICalendarOccurrence occurrence;
        // The count is tested before next, so no occurrence is computed beyond the rows asked for,
        // and --count 0 fetches none.
        while ((!request.count || written < *request.count) && stream.next(occurrence)) {
            // The limit is tested after next because the listing is cut only when another
            // occurrence really exists. With --limit 2 and three occurrences, two are written, the
            // third is fetched and dropped, and cut is set; with exactly two, next returns false
            // and the status is 0. With --count 2 as well, the loop ends on the count first, so
            // that too is a success.
            if (request.limit != 0 && written == request.limit) {
                cut = true;
                break;
            }
            rows.write(occurrence);
            ++written;
        }
        rows.flush();
    };
    if (parsed.value("--json")) {
        JsonRowWriter rows(streams.out, files);
        writeAll(rows);
    } else {
        RowWriter rows(streams.out,
                       TimeFields(files, request.window, zoneOfOption(parsed, "--in", Name)));
        writeAll(rows);
    }
    if (!cut) return ExitSuccess;
    // The rows were already flushed by writeAll, and the message goes to the error stream, so it
    // never mixes with rows that a program reads from the output.
    streams.err << "morvik occurrences: stopped after " << written
                << " rows, the limit; more occurrences follow (raise it with --limit N, or "
                   "--limit 0 for none, or ask for a shorter window)\n";
    return ExitIncomplete;
}

} // namespace

Command occurrencesCommand() {
    return {Name, "list the occurrences of events, to-dos and journal entries in a window of time",
            Help, runOccurrences};
}

} // namespace morvik_cli
