// Component kinds: the six factories with their identifying properties, the kind tests, the
// thirteen named accessors, the sequence number and the unsigned numbers that travel as signed
// ones.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <limits>
#include <support/dates_and_locales.hpp>
#include <typeinfo>

namespace {

using namespace std::chrono;
using Component = std::shared_ptr<LXICalendarComponent>;

using morvik_test::utc;

// Cut down to whole seconds because DTSTAMP is written without fractions. With a start of 10.7 s,
// a stamp written as 10 would otherwise seem to lie before the call.
LXDate nowToTheSecond() {
    return LXDate{floor<seconds>(system_clock::now())};
}

// The component's lines, without their CR LF; fails when a line does not end with CR LF.
std::vector<std::string> linesOf(const LXICalendarComponent& component) {
    const std::string text = component.description();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition finds the next CR LF and the step moves past it. For "A\r\nB\r\n" the lines
    // are A and B, and start ends at 6, the size of the text.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Text left after the last CR LF leaves start short of the size. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns one.
    EXPECT_EQ(start, text.size()) << "the text does not end with CR LF";
    return lines;
}

// Accepts the 36-character form with groups of 8, 4, 4, 4 and 12 upper-case hexadecimal digits,
// and requires the version digit 4 that marks a random UUID.
bool isUpperHexUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        // The position decides which test applies: a dash is required at the four separators and
        // refused elsewhere. Lower-case digits fail.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return text[14] == '4';
}

// The text need not be a whole calendar: some tests pass a VTODO with one property and no END
// line, and then work on that VTODO as the first object.
Component parsedFirstObject(const std::string& text) {
    return LXICalendar::initWithString(text)->objectAtIndex(0);
}

// A component of the type, read from a calendar text.
Component parsedComponent(const std::string& type) {
    // The VCALENDAR wrapper is needed because the component is fetched as the first subcomponent
    // of the parsed object.
    return parsedFirstObject("BEGIN:VCALENDAR\r\nBEGIN:" + type + "\r\nEND:" + type +
                             "\r\nEND:VCALENDAR\r\n")
        ->componentAtIndex(0);
}

// All 64 bits set, which is -1 when the same bits are taken as a signed number.
constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();

} // namespace

// ----- factories -----

TEST(ComponentKinds, EventWritesFiveLines) {
    // The clock is read before and after the call so that the stamp can be checked against a range
    // instead of an exact time.
    const auto before = nowToTheSecond();
    const auto event = LXICalendarComponent::event();
    const auto after = nowToTheSecond();
    const auto lines = linesOf(*event);
    // Fatal on a mismatch, since the checks below index the lines directly.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "BEGIN:VEVENT");
    EXPECT_EQ(lines[1].substr(0, 4), "UID:");
    EXPECT_TRUE(isUpperHexUUID(lines[1].substr(4))) << lines[1];
    // Eight characters for "DTSTAMP:" and sixteen for a UTC date-time such as 19970714T173000Z.
    ASSERT_EQ(lines[2].size(), 8u + 16u) << lines[2];
    EXPECT_EQ(lines[2].substr(0, 8), "DTSTAMP:");
    const auto stamp = dateWithICalendarString(lines[2].substr(8));
    ASSERT_TRUE(stamp) << lines[2];
    // Equality has to be allowed at both ends: the three times are whole seconds and often fall in
    // the same one.
    EXPECT_LE(before, *stamp);
    EXPECT_LE(*stamp, after);
    EXPECT_EQ(lines[3], "SEQUENCE:0");
    EXPECT_EQ(lines[4], "END:VEVENT");
}

