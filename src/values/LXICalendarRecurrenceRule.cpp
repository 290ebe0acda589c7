/*
 * Reads a recurrence rule written as NAME=value parts separated by semicolons, and writes one back
 * in a fixed order. ruleWithString cuts the text into parts and hands each to RuleReader, which
 * finds the name in a table and fills the matching field of the rule. Parts may come in any order,
 * so checks that involve several of them wait until the whole text is read. The reader shares its
 * fault slot, its note of repeats and a pending month across the parts. Positions are offsets in
 * the full rule text.
 */
#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "values/Numbers.hpp"
#include "values/ValueText.hpp"

#include <array>
#include <limits>

namespace {

using namespace std::chrono;

// Indexed by the frequency enumerator. The reader casts an index to the enumerator and
// description() does the reverse, so the order here and in the enumeration must agree.
constexpr std::array<std::string_view, 7> frequencyNames{"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                         "WEEKLY",   "MONTHLY",  "YEARLY"};
// Indexed by std::chrono::weekday::c_encoding() (0 is Sunday).
constexpr std::array<std::string_view, 7> weekdayNames{"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
// Indexed by LXICalendarSkip.
constexpr std::array<std::string_view, 3> skipNames{"OMIT", "BACKWARD", "FORWARD"};

using morvik::detail::appendNumber;
using morvik::detail::equalsIgnoringCase;

// The reader's position in the rule text and the first fault it met.
class RuleReader {
public:
    RuleReader(LXICalendarFault* fault, LXICalendarFault* repeated)
        : fault_(fault), repeated_(repeated) {}

    // The result is false in either case, so a caller can refuse and return in one statement. With
    // no fault slot the reason is dropped, but reading still fails.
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
        // Catches an empty item as well as a lone sign.
        if (at == item.size()) return refuse(std::string(part) + ": a number is missing", position);
        std::int64_t value = 0;
        const bool fits = morvik::detail::unsignedNumber(item, at, value);
        // A character that is no digit is reported where it stands: 5x at position 20 gives 21. A
        // stop at a digit, or at the end of the item, is left to the range refusal below.
        if (at < item.size() && !morvik::detail::isDigit(item[at]))
            return refuse(std::string(part) + ": not a number", position + at);
        if (!fits) return refuse(std::string(part) + ": number out of range", position);
        if (negative) value = -value;
        // Where signs are allowed, zero is refused although it lies between the bounds:
        // BYMONTHDAY=0 fails, while BYHOUR=0 is accepted.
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
            // This also catches an empty value and a trailing comma. For "1," the second round
            // starts at the end of the value, finds no comma and sees an item of no length.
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
            // The member must be named through `this`, because the local variable hides it. The
            // cast below loses nothing as long as the caller's bounds fit 32 bits, as those passed
            // by part() do.
            if (!this->number(item, at, signedValue, low, high, number, part)) return false;
            out.push_back(static_cast<std::int32_t>(number));
            return true;
        });
    }

    bool weekday(std::string_view text, std::size_t position, std::string_view part,
                 std::chrono::weekday& out) {
        for (unsigned i = 0; i < weekdayNames.size(); ++i) {
            if (equalsIgnoringCase(text, weekdayNames[i])) {
                // The table index is the C encoding of the day, 0 for Sunday, which is what this
                // constructor expects.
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
            // The last two characters are taken as the day name and whatever precedes them as the
            // ordinal: -1SU splits into -1 and SU. A single character leaves the split at 0 and is
            // then refused as a day name.
            const std::size_t nameAt = item.size() < 2 ? 0 : item.size() - 2;
            if (nameAt > 0) {
                std::int64_t ordinal = 0;
                // Zero is refused by the signed reading, which leaves 0 free to mean that no
                // ordinal is to be written; description() relies on this.
                if (!number(item.substr(0, nameAt), at, true, -53, 53, ordinal, "BYDAY"))
                    return false;
                entry.ordinal = static_cast<std::int32_t>(ordinal);
            }
            if (!weekday(item.substr(nameAt), at + nameAt, "BYDAY", entry.weekday)) return false;
            out.push_back(entry);
            return true;
        });
    }

