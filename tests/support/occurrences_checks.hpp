// What the occurrences fuzz target checks on one calendar, and the regression replay with it.
#pragma once

#include <morvik/morvik.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace morvik_test {

// The window asked of an input, picked by its length so that every input is asked one: early,
// within the series of most rules, late, and at the end of time; in UTC or with a floating zone;
// as shown or strictly.
// An hour long when the text names a rule finer than hourly (a day of a SECONDLY rule is 86,400
// occurrences, many of them for a few rules), else forty days.
inline LXICalendarOccurrenceWindow occurrencesWindowOf(std::string_view input) {
    using namespace std::chrono;
    static const sys_seconds starts[] = {
        sys_days{year{1997} / 9 / 1}, sys_days{year{2030} / 1 / 7} + hours{13},
        sys_days{year{1600} / 2 / 28}, sys_days{year{9999} / 12 / 20}};
    std::string upper(input);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const bool fine =
        upper.find("SECONDLY") != std::string::npos || upper.find("MINUTELY") != std::string::npos;
    LXICalendarOccurrenceWindow window;
    window.from = starts[input.size() % 4];
    window.to = window.from + (fine ? seconds{hours{1}} : seconds{days{40}});
    if (input.size() / 4 % 2 == 1)
        window.floatingZone = LXICalendarTimeZone::timeZoneWithName("America/New_York");
    if (input.size() / 8 % 2 == 1) window.reading = LXICalendarReading::strict;
    return window;
}

// The occurrences of the calendar in its window must be sorted by start (to-dos without a start
// last), each in the window by RFC 4791 9.9, no instance of a series listed twice, and a series
// with one RRULE with COUNT, no RDATE and no override must give no more occurrences than COUNT.
// Empty when all holds, else what broke.
// No instance of a series is listed twice: the rows of a master and of its overrides name each
// recurrence id once. A series is a type and UID within one calendar object, asked only when the
// object holds one master of it (overrides without a master are each listed on their own); an
// override whose RECURRENCE-ID does not read is listed on its own and left out.
inline std::string repeatedInstanceFault(const LXICalendar& document,
                                         const std::vector<LXICalendarOccurrence>& occurrences) {
    using Series = std::tuple<std::size_t, bool, std::string>;
    std::map<const LXICalendarComponent*, Series> seriesOf;
    std::map<Series, int> masters;
    if (const auto& objects = document.objects())
        for (std::size_t index = 0; index < objects->size(); ++index)
            if (const auto& components = (*objects)[index]->components())
                for (const auto& component : *components) {
                    if (!component->isEvent() && !component->isTodo()) continue;
                    const Series series{index, component->isTodo(), component->UID().value_or("")};
                    seriesOf.emplace(component.get(), series);
                    if (!component->hasPropertyForName(std::string("RECURRENCE-ID")))
                        ++masters[series];
                }
    std::set<std::pair<Series, std::string>> named;
    for (const auto& occurrence : occurrences) {
        const auto& component = *occurrence.component;
        const auto series = seriesOf.find(&component);
        if (!occurrence.recurrenceID || series == seriesOf.end() || masters[series->second] != 1)
            continue;
        if (component.hasPropertyForName(std::string("RECURRENCE-ID")) &&
            !component.recurrenceIDDateTime())
            continue;
        const auto& id = *occurrence.recurrenceID;
        if (!named.emplace(series->second, id.timeZoneID() + ":" + id.description()).second)
            return "the instance " + id.description() + " listed twice";
    }
    return {};
}

inline bool sameOccurrence(const LXICalendarOccurrence& a, const LXICalendarOccurrence& b) {
    return a.component == b.component && a.start == b.start && a.end == b.end &&
           a.startInstant == b.startInstant && a.endInstant == b.endInstant &&
           a.recurrenceID == b.recurrenceID;
}

inline std::string differenceOf(const std::vector<LXICalendarOccurrence>& expected,
                                const std::vector<LXICalendarOccurrence>& found,
                                const std::string& what) {
    if (found.size() != expected.size())
        return what + ": " + std::to_string(found.size()) + " occurrences, not " +
               std::to_string(expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!sameOccurrence(found[i], expected[i]))
            return what + ": another occurrence at " + std::to_string(i);
    return {};
}

// Reads a stream to its end in pages of `page` occurrences, each page a new stream made by
// `make` from the position the page before ended at; `stop` ends the reading early, and so does
// reading more than `most` (a position that does not move on would otherwise never end).
template <class Make, class Stop>
std::vector<LXICalendarOccurrence> readInPages(const Make& make, std::size_t page, const Stop& stop,
                                               std::size_t most) {
    std::vector<LXICalendarOccurrence> found;
    std::optional<LXICalendarOccurrencePosition> position;
    // Each page makes a stream anew, which reads every component: a long listing is read in at
    // most about 64 pages, so that the check stays linear in it (every page break still resumes
    // from a position).
    page = std::max(page, most / 64);
    while (found.size() <= most) {
        auto stream = make(position);
        std::size_t read = 0;
        while (read < page) {
            auto occurrence = stream.next();
            if (!occurrence || stop(*occurrence)) return found;
            found.push_back(std::move(*occurrence));
            ++read;
        }
        position = stream.position();
    }
    return found;
}

