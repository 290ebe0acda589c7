#include "memory/ValueNames.hpp"

#include "format/Simd.hpp"
#include "memory/StorageAccess.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace morvik::detail {

namespace {

// Property names (RFC 5545 3.7 and 3.8, EXRULE of RFC 2445 that calendars still carry, RFC 7986
// 5) and parameter names (RFC 5545 3.2, RFC 7986 6). RFC 5546 uses these and adds none.
constexpr std::string_view names[] = {
    // calendar properties
    "CALSCALE", "METHOD", "PRODID", "VERSION",
    // descriptive
    "ATTACH", "CATEGORIES", "CLASS", "COMMENT", "DESCRIPTION", "GEO", "LOCATION",
    "PERCENT-COMPLETE", "PRIORITY", "RESOURCES", "STATUS", "SUMMARY",
    // date and time
    "COMPLETED", "DTEND", "DUE", "DTSTART", "DURATION", "FREEBUSY", "TRANSP",
    // time zones
    "TZID", "TZNAME", "TZOFFSETFROM", "TZOFFSETTO", "TZURL",
    // relationships
    "ATTENDEE", "CONTACT", "ORGANIZER", "RECURRENCE-ID", "RELATED-TO", "URL", "UID",
    // recurrence
    "EXDATE", "EXRULE", "RDATE", "RRULE",
    // alarms
    "ACTION", "REPEAT", "TRIGGER",
    // change management and miscellaneous
    "CREATED", "DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "REQUEST-STATUS",
    // RFC 7986
    "NAME", "REFRESH-INTERVAL", "SOURCE", "COLOR", "IMAGE", "CONFERENCE",
    // parameters (TZID is above)
    "ALTREP", "CN", "CUTYPE", "DELEGATED-FROM", "DELEGATED-TO", "DIR", "ENCODING", "FMTTYPE",
    "FBTYPE", "LANGUAGE", "MEMBER", "PARTSTAT", "RANGE", "RELATED", "RELTYPE", "ROLE", "RSVP",
    "SENT-BY", "VALUE", "DISPLAY", "EMAIL", "FEATURE", "LABEL"};

// An object made in place and never destroyed: the texts stay valid for values that other
// objects with static storage still hold when the program ends.
template <class T> union Kept {
    T object;
    constexpr Kept() : object() {}
    constexpr ~Kept() {}
};

// An open-addressed table of the names: slots hold an index + 1, 0 is an empty slot.
class NameTable {
public:
    NameTable() {
        for (std::size_t index = 0; index < std::size(names); ++index) {
            texts_[index] = std::string(names[index]);
            std::size_t slot = slotOf(names[index]);
            while (slots_[slot])
                slot = (slot + 1) % slots_.size();
            slots_[slot] = static_cast<std::uint8_t>(index + 1);
        }
    }

    const LXText* find(std::string_view name) const {
        for (std::size_t slot = slotOf(name); slots_[slot]; slot = (slot + 1) % slots_.size()) {
            const LXText& text = texts_[slots_[slot] - 1];
            if (text->size() == name.size() &&
                std::memcmp(text->data(), name.data(), name.size()) == 0)
                return &text;
        }
        return nullptr;
    }

private:
    static constexpr std::size_t slotBits = 8;

    // The first eight bytes and the length, mixed by two multiplications: names differ early or
    // in length, and this costs no loop over the name.
    static std::size_t slotOf(std::string_view name) {
        std::uint64_t word = 0;
        if (name.size() >= 8)
            word = loadEightBytes(name.data());
        else
            for (std::size_t index = 0; index < name.size(); ++index)
                word |= std::uint64_t(static_cast<unsigned char>(name[index])) << (8 * index);
        word = (word + name.size() * 0x9E3779B97F4A7C15ULL) * 0xFF51AFD7ED558CCDULL;
        return static_cast<std::size_t>(word >> (64 - slotBits));
    }

    std::array<LXText, std::size(names)> texts_;
    std::array<std::uint8_t, std::size_t{1} << slotBits> slots_{};
};

} // namespace

// The absent name, and the room for the table, made there in place on first use.
struct SharedNames {
    Kept<LXText> absent;
    alignas(NameTable) std::byte table[sharedNamesBytes - sizeof(Kept<LXText>)]{};
};
static_assert(sizeof(SharedNames) == sharedNamesBytes &&
                  sizeof(NameTable) <= sizeof(SharedNames::table),
              "the shared names outgrow their storage: raise sharedNamesBytes");

constinit SharedNames sharedNames;

const LXText* wellKnownName(std::string_view name) {
    // Made once, on first use; a function-local static is initialised thread-safely.
    static const bool made =
        (std::construct_at(reinterpret_cast<NameTable*>(sharedNames.table)), true);
    (void)made;
    return std::launder(reinterpret_cast<const NameTable*>(sharedNames.table))->find(name);
}

const LXText& absentName() {
    return sharedNames.absent.object;
}

namespace {
// Apart from the lookup, so that the lookup of a well-known name, nearly every name read, does
// not pay for setting up the string.
[[gnu::noinline]] void setOwnNameAsRead(const LXText*& own, std::string_view name) {
    setOwnName(own, std::string(name));
}
} // namespace

void setNameAsRead(LXICalendarValue& value, std::string_view name) {
    const LXText*& own = StorageAccess::name(value);
    if (isSharedName(own))
        if (const LXText* shared = wellKnownName(name)) {
            own = shared;
            return;
        }
    setOwnNameAsRead(own, name);
}

} // namespace morvik::detail
