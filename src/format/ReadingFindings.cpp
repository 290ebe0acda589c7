#include "format/ReadingFindings.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace morvik::detail {

namespace {

struct KindRule {
    std::string_view phrase;
    std::string_view code;
    std::string_view section;
    LXICalendarSeverity severity = LXICalendarSeverity::error;
};

// By FindingKind. A kind whose reason is always made at run time has no phrase.
constexpr std::array<KindRule, 11> kindRules = {{
    {"byte-order mark: dropped", "byte-order-mark", "RFC 5545 3.1.4", LXICalendarSeverity::warning},
    {"", "invalid-utf8", "RFC 5545 3.1.4"},
    {"", "unreadable", ""},
    {"text outside every block: dropped", "outside-block", "RFC 5545 3.4"},
    {"line without a colon: read with an empty value", "no-colon", "RFC 5545 3.1"},
    {"END with no block open: ignored", "unopened-end", "RFC 5545 3.4"},
    {"", "mismatched-end", "RFC 5545 3.6"},
    {"block still open at the end of the text", "unclosed-block", "RFC 5545 3.4"},
    {"empty name", "empty-name", "RFC 5545 3.1"},
    {"", "invalid-name", "RFC 5545 3.1"},
    {"parameter without \"=\": read as a name without a value", "parameter-without-value",
     "RFC 5545 3.2"},
}};

} // namespace

namespace {

// A length as base-128 digits, lowest first, the high bit set on all but the last: a reason of
// fewer than 128 bytes (and the kind's own phrase, 0) takes one byte.
void appendLength(std::string& texts, std::size_t length) {
    for (; length >= 0x80; length >>= 7)
        texts.push_back(static_cast<char>(0x80 | (length & 0x7F)));
    texts.push_back(static_cast<char>(length));
}

// The length that appendLength wrote at `at`, which moves past it.
std::size_t readLength(std::string_view texts, std::size_t& at) {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto digit = static_cast<unsigned char>(texts[at++]);
        length |= static_cast<std::size_t>(digit & 0x7F) << shift;
        if (digit < 0x80) return length;
    }
}

} // namespace

namespace {

// Where the texts of the record at the index end: where those of a later record begin, past the
// records that share them, or at the end.
template <class Records>
std::size_t textEnd(const Records& records, std::string_view texts, std::size_t index) {
    const auto start = records[index].textStart;
    const auto next = records.begin() + static_cast<std::ptrdiff_t>(index) + 1;
    if (next == records.end()) return texts.size();
    if (next->textStart != start) return next->textStart;
    // The records' starts never decrease: a run that shares texts is found by halving.
    const auto later = std::upper_bound(
        next, records.end(), start, [](auto value, const auto& r) { return value < r.textStart; });
    return later == records.end() ? texts.size() : later->textStart;
}

// Whether the texts from `start` to the end are the reason's length, the content line and the
// reason.
bool textsAre(std::string_view texts, std::size_t start, std::string_view contentLine,
              std::string_view reason) {
    std::size_t at = start;
    if (readLength(texts, at) != reason.size()) return false;
    const std::string_view rest = texts.substr(at);
    return rest.size() == contentLine.size() + reason.size() && rest.starts_with(contentLine) &&
           rest.ends_with(reason);
}

} // namespace

void FindingRecords::add(LXICalendarFindings& findings, FindingKind kind, std::uint64_t line,
                         std::string_view contentLine, std::string_view reason,
                         bool hasContentLine) {
    auto& records = findings.records_;
    auto& texts = findings.texts_;
    // A line repeated (a run of stray END lines, of BEGIN lines never closed) keeps its texts
    // once.
    const bool shares =
        !records.empty() && textsAre(texts, records.back().textStart, contentLine, reason);
    records.push_back({shares ? records.back().textStart : texts.size(), line,
                       static_cast<std::uint64_t>(kind), hasContentLine});
    if (shares) return;
    appendLength(texts, reason.size());
    texts.append(contentLine);
    texts.append(reason);
}

void FindingRecords::reserve(LXICalendarFindings& findings, std::size_t records,
                             std::size_t textBytes) {
    findings.records_.reserve(findings.records_.size() + records);
    // Each finding's texts follow the length of its reason: one byte for most.
    findings.texts_.reserve(findings.texts_.size() + textBytes + records);
}

LXICalendarFault FindingRecords::fault(const LXICalendarFindings& findings, std::size_t index) {
    const auto& records = findings.records_;
    const auto& record = records.at(index);
    const KindRule& rule = kindRules[record.kind];
    const std::string_view texts = findings.texts_;
    const std::size_t end = textEnd(records, texts, index);
    std::size_t at = record.textStart;
    const std::size_t reasonLength = readLength(texts, at);
    const std::size_t reasonStart = end - reasonLength;
    LXICalendarFault fault;
    if (reasonLength == 0)
        fault.reason = rule.phrase;
    else
        fault.setReason(std::string(texts.substr(reasonStart, reasonLength)));
    fault.line = record.line;
    if (record.hasContentLine) fault.contentLine = std::string(texts.substr(at, reasonStart - at));
    fault.classify(rule.code, rule.section, rule.severity);
    return fault;
}

} // namespace morvik::detail

using morvik::detail::FindingRecords;

LXICalendarFault LXICalendarFindings::at(std::size_t index) const {
    return FindingRecords::fault(*this, index);
}

LXICalendarFault LXICalendarFindings::back() const {
    if (records_.empty()) throw std::out_of_range("LXICalendarFindings::back: no findings");
    return at(records_.size() - 1);
}

void LXICalendarFindings::appendTo(LXICalendarFaults& faults) const {
    faults.reserve(faults.size() + records_.size());
    for (std::size_t index = 0; index < records_.size(); ++index)
        faults.push_back(at(index));
}

void LXICalendarFindings::clear() {
    records_.clear();
    texts_.clear();
}
