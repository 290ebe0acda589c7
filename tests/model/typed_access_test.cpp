// Typed access: values, parameters by name and properties by name set and read as objects,
// dates, integers and floats, all through the one value text, which is the only state.
#include <morvik/morvik.hpp>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <support/dates_and_locales.hpp>

namespace {

using namespace std::chrono;
using Property = std::shared_ptr<LXICalendarProperty>;

using morvik_test::utc;

const LXDate bastilleDay = utc(1997, 7, 14, 17, 30);

Property namedProperty(const LXText& name, const LXText& value) {
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    property->setValue(value);
    return property;
}

std::int64_t integerOf(const LXText& text) {
    LXICalendarValue value;
    value.setValue(text);
    return value.integerValue();
}

float floatOf(const LXText& text) {
    LXICalendarValue value;
    value.setValue(text);
    return value.floatValue();
}

std::string floatTextOf(float number) {
    LXICalendarComponent component;
    component.setPropertyFloat(number, std::string("X"));
    return component.propertyValueForName(std::string("X")).value_or("<absent>");
}

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr float infinity = std::numeric_limits<float>::infinity();

} // namespace

// ----- one text, every kind -----

TEST(TypedValue, EveryReaderReadsTheOneText) {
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
    EXPECT_EQ(component.propertyIntegerForName(x), 19970714);
    EXPECT_EQ(component.propertyFloatForName(x), 19970714.0f);

    component.setPropertyFloat(2.5f, x);
    EXPECT_EQ(component.propertyValueForName(x), "2.5");
    EXPECT_EQ(component.propertyIntegerForName(x), 2);
    EXPECT_FALSE(component.propertyDateForName(x));

    component.setPropertyObject(std::string("19970714T173000Z"), x);
    EXPECT_EQ(component.propertyDateForName(x), bastilleDay);
    ASSERT_EQ(component.properties()->size(), 1u);
}

TEST(TypedValue, OwnValueSettersAndReaders) {
    LXICalendarValue value;
    value.setValue(std::string("old"));
    value.setDate(utc(1997, 7, 14, 17, 30, 0.4));
    EXPECT_EQ(value.value(), "19970714T173000Z");
    EXPECT_EQ(value.dateValue(), bastilleDay);
    EXPECT_EQ(value.integerValue(), 19970714);
    value.setObject(std::string(" 12.5e1 rest"));
    EXPECT_EQ(value.value(), " 12.5e1 rest");
    EXPECT_EQ(value.integerValue(), 12);
    EXPECT_EQ(value.floatValue(), 125.0f);
    EXPECT_FALSE(value.dateValue());
    value.setDate(std::nullopt);
    EXPECT_FALSE(value.value());
    value.setObject(std::string("x"));
    value.setObject(std::nullopt);
    EXPECT_FALSE(value.value());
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
    value.setObject(namedProperty(std::string("SUMMARY"), std::string("Plan")));
    EXPECT_EQ(value.value(), "SUMMARY:Plan\r\n");
    value.setObject(std::shared_ptr<LXICalendarParameter>());
    EXPECT_FALSE(value.value());

    LXICalendarProperty property;
    property.setParameterObject(parameter, std::string("X"));
    EXPECT_EQ(property.parameterValueForName(std::string("X")), "TZID=Europe/Oslo");
    LXICalendarComponent component;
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
    EXPECT_EQ(property.description(), "ATTENDEE;X=more:mailto:a@example.com\r\n");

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
        component.setPropertyValue(std::string("first"), std::string("SUMMARY"));
        c.set(component); // appends
        c.set(component); // overwrites in place
        ASSERT_EQ(component.properties()->size(), 2u);
        const auto property = component.propertyAtIndex(1);
        EXPECT_EQ(property->name(), name);
        EXPECT_EQ(property->value(), c.text);
        EXPECT_EQ(property->parameterValueForName(std::string("TZID")),
                  c.withParameter ? LXText("Europe/Oslo") : std::nullopt);
        EXPECT_EQ(component.propertyValueForName(std::string("SUMMARY")), "first");
    }
}

