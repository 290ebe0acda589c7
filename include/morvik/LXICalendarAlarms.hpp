// The instants at which the VALARMs of events, to-dos and journal entries fire in a window of
// time (RFC 5545 3.6.6, with RFC 9074's acknowledgement, snoozing and alarm UIDs).
#pragma once

#include <morvik/LXICalendarOccurrences.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One firing of one VALARM.
struct LXICalendarAlarmOccurrence {
    // The VALARM itself; its properties (DESCRIPTION, ATTENDEE, PROXIMITY...) are read there.
    std::shared_ptr<const LXICalendarComponent> alarm;
    // The occurrence it belongs to: its component is the one that holds the alarm (an override
    // holds its own alarms in place of the master's). For an absolute trigger, which fires once
    // whatever the recurrence, it is the holder's own first instance.
    LXICalendarOccurrence occurrence;
    // ACTION as written; absent when there is none.
    LXText action;
    // When it fires: the trigger, or a repetition of it.
    std::chrono::sys_seconds trigger{};
    // 0 for the trigger itself, 1 to REPEAT for the repetitions DURATION apart.
    std::int64_t repetition = 0;
    // The alarm's UID, and for a snoozed alarm the UID of the alarm it snoozes
    // (RELATED-TO;RELTYPE=SNOOZE); absent when not given.
    LXText uid;
    LXText snoozes;
    // PROXIMITY as written: kept for the caller, not acted on.
    LXText proximity;
};

namespace morvik::detail {
struct AlarmStreamState;
}

// How alarms fire:
// - A TRIGGER duration is counted from the occurrence's start, or with RELATED=END from its end
//   (a to-do's DUE); a START-related trigger of a to-do without DTSTART does not fire. Days count
//   as 24 hours on the instant.
// - A TRIGGER with VALUE=DATE-TIME is a UTC instant; it fires once for the component that holds
//   it, not once per instance.
// - REPEAT with a positive DURATION adds that many firings, each DURATION after the one before;
//   REPEAT without DURATION (or the other way round) adds none.
// - ACKNOWLEDGED (a UTC instant) silences every firing at or before it; later ones still fire.
// - A firing lies in the window when from <= instant < to (RFC 4791 9.9); firings come in order
//   of their instants, ties in the order of the occurrences they belong to.
// - `faults`, when given, receives a fault for a TRIGGER, DURATION or ACKNOWLEDGED that
//   cannot be read ("TRIGGER: ..."); an alarm without a readable TRIGGER does not fire, one with
//   an unreadable DURATION (or a REPEAT that is not a number) fires without repetitions, an
//   unreadable ACKNOWLEDGED is ignored. Faults of the occurrences go there too.
// The occurrences are read as a stream (LXICalendarOccurrenceStream) over the window widened by
// the largest trigger offsets, so the work and memory follow the window, not the calendar; they
// keep the window's floating zone and reading (strict: X-WR-TIMEZONE changes nothing).
class LXICalendarAlarmStream {
public:
    static LXICalendarAlarmStream inWindow(const std::vector<const LXICalendar*>& documents,
                                           const LXICalendarOccurrenceWindow& window,
                                           LXICalendarFaults* faults = nullptr);
    // The next firing, absent once there is none (and at every later call).
    std::optional<LXICalendarAlarmOccurrence> next();

    LXICalendarAlarmStream(LXICalendarAlarmStream&&) noexcept;
    LXICalendarAlarmStream& operator=(LXICalendarAlarmStream&&) noexcept;
    ~LXICalendarAlarmStream();

private:
    explicit LXICalendarAlarmStream(std::unique_ptr<morvik::detail::AlarmStreamState> state);
    std::unique_ptr<morvik::detail::AlarmStreamState> state_;
};

class LXICalendarAlarms {
public:
    // Every firing of the document's alarms in the window: the whole of an
    // LXICalendarAlarmStream.
    static std::vector<LXICalendarAlarmOccurrence>
    alarmsOfDocument(const LXICalendar& document, const LXICalendarOccurrenceWindow& window,
                     LXICalendarFaults* faults = nullptr);
};
