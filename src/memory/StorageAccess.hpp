// The private units' one way into the storage fields of values and properties, whose meaning
// they alone know: a value's name (memory/ValueNames) and a property's parameters
// (memory/PropertyHead).
#pragma once

#include <morvik/LXICalendarProperty.hpp>

#include <atomic>
#include <cstdint>

namespace morvik::detail {

struct StorageAccess {
    static const LXText*& name(LXICalendarValue& value) { return value.name_; }

    static std::uint32_t& headLength(LXICalendarProperty& property) { return property.headLength_; }
    static std::uint32_t headLength(const LXICalendarProperty& property) {
        return property.headLength_;
    }
    static std::atomic<std::uintptr_t>& head(const LXICalendarProperty& property) {
        return property.head_;
    }
};

// A parsed tree holds hundreds of thousands of values, so their size is kept: a value is its
// table pointer, its value text, one word for the name and its tag (64 bytes with libstdc++),
// and a property adds one word, its length field filling the four bytes after the tag (72).
static_assert(sizeof(void*) != 8 || sizeof(LXICalendarValue) ==
                                        2 * sizeof(void*) + sizeof(LXText) + sizeof(std::uint64_t));
static_assert(sizeof(void*) != 8 ||
              sizeof(LXICalendarProperty) == sizeof(LXICalendarValue) + sizeof(std::uintptr_t));

} // namespace morvik::detail
