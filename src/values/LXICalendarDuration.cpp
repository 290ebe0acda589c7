/*
 * Holds a length of time as weeks, days, hours, minutes and seconds, and converts it from and to
 * text such as P1DT2H. The factories and the text reader measure the whole with lengthInSeconds
 * before handing out a value, so the later sums of its parts stay within longestSeconds. The parts
 * are non-negative counts beside one separate sign. Weeks and days form the nominal share, hours,
 * minutes and seconds the exact share, and the adding methods apply one or both to a time.
 */
#include <morvik/LXICalendarDuration.hpp>

#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

namespace {

using morvik::detail::isLetter;
using morvik::detail::refuse;

// The length in seconds, or nullopt past longestSeconds (computed without overflow).
std::optional<std::int64_t> lengthInSeconds(std::int64_t weeks, std::int64_t days,
                                            std::int64_t hours, std::int64_t minutes,
                                            std::int64_t seconds) {
    constexpr std::int64_t limit = LXICalendarDuration::longestSeconds;
    std::int64_t total = 0;
    const std::int64_t units[] = {604800, 86400, 3600, 60, 1};
    const std::int64_t counts[] = {weeks, days, hours, minutes, seconds};
    for (int i = 0; i < 5; ++i) {
        // The total never passes the limit, so the room left is never negative. Dividing that room
        // by the unit tests a count before it is multiplied: with 100 seconds left, 1 minute fits
        // (100 / 60 is 1) and 2 minutes are refused.
        if (counts[i] < 0 || counts[i] > (limit - total) / units[i]) return std::nullopt;
        total += counts[i] * units[i];
    }
    return total;
}

} // namespace

std::optional<LXICalendarDuration>
LXICalendarDuration::withParts(bool negative, std::int64_t weeks, std::int64_t days,
                               std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
    // Counts are not normalised, so 90 minutes stay 90 minutes. A negative count is refused here,
    // because the sign belongs to the whole duration.
    if (!lengthInSeconds(weeks, days, hours, minutes, seconds)) return std::nullopt;
    LXICalendarDuration duration;
    duration.negative_ = negative;
    duration.weeks_ = weeks;
    duration.days_ = days;
    duration.hours_ = hours;
    duration.minutes_ = minutes;
    duration.seconds_ = seconds;
    return duration;
}

std::optional<LXICalendarDuration> LXICalendarDuration::withExactTime(std::chrono::seconds time) {
    const std::int64_t count = time.count();
    // The range is tested before the sign is turned, because the smallest 64-bit number has no
    // positive counterpart.
    if (count < -longestSeconds || count > longestSeconds) return std::nullopt;
    const std::int64_t length = count < 0 ? -count : count;
    // For -3725 seconds this gives 1 hour, 3725 / 60 % 60 = 2 minutes and 5 seconds, with the sign
    // set. Hours are not carried into days, which are nominal: 90000 seconds stay 25 hours.
    return withParts(count < 0, 0, 0, length / 3600, length / 60 % 60, length % 60);
}

std::optional<LXICalendarDuration> LXICalendarDuration::withNominalDays(std::chrono::days count) {
    const std::int64_t days = count.count();
    // This bound keeps the negation below from overflowing; withParts applies the tighter limit,
    // counting a day as 86400 seconds.
    if (days < -longestSeconds || days > longestSeconds) return std::nullopt;
    return withParts(days < 0, 0, days < 0 ? -days : days, 0, 0, 0);
}

