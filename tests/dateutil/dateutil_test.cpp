// Differential test of the recurrence engine against python-dateutil's rrule: generated rules
// with their DTSTARTs, expanded by both in one run of the driver, instance by instance.
//
// dateutil is an oracle, not the truth. Where it departs from RFC 5545 the comparison follows
// the RFC; the cases, what dateutil does, what the RFC (and Morvik) does, and how it is handled:
//
//   DTSTART not an instance of its rule
//     dateutil: leaves DTSTART out; COUNT counts the rule's instances only.
//     RFC 5545 3.8.5.3: DTSTART is the first instance and counts as one for COUNT.
//     Handled: expectedInstances() puts DTSTART first and keeps one instance fewer.
//   FREQ=YEARLY;BYWEEKNO=n without BYYEARDAY, BYMONTHDAY or BYDAY
//     dateutil: every day of week n.
//     RFC 5545 3.3.10: what the rule leaves open comes from DTSTART, so DTSTART's weekday (as
//     FREQ=YEARLY;BYMONTH=n keeps DTSTART's day of month).
//     Handled: the driver adds DTSTART's weekday.
//   BYDAY with entries with and without an ordinal (FREQ=MONTHLY;BYDAY=1MO,FR)
//     dateutil: a day must match an entry of each kind (the intersection).
//     RFC 5545 3.3.10: BYDAY is a list; a day matching any entry is an instance.
//     Handled: not generated; a case in recurrence_test.cpp.
//   BYWEEKNO naming a year's last weeks (52, 53, -52, -53) for days of a neighbouring year
//     dateutil: takes some 52-week years for 53-week ones (January 1st 2022 in week 53 of
//     2021), and does not see -52 or -53 as week 1 of the next year.
//     ISO 8601: 2021 has 52 weeks; January 1st 2022 is in its week 52.
//     Handled: only weeks 1 to 51 and -1 to -51 generated; cases in recurrence_test.cpp.
//   FREQ=WEEKLY with BYSETPOS, DTSTART after the first day of its week
//     dateutil: its first period runs from DTSTART to the week's end, and BYSETPOS counts there.
//     RFC 5545 3.3.10: BYSETPOS counts within the whole interval, the week starting on WKST.
//     Handled: such rules are generated with DTSTART on the week's first day; a case in
//     recurrence_test.cpp.
//   Rules dateutil refuses (ValueError on a rule with no instance) or needs over 50 ms for
//     Handled: left out, and their number printed.
//
// The generator also keeps to wall-clock (floating) DTSTARTs and UNTILs, no leap second and no
// BYDAY ordinals together with BYWEEKNO (RFC 5545 forbids them).
#include "support/recurrence_checks.hpp"
#include "support/seeded_sequence.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using morvik_test::localText;
using morvik_test::localTime;
using morvik_test::SeededSequence;

constexpr std::size_t ruleCount = 3000;
constexpr std::size_t instanceLimit = 25;

struct GeneratedRule {
    std::string start;
    std::string rule;
};

std::string numberList(SeededSequence& random, std::size_t most, int low, int high,
                       bool negativeToo) {
    std::string out;
    const std::size_t count = 1 + random.below(most);
    for (std::size_t i = 0; i < count; ++i) {
        int value = static_cast<int>(
            random.between(static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high)));
        if (negativeToo && random.chance(35)) value = -value;
        out += (i ? "," : "") + std::to_string(value);
    }
    return out;
}

