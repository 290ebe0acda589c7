// Why and where the text of a typed value was refused.
#pragma once

#include <cstddef>
#include <string_view>

// Filled in by the typed readers when they refuse a text. The reason is a fixed English phrase
// that lives as long as the program; the position is the byte offset in the value text where
// the fault was found (the text's length when it ends too early).
struct LXICalendarValueError {
    std::string_view reason;
    std::size_t position = 0;
};
