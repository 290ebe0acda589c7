/*
 * Splits the rule at semicolons and splices the new value into the first UNTIL part that has one.
 */
#include "repair/RuleText.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace morvik::detail {

std::string withUntil(const std::string& rule, const std::string& until) {
    std::size_t start = 0;
    while (start <= rule.size()) {
        const auto end = std::min(rule.find(';', start), rule.size());
        const auto part = std::string_view(rule).substr(start, end - start);
        // An UNTIL= with nothing after it does not match.
        if (part.size() > 6 &&
            std::equal(part.begin(), part.begin() + 6, "UNTIL=", [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            }))
            return rule.substr(0, start + 6) + until + rule.substr(end);
        // After the last part this is size() + 1, which ends the loop.
        start = end + 1;
    }
    return rule;
}

} // namespace morvik::detail
