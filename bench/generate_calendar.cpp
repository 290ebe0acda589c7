/*
 * Builds iCalendar text in memory, drawing its varied parts from fixed tables by a seeded random
 * sequence. The calendar path creates one CalendarWriter over an output string, writes the header
 * with its time zones, adds whole events and to-dos until the size asked for is reached, then
 * closes the block. The writer's lines go through appendLine, which folds them, so the methods
 * above it build a line of any length and leave folding alone. The writer's random choices share
 * one sequence, so adding, removing or moving a draw changes the text that follows for the same
 * seed. The nested path uses neither the writer nor random numbers.
 */
#include "generate_calendar.hpp"

#include "support/seeded_sequence.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace morvik_bench {

namespace {

using Random = morvik_test::SeededSequence;

// Names are UTF-8 and go into CN parameters, while the mailbox is the ASCII spelling used in the
// mailto address.
struct Person {
    std::string_view first, last, mailbox;
};

// The names are written between double quotes without escaping, so none may contain a double
// quote: it would end the parameter value early.
constexpr std::array<Person, 24> people{{
    {"Anna", "Müller", "anna.mueller"},
    {"José", "García", "jose.garcia"},
    {"Zoë", "O'Brien", "zoe.obrien"},
    {"Søren", "Kierkegaard", "soren.k"},
    {"Łukasz", "Kowalski", "lukasz.kowalski"},
    {"Björn", "Åström", "bjorn.astrom"},
    {"François", "Lefèvre", "francois.lefevre"},
    {"Jürgen", "Weiß", "juergen.weiss"},
    {"美咲", "佐藤", "misaki.sato"},
    {"Анна", "Иванова", "anna.ivanova"},
    {"Mary", "Smith", "mary.smith"},
    {"Chidi", "Okafor", "chidi.okafor"},
    {"Nguyễn", "Thị Lan", "lan.nguyen"},
    {"Priya", "Raman", "priya.raman"},
    {"Ola", "Nordmann", "ola.nordmann"},
    {"Antonín", "Dvořák", "antonin.dvorak"},
    {"Ιωάννης", "Παπαδόπουλος", "ioannis.p"},
    {"Fatima", "Al-Sayed", "fatima.alsayed"},
    {"Tom", "Baker", "tom.baker"},
    {"Camille", "Dubois", "camille.dubois"},
    {"Liam", "Murphy", "liam.murphy"},
    {"Ana", "Souza", "ana.souza"},
    {"Mehmet", "Yılmaz", "mehmet.yilmaz"},
    {"Olga", "Nowak", "olga.nowak"},
}};

constexpr std::array<std::string_view, 6> domains{"example.com",     "example.org",
                                                  "corp.example",    "mail.example.net",
                                                  "uni.example.edu", "example.de"};

// prose copies these into a TEXT value unchanged, so a word must hold no bare comma, semicolon or
// backslash. It also reads the first byte of each word it picks; a list shorter than the declared
// 48 would still compile, but leave empty entries that must not be indexed.
constexpr std::array<std::string_view, 48> words{
    "the",     "agenda",    "review",   "quarterly",   "budget",   "and",      "team",
    "meeting", "café",      "réunion",  "Überprüfung", "naïve",    "plan",     "for",
    "roadmap", "会議",      "встреча",  "project",     "notes",    "action",   "items",
    "with",    "customer",  "résumé",   "Straße",      "deadline", "draft",    "🙂",
    "release", "checklist", "of",       "sprint",      "goals",    "Zürich",   "office",
    "launch",  "São Paulo", "feedback", "design",      "to",       "discuss",  "naïveté",
    "déjà vu", "über",      "priority", "Kraków",      "workshop", "follow-up"};

constexpr std::array<std::string_view, 12> summaries{
    "Weekly team meeting",      "Quarterly budget review", "Réunion de projet",
    "Design review: new app",   "Überprüfung der Planung", "Customer call, follow-up",
    "Sprint planning; backlog", "Offsite in Zürich",       "1:1 with manager",
    "Release checklist",        "Lunch at the café",       "会議: ロードマップ"};

// categoryLine joins these with commas, so an entry with a comma of its own would read as two
// categories.
constexpr std::array<std::string_view, 10> categories{"MEETING", "WORK",     "Projekt", "Réunion",
                                                      "Travel",  "PERSONAL", "Holiday", "Büro",
                                                      "CALL",    "Review"};

// Already escaped for a TEXT value: the doubled backslash in the source is one in the output, and
// event writes the string as it stands.
constexpr std::array<std::string_view, 6> locations{
    "Room 4.12\\, Building B", "Café Central\\, Wien",    "Online (video call)",
    "Konferenzraum Süd",       "Salle Bleue\\; 2e étage", "東京オフィス 3F"};

struct Zone {
    // Written both as the TZID of the VTIMEZONE and as the TZID parameter of the times, which is
    // how a reader ties the two together.
    std::string_view id;
    std::string_view standardName, daylightName;
    std::string_view standardOffset, daylightOffset; // daylight empty: no summer time
    std::string_view standardRule, daylightRule;
};

constexpr std::array<Zone, 4> zones{{
    {"Europe/Berlin", "CET", "CEST", "+0100", "+0200", "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU",
     "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"},
    {"America/New_York", "EST", "EDT", "-0500", "-0400", "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
     "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU"},
    {"Australia/Sydney", "AEST", "AEDT", "+1000", "+1100", "FREQ=YEARLY;BYMONTH=4;BYDAY=1SU",
     "FREQ=YEARLY;BYMONTH=10;BYDAY=1SU"},
    {"Asia/Tokyo", "JST", "", "+0900", "", "", ""},
}};

constexpr std::array<std::string_view, 4> partstats{"ACCEPTED", "NEEDS-ACTION", "TENTATIVE",
                                                    "DECLINED"};
constexpr std::array<std::string_view, 3> roles{"REQ-PARTICIPANT", "OPT-PARTICIPANT", "CHAIR"};

// Appends one content line, folded at 75 octets (never inside a UTF-8 sequence) and ended by
// CR LF.
void appendLine(std::string& out, std::string_view line) {
    // A line of 200 ASCII bytes becomes pieces of 75, 74 and 51 bytes; with the leading space of
    // each continuation, the physical lines are 75, 75 and 52 long.
    constexpr std::size_t width = 75;
    std::size_t limit = width;
    while (line.size() > limit) {
        // line[cut] is the first byte of the next piece. While it is a UTF-8 continuation byte
        // (10xxxxxx), the cut moves back to the lead byte: a two-byte letter at offsets 74 and 75
        // moves the cut from 75 to 74, so the whole letter goes to the next line.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out.append("\r\n ");
        line.remove_prefix(cut);
        limit = width - 1; // the leading space counts
    }
    out.append(line);
    out.append("\r\n");
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day) {
    // Shifts the origin to 1 March of year 0, so that a counted year begins in March and a leap
    // day is its last day. 2024-03-15 is day 19797, which becomes 739265: era 5, day of era 8780,
    // year of era 24, day of year 14, and so 15 March 2024.
    days += 719468;
    // The calendar repeats every 400 years, or 146097 days. Division truncates towards zero, so
    // negative values are first lowered to round down: -1 gives era -1, not 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out of the day count before dividing by 365: one in 4 years, except one
    // in 100, and again one at the end of the 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts months from March as 0. Five months from there take 153 days (31, 30, 31, 30, 31),
    // which this formula and the one for the day use to avoid a table of month lengths.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the year that began in March, but belong to the next civil year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// 20240315T093000 (with a trailing Z when utc) for seconds since 1970.
std::string dateTime(std::int64_t seconds, bool utc) {
    // Expects seconds that are not negative, because / and % truncate towards zero and would give
    // a negative time of day. For 09:30:00 the rest is 34200: 34200 / 3600 is 9, and 570 % 60 is
    // 30.
    int year;
    unsigned month, day;
    civilFromDays(seconds / 86400, year, month, day);
    const auto inDay = seconds % 86400;
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%04d%02u%02uT%02d%02d%02d%s", year, month, day,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60), utc ? "Z" : "");
    return text.data();
}

// Takes one draw from the sequence for each digit.
std::string hex(Random& random, int digits) {
    static constexpr char alphabet[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i)
        text.push_back(alphabet[random.next() % 16]);
    return text;
}

std::string uid(Random& random) {
    // 32 hex digits grouped 8-4-4-4-12 like a UUID, though no version or variant bits are set.
    return hex(random, 8) + "-" + hex(random, 4) + "-" + hex(random, 4) + "-" + hex(random, 4) +
           "-" + hex(random, 12) + "@" + std::string(random.pick(domains));
}

// Prose of about `length` bytes: sentences separated by ". ", paragraphs by an escaped line
// break, commas and semicolons escaped as TEXT values require.
std::string prose(Random& random, std::size_t length) {
    // The length is checked after a separator has been added, and that separator is then cut off,
    // so the result can end a few bytes short of the length or run past it by part of a word. A
    // length of 0 gives a lone full stop.
    std::string text;
    // Where the last word ended, so that whatever separator follows it can be dropped at the end.
    std::size_t wordEnd = 0;
    bool sentenceStart = true;
    while (text.size() < length) {
        std::string_view word = random.pick(words);
        // Raises ASCII letters only: "réunion" becomes "Réunion", but "über" starts with a
        // multi-byte letter and stays as it is.
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') {
            text.push_back(static_cast<char>(word[0] - 'a' + 'A'));
            word.remove_prefix(1);
        }
        text.append(word);
        wordEnd = text.size();
        sentenceStart = false;
        // Of 100 values, 8 give a comma, 2 a semicolon, 8 a full stop, 3 a paragraph break and the
        // other 79 a space.
        const auto roll = random.next() % 100;
        if (roll < 8) {
            text.append("\\, ");
        } else if (roll < 10) {
            text.append("\\; ");
        } else if (roll < 18) {
            text.append(". ");
            sentenceStart = true;
        } else if (roll < 21) {
            // Backslash and n as two characters, twice; a real line break here would end the
            // content line inside the value.
            text.append(".\\n\\n");
            sentenceStart = true;
        } else {
            text.push_back(' ');
        }
    }
    // End on a full stop, not on a separator.
    text.resize(wordEnd);
    text.push_back('.');
    return text;
}

// Appends to a string owned by the caller, which must outlive the writer. Call header once, then
// item any number of times, then footer; nothing here checks that order.
class CalendarWriter {
public:
    CalendarWriter(std::string& out, std::uint64_t seed) : out_(out), random_(seed) {}

