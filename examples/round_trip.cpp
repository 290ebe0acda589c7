// Reads a calendar file, lists its events with their summary and start, and, when asked, gives
// one event a new summary, raises its sequence number and writes the file back.
//
//   round_trip FILE                    lists the events of FILE
//   round_trip FILE N "NEW SUMMARY"    also renames event N (counting from 1) and saves FILE
//
// Starts given in UTC are shown in the local time zone (TZ); other starts are shown as they are
// written, with their time zone, or as a date for a whole-day event.
#include <morvik/morvik.hpp>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Event = std::shared_ptr<LXICalendarComponent>;

std::vector<Event> eventsOf(const LXICalendar& document) {
    std::vector<Event> events;
    for (const auto& object : *document.objects())
        for (const auto& event : object->events())
            events.push_back(event);
    return events;
}

// The start as a reader wants to see it. dateTimeStart() gives a date only for a start in UTC;
// a start in a named time zone or a whole day stays text, shown with its TZID or VALUE.
std::string startOf(const LXICalendarComponent& event) {
    if (const auto start = event.dateTimeStart())
        return descriptionISO8601(*start) + " (local time)";
    const auto property = event.propertyForName(std::string("DTSTART"));
    if (!property || !property->value()) return "not given";
    const std::string text = *property->value();
    if (const auto zone = property->parameterValueForName(std::string("TZID")))
        return text + " (" + *zone + ")";
    if (property->parameterValueForName(std::string("VALUE")) == "DATE") return text + " (all day)";
    return text + " (floating)";
}

void listEvents(const std::vector<Event>& events) {
    std::printf("%zu events\n", events.size());
    for (std::size_t k = 0; k < events.size(); ++k) {
        const auto summary = events[k]->summary();
        std::printf("%zu. %s | starts %s\n", k + 1, summary ? summary->c_str() : "(no summary)",
                    startOf(*events[k]).c_str());
    }
}

// The event number N of the command line, 1 to count; 0 when it is not such a number.
std::size_t eventNumber(std::string_view text, std::size_t count) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number > count) return 0;
    return number;
}

int usage() {
    std::fprintf(stderr, "usage: round_trip FILE [N \"NEW SUMMARY\"]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) return usage();
    const std::string path = argv[1];

    LXICalendar document;
    if (!document.parseWithPath(path)) {
        std::fprintf(stderr, "round_trip: cannot read %s as UTF-8 text\n", path.c_str());
        return 1;
    }
    const auto events = eventsOf(document);
    listEvents(events);
    if (argc == 2) return 0;

    const std::size_t number = eventNumber(argv[2], events.size());
    if (number == 0) return usage();
    const auto& event = events[number - 1];
    // The summary is overwritten in place; a raised SEQUENCE tells other calendars that the
    // event changed.
    event->setSummary(std::string(argv[3]));
    event->incrementSequenceNumber();
    std::printf("Event %zu: summary \"%s\", sequence %llu\n", number, argv[3],
                static_cast<unsigned long long>(event->sequenceNumber()));

    if (!document.writeToFile(path)) {
        std::fprintf(stderr, "round_trip: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("Written %s\n", path.c_str());
    return 0;
}
