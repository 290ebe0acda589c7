// The calendars the interoperability tests exchange with the peers: built through the API to
// stress one feature each, and generated from fixed seeds to mix them all.
#pragma once

#include <morvik/morvik.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <support/seeded_sequence.hpp>
#include <utility>
#include <vector>

namespace morvik_interop {

// ----- building blocks -----

// The raw value text of a TEXT value: backslash, ";" and "," escaped. Line breaks stay as they
// are: the writer turns them into \n.
inline std::string textValue(std::string_view text) {
    // Going byte by byte is enough for UTF-8, because the bytes of multi-byte characters are 0x80
    // or above and cannot match these three ASCII characters. The text "a;b\c" becomes "a\;b\\c".
    // Call it once per value: a second pass would escape the backslashes added by the first.
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        out += c;
    }
    return out;
}

// A parameter value in double quotes.
inline std::string quoted(std::string_view text) {
    // The parentheses matter: they ask for one quote character, while braces would select the
    // initializer-list constructor and make a two-character string. Nothing inside the text is
    // escaped, so it must hold no double quote of its own, which would end the value early.
    std::string out(1, '"');
    out.append(text);
    out += '"';
    return out;
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Appends a new property (a repeated name gives a second property, not a changed first one).
inline std::shared_ptr<LXICalendarProperty> addProperty(LXICalendarComponent& component,
                                                        const std::string& name,
                                                        const std::string& value,
                                                        const Parameters& parameters = {}) {
    // Value and parameters are handed over as given. Callers run free text through textValue
    // first, pass structured values such as lists and rules with their separators bare, and put
    // quotes around parameter values that contain a comma, semicolon or colon.
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    property->setValue(value);
    for (const auto& [parameterName, parameterValue] : parameters) {
        auto parameter = std::make_shared<LXICalendarParameter>();
        parameter->setName(parameterName);
        parameter->setValue(parameterValue);
        property->addParameter(parameter);
    }
    component.addProperty(property);
    return property;
}

// Takes the type as text, so it also serves types such as STANDARD, DAYLIGHT and X-MORVIK-BLOCK.
// The caller fills in the properties through the returned pointer, after the component has been
// attached to its parent.
inline std::shared_ptr<LXICalendarComponent> addComponent(LXICalendarComponent& parent,
                                                          const std::string& type) {
    auto component = LXICalendarComponent::componentWithType(type);
    parent.addComponent(component);
    return component;
}

// A UTC time on the hour.
inline LXDate utcTime(int year, unsigned month, unsigned day, int hour) {
    using namespace std::chrono;
    // The year must be a chrono type for the slashes to build a date instead of dividing integers,
    // and it is qualified because the parameter hides the chrono name. Hours are added to
    // midnight, so an hour of 24 gives 00:00 of the next day.
    return LXDate(sys_days{std::chrono::year{year} / month / day} + hours{hour});
}

// Wraps a single calendar object. everyKind and generatedCalendar build their documents themselves
// because they may add a second one.
inline std::shared_ptr<LXICalendar> documentWith(std::shared_ptr<LXICalendarObject> object) {
    auto document = std::make_shared<LXICalendar>();
    document->addObject(object);
    return document;
}

// An event as the kind factory makes it (UID, DTSTAMP, SEQUENCE), with a fixed UID.
inline std::shared_ptr<LXICalendarComponent> addEvent(LXICalendarObject& calendar,
                                                      const std::string& uid) {
    auto event = LXICalendarComponent::event();
    event->setUID(uid);
    // 18 March 2024 is a Monday. timezoneWithRules depends on this start: its end time, weekdays
    // and excluded dates are chosen to match it, so a change here must be carried over there.
    event->setDateTimeStart(utcTime(2024, 3, 18, 9));
    event->setSummary(std::string("Interop ") + uid);
    calendar.addComponent(event);
    return event;
}

// ----- built through the API -----

inline std::shared_ptr<LXICalendar> manyAttendees() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop attendees//EN");
    auto event = addEvent(*calendar, "attendees@morvik.test");
    // Both values need their quotes: the comma in the name and the colon in the address would
    // otherwise be read as separators.
    addProperty(*event, "ORGANIZER", "mailto:chair@example.com",
                {{"CN", "\"Chair, The\""}, {"SENT-BY", "\"mailto:assistant@example.com\""}});
    static const char* const statuses[] = {"NEEDS-ACTION", "ACCEPTED", "DECLINED", "TENTATIVE",
                                           "DELEGATED"};
    static const char* const names[] = {"Zoë Ångström",   "李小龙",          "O'Brien, Pat",
                                        "Jürgen Groß",    "Amélie; Poulain", "Дмитрий",
                                        "Nia 👩‍💻"};
    // The different moduli mix the parameters. Five statuses and seven names share no factor, so
    // all 35 pairs occur within the first 35 guests. Guest 36, for example, is an optional ROOM
    // with status ACCEPTED, RSVP FALSE and the second name. RSVP is not independent of ROLE:
    // multiples of 4 are even, so optional guests have FALSE.
    for (int index = 0; index < 60; ++index) {
        const std::string number = std::to_string(index);
        addProperty(*event, "ATTENDEE", "mailto:guest" + number + "@example.com",
                    {{"CUTYPE", index % 9 == 0 ? "ROOM" : "INDIVIDUAL"},
                     {"ROLE", index % 4 == 0 ? "OPT-PARTICIPANT" : "REQ-PARTICIPANT"},
                     {"PARTSTAT", statuses[index % 5]},
                     {"RSVP", index % 2 ? "TRUE" : "FALSE"},
                     {"CN", quoted(std::string(names[index % 7]) + " " + number)}});
    }
    return documentWith(calendar);
}