TEST(TypedProperty, FourArgumentFormsIgnoreListsOfDifferentLengths) {
    LXICalendarComponent component;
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
    EXPECT_FALSE(event->propertyDateForName(start));
    EXPECT_FALSE(event->propertyDateForName(end));
    event->setPropertyDate(utc(1997, 7, 14, 17, 30, 0.4), start);
    EXPECT_EQ(event->propertyForName(start)->description(),
              "DTSTART;TZID=Europe/Oslo:19970714T173000Z\r\n");
    EXPECT_EQ(event->propertyDateForName(start), bastilleDay);
}

TEST(TypedProperty, ReadersTakeOnlyTheFirstPropertyOfTheName) {
    LXICalendarComponent component;
    component.addProperty(namedProperty(std::string("X"), std::nullopt));
    component.addProperty(namedProperty(std::string("X"), std::string("19970714T173000Z")));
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
    EXPECT_EQ(component.description(), "BEGIN:\r\nDUE:\r\nEND:\r\n");
}

// ----- integers -----

TEST(IntegerText, IsPlainDecimal) {
    const struct {
        std::int64_t number;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {-42, "-42"},
                 {1000000, "1000000"},
                 {int64Max, "9223372036854775807"},
                 {int64Min, "-9223372036854775808"}};
    for (const auto& c : cases) {
        LXICalendarComponent component;
        component.setPropertyInteger(c.number, std::string("X"));
        EXPECT_EQ(component.propertyValueForName(std::string("X")), c.text);
        EXPECT_EQ(component.propertyIntegerForName(std::string("X")), c.number);
    }
}

TEST(IntegerReading, TakesTheLeadingNumberAndClampsIt) {
    const struct {
        LXText text;
        std::int64_t number;
    } cases[] = {
        {std::string("007abc"), 7},
        {std::string(" 42"), 42},
        {std::string("\t\n-12x"), -12},
        {std::string("+7"), 7},
        {std::string("3.9"), 3},
        {std::string("-3.9"), -3},
        {std::string("1e5"), 1},
        {std::string("12 34"), 12},
        {std::string("abc"), 0},
        {std::string(""), 0},
        {std::nullopt, 0},
        {std::string("-"), 0},
        {std::string("- 5"), 0},
        {std::string("+-3"), 0},
        {std::string("0x1F"), 0},
        {std::string("\xD9\xA7"), 0}, // an Arabic-Indic seven is not a digit
        {std::string("9223372036854775807"), int64Max},
        {std::string("9223372036854775808"), int64Max},
        {std::string("99999999999999999999"), int64Max},
        {std::string("-9223372036854775808"), int64Min},
        {std::string("-9223372036854775809"), int64Min},
        {std::string("-99999999999999999999"), int64Min},
        {std::string("000000000000000000000000000042"), 42},
        {std::string(1000, '9'), int64Max},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerOf(c.text), c.number) << c.text.value_or("<absent>");
}

// ----- floats -----

