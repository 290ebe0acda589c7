// New unique identifiers: random RFC 4122 version 4 UUIDs in upper-case hexadecimal, different at
// every call, on every thread and in every process.
#include <morvik/morvik.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int valueOfHexDigit(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The 128 bits of the identifier, most significant first; empty when it is not 32 hexadecimal
// digits in groups of 8, 4, 4, 4 and 12.
std::vector<bool> bitsOf(const std::string& uuid) {
    if (uuid.size() != 36) return {};
    std::vector<bool> bits;
    for (std::size_t k = 0; k < uuid.size(); ++k) {
        if (k == 8 || k == 13 || k == 18 || k == 23) {
            if (uuid[k] != '-') return {};
            continue;
        }
        if (!isUpperHexDigit(uuid[k])) return {};
        for (int bit = 3; bit >= 0; --bit)
            bits.push_back((valueOfHexDigit(uuid[k]) >> bit) & 1);
    }
    return bits;
}

// The version is the high nibble of byte 6, the variant the two high bits of byte 8.
bool isFixedBit(std::size_t bit) {
    return (bit >= 48 && bit < 52) || bit == 64 || bit == 65;
}

std::string pathOfThisProgram() {
    std::array<char, 4096> path{};
    const auto length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : "";
}

// What the child run of this program prints, one identifier on a line of its own.
constexpr const char* childMarker = "made identifier ";

std::string identifierPrintedBy(FILE* child) {
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), child))
        output += buffer.data();
    const auto at = output.find(childMarker);
    if (at == std::string::npos) return "";
    return output.substr(at + std::strlen(childMarker), 36);
}

} // namespace

TEST(UUID, IsAVersion4IdentifierInUpperCaseHexadecimal) {
    const auto uuid = LXICalendar::UUID();
    const auto bits = bitsOf(uuid);
    ASSERT_EQ(bits.size(), 128u) << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
}

// Over many identifiers every bit outside the version and the variant takes both values about
// equally often: none is stuck and none is left out of the random source.
TEST(UUID, EveryOtherBitIsRandom) {
    constexpr int count = 4000;
    std::array<int, 128> ones{};
    for (int n = 0; n < count; ++n) {
        const auto uuid = LXICalendar::UUID();
        const auto bits = bitsOf(uuid);
        ASSERT_EQ(bits.size(), 128u) << uuid;
        for (std::size_t bit = 0; bit < 128; ++bit)
            ones[bit] += bits[bit];
    }
    const std::array<bool, 128> fixedValue = [] {
        std::array<bool, 128> value{};
        value[49] = true; // version 0100
        value[64] = true; // variant 10
        return value;
    }();
    for (std::size_t bit = 0; bit < 128; ++bit) {
        if (isFixedBit(bit))
            EXPECT_EQ(ones[bit], fixedValue[bit] ? count : 0) << "bit " << bit;
        else // 2000 expected; 10 standard deviations either side
            EXPECT_TRUE(ones[bit] > 1680 && ones[bit] < 2320) << "bit " << bit << ": " << ones[bit];
    }
}

TEST(UUID, DiffersAtEveryCallOnEveryThread) {
    constexpr int threadCount = 8, perThread = 2000;
    std::vector<std::vector<std::string>> made(threadCount);
    {
        std::vector<std::jthread> threads;
        for (int k = 0; k < threadCount; ++k)
            threads.emplace_back([&made, k] {
                for (int n = 0; n < perThread; ++n)
                    made[k].push_back(LXICalendar::UUID());
            });
    }
    std::set<std::string> distinct;
    for (const auto& list : made)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), std::size_t{threadCount * perThread});
}

// Run as a child by the test below; on its own it checks one identifier and prints it.
TEST(UUIDChild, PrintsOneIdentifier) {
    const auto uuid = LXICalendar::UUID();
    EXPECT_EQ(bitsOf(uuid).size(), 128u);
    std::printf("%s%s\n", childMarker, uuid.c_str());
    std::fflush(stdout);
}

TEST(UUID, DiffersBetweenTwoProcessesStartedTogether) {
    const auto self = pathOfThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string command = "'" + self + "' --gtest_filter=UUIDChild.PrintsOneIdentifier";
    // Both children start before either is read, so that they run at the same moment.
    FILE* first = ::popen(command.c_str(), "r");
    FILE* second = ::popen(command.c_str(), "r");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto a = identifierPrintedBy(first);
    const auto b = identifierPrintedBy(second);
    EXPECT_EQ(::pclose(first), 0);
    EXPECT_EQ(::pclose(second), 0);
    EXPECT_EQ(bitsOf(a).size(), 128u) << a;
    EXPECT_EQ(bitsOf(b).size(), 128u) << b;
    EXPECT_NE(a, b);
}