inline std::shared_ptr<LXICalendar> longNonAsciiText() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop text//EN");
    auto event = addEvent(*calendar, "text@morvik.test");
    std::string description;
    // The repeated phrase mixes one-, two-, three- and four-byte characters with joined emoji and
    // a combining mark, so that successive folds fall at different places in it.
    for (int round = 0; round < 6; ++round)
        description += "Grüße aus Köln 🎉, 東京の会議; Ελληνικά — emoji "
                       "😀👍🏽🇳🇴 "
                       "and "
                       "a combining e\u0301 — ";
    event->setNotes(textValue(description));
    // After "SUMMARY:" (8 units), 33 emoji of two units reach 74. The next one would occupy units
    // 75 and 76, so a fold at 75 has to move back before it.
    event->setSummary(textValue("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"
                                "😀😀😀😀 folded between emoji"));
    // With its name and parameter this line has 21 + 40 + 13 = 74 UTF-16 units but 100 bytes: it
    // fits when units are counted and is too long when bytes are. The ideographic comma is not the
    // ASCII one, so textValue leaves it alone.
    addProperty(*event, "LOCATION", textValue(std::string(40, 'x') + "日本語の場所、東京都渋谷区"),
                {{"LANGUAGE", "ja"}});
    addProperty(*event, "X-MORVIK-NOTE", textValue("Ünïcödé in an x-name property, 🐧 too"));
    return documentWith(calendar);
}

inline std::shared_ptr<LXICalendar> quotedParameters() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop parameters//EN");
    auto event = addEvent(*calendar, "parameters@morvik.test");
    // Semicolon, colon and comma separate parameters, value and list items outside quotes. A
    // reader that splits before honouring the quotes breaks these values.
    addProperty(*event, "ATTENDEE", "mailto:jane@example.com",
                {{"CN", "\"Doe; Jane: the, boss\""},
                 {"DELEGATED-FROM", "\"mailto:bob@example.com\""},
                 {"DIR", "\"ldap://example.com:6666/o=ABC,c=US?cn?sub?(cn=Jane)\""}});
    addProperty(*event, "DESCRIPTION", textValue("See the alternative"),
                {{"ALTREP", "\"http://example.com/a;b:c,d?x=1\""}, {"LANGUAGE", "en-GB"}});
    addProperty(*event, "X-PARAMETERS", textValue("x-name parameters"),
                {{"X-QUOTED", "\"a;b:c,d\""},
                 {"X-PLAIN", "plain"},
                 {"X-EMPTY", ""},
                 {"X-CARETS", "caret ^^ and ^' and ^n"},
                 {"X-UNICODE", "\"Ærø, 🐳\""}});
    // A line break in a parameter value is written as ^n.
    addProperty(*event, "X-BROKEN-PARAMETER", "value", {{"X-LINES", "\"first\nsecond\""}});
    return documentWith(calendar);
}

