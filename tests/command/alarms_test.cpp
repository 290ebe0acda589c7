// morvik alarms and the --json output of alarms and occurrences, read back with Python's json
// module.
#include "run_command.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using morvik_test::runMorvik;

namespace {

const std::string Fixture = (fs::path(MORVIK_COMMAND_DATA) / "alarms.ics").string();

// Each line of `jsonLines` read by Python's json module, as "kind|uid|moved|startUtc|summary|
// location|line|trigger" (trigger empty for an occurrence).
std::string readBackWithPython(const std::string& jsonLines) {
    const std::string script =
        "import json,sys\n"
        "for l in sys.stdin.buffer:\n"
        "    o = json.loads(l)\n"
        "    k = o['kind'] if o['kind'] != 'VALARM' else 'VALARM/' + o['component']\n"
        "    print('|'.join(str(x) for x in (k, o['uid'], o['moved'], o['startUtc'],\n"
        "        o['summary'], str(o['location']).replace(chr(10), '<LF>'), o['line'],\n"
        "        o.get('trigger', ''))))\n";
    return morvik_test::runPython(script, jsonLines).out;
}

TEST(Alarms, RowsInOrderOfTrigger) {
    const auto result = runMorvik({"alarms", "--from", "20240301", "--to", "20240310", Fixture});
    EXPECT_EQ(result.status, 0);
    // The moved second instance has no alarm of its own, so only the first and third fire.
    EXPECT_EQ(result.out, "20240301T084500Z\tDISPLAY\t20240301T090000Z\tTab, \"q\"\ta\n"
                          "20240303T084500Z\tDISPLAY\t20240303T090000Z\tTab, \"q\"\ta\n");
    EXPECT_EQ(result.err, "");
}

// --in shows the trigger and the start on the zone's wall clock, as occurrences --in does.
TEST(Alarms, InAZoneShowsTriggerAndStartOnItsWallClock) {
    const auto result = runMorvik(
        {"alarms", "--in", "America/New_York", "--from", "20240301", "--to", "20240302", Fixture});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "2024-03-01T03:45:00-05:00\tDISPLAY\t2024-03-01T04:00:00-05:00\tTab, "
                          "\"q\"\ta\n");
    const auto unknown = runMorvik(
        {"alarms", "--in", "Nowhere/Else", "--from", "20240301", "--to", "20240302", Fixture});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("Nowhere/Else"), std::string::npos) << unknown.err;
}

TEST(Alarms, JsonOfOccurrencesAndAlarmsReadsBackInPython) {
    const auto occurrences =
        runMorvik({"occurrences", "--json", "--from", "20240301", "--to", "20240310", Fixture});
    ASSERT_EQ(occurrences.status, 0);
    EXPECT_EQ(readBackWithPython(occurrences.out),
              "VEVENT|a|False|20240301T090000Z|Tab, \"q\"|Room <LF> 1|4|\n"
              "VEVENT|a|True|20240302T110000Z|None|None|18|\n"
              "VEVENT|a|False|20240303T090000Z|Tab, \"q\"|Room <LF> 1|4|\n");
    const auto alarms =
        runMorvik({"alarms", "--json", "--from", "20240301", "--to", "20240302", Fixture});
    ASSERT_EQ(alarms.status, 0);
    EXPECT_EQ(readBackWithPython(alarms.out),
              "VALARM/VEVENT|a|False|20240301T090000Z|Tab, \"q\"|Room <LF> 1|4|20240301T084500Z\n");
}

} // namespace
