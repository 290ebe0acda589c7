// The stack of differences against a plain vector: every push, pop, top and walk of random
// sequences whose neighbours lie close together, far apart and at the ends of the 64-bit range.
#include "memory/DeltaStack.hpp"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using morvik::detail::DeltaStack;

namespace {

std::vector<std::uint64_t> valuesOf(const DeltaStack& stack) {
    std::vector<std::uint64_t> values;
    stack.forEach([&](std::uint64_t value) { values.push_back(value); });
    return values;
}

} // namespace

TEST(DeltaStack, AgreesWithAVectorThroughPushesAndPops) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    std::mt19937_64 random(5);
    // Steps of a node's size, of any size at all, and jumps between the ends of the range.
    const std::vector<std::function<std::uint64_t(std::uint64_t)>> nextValue{
        [&](std::uint64_t last) { return last + 176 - 352 * (random() % 8 == 0); },
        [&](std::uint64_t) { return random(); },
        [&](std::uint64_t) { return random() % 2 ? most - random() % 3 : random() % 3; },
    };
    for (std::size_t kind = 0; kind < nextValue.size(); ++kind) {
        SCOPED_TRACE(kind);
        DeltaStack stack;
        std::vector<std::uint64_t> reference;
        for (int step = 0; step < 100'000; ++step) {
            // Pushes outnumber pops, so that the stack grows deep and shrinks again.
            if (reference.empty() || random() % 5 < 3) {
                const std::uint64_t value =
                    nextValue[kind](reference.empty() ? 0 : reference.back());
                stack.push(value);
                reference.push_back(value);
            } else {
                stack.pop();
                reference.pop_back();
            }
            ASSERT_EQ(stack.size(), reference.size()) << "step " << step;
            ASSERT_EQ(stack.back(), reference.empty() ? 0 : reference.back()) << "step " << step;
            if (step % 10'000 == 0) {
                ASSERT_EQ(valuesOf(stack), reference) << "step " << step;
            }
        }
        EXPECT_EQ(valuesOf(stack), reference);
        while (!reference.empty()) {
            stack.pop();
            reference.pop_back();
            ASSERT_EQ(stack.back(), reference.empty() ? 0 : reference.back());
        }
        EXPECT_TRUE(stack.empty());
    }
}
