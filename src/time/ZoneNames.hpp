// What the name in a TZID stands for when no VTIMEZONE of the calendar object defines it: a
// zone of the system's database under its IANA name, a vendor-prefixed name or a Windows name,
// and then the guesses real feeds need (Outlook, Exchange, Webex): numbered Windows names,
// Windows display names, CLDR's English zone names, fixed offsets, IANA names in another letter
// case and tzone://Microsoft/ names. The work is linear in the name's length.
#pragma once

#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include <string_view>

namespace morvik::detail {

// The zone and how it was found; unresolved for a name that none of them reads.
LXICalendarTimeZoneResolution zoneOfName(std::string_view tzid);

} // namespace morvik::detail