std::optional<LXICalendarDuration> LXICalendarDuration::withString(std::string_view text,
                                                                   LXICalendarFault* error) {
    using morvik::detail::unsignedNumber;
    LXICalendarDuration duration;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        duration.negative_ = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !isLetter(text[at], 'P'))
        return refuse(error, "a duration begins with P", at);
    ++at;
    // A number and its letter; `letter` is 0 when there is no number here.
    const auto numberAndLetter = [&](std::int64_t& number, char& letter) -> bool {
        const std::size_t start = at;
        // A failed read means either no digits or too many, and whether `at` has moved tells the
        // two apart. The comma operator drops the result of refuse and returns false from the
        // lambda.
        if (!unsignedNumber(text, at, number)) {
            if (at > start) return refuse(error, "the number is too large", start), false;
            letter = '\0';
            return true;
        }
        if (at >= text.size())
            return refuse(error, "a letter was expected after the number", at), false;
        letter = text[at] >= 'a' && text[at] <= 'z' ? static_cast<char>(text[at] - 32) : text[at];
        ++at;
        return true;
    };
    std::int64_t number = 0;
    char letter = '\0';
    if (at >= text.size()) return refuse(error, "a number or T was expected after P", at);
    if (!isLetter(text[at], 'T')) {
        if (!numberAndLetter(number, letter)) return std::nullopt;
        if (letter == '\0') return refuse(error, "a number or T was expected after P", at);
        if (letter == 'W') {
            duration.weeks_ = number;
            // Weeks stand alone in the text, so P2WT1H is refused at its T.
            if (at < text.size()) return refuse(error, "nothing may follow the weeks", at);
        } else if (letter == 'D') {
            duration.days_ = number;
        } else {
            // The letter has already been stepped over, so at - 1 points back to it.
            return refuse(error, "W or D was expected after the number", at - 1);
        }
    }
    if (at < text.size()) {
        if (!isLetter(text[at], 'T')) return refuse(error, "T was expected after the days", at);
        ++at;
        if (at >= text.size()) return refuse(error, "a number was expected after T", at);
        // H, M and S in that order, each following the one before it without a gap.
        std::string_view allowed = "HMS";
        while (at < text.size()) {
            if (!numberAndLetter(number, letter)) return std::nullopt;
            if (letter == '\0') return refuse(error, "a number was expected", at);
            // After H just M is allowed, after M just S, and after S nothing. PT1H30S is therefore
            // refused at its S, while PT1H0M30S and PT30S are read.
            if (allowed.find(letter) == std::string_view::npos)
                return refuse(error, "H, M or S was expected, in that order", at - 1);
            (letter == 'H'   ? duration.hours_
             : letter == 'M' ? duration.minutes_
                             : duration.seconds_) = number;
            allowed = letter == 'H' ? "M" : letter == 'M' ? "S" : "";
        }
    }
    // Each number may fit by itself while their sum does not, so the fault points at the start of
    // the text.
    if (!lengthInSeconds(duration.weeks_, duration.days_, duration.hours_, duration.minutes_,
                         duration.seconds_))
        return refuse(error, "the duration is too long", 0);
    return duration;
}

void LXICalendarDuration::appendDescription(std::string& out) const {
    using morvik::detail::appendNumber;
    if (negative_) out.push_back('-');
    out.push_back('P');
    const bool timeSet = hours_ != 0 || minutes_ != 0 || seconds_ != 0;
    // W is written just when weeks are the sole part, as withString accepts nothing after them.
    // Otherwise they are folded into days: 1 week and 2 days give P9D.
    if (weeks_ != 0 && days_ == 0 && !timeSet) {
        appendNumber(out, weeks_);
        out.push_back('W');
        return;
    }
    const std::int64_t allDays = weeks_ * 7 + days_;
    if (allDays != 0) {
        appendNumber(out, allDays);
        out.push_back('D');
    }
    if (!timeSet) {
        if (allDays == 0) out += "T0S";
        return;
    }
    out.push_back('T');
    if (hours_ != 0) {
        appendNumber(out, hours_);
        out.push_back('H');
    }
    // A zero minute count is written between hours and seconds, giving PT1H0M5S, because
    // withString refuses a gap there.
    if (minutes_ != 0 || (hours_ != 0 && seconds_ != 0)) {
        appendNumber(out, minutes_);
        out.push_back('M');
    }
    if (seconds_ != 0) {
        appendNumber(out, seconds_);
        out.push_back('S');
    }
}

std::string LXICalendarDuration::description() const {
    std::string out;
    appendDescription(out);
    return out;
}

std::chrono::days LXICalendarDuration::nominalDays() const {
    const std::int64_t count = weeks_ * 7 + days_;
    return std::chrono::days{negative_ ? -count : count};
}

std::chrono::seconds LXICalendarDuration::exactTime() const {
    const std::int64_t count = hours_ * 3600 + minutes_ * 60 + seconds_;
    return std::chrono::seconds{negative_ ? -count : count};
}

// Moves the date and keeps the time of day, leaving the exact share to the caller.
std::chrono::local_seconds
LXICalendarDuration::addNominalTo(std::chrono::local_seconds time) const {
    return time + nominalDays();
}

std::chrono::local_seconds LXICalendarDuration::addedTo(std::chrono::local_seconds time) const {
    return time + nominalDays() + exactTime();
}

// On the UTC time line a nominal day counts as exactly 86400 seconds, since no time zone is
// consulted.
std::chrono::sys_seconds LXICalendarDuration::addedTo(std::chrono::sys_seconds time) const {
    return time + nominalDays() + exactTime();
}
