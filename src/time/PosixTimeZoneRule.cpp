#include "time/PosixTimeZoneRule.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace morvik::detail {

namespace {

using namespace std::chrono;

// A cursor over the TZ string. Every reader returns false, leaving the cursor anywhere, when the
// text does not hold what it reads.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool atEnd() const { return at == text.size(); }
    char peek() const { return atEnd() ? '\0' : text[at]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at;
        return true;
    }
    bool digitNext() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

    // Up to `maxDigits` decimal digits, at least one, no more than `limit`.
    bool number(int maxDigits, int limit, int& out) {
        if (!digitNext()) return false;
        out = 0;
        for (int count = 0; count < maxDigits && digitNext(); ++count)
            out = out * 10 + (text[at++] - '0');
        return out <= limit;
    }

    // An abbreviation: three or more letters, or anything of letters, digits, '+' and '-' in
    // angle brackets ("<+0530>").
    bool name(std::string& out) {
        const std::size_t start = at;
        if (take('<')) {
            while (!atEnd() && peek() != '>') {
                const unsigned char c = static_cast<unsigned char>(peek());
                if (!std::isalnum(c) && c != '+' && c != '-') return false;
                ++at;
            }
            if (!take('>') || at - start < 3) return false;
            out = std::string(text.substr(start + 1, at - start - 2));
            return true;
        }
        while (std::isalpha(static_cast<unsigned char>(peek())))
            ++at;
        out = std::string(text.substr(start, at - start));
        return out.size() >= 3;
    }

    // [+|-]hh[:mm[:ss]] with hours up to `maxHours`.
    bool signedTime(int maxHours, seconds& out) {
        const bool negative = take('-');
        if (!negative) take('+');
        int hours = 0, minutes = 0, secs = 0;
        if (!number(3, maxHours, hours)) return false;
        if (take(':')) {
            if (!number(2, 59, minutes)) return false;
            if (take(':') && !number(2, 59, secs)) return false;
        }
        out = std::chrono::hours{hours} + std::chrono::minutes{minutes} + seconds{secs};
        if (negative) out = -out;
        return true;
    }

    bool change(PosixTimeZoneRule::Change& out) {
        using Kind = PosixTimeZoneRule::Change::Kind;
        if (take('J')) {
            out.kind = Kind::julianNoLeapDay;
            if (!number(3, 365, out.day) || out.day < 1) return false;
        } else if (take('M')) {
            out.kind = Kind::monthWeekDay;
            if (!number(2, 12, out.month) || out.month < 1 || !take('.')) return false;
            if (!number(1, 5, out.week) || out.week < 1 || !take('.')) return false;
            if (!number(1, 6, out.day)) return false;
        } else {
            out.kind = Kind::zeroBasedDay;
            if (!number(3, 365, out.day)) return false;
        }
        out.time = hours{2};
        return !take('/') || signedTime(167, out.time);
    }
};

// The day of the year the change falls on, in the proleptic Gregorian calendar.
sys_days changeDay(const PosixTimeZoneRule::Change& change, int yearNumber) {
    using Kind = PosixTimeZoneRule::Change::Kind;
    const year y{yearNumber};
    const sys_days januaryFirst{y / January / 1};
    switch (change.kind) {
    case Kind::julianNoLeapDay: // Day 60 is always March 1st.
        return januaryFirst + days{change.day - 1 + (y.is_leap() && change.day >= 60 ? 1 : 0)};
    case Kind::zeroBasedDay:
        return januaryFirst + days{change.day};
    case Kind::monthWeekDay:
        break;
    }
    const month m{static_cast<unsigned>(change.month)};
    const weekday wd{static_cast<unsigned>(change.day)};
    if (change.week == 5) return sys_days{y / m / wd[last]};
    return sys_days{y / m / wd[static_cast<unsigned>(change.week)]};
}

} // namespace

std::optional<PosixTimeZoneRule> PosixTimeZoneRule::fromString(std::string_view text) {
    Cursor cursor{text};
    PosixTimeZoneRule rule;
    seconds westOfUTC{0};
    if (!cursor.name(rule.standardName_) || !cursor.signedTime(24, westOfUTC)) return std::nullopt;
    rule.standardOffset_ = -westOfUTC;
    if (cursor.atEnd()) return rule;

    if (!cursor.name(rule.daylightName_)) return std::nullopt;
    rule.hasDaylight_ = true;
    rule.daylightOffset_ = rule.standardOffset_ + hours{1};
    if (cursor.peek() != ',' && !cursor.atEnd()) {
        if (!cursor.signedTime(24, westOfUTC)) return std::nullopt;
        rule.daylightOffset_ = -westOfUTC;
    }
    if (cursor.atEnd()) { // POSIX's default rules, those of the United States.
        rule.daylightStart_ = Change{Change::Kind::monthWeekDay, 0, 3, 2, hours{2}};
        rule.daylightEnd_ = Change{Change::Kind::monthWeekDay, 0, 11, 1, hours{2}};
        return rule;
    }
    if (!cursor.take(',') || !cursor.change(rule.daylightStart_) || !cursor.take(',') ||
        !cursor.change(rule.daylightEnd_) || !cursor.atEnd())
        return std::nullopt;
    return rule;
}

sys_seconds PosixTimeZoneRule::changeInstant(const Change& change, int year,
                                             seconds offsetBefore) const {
    return sys_seconds{changeDay(change, year)} + change.time - offsetBefore;
}

LXICalendarTimeZonePeriod PosixTimeZoneRule::periodAt(sys_seconds instant) const {
    if (!hasDaylight_)
        return {sys_seconds::min(), sys_seconds::max(), standardOffset_, false, standardName_};

    // The changes of the year around the instant and of its neighbours, in time order. A change
    // may fall up to a week outside its year (rule times reach 167 hours), so one year on each
    // side, and a second one after, always hold the changes before and after the instant. Ties
    // keep the year's order, so that a daylight time lasting the whole year, whose end meets the
    // next start, stays daylight.
    struct Transition {
        sys_seconds at;
        bool toDaylight;
    };
    const int localYear =
        static_cast<int>(year_month_day{floor<days>(instant + standardOffset_)}.year());
    std::array<Transition, 8> transitions{};
    std::size_t count = 0;
    for (int y = localYear - 1; y <= localYear + 2; ++y) {
        transitions[count++] = {changeInstant(daylightStart_, y, standardOffset_), true};
        transitions[count++] = {changeInstant(daylightEnd_, y, daylightOffset_), false};
    }
    // Insertion sort: stable, and for eight changes cheaper than std::stable_sort, which takes
    // a buffer from the heap at every call.
    for (std::size_t i = 1; i < transitions.size(); ++i)
        for (std::size_t j = i; j > 0 && transitions[j].at < transitions[j - 1].at; --j)
            std::swap(transitions[j], transitions[j - 1]);

    std::size_t current = transitions.size();
    for (std::size_t i = 0; i < transitions.size() && transitions[i].at <= instant; ++i)
        current = i;
    LXICalendarTimeZonePeriod period;
    const bool daylight = current == transitions.size() ? !transitions.front().toDaylight
                                                        : transitions[current].toDaylight;
    period.begin = current == transitions.size() ? sys_seconds::min() : transitions[current].at;
    period.end = sys_seconds::max();
    for (const auto& transition : transitions)
        if (transition.at > instant && transition.toDaylight != daylight) {
            period.end = transition.at;
            break;
        }
    period.daylight = daylight;
    period.offset = daylight ? daylightOffset_ : standardOffset_;
    period.abbreviation = daylight ? daylightName_ : standardName_;
    return period;
}

} // namespace morvik::detail
