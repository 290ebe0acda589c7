// Where each property and each component of a document was read: the 1-based number of the first
// physical line of the property's logical line, or of the component's BEGIN line, by the node's
// address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

// The lines of a tree as it was read; a node made or replaced afterwards is not in it.
//
// It answers what the std::unordered_map from address to line it once was answered, with the
// same names: a list or a range of pairs to start from, find (end() when the node is not in it),
// contains, count, at (throws std::out_of_range), operator[] (adds the node with line 0 when it
// is not in it), emplace and insert (leave a node already in it as it was), size, empty, clear
// and reserve, and iteration over pairs of address and line. Two things differ: iteration is in the
// order the nodes were added (the reading order), and a reference to a line or an iterator stays
// valid only until the next node is added. Nothing is removed but by clear().
//
// The pairs are kept in one array in the order they were added. A reading draws its nodes front
// to back from large blocks, so that array is a few long stretches of rising addresses; a lookup
// finds the stretch among them and the node in it by halving. Pairs added in another order, as
// very many short stretches, are looked up through a hash index instead, made then and kept from
// then on.
class LXICalendarPropertyLines {
public:
    using key_type = const void*;
    using mapped_type = std::uint64_t;
    using value_type = std::pair<const void* const, std::uint64_t>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    LXICalendarPropertyLines() = default;
    LXICalendarPropertyLines(std::initializer_list<std::pair<const void*, std::uint64_t>> lines);
    // The pairs of the range, each as emplace() adds it.
    template <class Iterator> LXICalendarPropertyLines(Iterator first, Iterator last) {
        for (; first != last; ++first)
            emplace(first->first, first->second);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear();
    void reserve(std::size_t count) { entries_.reserve(count); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    iterator find(const void* node);
    const_iterator find(const void* node) const;
    bool contains(const void* node) const { return find(node) != end(); }
    std::size_t count(const void* node) const { return contains(node) ? 1 : 0; }
    std::uint64_t& at(const void* node);
    const std::uint64_t& at(const void* node) const;

    std::uint64_t& operator[](const void* node) { return entries_[slotFor(node, 0).first].second; }
    std::pair<iterator, bool> emplace(const void* node, std::uint64_t line);
    std::pair<iterator, bool> insert(const std::pair<const void*, std::uint64_t>& entry) {
        return emplace(entry.first, entry.second);
    }

private:
    // A stretch of entries whose addresses rise: entries_[begin, end), the lowest address
    // first and the highest last.
    struct Run {
        std::uintptr_t first;
        std::uintptr_t last;
        std::size_t begin;
        std::size_t end;
    };

    // The index of the node's entry, or of a new one with the line, and whether it is new.
    std::pair<std::size_t, bool> slotFor(const void* node, std::uint64_t line);
    // The index of the node's entry, or size() when it is not in the table.
    std::size_t indexOf(const void* node) const;
    // The run whose address range holds the address, or runs_.size() when none does.
    std::size_t runHolding(std::uintptr_t address) const;
    // Cuts the run in two around an address inside its range that none of its entries has.
    void splitRunAt(std::size_t run, std::uintptr_t address);
    void append(const void* node, std::uint64_t line);
    // Moves every entry to the hash index, which answers from then on.
    void scatter();

    std::vector<value_type> entries_;
    // The runs by address, their ranges disjoint; unused once scattered.
    std::vector<Run> runs_;
    // The run at the end of entries_, which a rising address extends; runs_.size() when none.
    std::size_t current_ = 0;
    bool scattered_ = false;
    std::unordered_map<const void*, std::size_t> index_;
};
