// The system's memory pages, and every decision about them in one place: when a text is backed
// by huge pages, when the pages of a text or of a node block are asked for ahead of writing
// them, when memory is left as it is because the process already holds it, and when the heap's
// free pages go back to the system after a large tree is freed. Only advice: where the system
// lacks a call, nothing happens.
//
// Huge pages are advised for one kind of text alone: one of 8 MiB and more whose room is
// reserved whole before it is filled front to back (a file read whole, a block written after a
// pass that measured it), where a few dozen faults take the place of many thousands; and for a
// list reserved and filled so (the occurrences of a window call) from the size of a huge page. A
// text whose room grows while it is written (a block with many children) is kept in ordinary pages
// asked for a window ahead (TextPagesAhead): its first write stays steady, where huge pages
// made it several times slower whenever the system first had to compact memory for them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvik::detail {

// ----- the system's calls -----

// True when the system page that holds the address is in memory; false when it is not, or where
// the system cannot tell. The address as a number: nothing at it is read.
bool isPageResident(std::uintptr_t address);

// Asks for the whole system pages inside [from, to) at once, as if written
// (MADV_POPULATE_WRITE, Linux 5.14 and later), instead of one page fault each; the pages the
// range only touches are left alone, since they may hold other allocations.
void populatePages(const void* from, const void* to);

// Advises huge pages for the whole system pages inside [from, to).
void adviseHugePages(const void* from, const void* to);

// ----- texts -----

// From this size on a text's pages are advised into huge pages or asked for ahead; below it
// they come one fault at a time.
constexpr std::size_t largeTextBytes = std::size_t{8} << 20;

// Reserves room for a text whose room is known before it is filled; from largeTextBytes on,
// advised into huge pages.
void reserveText(std::string& text, std::size_t capacity);

// Asks for the whole pages of text's room between the offsets from and to (clipped to its
// capacity) in one call; nothing when the range's last page is already resident (a buffer
// reused from the heap, whose page tables would be walked for nothing).
void populateText(std::string& text, std::size_t from, std::size_t to);

// Asks for the pages of a large text that grows as it is written a window ahead of the writing,
// in one call each. Called as the writing goes on; inline, as it is asked at every step.
class TextPagesAhead {
public:
    // The text is written from `start` on and expected to end near `projectedEnd`.
    void askAhead(std::string& text, std::size_t start, std::size_t projectedEnd) {
        if (text.capacity() - start < largeTextBytes) return;
        // Not before a window's worth is written: the first projections of the end are rough,
        // and pages asked for in a buffer that a better projection then replaces stay with the
        // heap.
        if (text.size() - start < window) return;
        if (text.data() != buffer_) {
            buffer_ = text.data();
            askedTo_ = 0;
        }
        if (text.size() + window / 2 < askedTo_) return;
        // Not beyond the projected end: pages asked for and never written would only add to the
        // memory the text holds.
        const std::size_t from = std::max(askedTo_, text.size());
        const std::size_t to = std::min(from + window, std::max(from, projectedEnd));
        populateText(text, from, to);
        askedTo_ = to;
    }

private:
    static constexpr std::size_t window = std::size_t{1} << 20;
    const char* buffer_ = nullptr;
    std::size_t askedTo_ = 0;
};

// ----- lists -----

// From this size, that of one huge page, the room of a list reserved whole before it is filled
// front to back is advised into huge pages.
constexpr std::size_t largeListBytes = std::size_t{2} << 20;

// Advises huge pages for [from, to), the room of a list just reserved whole and not yet written,
// when it is largeListBytes or more: a window call's list of a million occurrences is hundreds of
// megabytes, which otherwise come one fault at a time.
void adviseRoomFilledWhole(const void* from, const void* to);

// ----- node blocks -----

// Fresh memory of a large node block (taken from the system, its first page not yet in memory)
// is asked for this much at a time, in one call each, as the nodes reach it, instead of one
// page fault at a time; the window keeps what is asked for ahead of the nodes small. Memory that
// the process already holds (heap memory freed before) is left as it is: asking for it again
// would only cost time.
constexpr std::size_t freshBlockWindow = std::size_t{256} << 10;

// True when the memory at `start`, not yet written, came fresh from the system.
inline bool isFreshMemory(const void* start) {
    return !isPageResident(reinterpret_cast<std::uintptr_t>(start));
}

// Asks for the next window of fresh memory from `from` on, up to `end`; returns where what is
// asked for now ends.
char* populateFreshWindow(char* from, char* end);

// ----- memory given back -----

// The heap keeps the memory of freed node blocks, and of the strings and lists freed with their
// tree, for the next allocations; only the pages at its very top go back to the system by
// themselves. Its free pages are given back once a large tree is gone: when large node blocks
// of at least giveBackBlockBytes have gone, at most an eighth of what they held at their peak
// is left, and they held more than giveBackBlockBytes for long enough. Giving pages back costs
// about 1 ms per MiB of blocks (the trim in the free, and the system handing the pages out
// again, zeroed, to the next parse that needs them), so a tree must have been held
// giveBackAfterPerMiB per MiB of its blocks: a program that reads large calendars one after
// another and drops each soon (a parse loop, a conversion) keeps reusing the heap's memory as
// before, and one that holds a large tree for a while pays at most about a tenth of that while
// to give its memory back.
constexpr std::size_t giveBackBlockBytes = std::size_t{16} << 20;
constexpr std::chrono::nanoseconds giveBackAfterPerMiB = std::chrono::milliseconds{10};

// True when the large node blocks held fell from peakBytes to heldBytes far enough for their
// trees to be taken as gone.
constexpr bool areLargeTreesGone(std::size_t peakBytes, std::size_t heldBytes) {
    return heldBytes <= peakBytes / 8 && peakBytes - heldBytes >= giveBackBlockBytes;
}

// True when blocks that peaked at peakBytes, held for heldFor, are worth giving back.
constexpr bool wereHeldLongEnough(std::size_t peakBytes, std::chrono::nanoseconds heldFor) {
    return heldFor >= giveBackAfterPerMiB * static_cast<std::int64_t>(peakBytes >> 20);
}

// Gives the whole free pages of the heap back to the system (glibc's malloc_trim); where the
// heap has no such call, nothing happens.
void giveBackFreeHeapPages() noexcept;

} // namespace morvik::detail
