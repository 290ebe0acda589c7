// A property's parameters as its two storage fields hold them: the parameter text of its line as
// read (";NAME=VALUE...") until someone asks for the list, and the list from then on. A parsed
// tree holds hundreds of thousands of properties, and most of them are never asked for their
// parameters: they keep the text, which the writer copies as it stands, and never make a list.
#pragma once

#include <morvik/LXICalendarProperty.hpp>

#include "memory/NodeBlocks.hpp"
#include "memory/StorageAccess.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace morvik::detail {

// The parameter list once made, in a small block of its own, with the head text it was made
// from (0 for none): a writer on another thread may still be copying that text, so it is freed
// only with the block or by a change, where no const reader may run. A list made from the head
// lives in the block itself (`own`, which `parameters` points to and shares the block's
// ownership through), so that reaching it costs no more than an inline list did; a list handed
// in by setParameters or a copy is only held.
struct MadeList {
    LXList<LXICalendarParameter> parameters;
    std::uintptr_t headText = 0;
    std::vector<std::shared_ptr<LXICalendarParameter>> own;
};

// The head word of a property as loaded once, so that one look decides between the text and the
// list even while another thread makes the list. While the list is not made the word holds the
// address of the parameter text as read (0 for none), whose length is the property's other
// field; the text has a buffer of its own, or is drawn from a reading's node blocks beside the
// property, which the next-to-lowest bit of its address (free at its alignment) says. Once the
// list is made the word holds the address of its MadeList with the lowest bit (free in an
// aligned address) set, and the next one too when the list is the block's own. The head text is
// neither changed nor freed while const readers may use it, so a writer may copy it while
// another thread makes the list.
class PropertyHead {
public:
    explicit PropertyHead(const LXICalendarProperty& property,
                          std::memory_order order = std::memory_order_acquire)
        : property_(&property), word_(StorageAccess::head(property).load(order)) {}

    bool isListMade() const { return word_ & listMade; }
    // The parameter text as read; only while the list is not made.
    std::string_view textAsRead() const { return textAt(word_); }
    // Only once the list is made.
    MadeList& made() const {
        return *reinterpret_cast<MadeList*>(word_ & ~(listMade | listInBlock));
    }

    // Makes the list from the head text, once (under a lock: concurrent const readers may all
    // ask), and gives the head as it is then.
    static PropertyHead makeList(const LXICalendarProperty& property);
    // Holds a parameter text as read, for the list to be made from on first use. A reading
    // passes its node blocks for the text to be drawn from. Only where no const reader may run.
    static void keepTextAsRead(LXICalendarProperty& property, std::string_view parameterText,
                               NodeBlocks* blocks);
    // Adopts a list. Only where no const reader may run.
    static void setList(LXICalendarProperty& property, LXList<LXICalendarParameter> parameters);
    // Frees what the word holds (the head text, or the made list and its text) and leaves the
    // word as it is: the caller sets it or is the destructor. Only where no const reader may run.
    static void freeHeld(LXICalendarProperty& property);

private:
    static constexpr std::uintptr_t listMade = 1;
    static constexpr std::uintptr_t listInBlock = 2;
    static constexpr std::uintptr_t textInBlocks = 2;
    static constexpr std::size_t textAlignment = 4;

    std::string_view textAt(std::uintptr_t text) const {
        if (!text) return {};
        return {reinterpret_cast<const char*>(text & ~textInBlocks),
                StorageAccess::headLength(*property_)};
    }
    static std::uintptr_t newText(std::string_view text, NodeBlocks* blocks);
    static void freeText(std::uintptr_t text, std::size_t length);

    const LXICalendarProperty* property_;
    std::uintptr_t word_;
};

// The property's list, made on the first call.
inline const LXList<LXICalendarParameter>& parametersOf(const LXICalendarProperty& property) {
    PropertyHead head(property);
    if (!head.isListMade()) head = PropertyHead::makeList(property);
    return head.made().parameters;
}

// The document reader's way to keep the parameter text of a line it reads (see
// parametersWriteBackAsRead: only text that is written back as read may be kept).
inline void keepHeadAsRead(LXICalendarProperty& property, std::string_view parameterText,
                           NodeBlocks* blocks = nullptr) {
    PropertyHead::keepTextAsRead(property, parameterText, blocks);
}

// The bytes of the parameters as the property line writes them, not counting line breaks that
// grow into escapes.
std::size_t parametersSize(const LXICalendarProperty& property);

} // namespace morvik::detail
