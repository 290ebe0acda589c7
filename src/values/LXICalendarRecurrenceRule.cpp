#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

#include <array>
#include <limits>

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> frequencyNames{"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                         "WEEKLY",   "MONTHLY",  "YEARLY"};
// Indexed by std::chrono::weekday::c_encoding() (0 is Sunday).
constexpr std::array<std::string_view, 7> weekdayNames{"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

using morvik::detail::appendNumber;
using morvik::detail::equalsIgnoringCase;

// The reader's position in the rule text and the first fault it met.
class RuleReader {
public:
    RuleReader(LXICalendarFault* fault, LXICalendarFault* repeated)
        : fault_(fault), repeated_(repeated) {}

    bool refuse(std::string reason, std::size_t position) {
        if (!fault_) return false;
        *fault_ = LXICalendarFault();
        fault_->setReason(std::move(reason));
        fault_->position = position;
        return false;
    }

    // A whole decimal number from low to high, optionally signed when `signedValue`; its text
    // starts at `position` in the rule text.
    bool number(std::string_view item, std::size_t position, bool signedValue, std::int64_t low,
                std::int64_t high, std::int64_t& out, std::string_view part) {
        std::size_t at = 0;
        bool negative = false;
        if (signedValue && !item.empty() && (item[0] == '+' || item[0] == '-')) {
            negative = item[0] == '-';
            at = 1;
        }
        if (at == item.size()) return refuse(std::string(part) + ": a number is missing", position);
        std::int64_t value = 0;
        const bool fits = morvik::detail::unsignedNumber(item, at, value);
        if (at < item.size() && !morvik::detail::isDigit(item[at]))
            return refuse(std::string(part) + ": not a number", position + at);
        if (!fits) return refuse(std::string(part) + ": number out of range", position);
        if (negative) value = -value;
        if (value < low || value > high || (signedValue && value == 0))
            return refuse(std::string(part) + ": " + std::string(item) + " is out of range",
                          position);
        out = value;
        return true;
    }

    // Calls `each(item, position)` for every comma-separated item of a value; refuses an empty
    // item.
    template <class Each>
    bool items(std::string_view value, std::size_t position, std::string_view part, Each each) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = value.find(',', start);
            const std::size_t end = comma == std::string_view::npos ? value.size() : comma;
            if (end == start)
                return refuse(std::string(part) + ": empty list item", position + start);
            if (!each(value.substr(start, end - start), position + start)) return false;
            if (comma == std::string_view::npos) return true;
            start = comma + 1;
        }
    }

    bool numberList(std::string_view value, std::size_t position, std::string_view part,
                    bool signedValue, std::int64_t low, std::int64_t high,
                    std::vector<std::int32_t>& out) {
        return items(value, position, part, [&](std::string_view item, std::size_t at) {
            std::int64_t number = 0;
            if (!this->number(item, at, signedValue, low, high, number, part)) return false;
            out.push_back(static_cast<std::int32_t>(number));
            return true;
        });
    }

    bool weekday(std::string_view text, std::size_t position, std::string_view part,
                 std::chrono::weekday& out) {
        for (unsigned i = 0; i < weekdayNames.size(); ++i) {
            if (equalsIgnoringCase(text, weekdayNames[i])) {
                out = std::chrono::weekday{i};
                return true;
            }
        }
        return refuse(std::string(part) + ": not a weekday", position);
    }

    bool weekdayList(std::string_view value, std::size_t position,
                     std::vector<LXICalendarWeekdayNumber>& out) {
        return items(value, position, "BYDAY", [&](std::string_view item, std::size_t at) {
            LXICalendarWeekdayNumber entry;
            const std::size_t nameAt = item.size() < 2 ? 0 : item.size() - 2;
            if (nameAt > 0) {
                std::int64_t ordinal = 0;
                if (!number(item.substr(0, nameAt), at, true, -53, 53, ordinal, "BYDAY"))
                    return false;
                entry.ordinal = static_cast<std::int32_t>(ordinal);
            }
            if (!weekday(item.substr(nameAt), at + nameAt, "BYDAY", entry.weekday)) return false;
            out.push_back(entry);
            return true;
        });
    }

    bool frequency(std::string_view value, std::size_t position, LXICalendarFrequency& out) {
        for (std::size_t i = 0; i < frequencyNames.size(); ++i) {
            if (equalsIgnoringCase(value, frequencyNames[i])) {
                out = static_cast<LXICalendarFrequency>(i);
                return true;
            }
        }
        return refuse("FREQ: unknown frequency", position);
    }

    // UNTIL holds a DATE or a DATE-TIME (UTC or floating): the date-time reader decides.
    bool until(std::string_view value, std::size_t position,
               std::optional<LXICalendarDateTime>& out) {
        LXICalendarFault fault;
        out = LXICalendarDateTime::withString(value, &fault);
        if (!out) return refuse("UNTIL: " + std::string(fault.reason), position + fault.position);
        return true;
    }

    bool part(std::string_view name, std::string_view value, std::size_t nameAt,
              std::size_t valueAt, LXICalendarRecurrenceRule& rule, unsigned& seen,
              bool& hasFrequency);

private:
    // A part met again replaces what the earlier one gave, as other readers of real feeds do;
    // the first such repeat is noted for the caller.
    void noteRepeat(std::string_view part, std::size_t position, LXICalendarRecurrenceRule& rule);

    LXICalendarFault* fault_;
    LXICalendarFault* repeated_;
    bool repeatNoted_ = false;
};

