#include "memory/NodeBlocks.hpp"

#include "platform/Pages.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// Under AddressSanitizer the memory of a block that is not handed out, or given back, is marked
// unusable, so that a use of a node after its release is still found.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVIK_NODE_BLOCKS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORVIK_NODE_BLOCKS_ASAN 1
#endif
#if defined(MORVIK_NODE_BLOCKS_ASAN)
#include <sanitizer/asan_interface.h>
#define MORVIK_NODE_UNUSABLE(memory, bytes) ASAN_POISON_MEMORY_REGION(memory, bytes)
#define MORVIK_NODE_USABLE(memory, bytes) ASAN_UNPOISON_MEMORY_REGION(memory, bytes)
#else
#define MORVIK_NODE_UNUSABLE(memory, bytes) ((void)(memory), (void)(bytes))
#define MORVIK_NODE_USABLE(memory, bytes) ((void)(memory), (void)(bytes))
#endif

namespace morvik::detail {

namespace {

// A block is made of pages of this size, each starting with the address of its block, so that
// the block of any node is found from the node's address alone (the page it lies in). Not the
// system's page size: only the unit of this layout.
constexpr std::size_t pageBytes = 4096;
constexpr std::size_t largestBlockBytes = std::size_t{1} << 20;
constexpr std::size_t headerBytes = alignof(std::max_align_t);

// A block's count starts this high while a NodeBlocks draws from it: the nodes it hands out are
// counted there and settled once, when it leaves the block, so handing out a node costs no
// atomic operation, and releases before that never bring the count to zero.
constexpr std::size_t drawing = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);

std::atomic<std::size_t> blocksInUse{0};

// The bytes of the large blocks not yet freed, the most they held since the heap last gave its
// free pages back or was found not worth it, and since when they hold more than
// giveBackBlockBytes; the heap's free pages are given back when the trees that held them are
// gone (see areLargeTreesGone and wereHeldLongEnough).
class LargeBlockTally {
public:
    static void taken(std::size_t bytes) noexcept {
        const std::size_t held = held_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        if (held - bytes < giveBackBlockBytes && held >= giveBackBlockBytes)
            largeSince_.store(now(), std::memory_order_relaxed);
        std::size_t peak = peak_.load(std::memory_order_relaxed);
        while (held > peak && !peak_.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
        }
    }

    // Called after the block's memory went back to the heap, so that the heap's free pages then
    // include it. Of the threads that free blocks at once, the one that moves the peak down to
    // what is held decides. The strings and lists of a tree's last nodes are freed after most of
    // its blocks, so when the pages were given back with some blocks left, they are given back
    // once more when the last of them goes.
    static void freed(std::size_t bytes) noexcept {
        const std::size_t held = held_.fetch_sub(bytes, std::memory_order_relaxed) - bytes;
        std::size_t peak = peak_.load(std::memory_order_relaxed);
        if (areLargeTreesGone(peak, held) &&
            peak_.compare_exchange_strong(peak, held, std::memory_order_relaxed)) {
            const std::chrono::nanoseconds heldFor{now() -
                                                   largeSince_.load(std::memory_order_relaxed)};
            if (held >= giveBackBlockBytes) largeSince_.store(now(), std::memory_order_relaxed);
            if (!wereHeldLongEnough(peak, heldFor)) return;
            if (held != 0) giveBackAgainWhenEmpty_.store(true, std::memory_order_relaxed);
            giveBackFreeHeapPages();
        } else if (held == 0 &&
                   giveBackAgainWhenEmpty_.exchange(false, std::memory_order_relaxed)) {
            giveBackFreeHeapPages();
        }
    }

private:
    static std::int64_t now() noexcept {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static inline std::atomic<std::size_t> held_{0};
    static inline std::atomic<std::size_t> peak_{0};
    static inline std::atomic<std::int64_t> largeSince_{0};
    static inline std::atomic<bool> giveBackAgainWhenEmpty_{false};
};

// The memory of one block, from the heap, given back when it goes. A large block is taken a page
// larger and aligned inside, rather than asked for aligned: an aligned request leaves the heap
// small pieces before and after it, which small objects then fill, so that the block, once
// freed, is not merged back and a later parse takes fresh memory for its blocks (a file read
// again and again peaked 6 to 40 MB higher so). A small block is asked for aligned, wasting no
// page.
class BlockMemory {
public:
    static constexpr std::size_t large = std::size_t{64} << 10;

    // Throws std::bad_alloc when the system has no more.
    explicit BlockMemory(std::size_t bytes)
        : taken_(bytes < large ? std::aligned_alloc(pageBytes, bytes)
                               : std::malloc(bytes + pageBytes)),
          bytes_(bytes) {
        if (!taken_) throw std::bad_alloc();
        const auto address = reinterpret_cast<std::uintptr_t>(taken_);
        start_ = static_cast<char*>(taken_) + (pageBytes - address % pageBytes) % pageBytes;
        if (bytes_ >= large) LargeBlockTally::taken(bytes_);
    }
    ~BlockMemory() {
        if (!taken_) return;
        std::free(taken_);
        if (bytes_ >= large) LargeBlockTally::freed(bytes_);
    }
    BlockMemory(BlockMemory&& other) noexcept
        : taken_(std::exchange(other.taken_, nullptr)), start_(other.start_), bytes_(other.bytes_) {
    }
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;
    BlockMemory& operator=(BlockMemory&&) = delete;

    char* start() const { return start_; }

private:
    void* taken_;
    char* start_;
    std::size_t bytes_;
};

// True for a large block whose memory came fresh from the system, whose pages are then asked for
// ahead of the nodes (see freshBlockWindow). Asked before anything is written to it.
bool isFresh(const char* start, std::size_t bytes) {
    return bytes >= BlockMemory::large && isFreshMemory(start);
}

char* alignUp(char* at, std::size_t alignment) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return at + ((alignment - address % alignment) % alignment);
}

} // namespace