inline std::shared_ptr<LXICalendar> valuesWithLineBreaks() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop lines//EN");
    auto event = addEvent(*calendar, "lines@morvik.test");
    // Holds LF, CR LF, a lone CR and a final LF. The CR LF pair has to count as one break, giving
    // four in total.
    event->setNotes(textValue("first line\nsecond line\r\nthird line\rfourth line\n"));
    // The text holds a backslash followed by the letter n, not a line break. textValue doubles the
    // backslash, so a reader must return those two characters.
    addProperty(*event, "COMMENT", textValue("escaped already: a\\nb, and \\ backslash"));
    // Skips textValue on purpose of the test: both \n and \N are TEXT escapes for a line break and
    // must reach the peer as escapes. Doubling the backslashes would turn them into literal text.
    addProperty(*event, "COMMENT", "raw escapes: one\\ntwo\\Nthree");
    addProperty(*event, "X-LINES", textValue("x-name\nwith lines\n\nand a blank one"));
    return documentWith(calendar);
}

inline std::shared_ptr<LXICalendar> timezoneWithRules() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop zones//EN");
    auto zone = LXICalendarComponent::timezone();
    // The zone has to stay the first component, because generatedCalendar fetches it from here by
    // index 0.
    calendar->addComponent(zone);
    addProperty(*zone, "TZID", "Europe/Berlin");
    addProperty(*zone, "LAST-MODIFIED", "20230101T000000Z");
    auto standard = addComponent(*zone, "STANDARD");
    // Onset times are local to the offset in force before the change: 03:00 at +0200 here and
    // 02:00 at +0100 for DAYLIGHT are both 01:00 UTC.
    addProperty(*standard, "DTSTART", "19701025T030000");
    addProperty(*standard, "RRULE", "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU");
    addProperty(*standard, "TZOFFSETFROM", "+0200");
    addProperty(*standard, "TZOFFSETTO", "+0100");
    addProperty(*standard, "TZNAME", "CET");
    auto daylight = addComponent(*zone, "DAYLIGHT");
    addProperty(*daylight, "DTSTART", "19700329T020000");
    // The parts stand in another order than in the STANDARD rule, with FREQ last, so a reader
    // cannot rely on FREQ coming first.
    addProperty(*daylight, "RRULE", "BYDAY=-1SU;BYMONTH=3;FREQ=YEARLY");
    addProperty(*daylight, "TZOFFSETFROM", "+0100");
    addProperty(*daylight, "TZOFFSETTO", "+0200");
    addProperty(*daylight, "TZNAME", "CEST");
    auto event = addEvent(*calendar, "zones@morvik.test");
    // The start is 09:00 UTC, which is 10:00 in Berlin on that day, so this end makes the event
    // one hour long.
    addProperty(*event, "DTEND", "20240318T110000", {{"TZID", "Europe/Berlin"}});
    addProperty(*event, "RRULE", "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE");
    // One value holds two dates, a Wednesday and a Monday. Both are 10:00 in Berlin before summer
    // time begins, hence 09:00 UTC, and so match occurrences of the rule.
    addProperty(*event, "EXDATE", "20240320T100000,20240325T100000", {{"TZID", "Europe/Berlin"}});
    return documentWith(calendar);
}

inline std::shared_ptr<LXICalendar> todoWithAlarms() {
    auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Interop alarms//EN");
    auto todo = LXICalendarComponent::todo();
    calendar->addComponent(todo);
    todo->setUID("alarms@morvik.test");
    todo->setSummary(textValue("Submit the report"));
    todo->setDue(utcTime(2024, 4, 1, 17));
    todo->setPriority(1);
    addProperty(*todo, "STATUS", "NEEDS-ACTION");
    addProperty(*todo, "PERCENT-COMPLETE", "40");
    // The commas separate three categories. textValue would escape them and leave a single
    // category containing commas.
    addProperty(*todo, "CATEGORIES", "WORK,REPORTS,Q1");
    auto display = LXICalendarComponent::alarm();
    todo->addComponent(display);
    addProperty(*display, "ACTION", "DISPLAY");
    addProperty(*display, "TRIGGER", "-PT15M");
    addProperty(*display, "DESCRIPTION", textValue("Report due in 15 minutes, hurry"));
    auto audio = addComponent(*todo, "VALARM");
    addProperty(*audio, "ACTION", "AUDIO");
    // Relative to the end, which for a to-do is its due time: one day before 1 April 17:00 UTC is
    // 31 March 17:00. REPEAT and DURATION belong together and add four more alarms at five-minute
    // steps, up to 17:20.
    addProperty(*audio, "TRIGGER", "-P1D", {{"RELATED", "END"}});
    addProperty(*audio, "REPEAT", "4");
    addProperty(*audio, "DURATION", "PT5M");
    addProperty(*audio, "ATTACH", "ftp://example.com/pub/sounds/bell-01.aud",
                {{"FMTTYPE", "audio/basic"}});
    return documentWith(calendar);
}

