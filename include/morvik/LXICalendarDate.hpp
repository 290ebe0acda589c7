// The two text forms of a date: UTC (19970714T173000Z) and local (1997-07-14 19:30:00).
#pragma once

#include <morvik/LXICalendarTypes.hpp>

// The UTC form, 16 characters, of the date cut down to its second.
std::string descriptionICalendar(LXDate date);
// Reads exactly the UTC form (8 digits, "T", 6 digits, "Z"); fields must be in range and the day
// must exist; hour 24 means hour 00 of the same day. Absent for any other text.
std::optional<LXDate> dateWithICalendarString(const LXText& text);
// The local form, 19 characters, in the process's local time zone (TZ), cut down to its second.
std::string descriptionISO8601(LXDate date);
// Reads exactly the local form as wall-clock time in the process's local time zone. Absent for
// any other text.
std::optional<LXDate> dateWithICalendarISO8601(const LXText& text);
