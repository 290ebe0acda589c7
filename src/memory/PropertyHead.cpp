#include "memory/PropertyHead.hpp"

#include "format/HeadScan.hpp"
#include "memory/ParameterHead.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace morvik::detail {

namespace {

// One of a fixed set of mutexes, picked by the object's address: the lock under which a
// property's parameter list is made from its text, so that concurrent readers of one tree make
// it once. A small shared table costs nothing per property; two properties sharing a mutex only
// wait for each other for one list.
std::mutex& headMutexFor(const void* object) {
    static std::array<std::mutex, 64> mutexes;
    // Objects are at least 16 bytes apart: the bits below that say nothing.
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    return mutexes[(address >> 4) % mutexes.size()];
}

} // namespace

std::uintptr_t PropertyHead::newText(std::string_view text, NodeBlocks* blocks) {
    if (text.empty()) return 0;
    if (blocks) {
        auto* memory = static_cast<char*>(blocks->allocate(text.size(), textAlignment));
        std::memcpy(memory, text.data(), text.size());
        return reinterpret_cast<std::uintptr_t>(memory) | textInBlocks;
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(buffer.get(), text.data(), text.size());
    return reinterpret_cast<std::uintptr_t>(buffer.release());
}

void PropertyHead::freeText(std::uintptr_t text, std::size_t length) {
    if (text & textInBlocks)
        return NodeBlocks::release(reinterpret_cast<char*>(text & ~textInBlocks), length);
    // Taken back by the owner that made it, and freed as it goes.
    std::unique_ptr<char[]>{reinterpret_cast<char*>(text)};
}

PropertyHead PropertyHead::makeList(const LXICalendarProperty& property) {
    const std::lock_guard lock(headMutexFor(&property));
    PropertyHead head(property, std::memory_order_relaxed);
    if (head.isListMade()) return head;
    auto made = std::make_shared<MadeList>();
    const auto text = head.textAsRead();
    if (!text.empty()) appendParametersOf(made->own, HeadPieces(text));
    // The text stays with the list: a writer on another thread may be copying it now.
    made->headText = head.word_;
    // The list shares the block's ownership: the block stays as long as the list is held.
    made->parameters = LXList<LXICalendarParameter>(made, &made->own);
    head.word_ = reinterpret_cast<std::uintptr_t>(made.get()) | listMade | listInBlock;
    StorageAccess::head(property).store(head.word_, std::memory_order_release);
    return head;
}

void PropertyHead::keepTextAsRead(LXICalendarProperty& property, std::string_view parameterText,
                                  NodeBlocks* blocks) {
    std::uint32_t& length = StorageAccess::headLength(property);
    if (parameterText.size() > std::numeric_limits<std::uint32_t>::max()) {
        // Too long for the length field: read into the list at once.
        auto list = std::make_shared<std::vector<std::shared_ptr<LXICalendarParameter>>>();
        appendParametersOf(*list, HeadPieces(parameterText));
        return setList(property, std::move(list));
    }
    freeHeld(property);
    length = static_cast<std::uint32_t>(parameterText.size());
    StorageAccess::head(property).store(newText(parameterText, blocks), std::memory_order_release);
}

void PropertyHead::setList(LXICalendarProperty& property, LXList<LXICalendarParameter> parameters) {
    const PropertyHead head(property, std::memory_order_relaxed);
    if (head.isListMade() && !(head.word_ & listInBlock)) {
        MadeList& made = head.made();
        made.parameters = std::move(parameters);
        freeText(std::exchange(made.headText, 0), StorageAccess::headLength(property));
        return;
    }
    auto made = std::make_unique<MadeList>();
    made->parameters = std::move(parameters);
    freeHeld(property);
    StorageAccess::head(property).store(reinterpret_cast<std::uintptr_t>(made.release()) | listMade,
                                        std::memory_order_release);
}

void PropertyHead::freeHeld(LXICalendarProperty& property) {
    const PropertyHead head(property, std::memory_order_relaxed);
    const std::size_t length = StorageAccess::headLength(property);
    if (!head.isListMade()) return freeText(head.word_, length);
    MadeList* made = &head.made();
    freeText(std::exchange(made->headText, 0), length);
    if (!(head.word_ & listInBlock)) {
        // Taken back by the owner that made it, and freed as it goes.
        const std::unique_ptr<MadeList> owned(made);
        return;
    }
    // A block that holds its own list goes when the last holder of the list lets it go.
    const auto handle = std::move(made->parameters);
}

std::size_t parametersSize(const LXICalendarProperty& property) {
    const PropertyHead head(property);
    if (!head.isListMade()) return StorageAccess::headLength(property);
    std::size_t size = 0;
    auto length = [](const LXText& text) { return text ? text->size() : 0; };
    if (const auto& parameters = head.made().parameters)
        for (const auto& parameter : *parameters)
            size += parameter ? length(parameter->name()) + length(parameter->value()) + 2 : 1;
    return size;
}

} // namespace morvik::detail