constexpr std::array<std::string_view, 14> partNames{
    "FREQ",  "UNTIL",      "COUNT",     "INTERVAL", "BYSECOND", "BYMINUTE", "BYHOUR",
    "BYDAY", "BYMONTHDAY", "BYYEARDAY", "BYWEEKNO", "BYMONTH",  "BYSETPOS", "WKST"};

bool RuleReader::part(std::string_view name, std::string_view value, std::size_t nameAt,
                      std::size_t valueAt, LXICalendarRecurrenceRule& rule, unsigned& seen,
                      bool& hasFrequency) {
    std::size_t index = 0;
    while (index < partNames.size() && !equalsIgnoringCase(name, partNames[index]))
        ++index;
    if (index == partNames.size()) return refuse("unknown rule part " + std::string(name), nameAt);
    const std::string_view partName = partNames[index];
    if (seen & (1u << index)) noteRepeat(partName, nameAt, rule);
    seen |= 1u << index;
    std::int64_t number = 0;
    switch (index) {
    case 0:
        hasFrequency = true;
        return frequency(value, valueAt, rule.frequency);
    case 1:
        return until(value, valueAt, rule.until);
    case 2:
        if (!this->number(value, valueAt, false, 1, std::numeric_limits<std::int64_t>::max(),
                          number, partName))
            return false;
        rule.count = number;
        return true;
    case 3:
        if (!this->number(value, valueAt, false, 1, std::numeric_limits<std::int32_t>::max(),
                          number, partName))
            return false;
        rule.interval = number;
        return true;
    case 4:
        return numberList(value, valueAt, partName, false, 0, 60, rule.bySecond);
    case 5:
        return numberList(value, valueAt, partName, false, 0, 59, rule.byMinute);
    case 6:
        return numberList(value, valueAt, partName, false, 0, 23, rule.byHour);
    case 7:
        return weekdayList(value, valueAt, rule.byDay);
    case 8:
        return numberList(value, valueAt, partName, true, -31, 31, rule.byMonthDay);
    case 9:
        return numberList(value, valueAt, partName, true, -366, 366, rule.byYearDay);
    case 10:
        return numberList(value, valueAt, partName, true, -53, 53, rule.byWeekNo);
    case 11:
        return numberList(value, valueAt, partName, false, 1, 12, rule.byMonth);
    case 12:
        return numberList(value, valueAt, partName, true, -366, 366, rule.bySetPos);
    default:
        rule.hasWeekStart = true;
        return weekday(value, valueAt, partName, rule.weekStart);
    }
}

