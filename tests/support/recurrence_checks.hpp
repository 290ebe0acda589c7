// Helpers for the recurrence tests: wall-clock texts, a small America/New_York for UTC UNTIL
// values, and collecting a rule's instances.
#pragma once

#include <morvik/morvik.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_test {

using namespace std::chrono;

// "19970902T090000" (or "19970902", 00:00) as wall-clock time.
inline local_seconds localTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s);
    return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

inline std::string localText(local_seconds time) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The n-th (1-based) `weekday` of a month, or the last one for n = -1.
inline local_days nthWeekday(int y, unsigned mo, weekday wd, int n) {
    if (n > 0) return local_days{year{y} / month{mo} / wd[static_cast<unsigned>(n)]};
    return local_days{year{y} / month{mo} / wd[last]};
}

// America/New_York by the United States rules of 1987-2006 and since 2007: a local time's
// instant, with the offset before a change for a time in its gap and the first of a repeated
// time (RFC 5545 3.3.5).
inline sys_seconds newYorkInstant(local_seconds local) {
    const int y = static_cast<int>(year_month_day{floor<days>(local)}.year());
    const local_seconds summerFrom =
        (y >= 2007 ? nthWeekday(y, 3, Sunday, 2) : nthWeekday(y, 4, Sunday, 1)) + 3h;
    const local_seconds summerUntil =
        (y >= 2007 ? nthWeekday(y, 11, Sunday, 1) : nthWeekday(y, 10, Sunday, -1)) + 2h;
    const bool summer = local >= summerFrom && local < summerUntil;
    return sys_seconds{(local + (summer ? 4h : 5h)).time_since_epoch()};
}

// Up to `limit` instances; the text "END" is appended when the series ends before that.
inline std::vector<std::string> instanceTexts(LXICalendarRecurrence& recurrence,
                                              std::size_t limit) {
    std::vector<std::string> texts;
    while (texts.size() < limit) {
        const auto instance = recurrence.next();
        if (!instance) {
            texts.push_back("END");
            break;
        }
        texts.push_back(localText(*instance));
    }
    return texts;
}

// What the fuzz target checks on one input: an optional first line with DTSTART (YYYYMMDD or
// YYYYMMDDTHHMMSS; 19970902T090000 without it), then a rule. A refused rule must give a reason
// and a place within the text; an accepted one must read back from its text, and its first
// instances must start at DTSTART, increase strictly, keep to COUNT, UNTIL and year 9999, and be
// found again by firstAtOrAfter and lastAtOrBefore. Empty when all holds, else what broke.
inline std::string recurrenceFault(std::string_view input) {
    auto start = localTime("19970902T090000");
    bool startIsDate = false;
    std::string_view ruleText = input;
    if (const auto newline = input.find('\n'); newline != std::string_view::npos) {
        const auto first = LXICalendarDateTime::withString(input.substr(0, newline));
        if (first && !first->isUTC()) {
            start = first->localTime();
            startIsDate = first->isDate();
            ruleText = input.substr(newline + 1);
        }
    }
    LXICalendarFault fault;
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(ruleText, &fault);
    if (!rule) {
        if (fault.reason.empty()) return "refused without a reason";
        if (fault.position > ruleText.size()) return "refused at a place beyond the text";
        return {};
    }
    const std::string written = rule->description();
    if (LXICalendarRecurrenceRule::ruleWithString(written) != rule)
        return "rule does not read back from " + written;

    // A rule of another calendar is computed by ICU, whose year costs it up to a millisecond far
    // from the present: a rare rule walked on to year 9999 would take the fuzz target past its
    // time limit, so such a rule without UNTIL is walked for 300 years of its start, with COUNT
    // too (the engine keeps both).
    auto walked = *rule;
    const auto endOfWalk = floor<seconds>(start + years{300});
    if (!walked.isGregorian() && !walked.until)
        walked.until = startIsDate
                           ? LXICalendarDateTime::date(year_month_day{floor<days>(endOfWalk)})
                           : LXICalendarDateTime::floating(endOfWalk);
    LXICalendarRecurrence recurrence(walked, start, startIsDate);
    std::vector<local_seconds> instances;
    while (instances.size() < 400) {
        const auto instance = recurrence.next();
        if (!instance) break;
        instances.push_back(*instance);
    }
    if (instances.empty() || instances.front() != start) return "DTSTART is not the first instance";
    if (rule->count && static_cast<std::int64_t>(instances.size()) > *rule->count)
        return "more instances than COUNT";
    const auto endOfTime = local_seconds{local_days{year{10000} / 1 / 1}};
    for (std::size_t i = 1; i < instances.size(); ++i) {
        const auto instance = instances[i];
        if (instance <= instances[i - 1])
            return "instances do not increase at " + localText(instance);
        if (instance >= endOfTime) return "an instance after year 9999";
        if (walked.until) {
            const auto until = walked.until->localTime();
            const bool within = walked.until->isDate() ? floor<days>(instance) <= floor<days>(until)
                                                       : instance <= until;
            if (!within) return "an instance after UNTIL: " + localText(instance);
        }
    }
    // Jumps to one instance and to just before and after it land where walking does.
    const auto& target = instances[input.size() % instances.size()];
    for (const auto time : {target, target - seconds{1}}) {
        const auto expected = std::lower_bound(instances.begin(), instances.end(), time);
        const auto found = recurrence.firstAtOrAfter(time);
        if (!found || *found != *expected)
            return "firstAtOrAfter(" + localText(time) + ") is not " + localText(*expected);
    }
    for (const auto time : {target, target + seconds{1}}) {
        const auto expected = std::upper_bound(instances.begin(), instances.end(), time) - 1;
        const bool known = expected + 1 != instances.end() || time == target;
        const auto found = recurrence.lastAtOrBefore(time);
        if (known && (!found || *found != *expected))
            return "lastAtOrBefore(" + localText(time) + ") is not " + localText(*expected);
    }
    return {};
}

} // namespace morvik_test
