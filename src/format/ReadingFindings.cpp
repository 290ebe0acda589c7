#include "format/ReadingFindings.hpp"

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

void FindingRecords::add(LXICalendarFindings& findings, FindingKind kind, std::uint64_t line,
                         std::string_view contentLine, std::string_view reason,
                         bool hasContentLine) {
    auto& texts = findings.texts_;
    findings.records_.push_back({line, texts.size(), contentLine.size(), reason.size(),
                                 static_cast<std::uint64_t>(kind), hasContentLine});
    texts.append(contentLine);
    texts.append(reason);
}

LXICalendarFault FindingRecords::fault(const LXICalendarFindings& findings, std::size_t index) {
    const auto& record = findings.records_.at(index);
    const KindRule& rule = kindRules[record.kind];
    const std::string_view texts = findings.texts_;
    LXICalendarFault fault;
    if (record.reasonLength == 0)
        fault.reason = rule.phrase;
    else
        fault.setReason(std::string(
            texts.substr(record.textStart + record.contentLength, record.reasonLength)));
    fault.line = record.line;
    if (record.hasContentLine)
        fault.contentLine = std::string(texts.substr(record.textStart, record.contentLength));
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
