#include <morvik/LXICalendarPropertyLines.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

std::uintptr_t addressOf(const void* node) {
    return reinterpret_cast<std::uintptr_t>(node);
}

// Past this many runs, and more than one for every RunsPerEntry entries, the pairs were not
// added as a reading adds them (that makes one run for each block of a few thousand nodes):
// they go to the hash index, so that neither a lookup nor a new run costs more than a few steps.
constexpr std::size_t FewRuns = 64;
constexpr std::size_t EntriesPerRun = 64;

} // namespace

LXICalendarPropertyLines::LXICalendarPropertyLines(
    std::initializer_list<std::pair<const void*, std::uint64_t>> lines) {
    for (const auto& [node, line] : lines)
        (*this)[node] = line;
}

void LXICalendarPropertyLines::clear() {
    entries_.clear();
    runs_.clear();
    current_ = 0;
    scattered_ = false;
    index_.clear();
}

LXICalendarPropertyLines::iterator LXICalendarPropertyLines::find(const void* node) {
    return entries_.begin() + static_cast<std::ptrdiff_t>(indexOf(node));
}

LXICalendarPropertyLines::const_iterator LXICalendarPropertyLines::find(const void* node) const {
    return entries_.begin() + static_cast<std::ptrdiff_t>(indexOf(node));
}

std::uint64_t& LXICalendarPropertyLines::at(const void* node) {
    const auto found = find(node);
    if (found == end()) throw std::out_of_range("LXICalendarPropertyLines::at: no such node");
    return found->second;
}

const std::uint64_t& LXICalendarPropertyLines::at(const void* node) const {
    const auto found = find(node);
    if (found == end()) throw std::out_of_range("LXICalendarPropertyLines::at: no such node");
    return found->second;
}

std::pair<LXICalendarPropertyLines::iterator, bool>
LXICalendarPropertyLines::emplace(const void* node, std::uint64_t line) {
    const auto [index, added] = slotFor(node, line);
    return {entries_.begin() + static_cast<std::ptrdiff_t>(index), added};
}

std::size_t LXICalendarPropertyLines::runHolding(std::uintptr_t address) const {
    // The last run that starts at or below the address.
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), address,
                         [](std::uintptr_t at, const Run& run) { return at < run.first; });
    if (after == runs_.begin()) return runs_.size();
    const auto run = after - 1;
    return address <= run->last ? static_cast<std::size_t>(run - runs_.begin()) : runs_.size();
}

std::size_t LXICalendarPropertyLines::indexOf(const void* node) const {
    if (scattered_) {
        const auto found = index_.find(node);
        return found == index_.end() ? entries_.size() : found->second;
    }
    const std::uintptr_t address = addressOf(node);
    const std::size_t run = runHolding(address);
    if (run == runs_.size()) return entries_.size();
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(runs_[run].begin);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(runs_[run].end);
    const auto found =
        std::lower_bound(begin, end, address, [](const value_type& entry, std::uintptr_t at) {
            return addressOf(entry.first) < at;
        });
    return found != end && found->first == node ? static_cast<std::size_t>(found - entries_.begin())
                                                : entries_.size();
}

std::pair<std::size_t, bool> LXICalendarPropertyLines::slotFor(const void* node,
                                                               std::uint64_t line) {
    const std::uintptr_t address = addressOf(node);
    // A reading's next node: above the run it extends, below the run above that.
    if (!scattered_ && current_ < runs_.size() && address > runs_[current_].last &&
        (current_ + 1 == runs_.size() || address < runs_[current_ + 1].first)) {
        runs_[current_].last = address;
        ++runs_[current_].end;
        append(node, line);
        return {entries_.size() - 1, true};
    }
    if (const std::size_t index = indexOf(node); index != entries_.size()) return {index, false};
    if (!scattered_ && runs_.size() >= FewRuns && runs_.size() * EntriesPerRun > entries_.size())
        scatter();
    if (scattered_) {
        index_.emplace(node, entries_.size());
    } else {
        // A run of its own, in the gap its address falls in: a run whose range holds it is cut
        // in two around it (a node made apart from the blocks may lie between two of them).
        std::size_t at = runHolding(address);
        if (at != runs_.size()) {
            splitRunAt(at, address);
            ++at;
        } else {
            at =
                static_cast<std::size_t>(std::upper_bound(runs_.begin(), runs_.end(), address,
                                                          [](std::uintptr_t value, const Run& run) {
                                                              return value < run.first;
                                                          }) -
                                         runs_.begin());
        }
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                     Run{address, address, entries_.size(), entries_.size() + 1});
        current_ = at;
    }
    append(node, line);
    return {entries_.size() - 1, true};
}

void LXICalendarPropertyLines::splitRunAt(std::size_t run, std::uintptr_t address) {
    Run& whole = runs_[run];
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(whole.begin);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(whole.end);
    // The first entry above the address; the run's first entry is below it and its last above.
    const auto above =
        std::lower_bound(begin, end, address, [](const value_type& entry, std::uintptr_t at) {
            return addressOf(entry.first) < at;
        });
    const Run upper{addressOf(above->first), whole.last,
                    static_cast<std::size_t>(above - entries_.begin()), whole.end};
    whole.last = addressOf((above - 1)->first);
    whole.end = upper.begin;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, upper);
}

void LXICalendarPropertyLines::append(const void* node, std::uint64_t line) {
    entries_.emplace_back(node, line);
}

void LXICalendarPropertyLines::scatter() {
    index_.reserve(entries_.size() * 2);
    for (std::size_t index = 0; index < entries_.size(); ++index)
        index_.emplace(entries_[index].first, index);
    runs_.clear();
    runs_.shrink_to_fit();
    current_ = 0;
    scattered_ = true;
}
