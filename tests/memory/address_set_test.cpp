// The address set of the block writer's path against std::unordered_set: every insert, erase and
// membership test of long random sequences, on addresses at the regular strides nodes have.
#include "memory/AddressSet.hpp"

#include <gtest/gtest.h>
#include <random>
#include <unordered_set>
#include <vector>

using morvik::detail::AddressSet;

TEST(AddressSet, AgreesWithAStandardSetThroughInsertsAndErases) {
    // Addresses 96 bytes apart, as nodes in a block are, from a pool small enough that the
    // sequences keep finding, removing and adding the same ones, with long runs of collisions.
    std::vector<char> pool(96 * 5000);
    std::mt19937 random(16);
    for (std::size_t pick : {std::size_t{40}, std::size_t{700}, std::size_t{5000}}) {
        SCOPED_TRACE(pick);
        AddressSet set;
        std::unordered_set<const void*> reference;
        std::uniform_int_distribution<std::size_t> which(0, pick - 1);
        for (int step = 0; step < 200'000; ++step) {
            const void* address = pool.data() + 96 * which(random);
            switch (random() % 3) {
            case 0:
                set.insert(address);
                reference.insert(address);
                break;
            case 1:
                set.erase(address);
                reference.erase(address);
                break;
            default:
                ASSERT_EQ(set.contains(address), reference.count(address) != 0) << "step " << step;
            }
            ASSERT_EQ(set.empty(), reference.empty());
            // Room made halfway moves what the table holds.
            if (step == 100'000) set.reserve(4 * pick);
        }
        for (std::size_t index = 0; index < pick; ++index)
            ASSERT_EQ(set.contains(pool.data() + 96 * index),
                      reference.count(pool.data() + 96 * index) != 0);
        set.clear();
        EXPECT_TRUE(set.empty());
        EXPECT_FALSE(set.contains(pool.data()));
    }
}
