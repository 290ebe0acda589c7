// Typed value texts read by Morvik and by Python icalendar, compared value by value. The peer
// is not the truth: where it departs from RFC 5545 the case stands in a table with the reason,
// and the test checks that it still departs there (a peer that is mended shows up).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <morvik/morvik.hpp>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string_view type;
    std::string_view text;
};

// RFC 5545's examples, values that real files hold, and texts the grammar refuses.
const Case agreed[] = {
    {"DATE", "19970714"},
    {"DATE", "20000229"},
    {"DATE", "19970231"},
    {"DATE", "1997-07-14"},
    {"DATE-TIME", "19980118T230000"},
    {"DATE-TIME", "19980119T070000Z"},
    {"DATE-TIME", "19970714T133000"},
    {"DATE-TIME", "19970714T173000Z"},
    {"DATE-TIME", "19970714T243000"},
    {"DATE-TIME", "19970714T1330"},
    {"DURATION", "P15DT5H0M20S"},
    {"DURATION", "P7W"},
    {"DURATION", "PT1H0M0S"},
    {"DURATION", "-PT15M"},
    {"DURATION", "-P2D"},
    {"DURATION", "+P1D"},
    {"DURATION", "P1DT12H"},
    {"DURATION", "1D"},
    {"DURATION", "P1W2D"},
    {"PERIOD", "19970101T180000Z/19970102T070000Z"},
    {"PERIOD", "19970101T180000Z/PT5H30M"},
    {"PERIOD", "19970101T180000Z"},
    {"UTC-OFFSET", "-0500"},
    {"UTC-OFFSET", "+0100"},
    {"UTC-OFFSET", "+013045"},
    {"UTC-OFFSET", "+0000"},
    {"TEXT", "Project XYZ Final Review\\nConference Room - 3B\\nCome Prepared."},
    {"TEXT", "Lunch\\; then\\, talks"},
    {"TEXT", "a\\\\b"},
    {"TEXT", "a\\Nb"},
    {"TEXT-LIST", "APPOINTMENT,EDUCATION"},
    {"TEXT-LIST", "MEETING"},
};

// Where the peer departs from RFC 5545, and why Morvik reads it otherwise.
struct Departure {
    Case value;
    std::string_view why;
};
const Departure departures[] = {
    {{"DATE-TIME", "19970714t173000z"},
     "ABNF literals ignore case (RFC 5234 2.3); the peer takes only upper-case T and Z"},
    {{"DURATION", "pt1h"}, "ABNF literals ignore case; the peer takes only upper case"},
    {{"DURATION", "P"}, "dur-value needs a date, time or week part; the peer reads P as zero"},
    {{"DURATION", "PT1H30S"},
     "dur-hour is followed by dur-minute before any dur-second; the peer skips the minute"},
    {{"UTC-OFFSET", "-0000"}, "RFC 5545 3.3.14 forbids -0000; the peer reads it as zero"},
    {{"UTC-OFFSET", "0100"}, "the sign is required; the peer reads 0100 as ten hours"},
    {{"PERIOD", "19970101T180000Z/-PT1H"},
     "a period's duration is positive (3.3.9); the peer takes a negative one"},
    {{"TEXT-LIST", "Room\\, 3B,Projector"},
     "an escaped comma is part of the text; the peer splits the list at it"},
};

std::string hex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

std::string dateTimeShape(const LXICalendarDateTime& value) {
    return value.description();
}

std::string secondsOf(const LXICalendarDuration& duration) {
    return std::to_string(duration.nominalDays().count() * 86400 + duration.exactTime().count());
}

// Morvik's reading in the driver's shape; absent when Morvik refuses the text.
std::optional<std::string> morvikReading(const Case& c) {
    const auto shaped = [](const auto& value, auto shape) -> std::optional<std::string> {
        if (!value) return std::nullopt;
        return shape(*value);
    };
    if (c.type == "DATE") return shaped(LXICalendarDateTime::withDateString(c.text), dateTimeShape);
    if (c.type == "DATE-TIME")
        return shaped(LXICalendarDateTime::withDateTimeString(c.text), dateTimeShape);
    if (c.type == "DURATION") return shaped(LXICalendarDuration::withString(c.text), secondsOf);
    if (c.type == "PERIOD")
        return shaped(LXICalendarPeriod::withString(c.text), [](const LXICalendarPeriod& period) {
            return period.start().description() + "/" +
                   (period.end() ? period.end()->description() : secondsOf(*period.duration()));
        });
    if (c.type == "UTC-OFFSET")
        return shaped(LXICalendarUTCOffset::withString(c.text),
                      [](const LXICalendarUTCOffset& offset) {
                          return std::to_string(offset.offset().count());
                      });
    if (c.type == "TEXT") return LXICalendarTextValue::decode(c.text);
    std::string lines;
    for (const auto& item : LXICalendarTextValue::decodeList(c.text))
        lines += item + "\n";
    return lines;
}

// The peer's readings of the cases, one per case in order. `name` keeps the input file of each
// test apart, since ctest runs them at once.
std::vector<std::optional<std::string>> peerReadings(const std::string& name,
                                                     const std::vector<Case>& cases) {
    const fs::path work = fs::path(MORVIK_INTEROP_WORK);
    fs::create_directories(work);
    const fs::path input = work / ("values-" + name + ".txt");
    {
        std::ofstream out(input, std::ios::trunc);
        for (const auto& c : cases)
            out << c.type << '\t' << hex(c.text) << '\n';
    }
    const std::string command = std::string(MORVIK_PYTHON) + " -I '" + MORVIK_ICALENDAR_VALUES +
                                "' '" + input.string() + "'";
    std::vector<std::optional<std::string>> readings;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return readings;
    char line[1 << 14];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string_view text(line);
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (text.starts_with("ok\t"))
            readings.emplace_back(std::string(text.substr(3)));
        else
            readings.emplace_back(std::nullopt);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return readings;
}

std::string shown(const std::optional<std::string>& hexReading) {
    return hexReading ? "\"" + *hexReading + "\" (hex)" : std::string("refused");
}

TEST(ValueOracle, MorvikAndIcalendarAgreeOnTheRFCsValues) {
    const std::vector<Case> cases(std::begin(agreed), std::end(agreed));
    const auto peer = peerReadings("agreed", cases);
    ASSERT_EQ(peer.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto morvik = morvikReading(cases[index]);
        const std::optional<std::string> ours = morvik ? std::optional(hex(*morvik)) : std::nullopt;
        EXPECT_EQ(ours, peer[index]) << cases[index].type << " " << cases[index].text << ": Morvik "
                                     << shown(ours) << ", icalendar " << shown(peer[index]);
    }
}

TEST(ValueOracle, TheDeparturesOfTheTableStillDepart) {
    std::vector<Case> cases;
    for (const auto& departure : departures)
        cases.push_back(departure.value);
    const auto peer = peerReadings("departures", cases);
    ASSERT_EQ(peer.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto morvik = morvikReading(cases[index]);
        const std::optional<std::string> ours = morvik ? std::optional(hex(*morvik)) : std::nullopt;
        EXPECT_NE(ours, peer[index])
            << cases[index].type << " " << cases[index].text
            << " now reads alike; move it to the agreed cases (" << departures[index].why << ")";
    }
}

} // namespace