    void header() {
        line("BEGIN:VCALENDAR");
        line("VERSION:2.0");
        line("PRODID:-//Morvik//Benchmark Generator 1.0//EN");
        line("CALSCALE:GREGORIAN");
        line("METHOD:PUBLISH");
        line("X-WR-CALNAME:Team calendar – Büro München");
        // The zones come before the items, so a TZID used later is already defined.
        for (const auto& zone : zones)
            timezone(zone);
    }

    // Adds one complete component, so the text can be measured or closed after any call.
    void item() {
        if (random_.chance(80))
            event();
        else
            todo();
    }

    void footer() { line("END:VCALENDAR"); }

private:
    void line(std::string_view text) { appendLine(out_, text); }

    void timezone(const Zone& zone) {
        line("BEGIN:VTIMEZONE");
        line("TZID:" + std::string(zone.id));
        line("X-LIC-LOCATION:" + std::string(zone.id));
        const bool summerTime = !zone.daylightOffset.empty();
        // The offset before the change to standard time is the summer one, as +0200 to +0100 for
        // Berlin. A zone without summer time changes from its offset to the same one, +0900 to
        // +0900 for Tokyo.
        rule("STANDARD", "19701025T030000", summerTime ? zone.daylightOffset : zone.standardOffset,
             zone.standardOffset, zone.standardName, zone.standardRule);
        if (summerTime)
            rule("DAYLIGHT", "19700329T020000", zone.standardOffset, zone.daylightOffset,
                 zone.daylightName, zone.daylightRule);
        line("END:VTIMEZONE");
    }

