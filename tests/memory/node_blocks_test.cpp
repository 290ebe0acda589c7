// The blocks that hold a parsed tree's nodes: memory handed out aligned and apart, every block
// given back when its last node goes (a node kept after its tree, a tree edited or freed on
// another thread, a node whose construction throws), and large nodes in blocks of their own.
#include <morvik/morvik.hpp>

#include "memory/NodeBlocks.hpp"
#include "platform/Pages.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using morvik::detail::makeNode;
using morvik::detail::NodeBlocks;

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

// The allocations this program may still make before operator new throws; negative: no limit.
std::atomic<long> allocationsBeforeFailure{-1};
} // namespace

// Not inlined: where a tool (valgrind) puts its own operator new in place of this one, the
// program's deletes must reach the tool's operator delete too, not free() directly.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
    if (allocationsBeforeFailure.load(std::memory_order_relaxed) >= 0 &&
        allocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(bytes ? bytes : 1)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// A calendar of the given number of events, each with a few properties.
std::string calendarOf(int events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Blocks//EN\r\n";
    for (int event = 0; event < events; ++event)
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(event) + "\r\nSUMMARY:Meeting number " +
                std::to_string(event) +
                "\r\nATTENDEE;CN=\"Doe, Jane\":mailto:jane@example.com\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

std::shared_ptr<LXICalendar> parsed(const std::string& text) {
    auto document = std::make_shared<LXICalendar>();
    document->parseWithString(text);
    return document;
}

TEST(NodeBlocks, HandsOutAlignedMemoryThatNoOtherAllocationOverlaps) {
    const std::size_t before = NodeBlocks::blocksHeld();
    struct Case {
        std::size_t bytes, alignment;
    };
    // Sizes around a node's, odd ones, ones that just fit a page, and ones too large for one.
    const Case cases[] = {{136, 8},  {1, 1},     {24, 16},  {7, 2},    {4064, 8},
                          {4065, 8}, {5000, 16}, {100, 16}, {3000, 8}, {70000, 8}};
    std::vector<std::pair<unsigned char*, std::size_t>> given;
    {
        NodeBlocks blocks;
        for (int round = 0; round < 50; ++round)
            for (std::size_t index = 0; index < std::size(cases); ++index) {
                const auto& c = cases[index];
                auto* memory = static_cast<unsigned char*>(blocks.allocate(c.bytes, c.alignment));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % c.alignment, 0u);
                std::memset(memory, static_cast<int>(given.size() % 251), c.bytes);
                given.emplace_back(memory, c.bytes);
            }
    }
    for (std::size_t index = 0; index < given.size(); ++index) {
        const auto [memory, bytes] = given[index];
        const auto fill = static_cast<unsigned char>(index % 251);
        for (std::size_t at = 0; at < bytes; ++at)
            ASSERT_EQ(memory[at], fill) << "allocation " << index << " overwritten at " << at;
    }
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    for (const auto& [memory, bytes] : given)
        NodeBlocks::release(memory, bytes);
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

TEST(NodeBlocks, RefusesAnAlignmentBeyondTheLargestFundamentalOne) {
    NodeBlocks blocks;
    EXPECT_THROW(blocks.allocate(64, 2 * alignof(std::max_align_t)), std::bad_alloc);
    EXPECT_THROW(NodeBlocks::allocateHere(64, 8), std::bad_alloc); // none drawn on this thread
}

TEST(NodeBlocks, GivesBackTheBlockOfANodeWhoseConstructionThrows) {
    struct Throws {
        Throws() { throw std::runtime_error("refused"); }
    };
    const std::size_t before = NodeBlocks::blocksHeld();
    {
        NodeBlocks blocks;
        EXPECT_THROW(makeNode<Throws>(blocks), std::runtime_error);
    }
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

// False where a tool (valgrind) puts its own operator new in place of this program's.
bool programsOperatorNewIsInUse() {
    allocationsBeforeFailure = 1000000;
    auto probe = std::make_shared<LXICalendar>();
    const bool replaced = allocationsBeforeFailure != 1000000;
    allocationsBeforeFailure = -1;
    return replaced;
}

// Memory that runs out at any point of a parse: the exception leaves the parse, and the partly
// built tree, once dropped, gives back every block (and, under AddressSanitizer's leak check,
// every heap block).
TEST(NodeBlocks, GivesBackEveryBlockOfAParseThatRunsOutOfMemoryHalfWay) {
    const LXText text = calendarOf(40);
    if (!programsOperatorNewIsInUse())
        GTEST_SKIP() << "this program's operator new is not in use (valgrind?)";
    const std::size_t before = NodeBlocks::blocksHeld();
    int failedParses = 0;
    for (long failAt = 0;; ++failAt) {
        auto document = std::make_shared<LXICalendar>();
        bool failed = false;
        allocationsBeforeFailure = failAt;
        try {
            document->parseWithString(text);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        allocationsBeforeFailure = -1;
        if (!failed) {
            EXPECT_EQ(document->objectAtIndex(0)->components()->size(), 40u);
            break;
        }
        ++failedParses;
        document.reset();
        ASSERT_EQ(NodeBlocks::blocksHeld(), before) << "failing at allocation " << failAt;
    }
    EXPECT_GT(failedParses, 20);
}

TEST(NodeBlocks, GivesBackEveryBlockOfAParsedTreeWhenItIsFreed) {
    const std::size_t before = NodeBlocks::blocksHeld();
    auto document = parsed(calendarOf(20000)); // about 2 MiB of text: many blocks
    EXPECT_GT(NodeBlocks::blocksHeld(), before + 2);
    ASSERT_EQ(document->objectAtIndex(0)->components()->size(), 20000u);
    document.reset();
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

// The bytes of this process that are resident now; nothing where /proc is absent.
std::optional<std::size_t> residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0, residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return std::nullopt;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A large tree held for a while, once freed, leaves the process with about the memory it had
// before the tree was read: the heap's free pages go back to the system, those of the node
// blocks and those of the strings and lists freed with them.
TEST(NodeBlocks, GivesTheMemoryOfALargeTreeHeldForAWhileBackToTheSystemWhenItIsFreed) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the heap gives its free pages back only with glibc";
#endif
    if (underAddressSanitizer || !programsOperatorNewIsInUse())
        GTEST_SKIP() << "the heap is a tool's (AddressSanitizer, valgrind)";
    const std::string text = calendarOf(120000); // about 14 MB
    const auto before = residentBytes();
    if (!before) GTEST_SKIP() << "no /proc/self/statm to read the resident memory from";
    auto document = parsed(text);
    const std::size_t parsedBytes = *residentBytes() - *before;
    ASSERT_GT(parsedBytes, std::size_t{40} << 20);
    // Held as long as the blocks of a tree of parsedBytes would need, more than these hold.
    std::this_thread::sleep_for(morvik::detail::giveBackAfterPerMiB * (parsedBytes >> 20));
    document.reset();
    EXPECT_LT(*residentBytes(), *before + parsedBytes / 8)
        << "resident before the parse " << (*before >> 20) << " MiB, with the tree "
        << ((*before + parsedBytes) >> 20) << " MiB";
}

TEST(NodeBlocks, KeepsANodeAfterItsTreeAndGivesItsBlockBackWithIt) {
    const std::size_t before = NodeBlocks::blocksHeld();
    auto document = parsed(calendarOf(3));
    auto event = document->objectAtIndex(0)->componentAtIndex(2);
    auto summary = event->propertyForName("SUMMARY");
    // Its parameter text as read is drawn from the blocks too, and read after the tree is gone.
    auto attendee = event->propertyForName("ATTENDEE");
    document.reset();
    event.reset();
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    EXPECT_EQ(summary->value(), "Meeting number 2");
    EXPECT_EQ(attendee->description(), "ATTENDEE;CN=\"Doe, Jane\":mailto:jane@example.com\r\n");
    EXPECT_EQ(attendee->parameterValueForName(std::string("CN")), "\"Doe, Jane\"");
    summary.reset();
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    attendee.reset();
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

// A read component's lists are drawn from the blocks with it: a list kept after its tree still
// works, and keeps its block until it goes.
TEST(NodeBlocks, KeepsAComponentsListsAfterItsTreeAndGivesTheirBlockBackWithThem) {
    const std::size_t before = NodeBlocks::blocksHeld();
    auto document = parsed(calendarOf(3));
    auto object = document->objectAtIndex(0);
    auto events = object->components();
    auto properties = object->componentAtIndex(1)->properties();
    document.reset();
    object.reset();
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    ASSERT_EQ(events->size(), 3u);
    events->push_back(std::make_shared<LXICalendarComponent>());
    properties->push_back(std::make_shared<LXICalendarProperty>());
    EXPECT_EQ((*events)[2]->propertyForName("SUMMARY")->value(), "Meeting number 2");
    EXPECT_EQ(properties->size(), 4u);
    events.reset();
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    properties.reset();
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

TEST(NodeBlocks, GivesBackTheBlocksOfAnEditedTree) {
    const std::size_t before = NodeBlocks::blocksHeld();
    auto document = parsed(calendarOf(2000));
    auto object = document->objectAtIndex(0);
    // Nodes of the reading removed, nodes of the caller's own added among them.
    for (int index = 0; index < 1000; ++index)
        object->removeComponentAtIndex(0);
    auto added = std::make_shared<LXICalendarComponent>();
    added->setType(std::string("VTODO"));
    added->setPropertyValue(std::string("added"), std::string("UID"));
    object->addComponent(added);
    object->componentAtIndex(0)->addProperty(std::make_shared<LXICalendarProperty>());
    EXPECT_EQ(object->components()->size(), 1001u);
    object.reset();
    added.reset();
    document.reset();
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

TEST(NodeBlocks, GivesBackTheBlocksOfATreeFreedOnAnotherThread) {
    const std::size_t before = NodeBlocks::blocksHeld();
    auto document = parsed(calendarOf(5000));
    auto kept = document->objectAtIndex(0)->componentAtIndex(4999)->propertyForName("UID");
    std::thread([tree = std::move(document)]() mutable { tree.reset(); }).join();
    EXPECT_GT(NodeBlocks::blocksHeld(), before);
    // The last node goes on yet another thread.
    std::thread([node = std::move(kept)]() mutable {
        EXPECT_EQ(node->value(), "4999");
        node.reset();
    }).join();
    EXPECT_EQ(NodeBlocks::blocksHeld(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// A released node's memory stays in its block while other nodes keep the block; AddressSanitizer
// must still find a use of it.
TEST(NodeBlocksDeathTest, AUseOfAReleasedNodeIsFoundWhileItsBlockLives) {
    auto document = parsed(calendarOf(3));
    auto event = document->objectAtIndex(0)->componentAtIndex(0);
    const LXICalendarProperty* released = event->propertyForName("UID").get();
    auto kept = event->propertyForName("SUMMARY");
    event.reset();
    document.reset();
    EXPECT_DEATH((void)released->name()->size(), "use-after-poison");
    EXPECT_EQ(kept->value(), "Meeting number 0");
}
#endif

} // namespace
