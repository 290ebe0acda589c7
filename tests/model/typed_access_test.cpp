// Typed access of the tree: values, parameters by name and properties by name set and read as
// objects, dates, integers and floats through the one value text, which is the only state; and the
// typed values of properties and components, read with their VALUE and TZID parameters, written
// back with the right ones, and the start, end, due and recurrence id of a component.
#include <morvik/morvik.hpp>

#include <functional>
#include <gtest/gtest.h>
#include <support/dates_and_locales.hpp>

namespace {

using namespace std::chrono;
using Property = std::shared_ptr<LXICalendarProperty>;

using morvik_test::utc;

// As value text this is 19970714T173000Z. The tests lean on that: a number reader stops at the T
// and gives 19970714, so one constant serves both the date and the number checks.
const LXDate bastilleDay = utc(1997, 7, 14, 17, 30);

// Either argument may be std::nullopt, which leaves an absent name or value. The tests keep that
// apart from the empty string, and some of them need both kinds.
Property namedProperty(const LXText& name, const LXText& value) {
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    property->setValue(value);
    return property;
}

} // namespace

// ----- one text, every kind -----

TEST(TypedValue, EveryReaderReadsTheOneText) {
    // One property named X is reused from here to the end. The size check at the close fails if
    // any of the setters appended a second X instead of replacing the text.
    LXICalendarComponent component;
    const LXText x("X");
    component.setPropertyInteger(-42, x);
    EXPECT_EQ(component.propertyValueForName(x), "-42");
    EXPECT_EQ(component.propertyIntegerForName(x), -42);
    EXPECT_EQ(component.propertyFloatForName(x), -42.0f);
    EXPECT_FALSE(component.propertyDateForName(x));

    component.setPropertyDate(bastilleDay, x);
    EXPECT_EQ(component.propertyValueForName(x), "19970714T173000Z");
    EXPECT_EQ(component.propertyDateForName(x), bastilleDay);
    // No kind is remembered beside the text, so a number reader takes the leading digits and stops
    // at the T. The float is exact too: above 16777216 a float steps by 2, and 19970714 is even.
    EXPECT_EQ(component.propertyIntegerForName(x), 19970714);
    EXPECT_EQ(component.propertyFloatForName(x), 19970714.0f);

    component.setPropertyFloat(2.5f, x);
    EXPECT_EQ(component.propertyValueForName(x), "2.5");
    // The integer reader stops at the point, so 2.5 reads as 2.
    EXPECT_EQ(component.propertyIntegerForName(x), 2);
    EXPECT_FALSE(component.propertyDateForName(x));

    // A plain string in the UTC form reads back as a date although no date was set, because the
    // readers judge the text alone.
    component.setPropertyObject(std::string("19970714T173000Z"), x);
    EXPECT_EQ(component.propertyDateForName(x), bastilleDay);
    ASSERT_EQ(component.properties()->size(), 1u);
}

TEST(TypedValue, OwnValueSettersAndReaders) {
    LXICalendarValue value;
    value.setValue(std::string("old"));
    // The text holds whole seconds, so the 0.4 is dropped on writing and the date read back equals
    // bastilleDay, not the date that was passed in.
    value.setDate(utc(1997, 7, 14, 17, 30, 0.4));
    EXPECT_EQ(value.value(), "19970714T173000Z");
    EXPECT_EQ(value.dateValue(), bastilleDay);
    EXPECT_EQ(value.integerValue(), 19970714);
    // Leading space is skipped and trailing words are ignored by both number readers, but they
    // stop at different places: the integer reader at the point, giving 12, the float reader after
    // the exponent, giving 12.5 * 10 = 125.
    value.setObject(std::string(" 12.5e1 rest"));
    EXPECT_EQ(value.value(), " 12.5e1 rest");
    EXPECT_EQ(value.integerValue(), 12);
    EXPECT_EQ(value.floatValue(), 125.0f);
    EXPECT_FALSE(value.dateValue());
    value.setDate(std::nullopt);
    EXPECT_FALSE(value.value());
    // A value is put back first, since the absent date above has already cleared it; otherwise the
    // absent object would have nothing to clear and the check would prove nothing.
    value.setObject(std::string("x"));
    value.setObject(std::nullopt);
    EXPECT_FALSE(value.value());
    // An absent value reads as 0, just as a stored "0" would. A caller who must tell the two apart
    // has to look at value().
    EXPECT_EQ(value.integerValue(), 0);
    EXPECT_EQ(value.floatValue(), 0.0f);
    EXPECT_FALSE(value.dateValue());
}

