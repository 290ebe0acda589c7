// Shared pieces of the typed value readers and writers: fixed-width digits, ASCII letters
// compared without case, refusals, and the comma splits of the list forms.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include "values/Numbers.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::detail {

// Records the refusal (when the caller asked for it) and gives the empty result.
inline std::nullopt_t refuse(LXICalendarFault* error, std::string_view reason,
                             std::size_t position) {
    if (error) *error = {reason, position};
    return std::nullopt;
}

// Moves a refusal found inside a piece of a longer text to that text's offsets.
inline void shiftError(LXICalendarFault* error, std::size_t offset) {
    if (error) error->position += offset;
}

// True when c is the ASCII letter `upper` in either case (the grammar's literals ignore case).
inline bool isLetter(char c, char upper) {
    return c == upper || c == static_cast<char>(upper + ('a' - 'A'));
}

// True when the texts are equal, ASCII letters compared without case.
bool equalsIgnoringCase(std::string_view text, std::string_view upper);

// Reads exactly `width` digits at `at`; nullopt with the offset of the first missing or non-digit
// character otherwise.
struct DigitsRead {
    int value = 0;
    std::size_t badAt = std::string_view::npos;
};
DigitsRead fixedDigits(std::string_view text, std::size_t at, std::size_t width);

// Appends the number (0 <= number < 10^width) as exactly `width` digits.
void appendFixedDigits(std::string& out, int number, int width);
// The same into `at`, which has room for `width` characters.
void writeFixedDigits(char* at, int number, int width);
// The date and time writer of every text form: YYYYMMDD (year 0000-9999) and HHMMSS (a time of
// day under 24 hours), with `separator` between the fields when it is not '\0' (YYYY-MM-DD,
// HH:MM:SS).
void appendDateDigits(std::string& out, std::chrono::year_month_day day, char separator = '\0');
// YYYYMMDD, or YYYYMMDDTHHMMSS with `withTime`, into `at` (room for 15); gives the length.
std::size_t writeDateTimeDigits(char* at, std::chrono::local_seconds time, bool withTime);
void appendTimeDigits(std::string& out, std::chrono::seconds timeOfDay, char separator = '\0');

// The pieces between commas, empty pieces kept. With `quotes` a comma between double quotes does
// not split (parameter values), nor one escaped with a backslash outside them; without, a comma
// after a backslash does not (escaped text).
std::vector<std::string_view> splitAtCommas(std::string_view text, bool quotes);

// Joins the written forms of the items with commas.
template <class Item, class Write>
std::string joinedWithCommas(const std::vector<Item>& items, Write write) {
    std::string out;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) out.push_back(',');
        write(out, items[index]);
    }
    return out;
}

// Reads every comma-separated item with `read`, refusing the whole list at the first item that
// is refused (the position then counts from the start of the list).
template <class Item, class Read>
std::optional<std::vector<Item>> readCommaList(std::string_view text, LXICalendarFault* error,
                                               Read read) {
    std::vector<Item> items;
    std::size_t offset = 0;
    for (const std::string_view piece : splitAtCommas(text, false)) {
        auto item = read(piece, error);
        if (!item) {
            shiftError(error, offset);
            return std::nullopt;
        }
        items.push_back(std::move(*item));
        offset += piece.size() + 1;
    }
    return items;
}

// TEXT escapes (RFC 5545 3.3.11): \\ \; \, and \n or \N for a line break.
std::string decodedText(std::string_view escaped, LXICalendarFault* error);
// True when every backslash of the text starts one of those escapes; otherwise false, with the
// reason and place of the first that does not, as decodedText gives them, in error. Nothing is
// decoded or allocated.
bool isEscapedTextSound(std::string_view escaped, LXICalendarFault* error);
void appendEncodedText(std::string& out, std::string_view text);

// Parameter values: quotes taken off, outside them a backslash before ";", ",", ":" or a
// backslash taken off, RFC 6868 ^n ^^ ^' decoded; and the reverse, quoted when the value holds
// ";", ":", "," or a backslash.
std::string decodedParameterValue(std::string_view raw);
std::vector<std::string> decodedParameterValues(std::string_view raw);
void appendEncodedParameterValue(std::string& out, std::string_view value);

} // namespace morvik::detail
