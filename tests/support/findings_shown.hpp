// Findings as line and reason, the two fields a reader of `morvik check` sees, for comparing
// with a table of expected findings.
#pragma once

#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <ostream>
#include <string>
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

// Each finding's line and reason; every finding is a createErrorAt record.
inline std::vector<ShownFinding> shown(const LXICalendarFindings& findings) {
    std::vector<ShownFinding> out;
    for (const auto& finding : findings) {
        EXPECT_EQ(finding.domain, "Morvik");
        EXPECT_EQ(finding.code, -1);
        out.push_back({finding.userInfo.at("LineNumber"), finding.userInfo.at("Reason")});
    }
    return out;
}

} // namespace morvik_test