TEST(TypedValue, ObjectsGiveTheirOwnText) {
    auto parameter = std::make_shared<LXICalendarParameter>();
    parameter->setName(std::string("TZID"));
    parameter->setValue(std::string("Europe/Oslo"));
    LXICalendarValue value;
    value.setObject(parameter);
    EXPECT_EQ(value.value(), "TZID=Europe/Oslo");
    // A property gives its whole content line as text, line end included, while a parameter gives
    // only NAME=value.
    value.setObject(namedProperty(std::string("SUMMARY"), std::string("Plan")));
    EXPECT_EQ(value.value(), "SUMMARY:Plan\r\n");
    // A null pointer clears the value just as std::nullopt does; the text of the property set
    // before it must not remain.
    value.setObject(std::shared_ptr<LXICalendarParameter>());
    EXPECT_FALSE(value.value());

    LXICalendarProperty property;
    property.setParameterObject(parameter, std::string("X"));
    EXPECT_EQ(property.parameterValueForName(std::string("X")), "TZID=Europe/Oslo");
    LXICalendarComponent component;
    // The lists come as values first, then names, so {"v"} and {"P"} make the parameter P=v. The
    // TZID=Europe/Oslo after the colon is plain value text and not a parameter of X.
    component.setPropertyObject(parameter, std::string("X"), {std::string("v")},
                                {std::string("P")});
    EXPECT_EQ(component.propertyForName(std::string("X"))->description(),
              "X;P=v:TZID=Europe/Oslo\r\n");
}

// ----- parameters by name -----

TEST(TypedParameter, SettersFindOrCreateAndReadersTakeTheFirst) {
    LXICalendarProperty property;
    property.setName(std::string("ATTENDEE"));
    property.setValue(std::string("mailto:a@example.com"));
    // There is no X yet, so this call creates it; the setters that follow find it by name.
    property.setParameterInteger(5, std::string("X"));
    EXPECT_EQ(property.description(), "ATTENDEE;X=5:mailto:a@example.com\r\n");

    // Every setter, two- or four-argument, overwrites that same parameter in place; the lists
    // of the four-argument forms are not used.
    const std::vector<LXText> values{std::string("v")}, names{std::string("N")};
    const LXText x("X");
    property.setParameterFloat(0.5f, x);
    EXPECT_EQ(property.parameterValueForName(x), "0.5");
    property.setParameterFloat(0.25f, x, values, names);
    EXPECT_EQ(property.parameterValueForName(x), "0.25");
    property.setParameterInteger(-3, x, values, names);
    EXPECT_EQ(property.parameterValueForName(x), "-3");
    property.setParameterDate(bastilleDay, x);
    EXPECT_EQ(property.parameterValueForName(x), "19970714T173000Z");
    property.setParameterDate(utc(2021, 1, 1, 8), x, values, names);
    EXPECT_EQ(property.parameterValueForName(x), "20210101T080000Z");
    property.setParameterObject(std::string("text"), x);
    EXPECT_EQ(property.parameterValueForName(x), "text");
    property.setParameterObject(std::string("more"), x, values, names);
    // The whole line is compared because a stray N=v from the lists, or a second X, would not show
    // when only the value of X is read.
    EXPECT_EQ(property.description(), "ATTENDEE;X=more:mailto:a@example.com\r\n");

    // The first X stays in place with an absent value, and a second X with a readable date is
    // added behind it. A reader that skipped valueless parameters would find that date, and
    // 19970714 as a number.
    property.setParameterValue(std::nullopt, x);
    property.addParameter([] {
        auto later = std::make_shared<LXICalendarParameter>();
        later->setName(std::string("X"));
        later->setValue(std::string("19970714T173000Z"));
        return later;
    }());
    EXPECT_FALSE(property.parameterDateForName(x)); // the first X has no value
    EXPECT_EQ(property.parameterIntegerForName(x), 0);
    EXPECT_EQ(property.parameterFloatForName(x), 0.0f);
    // An unknown name, an empty name and an absent name all end the same way: no date, and 0 for
    // both numbers.
    for (const LXText& name : {LXText(std::string("Y")), LXText(std::string("")), LXText()}) {
        EXPECT_FALSE(property.parameterDateForName(name));
        EXPECT_EQ(property.parameterIntegerForName(name), 0);
        EXPECT_EQ(property.parameterFloatForName(name), 0.0f);
    }
}

