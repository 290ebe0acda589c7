// The kinds of finding a reading of text makes, and how they are added to an
// LXICalendarFindings and made into faults: each kind's fixed phrase, rule code, section and
// severity are in one table, so that a record holds only its kind.
#pragma once

#include <morvik/LXICalendarFindings.hpp>

#include <cstdint>
#include <string_view>

namespace morvik::detail {

enum class FindingKind : std::uint8_t {
    byteOrderMark,
    invalidUTF8,
    unreadable,
    outsideBlock,
    noColon,
    unopenedEnd,
    mismatchedEnd,
    unclosedBlock,
    emptyName,
    invalidName,
    parameterWithoutValue,
};

struct FindingRecords {
    // Adds a finding of the kind at the 1-based line (0 for none) with its content line, or with
    // none when `hasContentLine` is false. A reason text (a phrase with a name or a number in it)
    // takes the place of the kind's fixed phrase. Texts the same as the last finding's are kept
    // once for both.
    static void add(LXICalendarFindings& findings, FindingKind kind, std::uint64_t line,
                    std::string_view contentLine, std::string_view reason = {},
                    bool hasContentLine = true);
    // Makes room for that many more findings whose content lines and reasons take textBytes in
    // all, so that a known number of them is added without the lists' growth.
    static void reserve(LXICalendarFindings& findings, std::size_t records, std::size_t textBytes);
    static LXICalendarFault fault(const LXICalendarFindings& findings, std::size_t index);
};

} // namespace morvik::detail