// Sits after the first page's header: the live nodes of the block (plus `drawing` while a
// NodeBlocks draws from it) and the block's memory, which goes with the last of them.
struct NodeBlocks::Block {
    std::atomic<std::size_t> holds;
    BlockMemory memory;

    Block(std::size_t initialHolds, BlockMemory&& blockMemory) noexcept
        : holds(initialHolds), memory(std::move(blockMemory)) {}

    // Where the nodes of the first page start: after its header and the Block.
    static constexpr std::size_t firstNode() {
        return headerBytes + (sizeof(Block) + headerBytes - 1) / headerBytes * headerBytes;
    }

    // A new block of bytes (a multiple of pageBytes), itself after its first page's header;
    // fresh (when asked for) tells whether its memory came fresh from the system.
    static Block* create(std::size_t bytes, std::size_t holds, bool* fresh = nullptr) {
        BlockMemory memory(bytes);
        char* start = memory.start();
        if (fresh) *fresh = isFresh(start, bytes);
        auto* block = reinterpret_cast<Block*>(start + headerBytes);
        *reinterpret_cast<Block**>(start) = block;
        std::construct_at(block, holds, std::move(memory));
        MORVIK_NODE_UNUSABLE(start + firstNode(), bytes - firstNode());
        blocksInUse.fetch_add(1, std::memory_order_relaxed);
        return block;
    }

    static Block* of(const void* node) {
        static_assert(alignof(Block) <= headerBytes && firstNode() < pageBytes / 2);
        const auto page = reinterpret_cast<std::uintptr_t>(node) & ~(pageBytes - 1);
        return *reinterpret_cast<Block* const*>(page);
    }

    // Takes count off the block's holds and frees the block when none is left.
    static void drop(Block* block, std::size_t count) noexcept {
        if (block->holds.fetch_sub(count, std::memory_order_acq_rel) != count) return;
        auto memory = std::move(block->memory);
        std::destroy_at(block);
        blocksInUse.fetch_sub(1, std::memory_order_relaxed);
    }
};

namespace {

constexpr std::size_t firstBlockBytes(std::size_t expectedTextBytes) {
    // The nodes of a parsed text take about one and a half times its size.
    const std::size_t nodeBytes = expectedTextBytes + expectedTextBytes / 2;
    return std::clamp(std::bit_ceil(std::max(nodeBytes, pageBytes)), pageBytes, largestBlockBytes);
}

} // namespace

NodeBlocks::NodeBlocks(std::size_t expectedTextBytes) noexcept
    : nextBlockBytes_(firstBlockBytes(std::min(expectedTextBytes, largestBlockBytes))) {}

NodeBlocks::~NodeBlocks() {
    leaveBlock();
}

void* NodeBlocks::allocateTheLongWay(std::size_t bytes, std::size_t alignment) {
    if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
    if (bytes > pageBytes - Block::firstNode()) return allocateAlone(bytes);
    char* at = alignUp(next_, alignment);
    if (!block_ || at + bytes > pageEnd_) {
        if (pageEnd_ == blockEnd_) {
            startBlock(nextBlockBytes_);
        } else {
            MORVIK_NODE_USABLE(pageEnd_, headerBytes);
            *reinterpret_cast<Block**>(pageEnd_) = block_;
            next_ = pageEnd_ + headerBytes;
            pageEnd_ += pageBytes;
            if (populatedEnd_ && pageEnd_ > populatedEnd_) populateAhead();
        }
        at = alignUp(next_, alignment);
    }
    next_ = at + bytes;
    MORVIK_NODE_USABLE(at, bytes);
    ++handedOut_;
    return at;
}

void NodeBlocks::throwBadAlloc() {
    throw std::bad_alloc();
}

void NodeBlocks::release(void* memory, std::size_t bytes) noexcept {
    if (!memory) return;
    MORVIK_NODE_UNUSABLE(memory, bytes);
    Block::drop(Block::of(memory), 1);
}

std::size_t NodeBlocks::blocksHeld() noexcept {
    return blocksInUse.load(std::memory_order_relaxed);
}

void NodeBlocks::startBlock(std::size_t bytes) {
    bool fresh = false;
    auto* block = Block::create(bytes, drawing, &fresh);
    leaveBlock();
    block_ = block;
    handedOut_ = 0;
    auto* start = reinterpret_cast<char*>(block) - headerBytes;
    next_ = start + Block::firstNode();
    pageEnd_ = start + pageBytes;
    blockEnd_ = start + bytes;
    nextBlockBytes_ = std::min(bytes * 2, largestBlockBytes);
    populatedEnd_ = fresh ? start : nullptr;
    if (populatedEnd_) populateAhead();
}

void NodeBlocks::populateAhead() noexcept {
    populatedEnd_ = populateFreshWindow(populatedEnd_, blockEnd_);
}

// A node too large for a page gets a block of its own, which it alone holds.
void* NodeBlocks::allocateAlone(std::size_t bytes) {
    const std::size_t total = (Block::firstNode() + bytes + pageBytes - 1) & ~(pageBytes - 1);
    if (total < bytes) throw std::bad_alloc();
    auto* memory =
        reinterpret_cast<char*>(Block::create(total, 1)) - headerBytes + Block::firstNode();
    MORVIK_NODE_USABLE(memory, bytes);
    return memory;
}

void NodeBlocks::leaveBlock() noexcept {
    if (!block_) return;
    Block::drop(block_, drawing - handedOut_);
    block_ = nullptr;
}

} // namespace morvik::detail
