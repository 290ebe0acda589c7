// The findings of one reading of text, kept compact until a caller asks for them.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvik::detail {
struct FindingRecords;
}

// Every place where a reading had to guess (see LXICalendar::parseWithString for what each
// says), in text order. Each is kept as a small record (its line, its kind, and where its
// content line and any name in its reason lie in one buffer of such texts) and made into an
// LXICalendarFault only when it is asked for, so that a text of a million stray lines costs a
// few dozen bytes for each of them, not a fault object.
class LXICalendarFindings {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    // The finding at the index, made into a fault; throws std::out_of_range at or beyond size().
    LXICalendarFault at(std::size_t index) const;
    // The last finding; throws std::out_of_range when there is none.
    LXICalendarFault back() const;
    // Appends every finding, made into faults, in order.
    void appendTo(LXICalendarFaults& faults) const;
    void clear();

private:
    friend struct morvik::detail::FindingRecords;

    // A finding's texts lie in texts_ from textStart to the next greater textStart of a record
    // (or the end): the length of its reason's own text (0 when the kind's fixed phrase
    // stands), as a base-128 number, then its content line, then that reason text. A finding
    // whose texts are those of the finding before shares them: its textStart is the same.
    struct Record {
        std::uint64_t textStart;
        std::uint64_t line : 56;
        std::uint64_t kind : 7;
        std::uint64_t hasContentLine : 1;
    };

    std::vector<Record> records_;
    std::string texts_;
};
