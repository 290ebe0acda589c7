// The shared lists of the tree: their range and missing-object errors, and lookups by name.
#pragma once

#include <morvik/LXICalendarTypes.hpp>

#include "memory/NodeBlocks.hpp"

#include <algorithm>
#include <stdexcept>

namespace morvik::detail {

template <class T> LXList<T> newList() {
    return std::make_shared<std::vector<std::shared_ptr<T>>>();
}

// A new list for a node while makeNode makes it: drawn from the same blocks as the node, so that
// a reading's lists take no heap block of their own; from the heap otherwise.
template <class T> LXList<T> newNodeList() {
    using List = std::vector<std::shared_ptr<T>>;
    if (NodeBlocks::isDrawnHere()) return std::allocate_shared<List>(NodeAllocator<List>());
    return std::make_shared<List>();
}

template <class T> void requireObject(const std::shared_ptr<T>& object) {
    if (!object) throw std::invalid_argument("Morvik: the object to add is absent");
}

template <class T> void requireIndex(const std::vector<T>& list, std::uint64_t index) {
    if (index >= list.size()) throw std::out_of_range("Morvik: index beyond the end of the list");
}

// On an absent list an addition does nothing at all, also for an absent object: there is no
// list to refuse it. A present list refuses an absent object.
template <class T> void append(const LXList<T>& list, const std::shared_ptr<T>& object) {
    if (!list) return;
    requireObject(object);
    list->push_back(object);
}

template <class T> std::shared_ptr<T> elementAt(const LXList<T>& list, std::uint64_t index) {
    if (!list) return nullptr;
    requireIndex(*list, index);
    return (*list)[static_cast<std::size_t>(index)];
}

template <class T> void removeEvery(const LXList<T>& list, const T* object) {
    if (!list || !object) return;
    std::erase_if(*list,
                  [object](const std::shared_ptr<T>& entry) { return entry.get() == object; });
}

template <class T, class Name>
std::shared_ptr<T> firstNamed(const LXList<T>& list, const Name& name) {
    if (!list || !name || name->empty()) return nullptr;
    for (const auto& entry : *list)
        if (entry && entry->isName(name)) return entry;
    return nullptr;
}

template <class T> std::vector<std::string> namesOf(const LXList<T>& list) {
    std::vector<std::string> names;
    if (!list) return names;
    names.reserve(list->size());
    for (const auto& entry : *list)
        names.push_back(entry && entry->name() ? *entry->name() : std::string());
    return names;
}

} // namespace morvik::detail