TEST(ComponentKinds, FactoriesSetExactlyTheirPropertiesInOrder) {
    using Names = std::vector<std::string>;
    const struct {
        // Plain function pointers are enough here, as the factories are static, take no argument
        // and need no captured state.
        Component (*make)();
        const char* type;
        Names names;
    } cases[] = {
        {&LXICalendarComponent::event, "VEVENT", {"UID", "DTSTAMP", "SEQUENCE"}},
        {&LXICalendarComponent::todo, "VTODO", {"UID", "DTSTAMP", "SEQUENCE", "CREATED"}},
        {&LXICalendarComponent::journal, "VJOURNAL", {"UID", "DTSTAMP", "SEQUENCE"}},
        {&LXICalendarComponent::freebusy, "VFREEBUSY", {"UID", "DTSTAMP"}},
        {&LXICalendarComponent::timezone, "VTIMEZONE", {}},
        {&LXICalendarComponent::alarm, "VALARM", {}},
        // Called through the derived class, a factory still makes a plain component.
        {&LXICalendarObject::event, "VEVENT", {"UID", "DTSTAMP", "SEQUENCE"}},
        {&LXICalendarObject::timezone, "VTIMEZONE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto before = nowToTheSecond();
        const auto component = c.make();
        const auto after = nowToTheSecond();
        // typeid on a reference to a polymorphic class gives the type of the object itself, so a
        // derived object returned through the base pointer would be noticed.
        const LXICalendarComponent& made = *component;
        EXPECT_EQ(typeid(made), typeid(LXICalendarComponent));
        EXPECT_EQ(component->type(), c.type);
        EXPECT_EQ(component->allPropertyKeys(), c.names);
        EXPECT_TRUE(component->components()->empty());
        // The time zone and alarm factories set no property, so their text is just BEGIN and END.
        // The identifier and date checks below would fail for them, hence the continue.
        if (c.names.empty()) {
            EXPECT_EQ(component->description(),
                      std::string("BEGIN:") + c.type + "\r\nEND:" + c.type + "\r\n");
            continue;
        }
        // An absent UID becomes an empty text, which fails the length test instead of being
        // dereferenced.
        EXPECT_TRUE(isUpperHexUUID(component->UID().value_or("")));
        ASSERT_TRUE(component->dateTimeStamp());
        EXPECT_LE(before, *component->dateTimeStamp());
        EXPECT_LE(*component->dateTimeStamp(), after);
        // The number of names tells which checks apply: VFREEBUSY has two and no SEQUENCE, and
        // only VTODO has a fourth, CREATED.
        if (c.names.size() > 2) {
            EXPECT_EQ(component->propertyValueForName(std::string("SEQUENCE")), "0");
        }
        if (c.names.size() > 3) {
            ASSERT_TRUE(component->created());
            // Equality is not required, because the clock may pass into the next second between
            // the two properties.
            EXPECT_LE(*component->dateTimeStamp(), *component->created());
            EXPECT_LE(*component->created(), nowToTheSecond());
        }
    }
}

// The optionals are compared whole, so two absent identifiers would count as equal and fail as
// well.
TEST(ComponentKinds, EachFactoryCallGivesANewIdentifier) {
    EXPECT_NE(LXICalendarComponent::event()->UID(), LXICalendarComponent::event()->UID());
    EXPECT_NE(LXICalendarComponent::todo()->UID(), LXICalendarComponent::todo()->UID());
}

TEST(ComponentKinds, KindTestsCompareTheTypeExactly) {
    using Test = bool (LXICalendarComponent::*)() const;
    // Must stay in the same order as the type names below: the loops pair the two arrays by index.
    const Test tests[] = {&LXICalendarComponent::isEvent,    &LXICalendarComponent::isTodo,
                          &LXICalendarComponent::isJournal,  &LXICalendarComponent::isFreebusy,
                          &LXICalendarComponent::isTimezone, &LXICalendarComponent::isAlarm};
    const char* types[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE", "VALARM"};
    for (std::size_t kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(types[kind]);
        const auto made = LXICalendarComponent::componentWithType(std::string(types[kind]));
        const auto parsed = parsedComponent(types[kind]);
        for (std::size_t test = 0; test < 6; ++test) {
            // Of the 36 pairs only the six with equal indices may be true, so a kind test that
            // answers for a second type fails too. Made and parsed components have to agree.
            EXPECT_EQ((made.get()->*tests[test])(), test == kind);
            EXPECT_EQ((parsed.get()->*tests[test])(), test == kind);
        }
    }
    // Near misses that no kind test may accept: other case, a trailing space, an empty type, an
    // absent type, and a calendar object, whose type is VCALENDAR.
    const Component others[] = {
        LXICalendarComponent::componentWithType(std::string("vevent")),
        LXICalendarComponent::componentWithType(std::string("VEVENT ")),
        LXICalendarComponent::componentWithType(std::string("")),
        LXICalendarComponent::componentWithType(std::nullopt),
        std::make_shared<LXICalendarObject>(),
    };
    for (const auto& other : others)
        for (const auto test : tests)
            EXPECT_FALSE((other.get()->*test)()) << other->type().value_or("<absent>");
}

// ----- named accessors -----

TEST(NamedAccessors, TextAccessorsUseTheirProperty) {
    // The DESCRIPTION property goes by the accessor name notes, since description() on a component
    // gives its whole calendar text.
    const struct {
        const char* name;
        void (LXICalendarComponent::*set)(const LXText&);
        LXText (LXICalendarComponent::*get)() const;
    } cases[] = {
        {"DESCRIPTION", &LXICalendarComponent::setNotes, &LXICalendarComponent::notes},
        {"SUMMARY", &LXICalendarComponent::setSummary, &LXICalendarComponent::summary},
        {"UID", &LXICalendarComponent::setUID, &LXICalendarComponent::UID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LXICalendarComponent component;
        EXPECT_FALSE((component.*c.get)());
        // Puts an unrelated property first. A setter that wrote to index 0 or inserted at the
        // front would change the key order checked below.
        component.setPropertyValue(std::string("other"), std::string("X"));
        (component.*c.set)(std::string("first"));
        (component.*c.set)(std::string("second, kept as it is"));
        EXPECT_EQ(component.allPropertyKeys(), (std::vector<std::string>{"X", c.name}));
        // The comma comes back without a backslash: neither the setter nor the getter applies the
        // escaping that iCalendar text uses for commas.
        EXPECT_EQ(component.propertyValueForName(std::string(c.name)), "second, kept as it is");
        EXPECT_EQ((component.*c.get)(), "second, kept as it is");
        (component.*c.set)(std::nullopt);
        // An absent argument clears the value but leaves the property in the list, next to X.
        EXPECT_EQ(component.properties()->size(), 2u);
        EXPECT_FALSE((component.*c.get)());
    }
}

TEST(NamedAccessors, DateAccessorsUseTheirPropertyInTheUTCForm) {
    const struct {
        const char* name;
        void (LXICalendarComponent::*set)(const std::optional<LXDate>&);
        std::optional<LXDate> (LXICalendarComponent::*get)() const;
    } cases[] = {
        {"COMPLETED", &LXICalendarComponent::setCompleted, &LXICalendarComponent::completed},
        {"DTEND", &LXICalendarComponent::setDateTimeEnd, &LXICalendarComponent::dateTimeEnd},
        {"DUE", &LXICalendarComponent::setDue, &LXICalendarComponent::due},
        {"DTSTART", &LXICalendarComponent::setDateTimeStart, &LXICalendarComponent::dateTimeStart},
        {"RECURRENCE-ID", &LXICalendarComponent::setRecurrenceID,
         &LXICalendarComponent::recurrenceID},
        {"CREATED", &LXICalendarComponent::setCreated, &LXICalendarComponent::created},
        {"DTSTAMP", &LXICalendarComponent::setDateTimeStamp, &LXICalendarComponent::dateTimeStamp},
        {"LAST-MODIFIED", &LXICalendarComponent::setLastModified,
         &LXICalendarComponent::lastModified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // A date alone, or a local time with its time zone, is not a UTC date-time.
        const auto parsed =
            parsedFirstObject("BEGIN:VTODO\r\n" + name + ";VALUE=DATE:19970714\r\n");
        // The property exists and has a value, but the getter gives no date because that value is
        // not in the UTC form.
        EXPECT_FALSE((parsed.get()->*c.get)());
        const auto local =
            parsedFirstObject("BEGIN:VTODO\r\n" + name + ";TZID=Europe/Oslo:19970714T173000\r\n");
        EXPECT_FALSE((local.get()->*c.get)());

        (local.get()->*c.set)(utc(1997, 7, 14, 17, 30, 0.9));
        // Only the value is replaced, so the TZID parameter stays although the time now ends in Z.
        // The fraction is dropped and not rounded: 17:30:00.9 is written as 173000Z.
        EXPECT_EQ(local->propertyForName(name)->description(),
                  name + ";TZID=Europe/Oslo:19970714T173000Z\r\n");
        EXPECT_EQ((local.get()->*c.get)(), utc(1997, 7, 14, 17, 30));

        LXICalendarComponent component;
        EXPECT_FALSE((component.*c.get)());
        (component.*c.set)(std::nullopt);
        // Setting an absent date still creates the property, written with nothing after the colon.
        // The component has no type, which leaves BEGIN and END empty too.
        EXPECT_EQ(component.description(), "BEGIN:\r\n" + name + ":\r\nEND:\r\n");
    }
}

TEST(NamedAccessors, UnsignedNumbersTravelAsTheSignedNumberWithTheSameBits) {
    const struct {
        const char* name;
        void (LXICalendarComponent::*set)(std::uint64_t);
        std::uint64_t (LXICalendarComponent::*get)() const;
    } accessors[] = {
        {"PRIORITY", &LXICalendarComponent::setPriority, &LXICalendarComponent::priority},
        {"SEQUENCE", &LXICalendarComponent::setSequenceNumber,
         &LXICalendarComponent::sequenceNumber},
    };
    // Up to 9223372036854775807 the text is the number itself. One more sets the top bit, so it is
    // written as the lowest signed number, and the largest unsigned value becomes -1.
    const struct {
        std::uint64_t number;
        const char* text;
    } written[] = {
        {0, "0"},
        {100, "100"}, // not held to the range of RFC 5545
        {9223372036854775807u, "9223372036854775807"},
        {9223372036854775808u, "-9223372036854775808"},
        {uint64Max, "-1"},
    };
    // Texts that the setter would not write in this form. Reading takes the leading number and
    // stops at other characters, so "5 (high)" gives 5 and "abc" gives 0. A text below the signed
    // range is held at its lower end, whose bits are 9223372036854775808 unsigned.
    const struct {
        const char* text;
        std::uint64_t number;
    } read[] = {
        {"-1", uint64Max},
        {"18446744073709551615", 9223372036854775807u}, // beyond the signed range: clamped
        {"-99999999999999999999", 9223372036854775808u},
        {"5 (high)", 5},
        {"abc", 0},
    };
    for (const auto& a : accessors) {
        SCOPED_TRACE(a.name);
        for (const auto& w : written) {
            LXICalendarComponent component;
            (component.*a.set)(w.number);
            // The stored text is checked before the getter. A round trip alone would also pass if
            // both directions shared the same wrong form.
            EXPECT_EQ(component.propertyValueForName(std::string(a.name)), w.text);
            EXPECT_EQ((component.*a.get)(), w.number);
        }
        for (const auto& r : read) {
            const auto parsed =
                parsedFirstObject(std::string("BEGIN:VTODO\r\n") + a.name + ":" + r.text + "\r\n");
            EXPECT_EQ((parsed.get()->*a.get)(), r.number) << r.text;
        }
        // A missing property reads as 0, so the getter cannot tell it from a stored "0".
        EXPECT_EQ((LXICalendarComponent().*a.get)(), 0u);
    }
}

// ----- the sequence number -----

TEST(SequenceNumber, IncrementReplacesTheLineInPlace) {
    const auto event = LXICalendarComponent::event();
    // Appended after SEQUENCE, so an increment that removed the line and added it again would land
    // behind SUMMARY and fail the order checks.
    event->setSummary(std::string("Planning"));
    EXPECT_EQ(event->sequenceNumber(), 0u);
    event->incrementSequenceNumber();
    EXPECT_EQ(event->sequenceNumber(), 1u);
    const auto lines = linesOf(*event);
    // BEGIN, UID, DTSTAMP, SEQUENCE, SUMMARY and END.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "SEQUENCE:1");
    EXPECT_EQ(lines[4], "SUMMARY:Planning");
}

TEST(SequenceNumber, IncrementStartsFromZeroWhenThereIsNoNumber) {
    LXICalendarComponent component;
    component.setSummary(std::string("x"));
    // The missing number reads as 0, and 1 is stored in a new property at the end of the list.
    component.incrementSequenceNumber();
    EXPECT_EQ(component.allPropertyKeys(), (std::vector<std::string>{"SUMMARY", "SEQUENCE"}));
    EXPECT_EQ(component.propertyValueForName(std::string("SEQUENCE")), "1");

    // A value that is no number also reads as 0, so the increment replaces "abc" with 1 and does
    // not fail.
    component.setPropertyValue(std::string("abc"), std::string("SEQUENCE"));
    component.incrementSequenceNumber();
    EXPECT_EQ(component.propertyValueForName(std::string("SEQUENCE")), "1");
}

TEST(SequenceNumber, IncrementWrapsAround) {
    LXICalendarComponent component;
    component.setSequenceNumber(uint64Max);
    EXPECT_EQ(component.propertyValueForName(std::string("SEQUENCE")), "-1");
    EXPECT_EQ(component.sequenceNumber(), uint64Max);
    // The addition is done on the unsigned number, where the largest value plus one is 0 by the
    // rules of the language.
    component.incrementSequenceNumber();
    EXPECT_EQ(component.propertyValueForName(std::string("SEQUENCE")), "0");
    // Crosses the signed limit: 9223372036854775807 plus one is a plain unsigned step, but its
    // text turns negative. The same addition on a signed number would overflow.
    component.setSequenceNumber(9223372036854775807u);
    component.incrementSequenceNumber();
    EXPECT_EQ(component.propertyValueForName(std::string("SEQUENCE")), "-9223372036854775808");
    EXPECT_EQ(component.sequenceNumber(), 9223372036854775808u);
}
