#include "memory/ParameterHead.hpp"

#include "format/Names.hpp"
#include "format/Text.hpp"
#include "memory/ValueNames.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace morvik::detail {

std::string_view parameterTextOf(const HeadPieces& pieces) {
    if (pieces.size() < 2) return {};
    const char* start = pieces[0].data() + pieces[0].size();
    const auto last = pieces[pieces.size() - 1];
    return {start, static_cast<std::size_t>(last.data() + last.size() - start)};
}

bool parametersWriteBackAsRead(const HeadPieces& pieces) {
    if (findEither(parameterTextOf(pieces), '\r', '\n') != std::string_view::npos) return false;
    for (std::size_t index = 1; index < pieces.size(); ++index)
        if (!pieces[index].empty() && pieces[index].find('=') == std::string_view::npos)
            return false;
    return true;
}

void appendParametersOf(std::vector<std::shared_ptr<LXICalendarParameter>>& list,
                        const HeadPieces& pieces) {
    // The list takes all the line's parameters at once instead of growing step by step.
    list.reserve(list.size() + pieces.size() - 1);
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        auto parameter = std::make_shared<LXICalendarParameter>();
        const auto piece = splitParameter(pieces[index]);
        if (piece.hasEquals) {
            ValueNameAccess::setNameAsRead(*parameter,
                                           nameAsWritten(piece.name, NamePlace::InHead));
            parameter->setValue(std::string(piece.value));
        }
        list.push_back(std::move(parameter));
    }
}

namespace {
// Set in the address of a head text drawn from node blocks (whose alignment leaves it free).
constexpr std::uintptr_t textInBlocks = 2;
constexpr std::size_t headTextAlignment = 4;
} // namespace

std::uintptr_t newHeadText(std::string_view text, NodeBlocks* blocks) {
    if (text.empty()) return 0;
    if (blocks) {
        auto* memory = static_cast<char*>(blocks->allocate(text.size(), headTextAlignment));
        std::memcpy(memory, text.data(), text.size());
        return reinterpret_cast<std::uintptr_t>(memory) | textInBlocks;
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(buffer.get(), text.data(), text.size());
    return reinterpret_cast<std::uintptr_t>(buffer.release());
}

std::string_view headTextAt(std::uintptr_t address, std::size_t length) {
    if (!address) return {};
    return {reinterpret_cast<const char*>(address & ~textInBlocks), length};
}

void freeHeadText(std::uintptr_t address, std::size_t length) {
    if (address & textInBlocks)
        return NodeBlocks::release(reinterpret_cast<char*>(address & ~textInBlocks), length);
    // Taken back by the owner that made it, and freed as it goes.
    std::unique_ptr<char[]>{reinterpret_cast<char*>(address)};
}

std::mutex& headMutexFor(const void* object) {
    static std::array<std::mutex, 64> mutexes;
    // Objects are at least 16 bytes apart: the bits below that say nothing.
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    return mutexes[(address >> 4) % mutexes.size()];
}

} // namespace morvik::detail