// ----- properties by name -----

TEST(TypedProperty, EverySetterEndsInTheFindOrCreateSetter) {
    const LXText name("DTSTART");
    const std::vector<LXText> values{std::string("Europe/Oslo")}, names{std::string("TZID")};
    // Each row holds one setter call, the value text it must leave, and whether the TZID parameter
    // must appear. The lambdas hold name, values and names by reference, so those must be declared
    // before the table and outlive it.
    const struct {
        const char* what;
        std::function<void(LXICalendarComponent&)> set;
        const char* text;
        bool withParameter;
    } cases[] = {
        {"object", [&](auto& c) { c.setPropertyObject(std::string("t"), name); }, "t", false},
        {"object+lists",
         [&](auto& c) { c.setPropertyObject(std::string("t"), name, values, names); }, "t", true},
        {"date", [&](auto& c) { c.setPropertyDate(bastilleDay, name); }, "19970714T173000Z", false},
        {"date+lists", [&](auto& c) { c.setPropertyDate(bastilleDay, name, values, names); },
         "19970714T173000Z", true},
        {"integer", [&](auto& c) { c.setPropertyInteger(7, name); }, "7", false},
        {"integer+lists", [&](auto& c) { c.setPropertyInteger(7, name, values, names); }, "7",
         true},
        {"float", [&](auto& c) { c.setPropertyFloat(1.5f, name); }, "1.5", false},
        {"float+lists", [&](auto& c) { c.setPropertyFloat(1.5f, name, values, names); }, "1.5",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LXICalendarComponent component;
        // Another property goes in first, so that the new one is expected at index 1 and a setter
        // that wrote to the wrong property would change "first".
        component.setPropertyValue(std::string("first"), std::string("SUMMARY"));
        c.set(component); // appends
        c.set(component); // overwrites in place
        ASSERT_EQ(component.properties()->size(), 2u);
        const auto property = component.propertyAtIndex(1);
        EXPECT_EQ(property->name(), name);
        EXPECT_EQ(property->value(), c.text);
        // Only the forms with lists may leave a TZID. Here the lists do take effect, unlike in the
        // setters of a property's parameters, where they are ignored.
        EXPECT_EQ(property->parameterValueForName(std::string("TZID")),
                  c.withParameter ? LXText("Europe/Oslo") : std::nullopt);
        EXPECT_EQ(component.propertyValueForName(std::string("SUMMARY")), "first");
    }
}

TEST(TypedProperty, FourArgumentFormsIgnoreListsOfDifferentLengths) {
    LXICalendarComponent component;
    // Two values stand against one name. The lists are dropped as a whole, so not even the pair
    // P=a is written, but the value is still set.
    component.setPropertyInteger(1, std::string("X"), {std::string("a"), std::string("b")},
                                 {std::string("P")});
    EXPECT_EQ(component.propertyForName(std::string("X"))->description(), "X:1\r\n");
}

TEST(TypedProperty, DateReplacesTheValueAndKeepsTheTimeZoneParameter) {
    const auto document = LXICalendar::initWithString(std::string(
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Oslo:19970714T173000\r\nDTEND;VALUE=DATE:19970715\r\n"
        "END:VEVENT\r\n"));
    const auto event = document->objectAtIndex(0);
    const LXText start("DTSTART"), end("DTEND");
    // propertyDateForName reads only the UTC form. A local time is refused even with a TZID beside
    // it, and so is a plain date; dateTimeValue is the reader that takes the parameters into
    // account.
    EXPECT_FALSE(event->propertyDateForName(start));
    EXPECT_FALSE(event->propertyDateForName(end));
    // Only the value text is replaced, so the TZID now stands beside a UTC time.
    // propertyDateForName ignores the parameter and gives the instant, whereas dateTimeValue takes
    // a UTC form under a TZID as a wall-clock time in that zone.
    event->setPropertyDate(utc(1997, 7, 14, 17, 30, 0.4), start);
    EXPECT_EQ(event->propertyForName(start)->description(),
              "DTSTART;TZID=Europe/Oslo:19970714T173000Z\r\n");
    EXPECT_EQ(event->propertyDateForName(start), bastilleDay);
}

TEST(TypedProperty, ReadersTakeOnlyTheFirstPropertyOfTheName) {
    LXICalendarComponent component;
    // The valueless X comes first, so the readable date behind it must stay out of reach.
    component.addProperty(namedProperty(std::string("X"), std::nullopt));
    component.addProperty(namedProperty(std::string("X"), std::string("19970714T173000Z")));
    // The properties with an empty and an absent name hold 5, so a lookup by "" or by no name that
    // matched one of them would show as 5 instead of 0.
    component.addProperty(namedProperty(std::string(""), std::string("5")));
    component.addProperty(namedProperty(std::nullopt, std::string("5")));
    for (const LXText& name : {LXText(std::string("X")), LXText(std::string("Y")),
                               LXText(std::string("")), LXText(), LXText(std::string("x"))}) {
        SCOPED_TRACE(name.value_or("<absent>"));
        EXPECT_FALSE(component.propertyDateForName(name));
        EXPECT_EQ(component.propertyIntegerForName(name), 0);
        EXPECT_EQ(component.propertyFloatForName(name), 0.0f);
    }
}

TEST(TypedProperty, AbsentDateStoresAnAbsentValueAndKeepsTheProperty) {
    LXICalendarComponent component;
    component.setPropertyDate(bastilleDay, std::string("DUE"));
    component.setPropertyDate(std::nullopt, std::string("DUE"));
    ASSERT_EQ(component.properties()->size(), 1u);
    EXPECT_FALSE(component.propertyAtIndex(0)->value());
    // An absent value is written like an empty one, with the colon kept. The component was given
    // no type, so its BEGIN and END lines end at the colon as well.
    EXPECT_EQ(component.description(), "BEGIN:\r\nDUE:\r\nEND:\r\n");
}

// ----- typed values of properties -----

namespace {

using Form = LXICalendarDateTime::Form;

// Takes one content line without its line end. The callers use the result without a null check, so
// the line must be one that parses; a bare name such as "DTSTART" does, and gives a property
// without a value.
std::shared_ptr<LXICalendarProperty> lineProperty(const std::string& line) {
    return LXICalendarContentLine::initWithString(line);
}

// The property line as written, without its CR LF.
std::string lineOf(const LXICalendarProperty& property) {
    std::string text = property.description();
    // The length is unsigned, so this relies on description() ending in the two characters of the
    // line end; a shorter text would make the subtraction wrap.
    return text.substr(0, text.size() - 2);
}

// The properties keep the order of the lines, and each line has to meet the precondition of
// lineProperty.
std::shared_ptr<LXICalendarComponent> eventWith(const std::vector<std::string>& lines) {
    auto event = LXICalendarComponent::componentWithType(std::string("VEVENT"));
    for (const auto& line : lines)
        event->addProperty(lineProperty(line));
    return event;
}

TEST(PropertyDateTime, ReadsWithValueAndTimeZoneParameters) {
    struct Case {
        std::string line;
        Form form;
        // What description() gives: the date or time alone. The zone is not part of it and is
        // compared separately, with an empty id for the forms that have none.
        std::string_view text;
        std::string_view timeZoneID;
    };
    const Case cases[] = {
        {"DTSTART:19970714T133000", Form::floating, "19970714T133000", ""},
        {"DTSTART:19970714T173000Z", Form::utc, "19970714T173000Z", ""},
        {"DTSTART;TZID=America/New_York:19970714T133000", Form::zoned, "19970714T133000",
         "America/New_York"},
        {"DTSTART;TZID=\"/mozilla.org/20050126_1/Europe/Berlin\":20050101T090000", Form::zoned,
         "20050101T090000", "/mozilla.org/20050126_1/Europe/Berlin"},
        {"DTSTART;VALUE=DATE:19970714", Form::date, "19970714", ""},
        {"DTSTART;VALUE=date:19970714", Form::date, "19970714", ""},
        // Without VALUE the shape decides, as many writers leave VALUE=DATE out.
        {"DTSTART:19970714", Form::date, "19970714", ""},
        // A time in the UTC form under a TZID is a wall-clock time there, as Google, which writes
        // it, shows it; TZID does not apply to dates.
        {"DTSTART;TZID=Europe/Berlin:19970714T173000Z", Form::zoned, "19970714T173000",
         "Europe/Berlin"},
        {"DTSTART;TZID=America/New_York;VALUE=DATE-TIME:20211222T170000z", Form::zoned,
         "20211222T170000", "America/New_York"},
        {"DTSTART;TZID=Europe/Berlin;VALUE=DATE:19970714", Form::date, "19970714", ""},
    };
    for (const auto& c : cases) {
        const auto read = lineProperty(c.line)->dateTimeValue();
        ASSERT_TRUE(read) << c.line;
        EXPECT_EQ(read->form(), c.form) << c.line;
        EXPECT_EQ(read->description(), c.text) << c.line;
        EXPECT_EQ(read->timeZoneID(), c.timeZoneID) << c.line;
    }
}

TEST(PropertyDateTime, RefusesValuesOfAnotherType) {
    struct Case {
        std::string line;
        // An offset into the value, not into the line. In the first two rows the first eight
        // characters, 19970714, fit both types, so the fault lies at 8: a T too many for DATE, or
        // the end of the text where DATE-TIME still needs its time.
        std::size_t position;
    };
    const Case cases[] = {
        {"DTSTART;VALUE=DATE:19970714T133000", 8},
        {"DTSTART;VALUE=DATE-TIME:19970714", 8},
        {"DTSTART;VALUE=PERIOD:19970714T133000", 0},
        {"DTSTART:tomorrow", 0},
        {"DTSTART", 0},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that a reason left by an earlier row cannot pass for this
        // one's.
        LXICalendarFault error;
        EXPECT_FALSE(lineProperty(c.line)->dateTimeValue(&error)) << c.line;
        EXPECT_FALSE(error.reason.empty()) << c.line;
        EXPECT_EQ(error.position, c.position) << c.line << ": " << error.reason;
    }
    LXICalendarFault error;
    EXPECT_FALSE(LXICalendarProperty().dateTimeValue(&error));
    EXPECT_EQ(error.reason, "the property has no value");
}

TEST(PropertyDateTime, SettersWriteTheParametersOfTheForm) {
    // On this day the clocks in Berlin go from 02:00 straight to 03:00, so 02:00 does not occur
    // there. The value keeps the wall-clock time as given and is written as 020000, without being
    // moved or resolved to an instant.
    const auto berlin =
        *LXICalendarDateTime::zoned(local_days{year{2026} / 3 / 29} + hours{2}, "Europe/Berlin");
    const auto utc = *LXICalendarDateTime::withString("20260329T010000Z");
    const auto day = *LXICalendarDateTime::withString("20260329");
    const auto floating = *LXICalendarDateTime::withString("20260329T020000");

    // The setters below work on this one property in turn, so each expected line depends on the
    // parameters the step before it left. X-KEEP has to survive them all.
    const auto property = lineProperty("DTSTART;X-KEEP=1;TZID=Old/Zone;TZID=Other:20000101T000000");
    // A zoned time overwrites the first TZID in place and leaves the second alone.
    property->setDateTimeValue(berlin);
    EXPECT_EQ(lineOf(*property), "DTSTART;X-KEEP=1;TZID=Europe/Berlin;TZID=Other:20260329T020000");
    // Without a zone both TZID parameters go, not just the first, or the line would still name a
    // zone.
    property->setDateTimeValue(utc);
    EXPECT_EQ(lineOf(*property), "DTSTART;X-KEEP=1:20260329T010000Z");
    property->setDateTimeValue(day);
    EXPECT_EQ(lineOf(*property), "DTSTART;X-KEEP=1;VALUE=DATE:20260329");
    // The VALUE left by the date is rewritten to DATE-TIME rather than removed. In the UTC step
    // above there was no VALUE, and none was added.
    property->setDateTimeValue(floating);
    EXPECT_EQ(lineOf(*property), "DTSTART;X-KEEP=1;VALUE=DATE-TIME:20260329T020000");
    EXPECT_EQ(property->dateTimeValue(), floating);

    // The colon and the comma would break the parameter syntax, so the id is quoted on writing.
    // parameterValueForName gives it with the quotes, and dateTimeValue takes them off again.
    const auto quoted = *LXICalendarDateTime::zoned(local_days{year{2026} / 1 / 1}, "Zone: A, B");
    property->setDateTimeValue(quoted);
    EXPECT_EQ(property->parameterValueForName(std::string("TZID")), "\"Zone: A, B\"");
    EXPECT_EQ(property->dateTimeValue(), quoted);
}

TEST(PropertyDateTime, ListsShareOneValueTypeAndZone) {
    const auto exdates =
        lineProperty("EXDATE;TZID=Europe/Berlin:19960402T010000,19960403T010000Z,19960404T010000");
    const auto read = exdates->dateTimeListValue();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_TRUE((*read)[0].isZoned());
    // The UTC form under the TZID, as a single value is read.
    EXPECT_EQ((*read)[1], LXICalendarDateTime::zoned(local_days{year{1996} / 4 / 3} + hours{1},
                                                     "Europe/Berlin"));
    EXPECT_EQ((*read)[2].timeZoneID(), "Europe/Berlin");

    LXICalendarFault error;
    EXPECT_FALSE(
        lineProperty("RDATE;VALUE=DATE:19970101,19970120T070000")->dateTimeListValue(&error));
    // Positions count from the start of the whole list. The second item begins at 9, after eight
    // digits and a comma, and its T, which a DATE cannot have, stands at 9 + 8 = 17.
    EXPECT_EQ(error.position, 17u);
    EXPECT_FALSE(lineProperty("EXDATE:19970101,19970102T000000")->dateTimeListValue(&error));
    // Each item is well formed by itself, so the fault points to the start of the item that
    // differs from the first. The trailing comma below likewise faults at 9, where an empty item
    // begins.
    EXPECT_EQ(error.position, 9u);
    EXPECT_EQ(error.reason, "the list mixes dates and date-times");
    EXPECT_FALSE(lineProperty("EXDATE:19970101,")->dateTimeListValue(&error));
    EXPECT_EQ(error.position, 9u);

    LXICalendarProperty property;
    property.setName(std::string("EXDATE"));
    // The property has only a name, so the TZID comes from the items. The second was read as a
    // wall-clock time in Berlin and is therefore written without the Z it had in the source line.
    ASSERT_TRUE(property.setDateTimeListValue(*read));
    EXPECT_EQ(lineOf(property),
              "EXDATE;TZID=Europe/Berlin:19960402T010000,19960403T010000,19960404T010000");
    EXPECT_EQ(property.dateTimeListValue(), read);
    // A UTC time beside zoned ones keeps its form in the text.
    const auto inUTC = *LXICalendarDateTime::utc(sys_days{year{1996} / 4 / 3} + hours{1});
    // Only the text is compared here. Read back under the shared TZID, the second item would be
    // 01:00 in Berlin and no longer the UTC time that was set.
    ASSERT_TRUE(property.setDateTimeListValue({(*read)[0], inUTC}));
    EXPECT_EQ(lineOf(property), "EXDATE;TZID=Europe/Berlin:19960402T010000,19960403T010000Z");
    // Puts the full list back, so that the refusals below have a known state to be compared with.
    ASSERT_TRUE(property.setDateTimeListValue(*read));

    const auto day = *LXICalendarDateTime::withString("19970101");
    const auto floating = *LXICalendarDateTime::withString("19970101T090000");
    const auto otherZone = *LXICalendarDateTime::zoned(floating.localTime(), "Asia/Tokyo");
    // An empty list, a date beside a date-time, two zones, and a zoned time beside a floating one:
    // one property has a single VALUE and TZID to share, so these cannot be written.
    const std::vector<std::vector<LXICalendarDateTime>> refused = {
        {}, {day, floating}, {(*read)[0], otherZone}, {(*read)[0], floating}};
    for (const auto& list : refused) {
        // The setter has to judge the whole list before it touches the property; a refusal halfway
        // through would leave changed parameters or a shortened value.
        EXPECT_FALSE(property.setDateTimeListValue(list));
        EXPECT_EQ(property.dateTimeListValue(), read) << "nothing changed";
    }
    // A list of dates drops the TZID and gains VALUE=DATE. Equal items are written as often as
    // they are given.
    ASSERT_TRUE(property.setDateTimeListValue({day, day}));
    EXPECT_EQ(lineOf(property), "EXDATE;VALUE=DATE:19970101,19970101");
}

TEST(PropertyValues, DurationPeriodOffsetAndTextTravelWithTheirParameters) {
    const auto trigger = lineProperty("TRIGGER;VALUE=DURATION;RELATED=END:-PT15M");
    EXPECT_EQ(trigger->durationValue()->exactTime(), -minutes{15});
    LXICalendarFault error;
    EXPECT_FALSE(lineProperty("TRIGGER;VALUE=DATE-TIME:19980101T050000Z")->durationValue(&error));
    EXPECT_EQ(error.reason, "the VALUE parameter names another type");
    // VALUE and RELATED stay as they were; only the duration text changes.
    trigger->setDurationValue(*LXICalendarDuration::withString("P1W"));
    EXPECT_EQ(lineOf(*trigger), "TRIGGER;VALUE=DURATION;RELATED=END:P1W");

    const auto rdate =
        lineProperty("RDATE;VALUE=PERIOD;TZID=America/New_York:19960403T020000/19960403T040000,"
                     "19960404T010000Z/PT3H");
    const auto periods = rdate->periodListValue();
    ASSERT_TRUE(periods);
    ASSERT_EQ(periods->size(), 2u);
    // The one TZID reaches the start and the explicit end of the first period, and also the start
    // of the second, although that is written in the UTC form.
    EXPECT_EQ((*periods)[0].start().timeZoneID(), "America/New_York");
    EXPECT_EQ((*periods)[0].end()->timeZoneID(), "America/New_York");
    EXPECT_EQ((*periods)[1].start().timeZoneID(), "America/New_York");
    // The copy begins with a name alone, so the setter has to supply both VALUE=PERIOD and the
    // TZID for the periods to read back equal.
    LXICalendarProperty copy;
    copy.setName(std::string("RDATE"));
    ASSERT_TRUE(copy.setPeriodListValue(*periods));
    EXPECT_EQ(copy.periodListValue(), periods);
    EXPECT_EQ(copy.parameterValueForName(std::string("VALUE")), "PERIOD");

    const auto freebusy = lineProperty("FREEBUSY;FBTYPE=BUSY:19970308T160000Z/PT8H30M");
    // 8 * 60 + 30 = 510 minutes.
    EXPECT_EQ(freebusy->periodValue()->duration()->exactTime(), minutes{510});

    const auto offset = lineProperty("TZOFFSETFROM:-0400");
    EXPECT_EQ(offset->utcOffsetValue()->offset(), -hours{4});
    offset->setUTCOffsetValue(*LXICalendarUTCOffset::withSeconds(hours{1}));
    EXPECT_EQ(lineOf(*offset), "TZOFFSETFROM:+0100");

    const auto summary = lineProperty("SUMMARY:Lunch\\; then\\, talks");
    EXPECT_EQ(summary->textValue(), "Lunch; then, talks");
    // The text holds a semicolon, a comma, a backslash and a line break, the four characters that
    // need escaping. The backslash is doubled, so the "\\d" in the result does not read as an
    // escape of d.
    summary->setTextValue(std::string("a;b,c\\d\ne"));
    EXPECT_EQ(summary->value(), "a\\;b\\,c\\\\d\\ne");
    EXPECT_EQ(LXICalendarProperty().textValue(), std::nullopt);

    const auto categories = lineProperty("CATEGORIES:APPOINTMENT,EDUCATION\\, ADULT");
    // The list is split at bare commas only; the escaped one stays inside its item and loses its
    // backslash.
    EXPECT_EQ(categories->textListValue(),
              (std::vector<std::string>{"APPOINTMENT", "EDUCATION, ADULT"}));
}

// ----- typed values of components -----

TEST(ComponentValues, TypedSettersFindOrAppendTheProperty) {
    auto event = eventWith({"DTSTART:20000101T000000Z", "SUMMARY:old"});
    const auto start = *LXICalendarDateTime::zoned(local_days{year{2026} / 7 / 1}, "Europe/Paris");
    event->setPropertyDateTime(start, std::string("DTSTART"));
    event->setPropertyText(std::string("New, improved"), std::string("SUMMARY"));
    // Here the property does not exist and is appended, which makes the third. The comma inside
    // "A,B" is escaped and the one between the items is not, so the two items remain apart.
    event->setPropertyTextList({"A,B", "C"}, std::string("CATEGORIES"));
    EXPECT_EQ(event->properties()->size(), 3u);
    EXPECT_EQ(event->startDateTime(), start);
    EXPECT_EQ(event->summary(), "New\\, improved") << "the named accessor gives the raw text";
    EXPECT_EQ(event->propertyTextForName(std::string("SUMMARY")), "New, improved");
    EXPECT_EQ(event->propertyValueForName(std::string("CATEGORIES")), "A\\,B,C");
    EXPECT_EQ(event->dateTimeStart(), std::nullopt) << "the named accessor reads the UTC form only";

    // A refused list must not leave an empty EXDATE behind, so the check has to come before the
    // property is created.
    EXPECT_FALSE(event->setPropertyDateTimeList({}, std::string("EXDATE")));
    EXPECT_FALSE(event->hasPropertyForName(std::string("EXDATE"))) << "nothing appended";
    const std::vector<LXICalendarDateTime> dates{*LXICalendarDateTime::withString("20260701"),
                                                 *LXICalendarDateTime::withString("20260702")};
    ASSERT_TRUE(event->setPropertyDateTimeList(dates, std::string("EXDATE")));
    const std::vector<LXICalendarDateTime> mixed{dates[0], start};
    EXPECT_FALSE(event->setPropertyDateTimeList(mixed, std::string("EXDATE")));
    EXPECT_EQ(event->propertyValueForName(std::string("EXDATE")), "20260701,20260702")
        << "a refused list leaves the existing property as it was";

    LXICalendarFault error;
    EXPECT_FALSE(event->dueDateTime(&error));
    EXPECT_EQ(error.reason, "no property of that name");
}

TEST(ComponentValues, EndFromDTENDDurationOrTheDefaults) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::string_view> endText; // absent: endDateTime refuses
        std::string_view endTimeZone;
    };
    // A day in a duration moves the calendar date and hours are exact: P1DT1H takes the 14th 13:30
    // to the 15th 14:30. In Berlin P1D gives noon again, though the clocks change that night and
    // only 23 hours pass. PT24H there would need the zone's rules, so it is refused. So are an
    // hour added to a date, a result past the year 9999 and a malformed duration. A DTEND is
    // enough without any DTSTART.
    const Case cases[] = {
        {{"DTSTART:19970714T133000Z", "DTEND:19970715T035959Z"}, "19970715T035959Z", ""},
        // DTEND wins over a DURATION beside it.
        {{"DTSTART:19970714T133000Z", "DURATION:PT1H", "DTEND:19970714T150000Z"},
         "19970714T150000Z",
         ""},
        {{"DTSTART:19970714T133000Z", "DURATION:P1DT1H"}, "19970715T143000Z", ""},
        {{"DTSTART:19970714T133000", "DURATION:PT15M"}, "19970714T134500", ""},
        {{"DTSTART;VALUE=DATE:19971231", "DURATION:P2W"}, "19980114", ""},
        {{"DTSTART;TZID=Europe/Berlin:20260328T120000", "DURATION:P1D"},
         "20260329T120000",
         "Europe/Berlin"},
        {{"DTSTART;TZID=Europe/Berlin:20260328T120000", "DURATION:PT24H"}, std::nullopt, ""},
        {{"DTSTART;VALUE=DATE:19971231", "DURATION:PT1H"}, std::nullopt, ""},
        // The defaults: a date lasts one day, a date-time no time.
        {{"DTSTART;VALUE=DATE:19971231"}, "19980101", ""},
        {{"DTSTART:19970714T133000"}, "19970714T133000", ""},
        {{"DTSTART:99991231", "DURATION:P1D"}, std::nullopt, ""},
        {{"DTEND:19970714T133000"}, "19970714T133000", ""},
        {{"SUMMARY:no start"}, std::nullopt, ""},
        {{"DTSTART:19970714T133000Z", "DURATION:1H"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto event = eventWith(c.lines);
        LXICalendarFault error;
        const auto end = event->endDateTime(&error);
        // Stops at the first row that disagrees, since the lines below dereference both values.
        ASSERT_EQ(end.has_value(), c.endText.has_value()) << c.lines.back() << ": " << error.reason;
        if (!end) {
            EXPECT_FALSE(error.reason.empty());
            continue;
        }
        EXPECT_EQ(end->description(), *c.endText) << c.lines.back();
        EXPECT_EQ(end->timeZoneID(), c.endTimeZone) << c.lines.back();
    }

    // The seam for a zone: the zoned start and the duration whose exact part it must add.
    const auto zoned = eventWith({"DTSTART;TZID=Europe/Berlin:20260328T120000", "DURATION:PT24H"});
    const auto end = zoned->end();
    ASSERT_TRUE(end && end->duration);
    EXPECT_EQ(end->dateTime.timeZoneID(), "Europe/Berlin");
    EXPECT_EQ(end->duration->exactTime(), hours{24});
    // PT24H stays 24 exact hours and is not turned into one day, which would give noon instead of
    // 13:00 on the day the clocks go forward.
    EXPECT_EQ(end->duration->nominalDays(), days{0});
}

TEST(ComponentValues, DueAndRecurrenceIDAreTypedToo) {
    const auto todo =
        eventWith({"DUE;VALUE=DATE:19980415", "RECURRENCE-ID;TZID=Asia/Tokyo:19980101T090000"});
    // VALUE=DATE and TZID reach these two accessors as well: the due is a date without a time, and
    // the recurrence id keeps its zone.
    EXPECT_TRUE(todo->dueDateTime()->isDate());
    EXPECT_EQ(todo->recurrenceIDDateTime()->timeZoneID(), "Asia/Tokyo");
}

} // namespace
