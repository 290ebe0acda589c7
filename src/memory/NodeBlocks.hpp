// Memory for the nodes a reading makes (properties, components, calendar objects), drawn from
// large blocks instead of one heap block each: a parse of many nodes takes its memory from the
// system a block at a time and gives a node back by counting it off its block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace morvik::detail {

// Hands out memory for nodes from blocks of its own, front to back, one block at a time; the
// blocks grow from a page up to a fixed largest size, so a small text takes little memory. A
// node's memory is given back through release(), from any thread, at any time, also after the
// NodeBlocks that handed it out is gone: every block counts the nodes in it that still live, and
// the block goes back to the system when the last of them is released and no NodeBlocks draws
// from it any longer. Memory of a released node is not handed out again.
// One NodeBlocks is used by one thread at a time; release() is safe from any thread.
class NodeBlocks {
public:
    // The first block fits a text of about this many bytes (from a page to the largest block).
    explicit NodeBlocks(std::size_t expectedTextBytes = 0) noexcept;
    ~NodeBlocks();
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;

    // Memory for bytes at the alignment (a power of two, at most that of max_align_t); throws
    // std::bad_alloc when the system has no more. Inline for a node that fits its page's rest.
    void* allocate(std::size_t bytes, std::size_t alignment) {
        const auto next = reinterpret_cast<std::uintptr_t>(next_);
        const auto end = reinterpret_cast<std::uintptr_t>(pageEnd_);
        const auto at = (next + alignment - 1) & ~(alignment - 1);
        if (checksMemory || alignment > alignof(std::max_align_t) || at > end || bytes > end - at ||
            !block_)
            return allocateTheLongWay(bytes, alignment);
        next_ += at + bytes - next;
        ++handedOut_;
        return next_ - bytes;
    }
    // While it lives, allocateHere() on this thread draws from the blocks (the one named before
    // is named again after it).
    class DrawnHere {
    public:
        explicit DrawnHere(NodeBlocks& blocks) noexcept : before_(drawnHere_) {
            drawnHere_ = &blocks;
        }
        ~DrawnHere() { drawnHere_ = before_; }
        DrawnHere(const DrawnHere&) = delete;
        DrawnHere& operator=(const DrawnHere&) = delete;

    private:
        NodeBlocks* before_;
    };
    // True while a NodeBlocks is drawn on this thread.
    static bool isDrawnHere() noexcept { return drawnHere_ != nullptr; }
    // allocate() of the NodeBlocks drawn on this thread; throws std::bad_alloc with none.
    static void* allocateHere(std::size_t bytes, std::size_t alignment) {
        if (!drawnHere_) throwBadAlloc();
        return drawnHere_->allocate(bytes, alignment);
    }

    // Gives back the bytes at memory that allocate() of any NodeBlocks handed out.
    static void release(void* memory, std::size_t bytes) noexcept;

    // The blocks of every NodeBlocks that are not yet given back to the system, for tests.
    static std::size_t blocksHeld() noexcept;

private:
    struct Block;
    // Under AddressSanitizer every node goes the long way, which marks its memory usable.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool checksMemory = true;
#elif defined(__has_feature)
    static constexpr bool checksMemory = __has_feature(address_sanitizer);
#else
    static constexpr bool checksMemory = false;
#endif
    static inline thread_local NodeBlocks* drawnHere_ = nullptr;

    [[noreturn]] static void throwBadAlloc();
    void* allocateTheLongWay(std::size_t bytes, std::size_t alignment);
    void startBlock(std::size_t bytes);
    void populateAhead() noexcept;
    void* allocateAlone(std::size_t bytes);
    void leaveBlock() noexcept;

    Block* block_ = nullptr;
    char* next_ = nullptr; // the next free byte of the current page
    char* pageEnd_ = nullptr;
    char* blockEnd_ = nullptr;
    char* populatedEnd_ = nullptr; // in a fresh block, the end of what was asked for; else null
    std::size_t handedOut_ = 0;    // nodes of the current block, settled when it is left
    std::size_t nextBlockBytes_;
};

// A standard allocator for std::allocate_shared, with no state of its own, so that the shared
// object's control block keeps nothing for it: it draws from the NodeBlocks that makeNode names
// on this thread, and gives memory back to whichever block it came from.
template <class T> class NodeAllocator {
public:
    using value_type = T;

    NodeAllocator() noexcept = default;
    template <class U> NodeAllocator(const NodeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(NodeBlocks::allocateHere(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        NodeBlocks::release(memory, count * sizeof(T));
    }

    template <class U> friend bool operator==(const NodeAllocator&, const NodeAllocator<U>&) {
        return true;
    }
};

// A new shared T made from the arguments, its memory and its control block in the blocks.
template <class T, class... Arguments>
std::shared_ptr<T> makeNode(NodeBlocks& blocks, Arguments&&... arguments) {
    const NodeBlocks::DrawnHere drawn(blocks);
    return std::allocate_shared<T>(NodeAllocator<T>(), std::forward<Arguments>(arguments)...);
}

} // namespace morvik::detail