// Several calendar objects in one text, with every component kind the factories make.
inline std::shared_ptr<LXICalendar> everyKind() {
    auto document = std::make_shared<LXICalendar>();
    auto first = LXICalendarObject::objectWithProdid("-//Morvik//Interop kinds//EN");
    // METHOD belongs to the calendar object itself; addProperty accepts it because a calendar
    // object is also a component.
    addProperty(*first, "METHOD", "PUBLISH");
    addEvent(*first, "kind-event@morvik.test");
    auto journal = LXICalendarComponent::journal();
    journal->setSummary(textValue("Minutes, draft"));
    first->addComponent(journal);
    auto busy = LXICalendarComponent::freebusy();
    addProperty(*busy, "FREEBUSY", "20240318T090000Z/PT1H", {{"FBTYPE", "BUSY"}});
    first->addComponent(busy);
    document->addObject(first);
    auto second = LXICalendarObject::objectWithProdid("-//Morvik//Interop second//EN");
    addEvent(*second, "second@morvik.test");
    document->addObject(second);
    return document;
}

// ----- generated -----

using Sequence = morvik_test::SeededSequence;

// Pieces of text: ASCII words, the characters TEXT escapes, a colon, quotes, non-ASCII letters,
// emoji (also joined and flagged), a combining mark, a tab and line breaks.
inline std::string generatedText(Sequence& random, std::size_t pieces) {
    static const char* const parts[] = {
        "meeting", "Room 4",  " ",           " ",     ", ",         "; ", ":",
        "\\",      "\\ back", "\"quoted\"",  "'",     "Grüße",      "ß",  "東京",
        "Ελλάδα",  "😀",       "👩‍💻", "🇳🇴",    "e\u0301",    "\t", "\n",
        "\r\n",    "50%",     "a&b",         "<tag>", "mailto:x@y", "#42"};
    std::string text;
    // Pieces are joined without a separator, so neighbours can form new sequences, such as a
    // backslash directly before a line break. The result is unescaped and, for zero pieces, empty;
    // callers pass it through textValue.
    for (std::size_t index = 0; index < pieces; ++index)
        text += random.pick(parts);
    return text;
}

// A word for lists and parameters: no comma, quote, backslash or line break.
inline std::string generatedWord(Sequence& random) {
    // Two words contain a semicolon or a colon, so a word needs quotes as a parameter value and
    // textValue in a list. Keep double quotes out of this table, since quoted does not escape
    // them.
    static const char* const words[] = {"Work", "home", "Ærø",        "日本",  "🎉",
                                        "x-y",  "A B",  "semi;colon", "co:lon"};
    return random.pick(words);
}

inline std::string generatedDate(Sequence& random) {
    char text[32];
    // Days stop at 28 so that the date exists in every month. Draws of 2, 17, 9 and 30 give
    // "20240318T093000": 15 characters and the terminator, well within the buffer. The caller adds
    // the Z or the TZID.
    std::snprintf(text, sizeof text, "2024%02zu%02zuT%02zu%02zu00", 1 + random.below(12),
                  1 + random.below(28), random.below(24), random.below(60));
    return text;
}