// The streams agree with the window's occurrences: the window's stream read in pages from its
// positions gives them all in the same order; the occurrences that start at or after the
// window's start, up to its end, are those of the window that start in it, and going back from
// its end gives the same ones latest first, also in pages. Empty when all holds, else what broke.
inline std::string streamFault(const LXICalendar& document,
                               const LXICalendarOccurrenceWindow& window,
                               const std::vector<LXICalendarOccurrence>& occurrences) {
    const std::vector<const LXICalendar*> documents{&document};
    const auto never = [](const LXICalendarOccurrence&) { return false; };
    for (const std::size_t page : {std::size_t{1}, std::size_t{3}}) {
        const auto paged = readInPages(
            [&](const auto& after) {
                return LXICalendarOccurrenceStream::inWindow(document, window, nullptr, after);
            },
            page, never, occurrences.size());
        if (auto fault = differenceOf(occurrences, paged, "the window's stream in pages");
            !fault.empty())
            return fault;
    }
    std::vector<LXICalendarOccurrence> starting;
    for (const auto& occurrence : occurrences)
        if (occurrence.startInstant && window.from <= *occurrence.startInstant &&
            *occurrence.startInstant < window.to)
            starting.push_back(occurrence);
    // Far beyond the window the stream still goes on; reading stops at its end.
    const auto pastTheEnd = [&](const LXICalendarOccurrence& occurrence) {
        return *occurrence.startInstant >= window.to;
    };
    const auto forward = readInPages(
        [&](const auto& after) {
            return LXICalendarOccurrenceStream::startingFrom(
                documents, window.from, window.floatingZone, nullptr, after, window.reading);
        },
        2, pastTheEnd, occurrences.size());
    if (auto fault = differenceOf(starting, forward, "the stream from the window's start");
        !fault.empty())
        return fault;
    const auto beforeTheStart = [&](const LXICalendarOccurrence& occurrence) {
        return *occurrence.startInstant < window.from;
    };
    auto backward = readInPages(
        [&](const auto& after) {
            return LXICalendarOccurrenceStream::startingBefore(
                documents, window.to, window.floatingZone, nullptr, after, window.reading);
        },
        2, beforeTheStart, occurrences.size());
    std::reverse(backward.begin(), backward.end());
    return differenceOf(starting, backward, "the stream back from the window's end");
}

inline std::string occurrencesFault(std::string_view input) {
    const auto document = LXICalendar::initWithString(std::string(input));
    const auto window = occurrencesWindowOf(input);
    // A listing of long events that all overlap the window (a weekly series of centuries-long
    // events asked about year 9999 lists millions) would take the fuzz target past its time
    // limit: beyond a size that fuzzing explores in full, the first occurrences of the window's
    // stream are checked alone, and the window call and the other streams are not compared.
    constexpr std::size_t mostComparedWhole = 20000;
    std::vector<LXICalendarOccurrence> first;
    auto stream = LXICalendarOccurrenceStream::inWindow(*document, window);
    while (first.size() <= mostComparedWhole) {
        auto occurrence = stream.next();
        if (!occurrence) break;
        first.push_back(std::move(*occurrence));
    }
    const bool whole = first.size() <= mostComparedWhole;
    LXICalendarFaults faults;
    const auto occurrences =
        whole ? LXICalendarOccurrences::occurrencesOfDocument(*document, window, &faults)
              : std::move(first);
    for (std::size_t i = 1; i < occurrences.size(); ++i) {
        const auto& before = occurrences[i - 1].startInstant;
        const auto& after = occurrences[i].startInstant;
        if (!before && after) return "an occurrence without a start before one with a start";
        if (before && after && *after < *before)
            return "occurrences out of order at " + std::to_string(i);
    }
    std::map<const LXICalendarComponent*, std::int64_t> perComponent;
    for (const auto& occurrence : occurrences) {
        ++perComponent[occurrence.component.get()];
        const auto& start = occurrence.startInstant;
        const auto& end = occurrence.endInstant;
        const bool isEvent = occurrence.component->type() == "VEVENT";
        if (isEvent && !start) return "an event without a start";
        if (isEvent && end && *end > *start) {
            if (!(window.from < *end && window.to > *start))
                return "an event that does not overlap the window";
        } else if (isEvent) {
            if (!(window.from <= *start && *start < window.to))
                return "an event of no length outside the window";
        } else if (start && end) {
            // What the rows of a to-do with DTSTART have in common, whichever of DUE and
            // DURATION gave its end (a DUE may come before DTSTART).
            if (!((window.from <= *end || window.from <= *start) &&
                  (window.to > *start || window.to >= *end)))
                return "a to-do outside the window";
        } else if (end && !(window.from <= *end && window.to >= *end)) {
            return "a to-do due outside the window";
        }
    }
    if (const auto fault = repeatedInstanceFault(*document, occurrences); !fault.empty())
        return fault;
    if (whole)
        if (const auto fault = streamFault(*document, window, occurrences); !fault.empty())
            return fault;
    // COUNT: the occurrences that name a series are its own instances (an override names
    // itself), so one RRULE with COUNT and no RDATE bounds their number.
    for (const auto& [component, count] : perComponent) {
        int rules = 0;
        bool otherSources = false;
        std::optional<std::int64_t> limit;
        if (!component->properties()) continue;
        for (const auto& property : *component->properties()) {
            const auto& name = property->name();
            if (name == "RRULE") {
                ++rules;
                if (const auto rule =
                        LXICalendarRecurrenceRule::ruleWithString(property->value().value_or("")))
                    limit = rule->count;
            } else if (name == "RDATE" || name == "RECURRENCE-ID") {
                otherSources = true;
            }
        }
        if (rules == 1 && !otherSources && limit && count > *limit)
            return "more occurrences than COUNT";
    }
    return {};
}

} // namespace morvik_test
