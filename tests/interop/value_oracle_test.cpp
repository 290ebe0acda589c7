// Typed value texts read by Morvik and by its peers (Python icalendar, libical), compared value by
// value. The peer
// is not the truth: where it departs from RFC 5545 the case stands in a table with the reason,
// and the test checks that it still departs there (a peer that is mended shows up).
#include <morvik/morvik.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// One value text, and for each peer why it reads the text otherwise than RFC 5545 (and Morvik)
// do; an empty reason means the peer must read it as Morvik does.
struct Case {
    std::string_view type;
    std::string_view text;
    std::string_view icalendarDeparts = {};
    std::string_view libicalDeparts = {};
};

constexpr std::string_view anyCase =
    "ABNF literals ignore case (RFC 5234 2.3); the peer takes only upper-case letters";
constexpr std::string_view bareP = "a duration needs a part after P; the peer reads P as zero";
constexpr std::string_view noMinute =
    "an hour is followed by the minute before any second; the peer skips the minute";
constexpr std::string_view negativeZero = "3.3.14 forbids -0000; the peer reads it as zero";
constexpr std::string_view unsignedOffset = "the sign is required; the peer reads the offset";
constexpr std::string_view negativePeriod =
    "a period's duration is positive (3.3.9); the peer takes a negative one";

// RFC 5545's examples, values real files hold, and texts the grammar refuses.
const Case cases[] = {
    {"DATE", "19970714"},
    {"DATE", "20000229"},
    {"DATE", "19970231", {}, "the day does not exist; libical takes it"},
    {"DATE", "1997-07-14", {}, "the extended ISO 8601 form is not a DATE; libical takes it"},
    {"DATE-TIME", "19980118T230000"},
    {"DATE-TIME", "19980119T070000Z"},
    {"DATE-TIME", "19970714T133000"},
    {"DATE-TIME", "19970714T173000Z"},
    {"DATE-TIME", "19970714T243000", {}, "the hour is 00 to 23; libical takes 24"},
    {"DATE-TIME", "19970714T1330"},
    {"DATE-TIME", "19970714t173000z", anyCase, anyCase},
    {"DURATION", "P15DT5H0M20S"},
    {"DURATION", "P7W"},
    {"DURATION", "PT1H0M0S"},
    {"DURATION", "-PT15M"},
    {"DURATION", "-P2D"},
    {"DURATION", "+P1D"},
    {"DURATION", "P1DT12H"},
    {"DURATION", "1D"},
    {"DURATION", "P1W2D", {}, "weeks stand alone in a duration; libical adds the days"},
    {"DURATION", "pt1h", anyCase, anyCase},
    {"DURATION", "P", bareP, bareP},
    {"DURATION", "PT1H30S", noMinute, noMinute},
    {"PERIOD", "19970101T180000Z/19970102T070000Z"},
    {"PERIOD", "19970101T180000Z/PT5H30M"},
    {"PERIOD", "19970101T180000Z"},
    {"PERIOD", "19970101T180000Z/-PT1H", negativePeriod, negativePeriod},
    {"UTC-OFFSET", "-0500"},
    {"UTC-OFFSET", "+0100"},
    {"UTC-OFFSET", "+013045"},
    {"UTC-OFFSET", "+0000"},
    {"UTC-OFFSET", "-0000", negativeZero, negativeZero},
    {"UTC-OFFSET", "0100", unsignedOffset, unsignedOffset},
    {"TEXT", "Project XYZ Final Review\\nConference Room - 3B\\nCome Prepared."},
    {"TEXT", "Lunch\\; then\\, talks"},
    {"TEXT", "a\\\\b"},
    {"TEXT", "a\\Nb"},
    {"TEXT", "C:\\temp", {}, "\\t is no TEXT escape and is kept; libical reads a TAB"},
    {"TEXT-LIST", "APPOINTMENT,EDUCATION"},
    {"TEXT-LIST", "MEETING"},
    {"TEXT-LIST", "Room\\, 3B,Projector",
     "an escaped comma is part of the text; icalendar splits the list at it"},
};

struct Peer {
    std::string name;
    std::string command;
    std::string_view Case::*departs;
};

std::vector<Peer> peers() {
    std::vector<Peer> found;
#ifdef MORVIK_ICALENDAR_VALUES
    found.push_back({"icalendar",
                     std::string(MORVIK_PYTHON) + " -I '" + MORVIK_ICALENDAR_VALUES + "'",
                     &Case::icalendarDeparts});
#endif
#ifdef MORVIK_LIBICAL_VALUES
    found.push_back(
        {"libical", std::string("'") + MORVIK_LIBICAL_VALUES + "'", &Case::libicalDeparts});
#endif
    return found;
}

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

// The peer's readings of the cases, one per case in order: a hexadecimal text, "refused" or
// "skipped".
std::vector<std::string> peerReadings(const Peer& peer) {
    const fs::path work = fs::path(MORVIK_INTEROP_WORK);
    fs::create_directories(work);
    const fs::path input = work / ("values-" + peer.name + ".txt");
    {
        std::ofstream out(input, std::ios::trunc);
        for (const auto& c : cases)
            out << c.type << '\t' << hex(c.text) << '\n';
    }
    const std::string command = peer.command + " '" + input.string() + "'";
    std::vector<std::string> readings;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return readings;
    char line[1 << 14];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string_view text(line);
        if (text.ends_with('\n')) text.remove_suffix(1);
        readings.emplace_back(text.starts_with("ok\t") ? text.substr(3) : text);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return readings;
}

class ValueOracle : public testing::TestWithParam<Peer> {};

// Each peer reads every case as Morvik does, except where the table says why it departs; there
// it must still read otherwise, so that a mended peer shows up.
TEST_P(ValueOracle, ReadsAsMorvikDoesExceptWhereTheTableSaysWhy) {
    const Peer& peer = GetParam();
    const auto readings = peerReadings(peer);
    ASSERT_EQ(readings.size(), std::size(cases));
    for (std::size_t index = 0; index < readings.size(); ++index) {
        const Case& c = cases[index];
        if (readings[index] == "skipped") continue;
        const auto morvik = morvikReading(c);
        const std::string ours = morvik ? hex(*morvik) : "refused";
        const std::string_view departs = c.*peer.departs;
        if (departs.empty())
            EXPECT_EQ(readings[index], ours) << peer.name << " on " << c.type << " " << c.text;
        else
            EXPECT_NE(readings[index], ours) << peer.name << " on " << c.type << " " << c.text
                                             << " now reads as Morvik does (" << departs << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, ValueOracle, testing::ValuesIn(peers()),
                         [](const testing::TestParamInfo<Peer>& info) { return info.param.name; });

} // namespace