void RuleReader::noteRepeat(std::string_view part, std::size_t position,
                            LXICalendarRecurrenceRule& rule) {
    // The lists grow item by item: the earlier part's items go.
    std::vector<std::int32_t>* const lists[] = {&rule.bySecond,   &rule.byMinute,  &rule.byHour,
                                                &rule.byMonthDay, &rule.byYearDay, &rule.byWeekNo,
                                                &rule.byMonth,    &rule.bySetPos};
    constexpr std::string_view listNames[] = {"BYSECOND",  "BYMINUTE", "BYHOUR",  "BYMONTHDAY",
                                              "BYYEARDAY", "BYWEEKNO", "BYMONTH", "BYSETPOS"};
    for (std::size_t i = 0; i < std::size(listNames); ++i)
        if (part == listNames[i]) lists[i]->clear();
    if (part == "BYDAY") rule.byDay.clear();
    if (!repeated_ || repeatNoted_) return;
    repeatNoted_ = true;
    *repeated_ = LXICalendarFault();
    repeated_->setReason("repeated rule part " + std::string(part) + ": the last one is used");
    repeated_->position = position;
}

void appendList(std::string& out, std::string_view name, const std::vector<std::int32_t>& list) {
    if (list.empty()) return;
    out += ';';
    out += name;
    out += '=';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        appendNumber(out, list[i]);
    }
}

} // namespace

std::optional<LXICalendarRecurrenceRule>
LXICalendarRecurrenceRule::ruleWithString(std::string_view text, LXICalendarFault* fault,
                                          LXICalendarFault* repeated) {
    RuleReader reader(fault, repeated);
    LXICalendarRecurrenceRule rule;
    unsigned seen = 0;
    bool hasFrequency = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t semicolon = text.find(';', start);
        const std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
        const std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                reader.refuse("rule part without '='", start);
                return std::nullopt;
            }
            if (!reader.part(piece.substr(0, equals), piece.substr(equals + 1), start,
                             start + equals + 1, rule, seen, hasFrequency))
                return std::nullopt;
        }
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    if (!hasFrequency) {
        reader.refuse("no FREQ", 0);
        return std::nullopt;
    }
    if (rule.count && rule.until) {
        reader.refuse("both COUNT and UNTIL", 0);
        return std::nullopt;
    }
    return rule;
}

std::string LXICalendarRecurrenceRule::description() const {
    std::string out = "FREQ=";
    out += frequencyNames[static_cast<std::size_t>(frequency)];
    if (until) {
        out += ";UNTIL=";
        until->appendDescription(out);
    }
    if (count) {
        out += ";COUNT=";
        appendNumber(out, *count);
    }
    if (interval != 1) {
        out += ";INTERVAL=";
        appendNumber(out, interval);
    }
    appendList(out, "BYSECOND", bySecond);
    appendList(out, "BYMINUTE", byMinute);
    appendList(out, "BYHOUR", byHour);
    if (!byDay.empty()) {
        out += ";BYDAY=";
        for (std::size_t i = 0; i < byDay.size(); ++i) {
            if (i > 0) out += ',';
            if (byDay[i].ordinal != 0) appendNumber(out, byDay[i].ordinal);
            out += weekdayNames[byDay[i].weekday.c_encoding()];
        }
    }
    appendList(out, "BYMONTHDAY", byMonthDay);
    appendList(out, "BYYEARDAY", byYearDay);
    appendList(out, "BYWEEKNO", byWeekNo);
    appendList(out, "BYMONTH", byMonth);
    appendList(out, "BYSETPOS", bySetPos);
    if (hasWeekStart) {
        out += ";WKST=";
        out += weekdayNames[weekStart.c_encoding()];
    }
    return out;
}