    // One of `names` (any case), as the enumerator of its index.
    template <class Enum, std::size_t N>
    bool named(std::string_view value, std::size_t position,
               const std::array<std::string_view, N>& names, Enum& out, std::string_view reason) {
        // The position of the name becomes the enumerator, so HOURLY, at index 2 of
        // frequencyNames, yields the enumerator with value 2. A refusal leaves `out` unchanged.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (equalsIgnoringCase(value, names[i])) {
                out = static_cast<Enum>(i);
                return true;
            }
        }
        return refuse(std::string(reason), position);
    }

    // UNTIL holds a DATE or a DATE-TIME (UTC or floating): the date-time reader decides.
    bool until(std::string_view value, std::size_t position,
               std::optional<LXICalendarDateTime>& out) {
        // A local fault is used so that the reason can gain its prefix and the position can be
        // moved from the value to the rule text. It also works when the caller asked for no fault.
        LXICalendarFault fault;
        out = LXICalendarDateTime::withString(value, &fault);
        if (!out) return refuse("UNTIL: " + std::string(fault.reason), position + fault.position);
        return true;
    }

    // BYMONTH: plain months and leap months (suffix L). Months 1-13 are read here; whether 13
    // and leap months may stand depends on RSCALE, which may come later in the text, so the
    // first of them is kept for the end (see scaledMonth).
    bool monthList(std::string_view value, std::size_t position, LXICalendarRecurrenceRule& rule) {
        // A repeated BYMONTH replaces the earlier one. Without this reset, a month 13 from the
        // discarded list could still cause a refusal at the end.
        scaledMonth_.reset();
        return items(value, position, "BYMONTH", [&](std::string_view item, std::size_t at) {
            // The suffix is cut off before the number is read, so 5L puts 5 into byLeapMonth and 5
            // goes into byMonth. A lone L leaves an empty number and is refused.
            const bool leap = !item.empty() && (item.back() == 'L' || item.back() == 'l');
            std::int64_t month = 0;
            if (!number(leap ? item.substr(0, item.size() - 1) : item, at, false, 1, 13, month,
                        "BYMONTH"))
                return false;
            // Kept as an owned string with its position, so the later message can quote the month
            // as it was written.
            if ((leap || month == 13) && !scaledMonth_) scaledMonth_ = {std::string(item), at};
            (leap ? rule.byLeapMonth : rule.byMonth).push_back(static_cast<std::int32_t>(month));
            return true;
        });
    }

    bool scale(std::string_view value, std::size_t position, std::string& out) {
        if (!LXICalendarRecurrenceRule::isKnownScale(value))
            return refuse("RSCALE: no calendar is named " + std::string(value), position);
        out.clear();
        // Stored in capitals whatever the input used, which makes description() write one
        // spelling.
        for (const char c : value)
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return true;
    }

    // Refuses a month 13 or a leap month in a rule without RSCALE, once all parts are read.
    bool checkScaledMonths(const LXICalendarRecurrenceRule& rule) {
        // A non-empty scale is the sign that RSCALE was read. The test must run after the last
        // part, since BYMONTH=13 may come before RSCALE.
        if (!scaledMonth_ || !rule.scale.empty()) return true;
        return refuse("BYMONTH: " + scaledMonth_->first + " is out of range without RSCALE",
                      scaledMonth_->second);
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
    // The first month 13 or leap month of BYMONTH, as written, and its position.
    std::optional<std::pair<std::string, std::size_t>> scaledMonth_;
};

// The position of a name is its case number in RuleReader::part and its bit in `seen`. Adding or
// moving a name means changing the switch to match; its default branch serves the last entry,
// SKIP.
constexpr std::array<std::string_view, 16> partNames{
    "FREQ",       "UNTIL",     "COUNT",    "INTERVAL", "BYSECOND", "BYMINUTE", "BYHOUR", "BYDAY",
    "BYMONTHDAY", "BYYEARDAY", "BYWEEKNO", "BYMONTH",  "BYSETPOS", "WKST",     "RSCALE", "SKIP"};

