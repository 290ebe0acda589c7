// The checks of a read document against the rules of iCalendar: RFC 5545 (with the names of
// RFC 7986, 9073, 9074, 7529 and 6638 known) and, for a calendar with a METHOD, the restrictions
// of RFC 5546. The rules are tables (src/checks/Rules.cpp); each fault names its rule.
#pragma once

#include <morvik/LXICalendar.hpp>

struct LXICalendarValueChecks {
    // Appends one fault for each rule broken, walking every calendar object of the document and
    // each component (its properties before its subcomponents), then what holds across a
    // calendar object's components. Each fault has a severity (an error breaks a MUST, a
    // warning is a SHOULD), a code, the section of its rule, and the line `lines` gives for the
    // property concerned (with its unfolded line as content line and the property) or for the
    // component's BEGIN (with "BEGIN:TYPE" and the component); 0 when it is not in `lines`. The
    // codes:
    //   missing-property, repeated-property, exclusive-properties, missing-companion (DURATION
    //   and REPEAT of a VALARM, DURATION of a VTODO without DTSTART), missing-observance: what a
    //   component holds, VALARM by its ACTION; a VCALENDAR's VERSION and PRODID count as missing
    //   when `lines` is given and does not hold them (the reader's defaults fill them in);
    //   invalid-value ("NAME does not read as TYPE: reason, at byte N of the value"),
    //   empty-value, value-not-allowed (a VALUE the property does not take), invalid-token (an
    //   enumerated property or parameter value, per component where the RFC says so),
    //   invalid-name (a property, parameter or component name that is neither an iana-token nor
    //   an x-name), repeated-rule-part (a warning: the last one is used);
    //   date-without-value, end-type-mismatch (DTEND or DUE of another type than DTSTART),
    //   date-duration (a DATE start with a DURATION of hours), end-before-start (floating times
    //   read in UTC alike), until-form (an UNTIL that does not fit DTSTART, or not in UTC in an
    //   observance), observance-local-time (an observance's DTSTART or RDATE that is not a
    //   local DATE-TIME), recurrence-id-form (of another form than its series' DTSTART);
    //   unknown-tzid (resolves to nothing: read as floating), guessed-tzid (a warning, once per
    //   TZID of a calendar object, at its first property: its zone was guessed, see
    //   LXICalendarTimeZoneSource; "TZID '(UTC+01:00) Amsterdam, Berlin' read as
    //   Europe/Amsterdam (a display name)"), utc-time-with-tzid (a warning: a DATE-TIME in the
    //   UTC form beside a TZID, read as wall-clock time in the TZID's zone), missing-vtimezone
    //   (resolves, but the calendar object has no VTIMEZONE of it; at its first use),
    //   duplicate-tzid,
    //   duplicate-uid (a second event, to-do or journal entry of one UID without RECURRENCE-ID,
    //   at its UID line), older-revision (a warning, at the UID line of each event or to-do
    //   that is not its UID's series, which has the highest SEQUENCE, then the latest DTSTAMP,
    //   then is the last: "an older revision of UID 'X': the VEVENT of SEQUENCE 2 and DTSTAMP
    //   20240105T000000Z is the series, and this one is not listed"),
    //   duplicate-override (a second override of one instance);
    //   method-missing-property, method-repeated-property, method-forbidden-property;
    //   not-vcalendar (a top-level block of another type), empty-calendar (a warning: a
    //   VCALENDAR without components), no-calendar (no calendar object at all; line 0).
    // The tree is only read. Any depth of nesting is walked without recursion.
    static void appendFaults(const LXICalendar& document, LXICalendarFaults& faults,
                             const LXICalendarPropertyLines& lines = {});
};
