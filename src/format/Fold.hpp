// Folding a written line at 75 UTF-16 code units: pieces joined by CR LF and one space, a cut
// never splitting a character or an escape. The cuts are found one character at a time by the
// reference, and many bytes at a time by the fast paths of FastFold.hpp, which must cut where
// the reference cuts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

constexpr std::size_t foldWidth = 75;
// Room for the CR LF and space of every cut of a folded line of that many bytes.
std::size_t foldRoom(std::size_t length);
// Appends the text folded at 75 UTF-16 code units: pieces joined by CR LF and one space. A cut
// moves back by one unit rather than split a character or an escape (\x, ^n, ^^, ^').
void appendFolded(std::string& out, std::string_view line);
// Folds, in place, the text from lineStart to the end as appendFolded would.
void foldTail(std::string& text, std::size_t lineStart);
// The offsets at which appendFolded starts a new piece, in order.
std::vector<std::size_t> foldCutOffsets(std::string_view line);
// The same, found one character at a time: the reference the faster scan is checked against.
std::vector<std::size_t> foldCutOffsetsByCharacter(std::string_view line);

// ----- the escapes a cut does not split -----

// A backslash escapes any character, a caret only n, ^ and '.
constexpr bool startsEscape(char byte) {
    return byte == '\\' || byte == '^';
}
// Whether the character before a position began an escape that the next character may end.
struct EscapeState {
    bool afterBackslash = false;
    bool afterCaret = false;
};
constexpr bool endsEscape(EscapeState state, char byte) {
    return state.afterBackslash ||
           (state.afterCaret && (byte == 'n' || byte == '^' || byte == '\''));
}
// The state after a one-byte character, or after a longer one given its lead byte (which is
// never a backslash or a caret and so leaves no escape open).
constexpr EscapeState afterByte(EscapeState state, char byte) {
    return {!state.afterBackslash && byte == '\\', !endsEscape(state, byte) && byte == '^'};
}

} // namespace morvik::detail