bool RuleReader::part(std::string_view name, std::string_view value, std::size_t nameAt,
                      std::size_t valueAt, LXICalendarRecurrenceRule& rule, unsigned& seen,
                      bool& hasFrequency) {
    std::size_t index = 0;
    while (index < partNames.size() && !equalsIgnoringCase(name, partNames[index]))
        ++index;
    if (index == partNames.size()) return refuse("unknown rule part " + std::string(name), nameAt);
    // From here on the table's spelling is used, so a part written byday gets the same messages as
    // BYDAY and matches the exact comparisons in noteRepeat.
    const std::string_view partName = partNames[index];
    // This must come before the value is read: the list readers append, and clearing afterwards
    // would throw away the new items.
    if (seen & (1u << index)) noteRepeat(partName, nameAt, rule);
    seen |= 1u << index;
    std::int64_t number = 0;
    switch (index) {
    case 0:
        hasFrequency = true;
        return named(value, valueAt, frequencyNames, rule.frequency, "FREQ: unknown frequency");
    case 1:
        return until(value, valueAt, rule.until);
    case 2:
        // The lower bound of 1 refuses COUNT=0, so a count that is present is positive.
        if (!this->number(value, valueAt, false, 1, std::numeric_limits<std::int64_t>::max(),
                          number, partName))
            return false;
        rule.count = number;
        return true;
    case 3:
        // An interval is held to the 32-bit range although it is read through a 64-bit number.
        if (!this->number(value, valueAt, false, 1, std::numeric_limits<std::int32_t>::max(),
                          number, partName))
            return false;
        rule.interval = number;
        return true;
    case 4:
        // Accepts 60 as well, the second number that a leap second carries in UTC.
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
        return monthList(value, valueAt, rule);
    case 12:
        return numberList(value, valueAt, partName, true, -366, 366, rule.bySetPos);
    case 13:
        // Records that the part was written, so that description() repeats it even when the day
        // equals the default.
        rule.hasWeekStart = true;
        return weekday(value, valueAt, partName, rule.weekStart);
    case 14:
        return scale(value, valueAt, rule.scale);
    default:
        rule.hasSkip = true;
        return named(value, valueAt, skipNames, rule.skip, "SKIP: not OMIT, BACKWARD or FORWARD");
    }
}

// Clears what the earlier part appended and reports the first repeat. Single values such as COUNT
// need no clearing, because reading the new part overwrites them.
void RuleReader::noteRepeat(std::string_view part, std::size_t position,
                            LXICalendarRecurrenceRule& rule) {
    // The lists grow item by item: the earlier part's items go.
    std::vector<std::int32_t>* const lists[] = {&rule.bySecond,   &rule.byMinute,  &rule.byHour,
                                                &rule.byMonthDay, &rule.byYearDay, &rule.byWeekNo,
                                                &rule.byMonth,    &rule.bySetPos};
    constexpr std::string_view listNames[] = {"BYSECOND",  "BYMINUTE", "BYHOUR",  "BYMONTHDAY",
                                              "BYYEARDAY", "BYWEEKNO", "BYMONTH", "BYSETPOS"};
    // The two arrays run in parallel, so an entry added to one needs its partner at the same index
    // in the other.
    for (std::size_t i = 0; i < std::size(listNames); ++i)
        if (part == listNames[i]) lists[i]->clear();
    // BYMONTH fills two lists and both must go. BYDAY is handled apart because its items have
    // another type.
    if (part == "BYMONTH") rule.byLeapMonth.clear();
    if (part == "BYDAY") rule.byDay.clear();
    // The lists are cleared by now, so a caller that passes no slot still gets the last part's
    // values; later repeats do not replace the first note.
    if (!repeated_ || repeatNoted_) return;
    repeatNoted_ = true;
    *repeated_ = LXICalendarFault();
    repeated_->setReason("repeated rule part " + std::string(part) + ": the last one is used");
    repeated_->position = position;
}

