// The names of values read from text: the property and parameter names of RFC 5545, RFC 5546 and
// RFC 7986, each held once as an immutable text that every value read with that name points to,
// and the readers' way to give a value such a name.
#pragma once

#include <morvik/LXICalendarValue.hpp>

#include <string_view>

namespace morvik::detail {

// The table's text equal to the name, exactly (names are case-sensitive); nullptr when the name
// is not one of them. The table is made once, thread-safely, on first use, and never freed, so
// a reference to one of its texts stays valid as long as the program runs.
const LXText* wellKnownName(std::string_view name);

// The absent name that a new value starts with; never freed.
const LXText& absentName();

// The document reader's and the head reader's way to name a value read from text.
struct ValueNameAccess {
    // A well-known name points into the table; any other name becomes the value's own. A value
    // that already has a name of its own has it assigned in place, as setName does.
    static void setNameAsRead(LXICalendarValue& value, std::string_view name);
};

} // namespace morvik::detail
