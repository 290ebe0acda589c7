#include <morvik/LXICalendar.hpp>

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Addresses to add, all within one array so that their order is that of their offsets.
std::array<char, 40000> pool;

const void* at(std::size_t offset) {
    return &pool[offset];
}

// Offsets in rising stretches of `stretch` (the stretches themselves in the order given), as a
// reading draws nodes from blocks that lie anywhere.
std::vector<std::size_t> stretches(const std::vector<std::size_t>& starts, std::size_t stretch) {
    std::vector<std::size_t> offsets;
    for (const std::size_t start : starts)
        for (std::size_t step = 0; step < stretch; ++step)
            offsets.push_back(start + step * 3);
    return offsets;
}

std::vector<std::size_t> falling(std::size_t count) {
    std::vector<std::size_t> offsets(count);
    std::iota(offsets.rbegin(), offsets.rend(), std::size_t{0});
    return offsets;
}

std::vector<std::size_t> shuffled(std::size_t count) {
    std::vector<std::size_t> offsets(count);
    std::iota(offsets.begin(), offsets.end(), std::size_t{0});
    std::shuffle(offsets.begin(), offsets.end(), std::mt19937(7));
    return offsets;
}

struct Order {
    const char* name;
    std::vector<std::size_t> offsets;
};

// Every order of adding answers as a map does: each node added has its line, an address between
// or beside them has none, and the pairs come back in the order they were added.
TEST(PropertyLines, AnswersAsAMapForEveryOrderOfAdding) {
    std::vector<std::size_t> insideARun = stretches({1000}, 50);
    insideARun.push_back(1011); // between two entries of the run (1009, 1012): cuts it in two
    insideARun.push_back(1003); // added again: keeps its first line
    insideARun.push_back(1010); // above the lower part of the cut, below the node that cut it
    insideARun.push_back(1005); // inside the lower part: cuts it again
    insideARun.push_back(2000);
    const std::vector<Order> orders = {
        {"rising", stretches({0}, 500)},
        {"blocks above and below each other", stretches({20000, 3000, 9000, 30000, 100}, 300)},
        {"a node between the blocks",
         [] {
             auto offsets = stretches({100, 5000}, 200);
             offsets.push_back(4000); // above the first block's range, below the second's
             offsets.push_back(50);   // below all
             for (std::size_t step = 0; step < 100; ++step)
                 offsets.push_back(6000 + step);
             return offsets;
         }()},
        {"inside a run", insideARun},
        {"falling", falling(5000)},
        {"shuffled", shuffled(30000)},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        LXICalendarPropertyLines lines;
        std::map<const void*, std::uint64_t> expected;
        std::vector<const void*> added;
        for (std::size_t index = 0; index < order.offsets.size(); ++index) {
            const void* node = at(order.offsets[index]);
            const auto [entry, isNew] = lines.emplace(node, index + 1);
            EXPECT_EQ(isNew, expected.emplace(node, index + 1).second);
            EXPECT_EQ(entry->first, node);
            if (isNew) added.push_back(node);
        }
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t offset = 0; offset < pool.size(); ++offset) {
            const auto found = lines.find(at(offset));
            const auto wanted = expected.find(at(offset));
            ASSERT_EQ(found == lines.end(), wanted == expected.end()) << "offset " << offset;
            if (found != lines.end()) {
                ASSERT_EQ(found->second, wanted->second) << "offset " << offset;
            }
        }
        std::vector<const void*> iterated;
        for (const auto& [node, line] : lines)
            iterated.push_back(node);
        EXPECT_EQ(iterated, added);
    }
}

// What callers of the map it once was do with it: index to add or change, at() that throws,
// a list or a range of pairs to start from, and clear() before a reading.
TEST(PropertyLines, KeepsTheOperationsOfAMap) {
    LXICalendarPropertyLines lines{{at(10), 7}, {at(20), 8}};
    lines[at(10)] = 9;
    lines[at(5)] = 3;
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.at(at(10)), 9u);
    EXPECT_EQ(lines.at(at(5)), 3u);
    EXPECT_TRUE(lines.contains(at(20)));
    EXPECT_EQ(lines.count(at(15)), 0u);
    EXPECT_EQ(lines[at(15)], 0u);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines.insert({at(15), 4}).second);
    EXPECT_THROW(static_cast<void>(std::as_const(lines).at(at(30))), std::out_of_range);
    const std::vector<std::pair<const void*, std::uint64_t>> sorted = {
        {at(1), 4}, {at(2), 5}, {at(2), 6}};
    const LXICalendarPropertyLines fromRange(sorted.begin(), sorted.end());
    EXPECT_EQ(fromRange.size(), 2u);
    EXPECT_EQ(fromRange.at(at(2)), 5u);
    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(lines.contains(at(10)));
    lines[at(1)] = 1;
    EXPECT_EQ(lines.at(at(1)), 1u);
}

} // namespace