// `;NAME=` and the items of `list`, each followed by `suffix`, then those of `more` with
// `moreSuffix`; nothing when both are empty.
void appendList(std::string& out, std::string_view name, const std::vector<std::int32_t>& list,
                const std::vector<std::int32_t>& more = {}, std::string_view moreSuffix = {}) {
    if (list.empty() && more.empty()) return;
    out += ';';
    out += name;
    out += '=';
    bool first = true;
    // One `first` flag spans both lists, so the comma also falls between them: months 4 and 5 with
    // leap month 5 give 4,5,5L.
    for (const auto* items : {&list, &more}) {
        for (const auto item : *items) {
            if (!first) out += ',';
            first = false;
            appendNumber(out, item);
            // Comparing addresses tells which list is being written, so the suffix goes to the
            // second list alone.
            if (items == &more) out += moreSuffix;
        }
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
    // The bound includes the end of the text, so a trailing semicolon leads to one more round with
    // an empty piece instead of reading past the end.
    while (start <= text.size()) {
        const std::size_t semicolon = text.find(';', start);
        const std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
        const std::string_view piece = text.substr(start, end - start);
        // Empty pieces are skipped, which lets doubled, leading and trailing semicolons through.
        // An empty text has no parts at all and fails below for want of FREQ.
        if (!piece.empty()) {
            const std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                reader.refuse("rule part without '='", start);
                return std::nullopt;
            }
            // Splits at the first equals sign. In FREQ=DAILY;COUNT=3 the second part starts at 11
            // and its value at 11 + 5 + 1 = 17.
            if (!reader.part(piece.substr(0, equals), piece.substr(equals + 1), start,
                             start + equals + 1, rule, seen, hasFrequency))
                return std::nullopt;
        }
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    // These checks concern the rule as a whole, so they run after the loop and report position 0.
    if (!hasFrequency) {
        reader.refuse("no FREQ", 0);
        return std::nullopt;
    }
    if (rule.count && rule.until) {
        reader.refuse("both COUNT and UNTIL", 0);
        return std::nullopt;
    }
    if (!reader.checkScaledMonths(rule)) return std::nullopt;
    return rule;
}

// Writes the parts in one order whatever the order of the text they came from, so reading and
// writing a rule may rearrange it.
std::string LXICalendarRecurrenceRule::description() const {
    std::string out;
    if (!scale.empty()) {
        out += "RSCALE=";
        out += scale;
        out += ';';
    }
    out += "FREQ=";
    out += frequencyNames[static_cast<std::size_t>(frequency)];
    if (until) {
        out += ";UNTIL=";
        until->appendDescription(out);
    }
    if (count) {
        out += ";COUNT=";
        appendNumber(out, *count);
    }
    // An interval of 1 is left out, so INTERVAL=1 disappears when a rule is read and written
    // again.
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
    // Plain months come before leap months, so BYMONTH=5L,4 is written as BYMONTH=4,5L.
    appendList(out, "BYMONTH", byMonth, byLeapMonth, "L");
    appendList(out, "BYSETPOS", bySetPos);
    if (hasWeekStart) {
        out += ";WKST=";
        out += weekdayNames[weekStart.c_encoding()];
    }
    if (hasSkip) {
        out += ";SKIP=";
        const auto index = static_cast<std::size_t>(skip);
        // An enumerator outside the table is written as OMIT rather than used as an index.
        out += index < skipNames.size() ? skipNames[index] : skipNames[0];
    }
    return out;
}

bool LXICalendarRecurrenceRule::isGregorian() const {
    // Case is ignored because the field can also be set without passing through the reader, which
    // stores capitals.
    return scale.empty() || equalsIgnoringCase(scale, "GREGORIAN") ||
           equalsIgnoringCase(scale, "ISO8601");
}
