// The checks of what a document's values say, beyond what reading it had to guess: values that do
// not read as their property's type, TZIDs that name no zone or whose zone was guessed, ends
// before starts, and recurrence bounds that do not fit their start.
#pragma once

#include <morvik/LXICalendar.hpp>

struct LXICalendarValueChecks {
    // Appends one fault for each case below, walking every calendar object of the document and
    // each component (its properties before its subcomponents). Each fault has the property
    // concerned, the line `lines` gives for it (0 when the property is not in it), the
    // property's unfolded line as its content line, and one of these reasons:
    //   a value that does not read as its property's type, the VALUE parameter taken into
    //   account: DTSTART, DTEND, DUE, RECURRENCE-ID (DATE or DATE-TIME), EXDATE, RDATE (lists;
    //   RDATE also PERIOD), DURATION, TRIGGER (DURATION, or a UTC DATE-TIME), COMPLETED, CREATED,
    //   DTSTAMP, LAST-MODIFIED (a UTC DATE-TIME), TZOFFSETFROM, TZOFFSETTO (UTC-OFFSET), RRULE,
    //   EXRULE (RECUR) ("NAME does not read as TYPE: reason, at byte N of the value");
    //   an RRULE or EXRULE that gives a rule part twice, read with the last one ("RRULE
    //   repeated rule part BYMINUTE: the last one is used, at byte N of the value");
    //   a TZID parameter that resolves to nothing for its calendar object ("TZID 'X' names no
    //   time zone: read as floating");
    //   a TZID whose zone was guessed (see LXICalendarTimeZoneSource), once per TZID of a
    //   calendar object, at its first property ("TZID '(UTC+01:00) Amsterdam, Berlin' read as
    //   Europe/Amsterdam (a display name)"; also "a numbered Windows name", "a CLDR zone name",
    //   "a fixed offset", "an IANA name in another letter case", "a tzone://Microsoft name");
    //   a DATE-TIME in the UTC form beside a TZID (DTSTART, DTEND, DUE, RECURRENCE-ID, EXDATE,
    //   RDATE), which is read as wall-clock time in the TZID's zone ("DTSTART is in the UTC form
    //   beside TZID 'America/New_York': read as wall-clock time in that zone");
    //   an event or to-do without RECURRENCE-ID that an older revision of its UID's series is
    //   (of several, the series has the highest SEQUENCE, then the latest DTSTAMP, then is the
    //   last), at its UID line, after the object's components ("an older revision of UID 'X':
    //   the VEVENT of SEQUENCE 2 and DTSTAMP 20240105T000000Z is the series, and this one is not
    //   listed");
    //   a DTEND or DUE whose instant lies before DTSTART's, floating times read in UTC, and a
    //   floating one beside a zoned one in that one's zone ("DTEND is before DTSTART"), at the
    //   DTEND or DUE line;
    //   a DURATION beside a DTEND or a DUE, at the DURATION line ("both DTEND and DURATION:
    //   DTEND is used", "both DUE and DURATION: only one of them may be given");
    //   an RRULE or EXRULE UNTIL whose form does not fit DTSTART (RFC 5545 3.3.10): a date with a
    //   DATE start, UTC with a UTC or zoned start, floating with a floating start, and UTC in a
    //   time-zone observance (STANDARD, DAYLIGHT), whose DTSTART is local by rule.
    // The tree is only read. Any depth of nesting is walked without recursion.
    static void appendFaults(const LXICalendar& document, LXICalendarFaults& faults,
                             const LXICalendarPropertyLines& lines = {});
};
