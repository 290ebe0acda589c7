// The backslash escape of unquoted parameter values that older producers write
// (`CN=Society\; 2014`): one rule for the head scan that keeps such a value whole and for the
// decoding of the value.
#pragma once

namespace morvik::detail {

// In an unquoted parameter value, a backslash before one of these is an escape: the pair
// neither ends the piece nor the head, and the decoded value holds the character alone. A
// backslash before anything else is an ordinary character.
constexpr bool isEscapedInParameterValue(char c) {
    return c == ';' || c == ',' || c == ':' || c == '\\';
}

} // namespace morvik::detail
