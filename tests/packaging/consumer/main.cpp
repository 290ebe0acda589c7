// Reads a calendar, edits its event and writes it back, and asks a zone of the system's database
// for a summer offset after 2037; exits 0 only when all went as expected.
#include <morvik/morvik.hpp>

// The library's private units are out of a caller's reach.
#if __has_include(<format/Text.hpp>) || __has_include(<morvik/format/Text.hpp>) || \
    __has_include(<morvik/detail/Text.hpp>)
#error "a private header of Morvik is reachable from a caller's include path"
#endif

#include <iostream>
#include <string>

int main() {
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Consumer//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Draft\r\nSEQUENCE:0\r\n"
                             "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto document = LXICalendar::initWithString(text);
    const auto events = document->objectAtIndex(0)->events();
    if (events.size() != 1 || events.front()->summary() != "Draft") return 1;
    events.front()->setSummary(std::string("Final"));
    events.front()->incrementSequenceNumber();
    const std::string written = document->description();
    if (written.find("SUMMARY:Final\r\nSEQUENCE:1\r\n") == std::string::npos) return 1;
    const auto berlin = LXICalendarTimeZone::timeZoneWithName(std::string("Europe/Berlin"));
    const std::chrono::sys_days summer2040{std::chrono::year{2040} / 7 / 1};
    if (!berlin || berlin->offsetAt(summer2040) != std::chrono::hours{2}) return 1;
    std::cout << "Morvik " << LXICalendarVersionString << ": " << events.front()->summary().value()
              << "\n";
    return 0;
}
