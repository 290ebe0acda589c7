#include "checks/Rules.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace {

using morvik::detail::listHolds;

struct Case {
    std::string_view list;
    std::string_view name;
    bool ignoringCase;
    bool held;
};

// A name is held only as a whole name of the list, whatever else of the list it matches.
TEST(RuleLists, HoldWholeNamesOnly) {
    const Case cases[] = {
        {"NEEDS-ACTION ACCEPTED DECLINED", "ACCEPTED", false, true},
        {"NEEDS-ACTION ACCEPTED DECLINED", "NEEDS-ACTION", false, true},
        {"NEEDS-ACTION ACCEPTED DECLINED", "DECLINED", false, true},
        // Inside a name, or across two of them.
        {"NEEDS-ACTION ACCEPTED DECLINED", "ACTION", false, false},
        {"NEEDS-ACTION ACCEPTED DECLINED", "ACCEPT", false, false},
        {"NEEDS-ACTION ACCEPTED DECLINED", "ACCEPTED DECLINED", true, false},
        {"NEEDS-ACTION ACCEPTED DECLINED", "ACTION ACCEPTED", true, false},
        // A part of a name first, the name itself later.
        {"DATE-TIME DATE", "DATE", false, true},
        {"DATE-TIME DATE PERIOD", "TIME", false, false},
        // Case: the name's lower-case letters are raised, the list's are not.
        {"DATE-TIME DATE", "date", true, true},
        {"DATE-TIME DATE", "Date-Time", true, true},
        {"DATE-TIME DATE", "date", false, false},
        {"DATE-TIME date", "date", true, false},
        // Empty names: only between two spaces or at an end beside a space.
        {"A  B", "", false, true},
        {" A", "", true, true},
        {"A B", "", false, false},
        {"", "", true, false},
        {"", "A", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listHolds(c.list, c.name, c.ignoringCase), c.held)
            << "'" << c.name << "' in '" << c.list << "'";
}

} // namespace
