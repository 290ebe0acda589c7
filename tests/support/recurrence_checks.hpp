// Helpers for the recurrence tests: wall-clock texts, a small America/New_York for UTC UNTIL
// values, and collecting a rule's instances.
#pragma once

#include <chrono>
#include <cstdio>
#include <morvik/morvik.hpp>
#include <string>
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

} // namespace morvik_test