TEST(FloatText, SevenSignificantDigitsInTheShorterNotation) {
    const struct {
        float number;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},
        {2.0f, "2"},
        {100.25f, "100.25"},
        {1.0f / 3.0f, "0.3333333"},
        {12345678.0f, "1.234568e+07"},
        {0.00001f, "1e-05"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {1000000.0f, "1000000"},
        {9999999.0f, "9999999"},
        {10000000.0f, "1e+07"},
        {123456.7f, "123456.7"},
        {1e-10f, "1e-10"},
        {std::numeric_limits<float>::max(), "3.402823e+38"},
        {-1.5e-30f, "-1.5e-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatTextOf(c.number), c.text) << c.number;
}

TEST(FloatText, ReadsBackAsTheFloatNearestToItsSevenDigits) {
    for (const float number : {0.5f, 0.1f, 1.0f / 3.0f, 12345678.0f, 1e-5f, -7.25e20f,
                               std::numeric_limits<float>::min()}) {
        LXICalendarComponent component;
        component.setPropertyFloat(number, std::string("X"));
        const auto text = *component.propertyValueForName(std::string("X"));
        EXPECT_EQ(component.propertyFloatForName(std::string("X")),
                  std::strtof(text.c_str(), nullptr))
            << text;
    }
    EXPECT_EQ(floatOf(floatTextOf(0.1f)), 0.1f);
    EXPECT_EQ(floatOf(floatTextOf(12345678.0f)), 12345680.0f);
}

TEST(FloatReading, TakesTheLongestLeadingDecimalNumber) {
    const struct {
        LXText text;
        float number;
    } cases[] = {
        {std::string("1e3"), 1000.0f},
        {std::string("2,5"), 2.0f}, // a comma ends the number
        {std::string("0.1abc"), 0.1f},
        {std::string(" 7"), 7.0f},
        {std::string("+7"), 7.0f},
        {std::string("-2.5"), -2.5f},
        {std::string(".5"), 0.5f},
        {std::string("5."), 5.0f},
        {std::string("-.5e1"), -5.0f},
        {std::string("1E-2"), 0.01f},
        {std::string("1e"), 1.0f},
        {std::string("1e+"), 1.0f},
        {std::string("1.5.3"), 1.5f},
        {std::string("1e5e3"), 100000.0f},
        {std::string("3.4028235e38"), std::numeric_limits<float>::max()},
        {std::string("1e-40"), 1e-40f}, // the nearest float is subnormal
        {std::string("1e39"), infinity},
        {std::string("-1e39"), -infinity},
        {std::string("1") + std::string(400, '0'), infinity},
        {std::string("1e99999999999999999999"), infinity},
        {std::string("1e-50"), 0.0f},
        {std::string("-1e-50"), 0.0f},
        {std::string("0.") + std::string(400, '0') + "1", 0.0f},
        {std::string("1e-99999999999999999999"), 0.0f},
        {std::string("0e99999999999"), 0.0f},
        // The digits before the exponent and the exponent together decide: 10^-200000 * 10^200001.
        {std::string("0.") + std::string(199999, '0') + "1e200001", 10.0f},
        {std::string("0.") + std::string(199999, '0') + "1e1500000", infinity},
        {std::string("1") + std::string(200000, '0') + "e-1500000", 0.0f},
        {std::string("inf"), 0.0f},
        {std::string("infinity"), 0.0f},
        {std::string("nan"), 0.0f},
        {std::string("-inf"), 0.0f},
        {std::string("0x1p3"), 0.0f},
        {std::string("."), 0.0f},
        {std::string("e5"), 0.0f},
        {std::string("+"), 0.0f},
        {std::string("abc"), 0.0f},
        {std::string(""), 0.0f},
        {std::nullopt, 0.0f},
    };
    for (const auto& c : cases) {
        const auto text = c.text.value_or("<absent>");
        EXPECT_EQ(floatOf(c.text), c.number) << text.substr(0, 40);
    }
}

// ----- independence of the locale -----

namespace {

void expectNumbersUnchanged() {
    EXPECT_EQ(floatTextOf(100.25f), "100.25");
    EXPECT_EQ(floatTextOf(12345678.0f), "1.234568e+07");
    EXPECT_EQ(floatOf(std::string("2.5")), 2.5f);
    EXPECT_EQ(floatOf(std::string("2,5")), 2.0f);
    EXPECT_EQ(integerOf(std::string("1.234")), 1);
    LXICalendarComponent component;
    component.setPropertyInteger(1234567, std::string("X"));
    EXPECT_EQ(component.propertyValueForName(std::string("X")), "1234567");
}

class CommaLocale : public ::testing::Test {
private:
    morvik_test::LocaleGuard locales_;
};

} // namespace

TEST_F(CommaLocale, NumbersIgnoreTheCppGlobalLocale) {
    morvik_test::useCommaCppLocale();
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    expectNumbersUnchanged();
}

TEST_F(CommaLocale, NumbersIgnoreTheCLocale) {
    const char* chosen = morvik_test::useCommaCLocale();
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
    expectNumbersUnchanged();
}