    void rule(std::string_view kind, std::string_view start, std::string_view from,
              std::string_view to, std::string_view name, std::string_view recurrence) {
        line("BEGIN:" + std::string(kind));
        line("DTSTART:" + std::string(start));
        line("TZOFFSETFROM:" + std::string(from));
        line("TZOFFSETTO:" + std::string(to));
        line("TZNAME:" + std::string(name));
        // Without a rule the observance has just the onset at its DTSTART; an RRULE with an empty
        // value would not be valid.
        if (!recurrence.empty()) line("RRULE:" + std::string(recurrence));
        line("END:" + std::string(kind));
    }

    // A time in 2023-2026 on a quarter hour.
    std::int64_t someTime() {
        // 1672531200 is 2023-01-01T00:00:00Z, and a day has 96 steps of 900 seconds. As 2024 is a
        // leap year, the upper bound of 1460 days falls on 2026-12-31, still inside 2026.
        return 1672531200 + static_cast<std::int64_t>(random_.between(0, 4 * 365 * 96)) * 900;
    }

    // "DTSTART:20240315T093000Z" or "DTSTART;TZID=Europe/Berlin:20240315T093000".
    std::string timeProperty(std::string_view name, std::int64_t seconds, const Zone* zone) {
        // With a zone, the seconds are printed as that zone's wall clock and no offset is applied:
        // the same number gives 09:30 in either form, but the two name different instants unless
        // the zone is at UTC.
        std::string text(name);
        if (zone) {
            text.append(";TZID=").append(zone->id).append(":");
            text.append(dateTime(seconds, false));
        } else {
            text.append(":").append(dateTime(seconds, true));
        }
        return text;
    }