// A rule of a random FREQ with a few BY parts. Day parts are kept to two at most, and BYSETPOS
// small, so that most rules have instances often enough for dateutil, which walks period by
// period without end through a rule with none.
GeneratedRule generateRule(SeededSequence& random) {
    static const char* frequencies[] = {"YEARLY",  "YEARLY", "YEARLY",   "MONTHLY", "MONTHLY",
                                        "MONTHLY", "WEEKLY", "WEEKLY",   "DAILY",   "DAILY",
                                        "HOURLY",  "HOURLY", "MINUTELY", "SECONDLY"};
    static const char* weekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    const std::string frequency = random.pick(frequencies);
    const bool fine = frequency == "HOURLY" || frequency == "MINUTELY" || frequency == "SECONDLY";
    const bool yearly = frequency == "YEARLY", monthly = frequency == "MONTHLY";

    const int weekStart = random.chance(25) ? static_cast<int>(random.below(7)) : -1;
    const bool byDay = random.chance(fine ? 15 : 45);
    std::size_t dayParts = byDay ? 1 : 0;
    auto dayPart = [&](int percent) {
        if (dayParts >= 2 || !random.chance(percent)) return false;
        ++dayParts;
        return true;
    };
    const bool byMonth = dayPart(fine ? 8 : monthly ? 12 : 30);
    const bool byWeekNo = yearly && dayPart(15);
    const bool byMonthDay = dayPart(fine ? 5 : 25);
    const bool byYearDay = dayPart(fine ? 2 : 8);
    const bool bySetPos = !fine && byDay && random.chance(30);

    auto startDay = local_days{year{1995} / 1 / 1} + days{random.below(40 * 365)};
    // dateutil starts a WEEKLY rule's first week at DTSTART, so BYSETPOS would count from there:
    // DTSTART on the week's first day keeps the whole week.
    if (frequency == "WEEKLY" && bySetPos) {
        const unsigned first = weekStart < 0 ? 1 : (static_cast<unsigned>(weekStart) + 1) % 7;
        startDay -= days{(weekday{startDay}.c_encoding() + 7 - first) % 7};
    }
    const auto start = startDay + hours{random.below(24)} + minutes{random.below(60)} +
                       seconds{random.chance(70) ? 0 : random.below(60)};
    std::string rule = "FREQ=" + frequency;
    const std::size_t end = random.below(10);
    if (end < 4) {
        rule += ";COUNT=" + std::to_string(1 + random.below(30));
    } else if (end < 7) {
        const auto span =
            fine ? seconds{random.below(40 * 86400)} : seconds{random.below(15ull * 366 * 86400)};
        rule += ";UNTIL=" + localText(start + span);
    }
    if (random.chance(50)) rule += ";INTERVAL=" + std::to_string(random.between(2, fine ? 90 : 6));
    if (random.chance(fine ? 15 : 25)) rule += ";BYSECOND=" + numberList(random, 3, 0, 59, false);
    if (random.chance(25)) rule += ";BYMINUTE=" + numberList(random, 4, 0, 59, false);
    if (random.chance(25)) rule += ";BYHOUR=" + numberList(random, 4, 0, 23, false);
    if (byDay) {
        rule += ";BYDAY=";
        const std::size_t count = 1 + random.below(4);
        const bool withOrdinals = (yearly || monthly) && !byWeekNo && random.chance(40);
        for (std::size_t i = 0; i < count; ++i) {
            if (i) rule += ",";
            if (withOrdinals) {
                int ordinal = static_cast<int>(random.between(1, yearly && !byMonth ? 53 : 4));
                if (random.chance(40)) ordinal = -ordinal;
                rule += std::to_string(ordinal);
            }
            rule += random.pick(weekdays);
        }
    }
    if (byMonthDay) rule += ";BYMONTHDAY=" + numberList(random, 3, 1, 31, true);
    if (byYearDay) rule += ";BYYEARDAY=" + numberList(random, 3, 1, 366, true);
    if (byWeekNo) rule += ";BYWEEKNO=" + numberList(random, 2, 1, 51, true);
    if (byMonth) rule += ";BYMONTH=" + numberList(random, 3, 1, 12, false);
    if (bySetPos) rule += ";BYSETPOS=" + numberList(random, 2, 1, 2, true);
    if (weekStart >= 0) rule += ";WKST=" + std::string(weekdays[weekStart]);
    return {localText(start), rule};
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// dateutil's instances as RFC 5545 reads them: DTSTART first even when the rule does not give
// it, and counted.
std::vector<std::string> expectedInstances(const GeneratedRule& generated,
                                           const LXICalendarRecurrenceRule& rule,
                                           std::vector<std::string> peer) {
    if (!peer.empty() && peer.front() == generated.start) return peer;
    const std::size_t keep =
        rule.count ? static_cast<std::size_t>(*rule.count) - 1 : instanceLimit - 1;
    if (peer.size() > keep) peer.resize(keep);
    peer.insert(peer.begin(), generated.start);
    return peer;
}

std::map<std::size_t, std::pair<std::string, std::string>> runDriver(const fs::path& cases) {
    const std::string command = std::string(MORVIK_PYTHON) + " -I " + MORVIK_DATEUTIL_DRIVER +
                                " < '" + cases.string() + "'";
    std::map<std::size_t, std::pair<std::string, std::string>> answers;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return answers;
    std::string output;
    char buffer[1 << 14];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find('\t'), second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        answers[std::stoul(line.substr(0, first))] = {line.substr(first + 1, second - first - 1),
                                                      line.substr(second + 1)};
    }
    return answers;
}

TEST(RecurrenceAgainstDateutil, GeneratedRulesGiveTheSameInstances) {
    SeededSequence random(0x5EED'0015);
    std::vector<GeneratedRule> generated;
    fs::create_directories(MORVIK_DATEUTIL_WORK);
    const fs::path cases = fs::path(MORVIK_DATEUTIL_WORK) / "cases.txt";
    {
        std::ofstream out(cases);
        for (std::size_t i = 0; i < ruleCount; ++i) {
            generated.push_back(generateRule(random));
            out << i << '\t' << generated[i].start << '\t' << generated[i].rule << '\t'
                << instanceLimit << '\n';
        }
    }
    const auto answers = runDriver(cases);
    ASSERT_EQ(answers.size(), ruleCount);

    std::size_t skipped = 0, differing = 0;
    for (std::size_t i = 0; i < ruleCount; ++i) {
        const auto& [status, text] = answers.at(i);
        if (status != "OK") {
            ++skipped;
            continue;
        }
        LXICalendarFault fault;
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(generated[i].rule, &fault);
        ASSERT_TRUE(rule) << generated[i].rule << ": " << fault.reason;
        const auto peer = words(text);
        const auto expected = expectedInstances(generated[i], *rule, peer);
        LXICalendarRecurrence recurrence(*rule, localTime(generated[i].start));
        auto ours = morvik_test::instanceTexts(recurrence, expected.size() + 1);
        if (peer.size() == instanceLimit)
            ours.resize(expected.size()); // a longer series
        else if (!ours.empty() && ours.back() == "END")
            ours.pop_back();
        if (ours != expected && ++differing <= 10) {
            ADD_FAILURE() << "DTSTART " << generated[i].start << " RRULE " << generated[i].rule
                          << "\n dateutil (as the RFC reads it): "
                          << ::testing::PrintToString(expected)
                          << "\n morvik:                          "
                          << ::testing::PrintToString(ours);
        }
    }
    EXPECT_EQ(differing, 0u);
    std::printf("%zu rules, %zu left out (dateutil refused them or took too long)\n", ruleCount,
                skipped);
}

} // namespace
