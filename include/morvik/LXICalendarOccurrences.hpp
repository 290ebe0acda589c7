// The occurrences of events, to-dos and journal entries in a window of time: the recurrence set of
// each component (RFC 5545 section 3.8.5), its overrides, and the time-range rules of RFC 4791
// section 9.9.
#pragma once

#include <morvik/LXICalendar.hpp>
#include <morvik/LXICalendarObject.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One occurrence of a VEVENT or VTODO.
struct LXICalendarOccurrence {
    // The component whose properties the occurrence has: the override that replaces the
    // instance, the override with RANGE=THISANDFUTURE that carries over to it, or the master.
    std::shared_ptr<const LXICalendarComponent> component;
    // The start in the form of the value it comes from (DTSTART, an RDATE, the override's
    // DTSTART); absent for a to-do without DTSTART.
    std::optional<LXICalendarDateTime> start;
    // DTEND (DUE for a to-do), else the start with DURATION, else the start's next day for a
    // date and the start itself for a date-time; in the start's form. A to-do without DTSTART
    // ends at its DUE, and has no end without one.
    std::optional<LXICalendarDateTime> end;
    std::optional<std::chrono::sys_seconds> startInstant, endInstant;
    // The original start of the instance, which a RECURRENCE-ID names; absent for a component
    // without RRULE, RDATE or RECURRENCE-ID.
    std::optional<LXICalendarDateTime> recurrenceID;
};

// The half-open window [from, to) and the zone that floating times and dates are read in
// (nullptr: UTC).
struct LXICalendarOccurrenceWindow {
    std::chrono::sys_seconds from;
    std::chrono::sys_seconds to;
    std::shared_ptr<const LXICalendarTimeZone> floatingZone;
    // Strict: X-WR-TIMEZONE changes nothing (see LXICalendarReading).
    LXICalendarReading reading = LXICalendarReading::shown;
};

// How the recurrence set is read:
// - DTSTART is the first instance, RRULE and RDATE add theirs (each RRULE from DTSTART, on the
//   wall clock of DTSTART's zone; each instance becomes an instant by RFC 5545 3.3.5), and an
//   instance named twice (an RDATE that is also an RRULE instance) appears once. An RDATE
//   PERIOD gives its instance its own end.
// - EXDATE removes the instance with the same instant; an EXDATE given as a date removes every
//   instance on that day, and in an all-day series an EXDATE given as a date-time removes its
//   day (its wall-clock day; a UTC one, the day in the window's floating zone).
// - EXRULE removes the instances of its rule from DTSTART. Without COUNT it removes DTSTART only
//   when DTSTART fits the rule's pattern (the rule is run from a start a whole number of
//   400-year calendar cycles earlier, which keeps every weekday, month day and period in step);
//   with COUNT, DTSTART is its first instance, as it is for RRULE.
// - Of several components of one type and UID without RECURRENCE-ID in a calendar object (the
//   revisions of one series), the series is the one with the highest SEQUENCE, then the latest
//   DTSTAMP, then the last in the text; the others are older revisions and are not listed.
// - A floating RDATE, EXDATE or RECURRENCE-ID in a series whose DTSTART is zoned or in UTC is
//   read in DTSTART's zone, as calendar servers read it.
// - A component of the same type and UID with a RECURRENCE-ID in the same calendar object
//   replaces the instance whose start has the same instant (not merely the same day), with its
//   own start, end and properties, wherever it moves it; a RECURRENCE-ID that is a date beside a
//   timed DTSTART, or a date-time beside an all-day one, names the first instance on its
//   wall-clock day as written (alike in every floating zone). Of two overrides of one instance
//   the one with the higher SEQUENCE wins, and the later one on a tie. An override of an
//   instance that EXDATE or EXRULE removes is not listed (the exclusion wins, RFC 5545 3.8.5.1),
//   nor is one that names no instance and has a lower SEQUENCE than the series (an older
//   revision's exception). Any other override that names no instance is still listed: it is a
//   component of the object, and dropping it would lose it.
// - RANGE=THISANDFUTURE on an override's RECURRENCE-ID carries its change of start (on the
//   wall clock when its start and the RECURRENCE-ID share a zone, as exact time otherwise), its
//   length and its properties to every later instance, up to the next such override.
// - An override without a master of its UID is listed alone, and so is one whose RECURRENCE-ID
//   cannot be read (by its own DTSTART; see the faults below).
// - An occurrence lies in the window by RFC 4791 9.9: an event with a length when
//   from < end and to > start; an event of no length when from <= start < to; a to-do by the
//   rows of DTSTART, DURATION, DUE, COMPLETED and CREATED there (a to-do with none of them lies
//   in every window).
// - Work is bounded by the window: the rules jump to the window, and instances before it are
//   not made one by one (under COUNT they are counted, in closed form or by calendar cycles).
// - `faults`, when given, receives a fault for each property that could not be read while
//   expanding, with its component, its property (nullptr when missing) and a reason that begins
//   with the property's name ("DTSTART: ..."). The component is then listed by its DTSTART
//   alone (a DTEND, DUE or DURATION that cannot be read leaves the default length; a DTSTART
//   that cannot be read leaves the component out).
// Where a stream stood after one of its occurrences: a stream made with it goes on just after that
// occurrence. It names the occurrence by its place in the order (its start, UID and SUMMARY, its
// series' place in the text and the instance it stands for), so it stays good for the same text
// read again, in another process too; against another text it resumes at the same place in the
// order.
struct LXICalendarOccurrencePosition {
    std::optional<std::chrono::sys_seconds> start; // absent: a to-do without DTSTART
    std::string uid;
    std::string summary;
    std::uint64_t series = 0;
    std::int32_t kind = 0;
    std::chrono::sys_seconds instance{};
};

