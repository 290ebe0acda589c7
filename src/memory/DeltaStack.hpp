// A stack of 64-bit values kept as the differences between neighbours, for walks whose stack
// may be as deep as their input is long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvik::detail {

// A stack of 64-bit values, each kept as its difference from the value below it (from 0 for the
// first), in as few bytes as that difference needs: seven bits a byte, the sign in the lowest
// bit. The values of a deep stack that lie close together, such as the addresses of nodes made
// one after another or the places of lines one after another, take a byte or two each instead
// of eight. An entry's first byte has its top bit clear and every further byte has it set, so
// that the top entry is found from the end.
class DeltaStack {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    // The top value; 0 when the stack is empty.
    std::uint64_t back() const { return top_; }

    void push(std::uint64_t value) {
        std::uint64_t bits = zigzag(value - top_);
        bytes_.push_back(static_cast<unsigned char>(bits & 0x7F));
        for (bits >>= 7; bits != 0; bits >>= 7)
            bytes_.push_back(static_cast<unsigned char>(0x80 | (bits & 0x7F)));
        top_ = value;
        ++count_;
    }
    // Removes the top value; the stack must not be empty.
    void pop() {
        std::size_t start = bytes_.size() - 1;
        while (bytes_[start] & 0x80)
            --start;
        top_ -= unzigzag(bitsAt(start, bytes_.size()));
        bytes_.resize(start);
        --count_;
    }
    // Calls visit(value) for every value, bottom first.
    template <class Visit> void forEach(Visit&& visit) const {
        std::uint64_t value = 0;
        for (std::size_t start = 0; start < bytes_.size();) {
            std::size_t end = start + 1;
            while (end < bytes_.size() && (bytes_[end] & 0x80))
                ++end;
            value += unzigzag(bitsAt(start, end));
            visit(value);
            start = end;
        }
    }

private:
    static std::uint64_t zigzag(std::uint64_t difference) {
        return (difference << 1) ^ (0 - (difference >> 63));
    }
    static std::uint64_t unzigzag(std::uint64_t bits) { return (bits >> 1) ^ (0 - (bits & 1)); }
    // The bits of the entry in [start, end), seven a byte, lowest first.
    std::uint64_t bitsAt(std::size_t start, std::size_t end) const {
        std::uint64_t bits = 0;
        for (std::size_t at = end; at-- > start;)
            bits = (bits << 7) | (bytes_[at] & 0x7F);
        return bits;
    }

    std::vector<unsigned char> bytes_;
    std::uint64_t top_ = 0;
    std::size_t count_ = 0;
};

} // namespace morvik::detail
