// Findings as line and reason, the two fields a reader of `morvik check` sees, for comparing
// with a table of expected findings.
#pragma once

#include <morvik/morvik.hpp>

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_test {

struct ShownFinding {
    std::string line;
    std::string reason;
    bool operator==(const ShownFinding&) const = default;
};

inline void PrintTo(const ShownFinding& finding, std::ostream* out) {
    *out << finding.line << ": " << finding.reason;
}

// Each finding's line and reason, as the createErrorAt record each one makes.
inline std::vector<ShownFinding> shown(const LXICalendarFaults& findings) {
    std::vector<ShownFinding> out;
    for (const auto& finding : findings) {
        const auto error = finding.error();
        EXPECT_EQ(error.domain, "Morvik");
        EXPECT_EQ(error.code, -1);
        out.push_back({error.userInfo.at("LineNumber"), error.userInfo.at("Reason")});
    }
    return out;
}

// The line and reason of the findings with one of the codes only.
inline std::vector<ShownFinding> shownWithCodes(const LXICalendarFaults& findings,
                                                const std::vector<std::string_view>& codes) {
    LXICalendarFaults kept;
    for (const auto& finding : findings)
        if (std::find(codes.begin(), codes.end(), finding.code) != codes.end())
            kept.push_back(finding);
    return shown(kept);
}

} // namespace morvik_test
