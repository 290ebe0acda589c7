// A set of addresses in one table, for walks that add and remove an address per step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvik::detail {

// A set of addresses in one table (open addressing, linear probing): a deep path adds and
// removes one address per level, which a node-based set pays with an allocation each.
class AddressSet {
public:
    bool empty() const { return count_ == 0; }
    bool contains(const void* address) const {
        if (slots_.empty()) return false;
        for (std::size_t at = slotOf(address);; at = (at + 1) & mask()) {
            if (slots_[at] == address) return true;
            if (!slots_[at]) return false;
        }
    }
    void insert(const void* address) {
        if (isFullAt(count_ + 1)) grow(slots_.size() * 2);
        if (place(address)) ++count_;
    }
    void erase(const void* address) {
        if (slots_.empty()) return;
        std::size_t hole = slotOf(address);
        while (slots_[hole] != address) {
            if (!slots_[hole]) return;
            hole = (hole + 1) & mask();
        }
        slots_[hole] = nullptr;
        --count_;
        // Moves back every later entry of the run that the hole now keeps from its own slot.
        for (std::size_t at = (hole + 1) & mask(); slots_[at]; at = (at + 1) & mask()) {
            const std::size_t home = slotOf(slots_[at]);
            const bool movesBack =
                hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
            if (!movesBack) continue;
            slots_[hole] = std::exchange(slots_[at], nullptr);
            hole = at;
        }
    }
    // Makes room for count addresses in all, so that they are inserted without a growth.
    void reserve(std::size_t count) {
        std::size_t slots = std::max<std::size_t>(64, slots_.size());
        while (isFullAt(count, slots))
            slots *= 2;
        if (slots > slots_.size()) grow(slots);
    }
    void clear() {
        slots_ = {};
        count_ = 0;
    }

private:
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t slotOf(const void* address) const {
        // Fibonacci hashing: nodes are laid out at regular strides, which the top bits spread.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask();
    }
    bool place(const void* address) {
        std::size_t at = slotOf(address);
        for (; slots_[at]; at = (at + 1) & mask())
            if (slots_[at] == address) return false;
        slots_[at] = address;
        return true;
    }
    // At most three quarters of the slots are taken: a deep path's table is a large share of
    // what writing it takes, and linear probing stays short at that load.
    bool isFullAt(std::size_t count) const { return isFullAt(count, slots_.size()); }
    static bool isFullAt(std::size_t count, std::size_t slots) { return count * 4 > slots * 3; }
    void grow(std::size_t slots) {
        std::vector<const void*> old(std::max<std::size_t>(64, slots), nullptr);
        old.swap(slots_);
        for (const void* address : old)
            if (address) place(address);
    }

    std::vector<const void*> slots_;
    std::size_t count_ = 0;
};

} // namespace morvik::detail