    void stamps() {
        line("UID:" + uid(random_));
        // Drawn once and shared, so that CREATED is exactly a week before LAST-MODIFIED.
        const auto stamp = someTime();
        line("DTSTAMP:" + dateTime(stamp, true));
        line("CREATED:" + dateTime(stamp - 86400 * 7, true));
        line("LAST-MODIFIED:" + dateTime(stamp, true));
        line("SEQUENCE:" + std::to_string(random_.between(0, 5)));
    }

    void attendees(std::size_t count) {
        const Person& organizer = random_.pick(people);
        const auto domain = random_.pick(domains);
        // The name is quoted because of the comma between last and first name, which would
        // otherwise separate two parameter values.
        line("ORGANIZER;CN=\"" + std::string(organizer.last) + ", " + std::string(organizer.first) +
             "\":mailto:" + std::string(organizer.mailbox) + "@" + std::string(domain));
        for (std::size_t i = 0; i < count; ++i) {
            // People are picked independently, so one may attend twice or be the organizer too.
            // Even the shortest of these lines is over 75 bytes, so each attendee also exercises
            // unfolding.
            const Person& person = random_.pick(people);
            std::string text = "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=";
            text.append(random_.pick(roles)).append(";PARTSTAT=").append(random_.pick(partstats));
            if (random_.chance(50)) text.append(";RSVP=TRUE");
            text.append(";CN=\"").append(person.last).append(", ").append(person.first);
            text.append("\";X-NUM-GUESTS=0:mailto:").append(person.mailbox).append("@");
            text.append(random_.pick(domains));
            line(text);
        }
    }