namespace morvik::detail {
struct OccurrenceStreamState;
}

// Occurrences made one at a time, as they are asked for, in the order of occurrencesOfObject: an
// instance is read only once the reader reaches it, memory does not grow with the instances
// given, and a stream may run as long as its rules do (a window's `to` may lie at the end of
// time). The documents, objects and components it was made from must outlive it. Faults of the
// values it reads go to `faults` while it is made (it reads every component's values then, not
// later). A stream is moved, not copied.
class LXICalendarOccurrenceStream {
public:
    // The occurrences that lie in the window, by the rules of occurrencesOfObject, after
    // `after` when it is given.
    static LXICalendarOccurrenceStream
    inWindow(const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
             LXICalendarFaults* faults = nullptr,
             const std::optional<LXICalendarOccurrencePosition>& after = std::nullopt);
    // Those of several documents merged in one order (a tie is broken by the document's place
    // in the list); `faults`, when given, holds one list per document.
    static LXICalendarOccurrenceStream
    inWindow(const std::vector<const LXICalendar*>& documents,
             const LXICalendarOccurrenceWindow& window,
             std::vector<LXICalendarFaults>* faults = nullptr,
             const std::optional<LXICalendarOccurrencePosition>& after = std::nullopt);
    // Those of one master with its overrides, as occurrencesOfComponent gives them.
    static LXICalendarOccurrenceStream
    ofComponent(const std::shared_ptr<const LXICalendarComponent>& component,
                const std::vector<std::shared_ptr<const LXICalendarComponent>>& overrides,
                const LXICalendarTimeZoneResolver& resolver,
                const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults = nullptr,
                const std::optional<LXICalendarOccurrencePosition>& after = std::nullopt);
    // The occurrences that start at or after `from` (to-dos without DTSTART are left out),
    // earliest first, with no end; floating times and dates are read in `floatingZone`
    // (nullptr: UTC). `reading` is as a window's: strict, X-WR-TIMEZONE changes nothing.
    static LXICalendarOccurrenceStream
    startingFrom(const std::vector<const LXICalendar*>& documents, std::chrono::sys_seconds from,
                 std::shared_ptr<const LXICalendarTimeZone> floatingZone = nullptr,
                 std::vector<LXICalendarFaults>* faults = nullptr,
                 const std::optional<LXICalendarOccurrencePosition>& after = std::nullopt,
                 LXICalendarReading reading = LXICalendarReading::shown);
    // The occurrences that start before `before`, latest first, back to the earliest; with
    // `after`, those that come before that position (the one a stream of this kind last gave).
    // It reads back a stretch of time at a time, so its memory is that of one stretch.
    // `floatingZone` and `reading` are as for startingFrom.
    static LXICalendarOccurrenceStream
    startingBefore(const std::vector<const LXICalendar*>& documents,
                   std::chrono::sys_seconds before,
                   std::shared_ptr<const LXICalendarTimeZone> floatingZone = nullptr,
                   std::vector<LXICalendarFaults>* faults = nullptr,
                   const std::optional<LXICalendarOccurrencePosition>& after = std::nullopt,
                   LXICalendarReading reading = LXICalendarReading::shown);

    // The next occurrence, absent once there is none (and at every later call).
    std::optional<LXICalendarOccurrence> next();
    // The same into `into` (left as it was when there is none), so that a reader of many
    // reuses one occurrence's room; false once there is none.
    bool next(LXICalendarOccurrence& into);
    // The position of the occurrence next() gave last; absent before the first.
    std::optional<LXICalendarOccurrencePosition> position() const;

    LXICalendarOccurrenceStream(LXICalendarOccurrenceStream&&) noexcept;
    LXICalendarOccurrenceStream& operator=(LXICalendarOccurrenceStream&&) noexcept;
    ~LXICalendarOccurrenceStream();

private:
    friend class LXICalendarOccurrences;
    explicit LXICalendarOccurrenceStream(
        std::unique_ptr<morvik::detail::OccurrenceStreamState> state);
    std::unique_ptr<morvik::detail::OccurrenceStreamState> state_;
};

class LXICalendarOccurrences {
public:
    // The occurrences of one master component with the overrides given (components with a
    // RECURRENCE-ID and the same UID; others are ignored), sorted by start instant.
    static std::vector<LXICalendarOccurrence> occurrencesOfComponent(
        const std::shared_ptr<const LXICalendarComponent>& component,
        const std::vector<std::shared_ptr<const LXICalendarComponent>>& overrides,
        const LXICalendarTimeZoneResolver& resolver, const LXICalendarOccurrenceWindow& window,
        LXICalendarFaults* faults = nullptr);
    // Every VEVENT, VTODO and VJOURNAL directly inside the object, overrides matched by UID, sorted
    // by start instant (to-dos without a start last), then UID, then SUMMARY.
    static std::vector<LXICalendarOccurrence>
    occurrencesOfObject(const std::shared_ptr<const LXICalendarObject>& object,
                        const LXICalendarOccurrenceWindow& window,
                        LXICalendarFaults* faults = nullptr);
    // Every object of the document, merged in the same order. Each of these is the whole of an
    // LXICalendarOccurrenceStream; for a long window, read the stream instead.
    static std::vector<LXICalendarOccurrence>
    occurrencesOfDocument(const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
                          LXICalendarFaults* faults = nullptr);
    // The order of occurrencesOfObject.
    static void sortOccurrences(std::vector<LXICalendarOccurrence>& occurrences);
};
