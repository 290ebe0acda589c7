// Numbers as text: integers and floats written in their plain forms and read leniently from the
// leading number of a text, the same in any locale.
#include <morvik/morvik.hpp>

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <support/dates_and_locales.hpp>

namespace {

// Reads through a stored value, so an absent text takes the same path as any other.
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

// Returns the text that setPropertyFloat stored. If no property was stored, the marker makes the
// caller's comparison fail instead of an empty optional being dereferenced.
std::string floatTextOf(float number) {
    LXICalendarComponent component;
    component.setPropertyFloat(number, std::string("X"));
    return component.propertyValueForName(std::string("X")).value_or("<absent>");
}

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr float infinity = std::numeric_limits<float>::infinity();

} // namespace

// ----- integers -----

TEST(IntegerText, IsPlainDecimal) {
    // int64Min is the hard row: its magnitude, 9223372036854775808, is one more than int64Max, so
    // a writer that negates the number before taking its digits would overflow.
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
        // A new component for each row keeps a property from an earlier row from answering the
        // lookup.
        LXICalendarComponent component;
        component.setPropertyInteger(c.number, std::string("X"));
        EXPECT_EQ(component.propertyValueForName(std::string("X")), c.text);
        EXPECT_EQ(component.propertyIntegerForName(std::string("X")), c.number);
    }
}

// Leading white space is skipped, then one optional sign must stand directly before the digits, so
// "- 5" and "+-3" give 0. Reading ends at the first character that is not a digit: "1e5" gives 1
// and "0x1F" gives 0. Clamping goes by the number's size and not its digit count, so the long run
// of zeros before 42 still gives 42.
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
    // Plain notation holds from 0.0001 up to seven digits before the point: 9999999 stays plain,
    // while 10000000 becomes "1e+07" and 0.00001 becomes "1e-05". Digits past the seventh are
    // rounded, so 12345678 gives "1.234568e+07". Trailing zeros are dropped, and minus zero loses
    // its sign.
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

// Seven digits do not identify every float, so the expected number is what strtof makes of the
// written text and not the number that was written.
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
    // "1.234568e+07" is 12345680, so the original's last digits are lost in writing and not in
    // reading.
    EXPECT_EQ(floatOf(floatTextOf(12345678.0f)), 12345680.0f);
}

// Digits on one side of the point are enough, and an exponent without digits is dropped, so "1e+"
// gives 1. Words such as "inf" and "nan" are not numbers, and "0x1p3" ends after its first 0.
// Numbers too large for a float give infinity and those too small give zero, each without an error
// value.
TEST(FloatReading, TakesTheLongestLeadingDecimalNumber) {
    // The long rows rule out limiting the exponent before the digits are counted. In the second of
    // them, 10^-200000 * 10^1500000 is 10^1300000, hence infinity; in the third, 10^200000 *
    // 10^-1500000 is 10^-1300000, hence zero.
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
        // Minus zero equals zero in this comparison, so the "-1e-50" row leaves the sign open. The
        // message is cut to 40 characters because some texts are over 200000 long.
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

// GoogleTest builds a new fixture for each test, so the guard exists before the body changes a
// locale and is destroyed after the body ends.
class CommaLocale : public ::testing::Test {
private:
    morvik_test::LocaleGuard locales_;
};

} // namespace

TEST_F(CommaLocale, NumbersIgnoreTheCppGlobalLocale) {
    morvik_test::useCommaCppLocale();
    // Confirms that the comma locale is really in force; without this the checks could pass
    // without having tested anything.
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    expectNumbersUnchanged();
}

// C++ streams follow the global C++ locale, while functions such as snprintf and strtof follow the
// C locale, so each needs a test of its own.
TEST_F(CommaLocale, NumbersIgnoreTheCLocale) {
    const char* chosen = morvik_test::useCommaCLocale();
    // Which C locales exist depends on the machine, so a missing one skips the test instead of
    // failing it.
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
    expectNumbersUnchanged();
}
