// The parameters of a property line held as read: the text of the head after the name, kept in
// one string until someone asks for the parameter list, and read into that list the way the
// document reader reads a head.
#pragma once

#include <morvik/LXICalendarProperty.hpp>

#include "format/HeadScan.hpp"
#include "memory/NodeBlocks.hpp"

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace morvik::detail {

// The parameter text of a split head: from the ";" that ends the name to the end of the head;
// empty when the head has no parameters. The pieces must be views into one head.
std::string_view parameterTextOf(const HeadPieces& pieces);

// True when the parameters read from the pieces (all but the first) are written back as the
// exact text they were read from: no CR or LF in them (names lose those, values write them as
// ^n), and no piece without "=" but the empty one (a piece "X" is read as an empty parameter,
// which is written as nothing).
bool parametersWriteBackAsRead(const HeadPieces& pieces);

// Appends one parameter per piece after the first, in order: NAME=VALUE read as
// LXICalendarParameter::setString reads it with the name as it is written in a head, and a
// piece without "=" as a parameter with neither name nor value.
void appendParametersOf(std::vector<std::shared_ptr<LXICalendarParameter>>& list,
                        const HeadPieces& pieces);

// A property's parameter text as read, in one buffer of its own that holds its bytes alone: the
// property keeps the length beside the buffer's address (see LXICalendarProperty::head_). The
// buffer is aligned, so the address leaves its lowest bit free. 0 is the empty text. A reading
// passes its node blocks, and the text is drawn from them beside the nodes (the next bit of the
// address says so) instead of taking a heap block of its own; without blocks it comes from the
// heap. freeHeadText takes the length the text was made with.
std::uintptr_t newHeadText(std::string_view text, NodeBlocks* blocks = nullptr);
std::string_view headTextAt(std::uintptr_t address, std::size_t length);
void freeHeadText(std::uintptr_t address, std::size_t length);

// One of a fixed set of mutexes, picked by the object's address: the lock under which a
// property's parameter list is made from its text, so that concurrent readers of one tree make
// it once. A small shared table costs nothing per property; two properties sharing a mutex only
// wait for each other for one list.
std::mutex& headMutexFor(const void* object);

// The document reader's and the block writer's way into a property's head as read.
struct PropertyHeadAccess {
    // Keeps the parameter text for the list to be made from on first use (see
    // parametersWriteBackAsRead: only text that is written back as read may be kept).
    static void keepAsRead(LXICalendarProperty& property, std::string_view parameterText,
                           NodeBlocks* blocks = nullptr) {
        property.keepHeadAsRead(parameterText, blocks);
    }
    // The bytes of the parameters as the property line writes them, not counting line breaks
    // that grow into escapes.
    static std::size_t parametersSize(const LXICalendarProperty& property) {
        return property.parametersSizeEstimate();
    }
};

} // namespace morvik::detail
