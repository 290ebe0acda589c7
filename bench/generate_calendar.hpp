// Deterministic generator of realistic iCalendar text for the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvik_bench {

// One VCALENDAR of at least `bytes` bytes (it ends with the first event or to-do that reaches the
// size): VTIMEZONE blocks with STANDARD and DAYLIGHT rules, then events and to-dos with UID,
// DTSTAMP, DTSTART/DTEND (or DUE) in UTC and TZID forms, long DESCRIPTIONs with escapes and
// non-ASCII text, 3 to 10 ATTENDEE lines with quoted CN parameters, CATEGORIES, RRULE, EXDATE and
// VALARM blocks. Lines end with CR LF and are folded at 75 octets, as common producers write
// them. The same arguments give the same text on every machine.
std::string generateCalendar(std::size_t bytes, std::uint64_t seed = 20240101);

// BEGIN:VCALENDAR, `depth` nested X-NEST components each holding one property, and their END
// lines: the shape that makes recursive readers and writers overflow their stack.
std::string generateNestedCalendar(std::size_t depth);

} // namespace morvik_bench
