// Edits of a recurrence rule's text that keep every other part as it was written.
#pragma once

#include <string>

namespace morvik::detail {

// The rule's text with its UNTIL part's value replaced (the name in any letter case); the text
// as it is when it has no UNTIL part.
std::string withUntil(const std::string& rule, const std::string& until);

} // namespace morvik::detail