    void categoryLine() {
        std::string text = "CATEGORIES:";
        // The picks are independent, so a category can appear twice in one line.
        const auto count = random_.between(1, 4);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i) text.push_back(',');
            text.append(random_.pick(categories));
        }
        line(text);
    }

    // Takes the start and zone of the component's DTSTART, so that the EXDATE lines have the same
    // form and time of day.
    void recurrence(std::int64_t start, const Zone* zone) {
        switch (random_.next() % 4) {
        case 0:
            line("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=" + dateTime(start + 86400 * 180, true));
            break;
        case 1:
            line("RRULE:FREQ=DAILY;COUNT=" + std::to_string(random_.between(5, 30)));
            break;
        case 2:
            // Days stop at 28 so that each month has the day.
            line("RRULE:FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(random_.between(1, 28)) +
                 ";INTERVAL=1");
            break;
        default:
            line("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=MO");
            break;
        }
        // The exceptions fall 7, 14 and 21 days after the start whatever the rule, so one need not
        // match an occurrence: a daily rule with COUNT=5 ends on day 4, before the first of them.
        const auto exceptions = random_.between(1, 3);
        for (std::uint64_t i = 0; i < exceptions; ++i)
            line(
                timeProperty("EXDATE", start + 86400 * 7 * static_cast<std::int64_t>(i + 1), zone));
    }

    void alarm() {
        line("BEGIN:VALARM");
        line("ACTION:DISPLAY");
        // The temporary array lives until the end of the whole statement, so the picked value is
        // still valid when to_string reads it.
        line("TRIGGER;RELATED=START:-PT" +
             std::to_string(random_.pick(std::array<int, 4>{5, 10, 15, 30})) + "M");
        line("DESCRIPTION:Reminder: " + prose(random_, 30));
        line("END:VALARM");
    }

    // Null means the times are written in UTC. The 4 is the size of the zones table and must
    // change with it; the pointer stays valid because the table is static.
    const Zone* someZone() { return random_.chance(60) ? &zones[random_.next() % 4] : nullptr; }

    void event() {
        line("BEGIN:VEVENT");
        stamps();
        // Zone and start are kept for the whole event, since DTSTART, DTEND and the recurrence
        // must agree on them. The end is at least one half hour after the start.
        const Zone* zone = someZone();
        const auto start = someTime();
        line(timeProperty("DTSTART", start, zone));
        line(timeProperty("DTEND", start + static_cast<std::int64_t>(random_.between(1, 8)) * 1800,
                          zone));
        line("SUMMARY:" + std::string(random_.pick(summaries)));
        line("DESCRIPTION:" + prose(random_, random_.between(200, 1500)));
        line("LOCATION:" + std::string(random_.pick(locations)));
        line("STATUS:CONFIRMED");
        line("TRANSP:OPAQUE");
        line("CLASS:PUBLIC");
        categoryLine();
        attendees(random_.between(3, 10));
        if (random_.chance(40)) recurrence(start, zone);
        if (random_.chance(60)) alarm();
        line("END:VEVENT");
    }

    void todo() {
        line("BEGIN:VTODO");
        stamps();
        const Zone* zone = someZone();
        const auto start = someTime();
        line(timeProperty("DTSTART", start, zone));
        // Due a whole number of days after the start, at the same time of day and in the same
        // zone.
        line(timeProperty("DUE", start + static_cast<std::int64_t>(random_.between(1, 14)) * 86400,
                          zone));
        line("SUMMARY:" + std::string(random_.pick(summaries)));
        line("DESCRIPTION:" + prose(random_, random_.between(200, 1500)));
        line("PRIORITY:" + std::to_string(random_.between(1, 9)));
        line("STATUS:NEEDS-ACTION");
        line("PERCENT-COMPLETE:" + std::to_string(random_.between(0, 10) * 10));
        categoryLine();
        attendees(random_.between(3, 10));
        if (random_.chance(20)) recurrence(start, zone);
        if (random_.chance(50)) alarm();
        line("END:VTODO");
    }

    std::string& out_;
    // The state moves on with each draw, so all items must use this one object; a copy would
    // repeat the same choices.
    Random random_;
};

} // namespace

std::string generateCalendar(std::size_t bytes, std::uint64_t seed) {
    std::string out;
    // Room for the last item to run past the size without moving the text; it is a hint, not a
    // limit.
    out.reserve(bytes + 8192);
    CalendarWriter writer(out, seed);
    writer.header();
    // 15 is the size of "END:VCALENDAR" with its CR LF. For 20000 bytes, a text of 19984 gets one
    // more item, while 19985 stops and ends at exactly 20000. A small size such as 0 gives the
    // header and footer without items.
    while (out.size() + 15 < bytes)
        writer.item();
    writer.footer();
    return out;
}

// Built with loops, so the depth costs 37 bytes of text a level and no stack here. The lines are
// all far below 75 bytes and are appended without folding; a depth of 0 gives a calendar without
// components.
std::string generateNestedCalendar(std::size_t depth) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Morvik//Nesting//EN\r\n";
    for (std::size_t i = 0; i < depth; ++i)
        out.append("BEGIN:X-NEST\r\nX-LEVEL:1\r\n");
    for (std::size_t i = 0; i < depth; ++i)
        out.append("END:X-NEST\r\n");
    out.append("END:VCALENDAR\r\n");
    return out;
}

} // namespace morvik_bench
