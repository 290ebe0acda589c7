// The names of values: the property and parameter names of RFC 5545, RFC 5546 and RFC 7986, each
// held once as an immutable text that every value read with that name points to, and the rule
// that tells such a shared text from a name of a value's own, which the value makes and frees.
#pragma once

#include <morvik/LXICalendarValue.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace morvik::detail {

// The table's text equal to the name, exactly (names are case-sensitive); nullptr when the name
// is not one of them. The table is made once, thread-safely, on first use, and never freed, so
// a reference to one of its texts stays valid as long as the program runs.
const LXText* wellKnownName(std::string_view name);

// The absent name that a new value starts with; never freed.
const LXText& absentName();

// Every shared text (the absent name and the table's) lies in one stretch of static storage of
// this many bytes, which is never freed; a value's own name is made on the heap, so it never
// lies there.
struct SharedNames;
extern SharedNames sharedNames;
inline constexpr std::size_t sharedNamesBytes = 4096;

inline bool isSharedName(const LXText* name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name);
    return address - reinterpret_cast<std::uintptr_t>(&sharedNames) < sharedNamesBytes;
}

// A value's name field points at its text; these make, copy and free it. A shared text is never
// changed or freed; a name of the value's own is assigned in place and freed with the value.

template <class Text> const LXText* newOwnName(Text&& text) {
    return std::make_unique<LXText>(std::forward<Text>(text)).release();
}
// The name a copy starts with: the same text when it is shared, a copy of its own otherwise.
inline const LXText* copiedName(const LXText* name) {
    return isSharedName(name) ? name : newOwnName(*name);
}
// Gives the name the text: in place when it is the value's own, as a new own name otherwise.
template <class Text> void setOwnName(const LXText*& name, Text&& text) {
    if (isSharedName(name))
        name = newOwnName(std::forward<Text>(text));
    else
        *const_cast<LXText*>(name) = std::forward<Text>(text);
}
// What an assignment does: an own name takes the other's text in place; otherwise the other's
// is shared, or copied when it is the other value's own.
inline void assignName(const LXText*& name, const LXText* other) {
    if (!isSharedName(name) || !isSharedName(other))
        setOwnName(name, *other);
    else
        name = other;
}
// Frees the name when it is the value's own.
inline void freeName(const LXText* name) noexcept {
    // Taken back by the owner that made it, and freed as it goes.
    if (!isSharedName(name)) std::unique_ptr<LXText>{const_cast<LXText*>(name)};
}

// The document reader's and the head reader's way to name a value read from text: a well-known
// name points into the table; any other name becomes the value's own. A value that already has
// a name of its own has it assigned in place, as setName does.
void setNameAsRead(LXICalendarValue& value, std::string_view name);

} // namespace morvik::detail