inline void addGeneratedProperty(Sequence& random, LXICalendarComponent& component) {
    // Text and attendee properties take two of the ten values each, the other kinds one. Names may
    // repeat within a component, which addProperty turns into further properties.
    switch (random.below(10)) {
    case 0:
    case 1: {
        static const char* const names[] = {"SUMMARY", "DESCRIPTION", "LOCATION",
                                            "COMMENT", "CONTACT",     "X-MORVIK-TEXT"};
        Parameters parameters;
        if (random.chance(30)) parameters.push_back({"LANGUAGE", "de-CH"});
        if (random.chance(20)) parameters.push_back({"ALTREP", "\"cid:part1.0001@example.org\""});
        addProperty(component, random.pick(names),
                    textValue(generatedText(random, random.below(40))), parameters);
        break;
    }
    case 2:
    case 3: {
        Parameters parameters;
        if (random.chance(70)) {
            const std::string name = generatedWord(random) + " " + generatedWord(random);
            // The name may contain a semicolon or colon, so it is used only in quotes; the
            // unquoted choice is a fixed plain word.
            parameters.push_back({"CN", random.chance(50) ? quoted(name) : "Plain"});
        }
        if (random.chance(50)) parameters.push_back({"ROLE", "REQ-PARTICIPANT"});
        if (random.chance(50)) parameters.push_back({"PARTSTAT", "ACCEPTED"});
        if (random.chance(30)) parameters.push_back({"X-NUM", std::to_string(random.below(99))});
        if (random.chance(20)) parameters.push_back({"X-CARET", "^^ ^' ^n"});
        addProperty(component, random.chance(80) ? "ATTENDEE" : "ORGANIZER",
                    "mailto:p" + std::to_string(random.below(1000)) + "@example.com", parameters);
        break;
    }
    case 4:
        // A time is either UTC, marked by Z, or local to the named zone, without Z.
        if (random.chance(50))
            addProperty(component, "DTSTART", generatedDate(random) + "Z");
        else
            addProperty(component, "DTSTART", generatedDate(random), {{"TZID", "Europe/Berlin"}});
        break;
    case 5: {
        static const char* const rules[] = {"FREQ=DAILY;COUNT=5", "FREQ=WEEKLY;BYDAY=MO,TU,FR",
                                            "INTERVAL=2;FREQ=MONTHLY;BYMONTHDAY=-1",
                                            "FREQ=YEARLY;UNTIL=20301231T000000Z"};
        addProperty(component, "RRULE", random.pick(rules));
        break;
    }
    case 6: {
        // Words are escaped one by one and joined with bare commas, giving one to four items:
        // "semi;colon" and "home" become "semi\;colon,home". Escaping the finished list would
        // destroy its separators.
        std::string list = textValue(generatedWord(random));
        for (std::size_t more = random.below(4); more > 0; --more)
            list += "," + textValue(generatedWord(random));
        addProperty(component, "CATEGORIES", list);
        break;
    }
    case 7:
        addProperty(component, random.chance(50) ? "PRIORITY" : "SEQUENCE",
                    std::to_string(random.below(10)));
        break;
    case 8:
        addProperty(component, "URL",
                    "https://example.com/c/" + std::to_string(random.below(1000)) + "?a=1&b=%20");
        break;
    default:
        addProperty(component, "X-GENERATED-" + std::to_string(random.below(3)),
                    textValue(generatedText(random, random.below(12))),
                    {{"X-KIND", random.chance(50) ? "one" : "\"two; three\""}});
    }
}

inline void addGeneratedComponent(Sequence& random, LXICalendarComponent& parent,
                                  std::size_t depth) {
    static const char* const types[] = {"VEVENT", "VTODO", "VJOURNAL", "VEVENT", "X-MORVIK-BLOCK"};
    // Below the top level the type is fixed to VALARM, and the depth test at the end stops the
    // recursion there, so nesting goes no deeper than one alarm inside a component.
    const std::string type = depth == 0 ? random.pick(types) : "VALARM";
    auto component = addComponent(parent, type);
    addProperty(*component, "UID",
                "gen-" + std::to_string(random.next() % 100000) + "@morvik.test");
    if (type == "VALARM") {
        addProperty(*component, "ACTION", "DISPLAY");
        addProperty(*component, "TRIGGER", random.chance(50) ? "-PT10M" : "PT0S");
    }
    for (std::size_t count = random.below(12); count > 0; --count)
        addGeneratedProperty(random, *component);
    // Journals are left out because iCalendar allows no alarms in them. The others get up to two.
    if (depth == 0 && type != "VJOURNAL")
        for (std::size_t count = random.below(3); count > 0; --count)
            addGeneratedComponent(random, *component, depth + 1);
}

inline std::shared_ptr<LXICalendar> generatedCalendar(std::uint64_t seed) {
    // One sequence is passed by reference through all the generators. Adding, removing or
    // reordering a draw anywhere shifts the later ones and changes the calendar that a given seed
    // produces.
    Sequence random(seed);
    auto document = std::make_shared<LXICalendar>();
    for (std::size_t objects = 1 + (random.chance(20) ? 1 : 0); objects > 0; --objects) {
        // The seed in the product identifier lets a calendar be traced back to the call that made
        // it.
        auto calendar = LXICalendarObject::objectWithProdid("-//Morvik//Generated " +
                                                            std::to_string(seed) + "//EN");
        if (random.chance(30)) {
            // Builds a fresh zone for this object, so two objects in one document do not share a
            // component. It goes in before the generated components.
            auto calendarTimezone = timezoneWithRules()->objectAtIndex(0)->componentAtIndex(0);
            calendar->addComponent(calendarTimezone);
        }
        for (std::size_t count = 1 + random.below(4); count > 0; --count)
            addGeneratedComponent(random, *calendar, 0);
        document->addObject(calendar);
    }
    return document;
}

} // namespace morvik_interop
