/*
 * Reads, checks and writes an offset from UTC, held as a signed number of seconds. Both factories
 * keep it strictly within a day either way, so two digits suffice for the hours when it is
 * written.
 */
#include <morvik/LXICalendarUTCOffset.hpp>

#include "values/ValueText.hpp"

using morvik::detail::refuse;

std::optional<LXICalendarUTCOffset> LXICalendarUTCOffset::withSeconds(std::chrono::seconds offset) {
    if (offset <= -std::chrono::hours{24} || offset >= std::chrono::hours{24}) return std::nullopt;
    LXICalendarUTCOffset utcOffset;
    utcOffset.offset_ = offset;
    return utcOffset;
}

std::optional<LXICalendarUTCOffset> LXICalendarUTCOffset::withString(std::string_view text,
                                                                     LXICalendarFault* error) {
    using morvik::detail::fixedDigits;
    if (text.empty() || (text[0] != '+' && text[0] != '-'))
        return refuse(error, "a UTC offset begins with + or -", 0);
    const bool negative = text[0] == '-';
    const auto fields = fixedDigits(text, 1, 4);
    // The digits are checked before the ranges, so a malformed text is reported as such even if
    // its hours are also too high.
    if (fields.badAt != std::string_view::npos)
        return refuse(error, "a digit of the hours and minutes was expected", fields.badAt);
    int secondsField = 0;
    if (text.size() > 5) {
        const auto s = fixedDigits(text, 5, 2);
        if (s.badAt != std::string_view::npos)
            return refuse(error, "a digit of the seconds was expected", s.badAt);
        if (text.size() > 7) return refuse(error, "a UTC offset ends after its seconds", 7);
        secondsField = s.value;
    }
    // The four digits arrive as one number: -0530 gives 530, split into 5 and 30, which makes
    // 19800 seconds and, with the sign, -19800.
    const int hours = fields.value / 100, minutes = fields.value % 100;
    if (hours > 23) return refuse(error, "the hours are out of range", 1);
    if (minutes > 59) return refuse(error, "the minutes are out of range", 3);
    if (secondsField > 59) return refuse(error, "the seconds are out of range", 5);
    const int length = hours * 3600 + minutes * 60 + secondsField;
    // This refuses -000000 as well, since the test looks at the summed length.
    if (negative && length == 0) return refuse(error, "-0000 is not allowed: zero is +0000", 0);
    LXICalendarUTCOffset offset;
    offset.offset_ = std::chrono::seconds{negative ? -length : length};
    return offset;
}

void LXICalendarUTCOffset::appendDescription(std::string& out) const {
    using morvik::detail::appendFixedDigits;
    const auto count = offset_.count();
    const int length = static_cast<int>(count < 0 ? -count : count);
    out.push_back(count < 0 ? '-' : '+');
    appendFixedDigits(out, length / 3600, 2);
    appendFixedDigits(out, length / 60 % 60, 2);
    // Seconds are written just when they are not zero, so an offset read from +013000 is written
    // as +0130.
    if (length % 60 != 0) appendFixedDigits(out, length % 60, 2);
}

std::string LXICalendarUTCOffset::description() const {
    std::string out;
    appendDescription(out);
    return out;
}
