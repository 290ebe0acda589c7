/*
 * Holds the iCalendar rules as constant tables (properties, enumerated values, components, alarm
 * actions and scheduling methods) and answers lookups in them. A lookup that yields a rule gives a
 * pointer to a row in static storage, so it stays valid until the program ends, or nullptr where
 * no row fits. Rows keep sets of names as one space-separated string, which listHolds searches
 * without splitting it into a container. Property rules are found through an index built on first
 * use; the other tables are short and are scanned in order. Names must come in capitals, as the
 * tables spell them, except for methods, alarm actions and tokens looked up ignoring case.
 */
#include "checks/Rules.hpp"

#include "values/ValueText.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace morvik::detail {

namespace {

using Kind = ValueKind;

// RFC 5545 3.7 and 3.8, the RFC 2445 EXRULE still read, and the properties of RFC 7986, 9073 and
// 9074. Properties of RFC 6638 and 7529 are parameters and rule parts, known where those are read.
constexpr PropertyRule PropertyRules[] = {
    {"CALSCALE", "RFC 5545 3.7.1", Kind::text, "TEXT"},
    {"METHOD", "RFC 5545 3.7.2", Kind::text, "TEXT"},
    {"PRODID", "RFC 5545 3.7.3", Kind::text, "TEXT"},
    {"VERSION", "RFC 5545 3.7.4", Kind::text, "TEXT"},
    {"ATTACH", "RFC 5545 3.8.1.1", Kind::uriOrBinary, "URI BINARY"},
    {"CATEGORIES", "RFC 5545 3.8.1.2", Kind::textList, "TEXT"},
    {"CLASS", "RFC 5545 3.8.1.3", Kind::text, "TEXT"},
    {"COMMENT", "RFC 5545 3.8.1.4", Kind::text, "TEXT"},
    {"DESCRIPTION", "RFC 5545 3.8.1.5", Kind::text, "TEXT"},
    {"GEO", "RFC 5545 3.8.1.6", Kind::floatPair, "FLOAT"},
    {"LOCATION", "RFC 5545 3.8.1.7", Kind::text, "TEXT"},
    {"PERCENT-COMPLETE", "RFC 5545 3.8.1.8", Kind::integer, "INTEGER", 0, 100},
    {"PRIORITY", "RFC 5545 3.8.1.9", Kind::integer, "INTEGER", 0, 9},
    {"RESOURCES", "RFC 5545 3.8.1.10", Kind::textList, "TEXT"},
    {"STATUS", "RFC 5545 3.8.1.11", Kind::text, "TEXT"},
    {"SUMMARY", "RFC 5545 3.8.1.12", Kind::text, "TEXT"},
    {"COMPLETED", "RFC 5545 3.8.2.1", Kind::utcDateTime, "DATE-TIME"},
    {"DTEND", "RFC 5545 3.8.2.2", Kind::dateOrDateTime, "DATE-TIME DATE"},
    {"DUE", "RFC 5545 3.8.2.3", Kind::dateOrDateTime, "DATE-TIME DATE"},
    {"DTSTART", "RFC 5545 3.8.2.4", Kind::dateOrDateTime, "DATE-TIME DATE"},
    {"DURATION", "RFC 5545 3.8.2.5", Kind::duration, "DURATION"},
    {"FREEBUSY", "RFC 5545 3.8.2.6", Kind::utcPeriodList, "PERIOD"},
    {"TRANSP", "RFC 5545 3.8.2.7", Kind::text, "TEXT"},
    {"TZID", "RFC 5545 3.8.3.1", Kind::text, "TEXT"},
    {"TZNAME", "RFC 5545 3.8.3.2", Kind::text, "TEXT"},
    {"TZOFFSETFROM", "RFC 5545 3.8.3.3", Kind::utcOffset, "UTC-OFFSET"},
    {"TZOFFSETTO", "RFC 5545 3.8.3.4", Kind::utcOffset, "UTC-OFFSET"},
    {"TZURL", "RFC 5545 3.8.3.5", Kind::uri, "URI"},
    {"ATTENDEE", "RFC 5545 3.8.4.1", Kind::calAddress, "CAL-ADDRESS"},
    {"CONTACT", "RFC 5545 3.8.4.2", Kind::text, "TEXT"},
    {"ORGANIZER", "RFC 5545 3.8.4.3", Kind::calAddress, "CAL-ADDRESS"},
    {"RECURRENCE-ID", "RFC 5545 3.8.4.4", Kind::dateOrDateTime, "DATE-TIME DATE"},
    {"RELATED-TO", "RFC 5545 3.8.4.5", Kind::text, "TEXT"},
    {"URL", "RFC 5545 3.8.4.6", Kind::uri, "URI"},
    {"UID", "RFC 5545 3.8.4.7", Kind::text, "TEXT"},
    {"EXDATE", "RFC 5545 3.8.5.1", Kind::dateTimeList, "DATE-TIME DATE"},
    {"RDATE", "RFC 5545 3.8.5.2", Kind::dateTimeOrPeriodList, "DATE-TIME DATE PERIOD"},
    {"RRULE", "RFC 5545 3.8.5.3", Kind::recurrence, "RECUR"},
    {"ACTION", "RFC 5545 3.8.6.1", Kind::text, "TEXT"},
    {"REPEAT", "RFC 5545 3.8.6.2", Kind::integer, "INTEGER", 0},
    {"TRIGGER", "RFC 5545 3.8.6.3", Kind::durationOrUTCDateTime, "DURATION DATE-TIME"},
    {"CREATED", "RFC 5545 3.8.7.1", Kind::utcDateTime, "DATE-TIME"},
    {"DTSTAMP", "RFC 5545 3.8.7.2", Kind::utcDateTime, "DATE-TIME"},
    {"LAST-MODIFIED", "RFC 5545 3.8.7.3", Kind::utcDateTime, "DATE-TIME"},
    {"SEQUENCE", "RFC 5545 3.8.7.4", Kind::integer, "INTEGER", 0},
    {"REQUEST-STATUS", "RFC 5545 3.8.8.3", Kind::requestStatus, "TEXT"},
    {"EXRULE", "RFC 2445 4.8.5.2", Kind::recurrence, "RECUR"},
    {"NAME", "RFC 7986 5.1", Kind::text, "TEXT"},
    {"REFRESH-INTERVAL", "RFC 7986 5.7", Kind::duration, "DURATION"},
    {"SOURCE", "RFC 7986 5.8", Kind::uri, "URI"},
    {"COLOR", "RFC 7986 5.9", Kind::text, "TEXT"},
    {"IMAGE", "RFC 7986 5.10", Kind::uriOrBinary, "URI BINARY"},
    {"CONFERENCE", "RFC 7986 5.11", Kind::uri, "URI"},
    {"LOCATION-TYPE", "RFC 9073 6.1", Kind::textList, "TEXT"},
    {"PARTICIPANT-TYPE", "RFC 9073 6.2", Kind::text, "TEXT"},
    {"RESOURCE-TYPE", "RFC 9073 6.3", Kind::text, "TEXT"},
    {"CALENDAR-ADDRESS", "RFC 9073 6.4", Kind::calAddress, "CAL-ADDRESS"},
    {"STYLED-DESCRIPTION", "RFC 9073 6.5", Kind::text, "TEXT URI"},
    {"STRUCTURED-DATA", "RFC 9073 6.6", Kind::text, "TEXT BINARY URI"},
    {"ACKNOWLEDGED", "RFC 9074 6.1", Kind::utcDateTime, "DATE-TIME"},
    {"PROXIMITY", "RFC 9074 8.1", Kind::text, "TEXT"},
};

// The enumerated values: RFC 5545 3.2 (parameters) and 3.8 (properties), RFC 9074 8.1.
constexpr EnumerationRule PropertyEnumerations[] = {
    {"CALSCALE", "", "RFC 5545 3.7.1", "GREGORIAN", false},
    {"VERSION", "", "RFC 5545 3.7.4", "2.0", false},
    {"METHOD", "", "RFC 5545 3.7.2", "", true},
    {"CLASS", "", "RFC 5545 3.8.1.3", "PUBLIC PRIVATE CONFIDENTIAL", true},
    {"STATUS", "VEVENT", "RFC 5545 3.8.1.11", "TENTATIVE CONFIRMED CANCELLED", false},
    {"STATUS", "VTODO", "RFC 5545 3.8.1.11", "NEEDS-ACTION COMPLETED IN-PROCESS CANCELLED", false},
    {"STATUS", "VJOURNAL", "RFC 5545 3.8.1.11", "DRAFT FINAL CANCELLED", false},
    {"TRANSP", "", "RFC 5545 3.8.2.7", "OPAQUE TRANSPARENT", false},
    {"ACTION", "", "RFC 5545 3.8.6.1", "AUDIO DISPLAY EMAIL", true},
    {"PROXIMITY", "", "RFC 9074 8.1", "ARRIVE DEPART CONNECT DISCONNECT", true},
};

// Shared only with the VEVENT row below. The VTODO row spells the same five tokens out again
// before its own COMPLETED and IN-PROCESS, so a change here doesn't reach it.
constexpr std::string_view PartstatEvent = "NEEDS-ACTION ACCEPTED DECLINED TENTATIVE DELEGATED";

// A name has either one row with an empty component, which holds everywhere, or one row for each
// component, as PARTSTAT does. The closing flag is true in the rows whose RFC grammar also lets in
// registered or x- names, so a token outside the list isn't wrong by itself there.
constexpr EnumerationRule ParameterEnumerations[] = {
    {"CUTYPE", "", "RFC 5545 3.2.3", "INDIVIDUAL GROUP RESOURCE ROOM UNKNOWN", true},
    {"ENCODING", "", "RFC 5545 3.2.7", "8BIT BASE64", false},
    {"FBTYPE", "", "RFC 5545 3.2.9", "FREE BUSY BUSY-UNAVAILABLE BUSY-TENTATIVE", true},
    {"PARTSTAT", "VEVENT", "RFC 5545 3.2.12", PartstatEvent, true},
    {"PARTSTAT", "VTODO", "RFC 5545 3.2.12",
     "NEEDS-ACTION ACCEPTED DECLINED TENTATIVE DELEGATED COMPLETED IN-PROCESS", true},
    {"PARTSTAT", "VJOURNAL", "RFC 5545 3.2.12", "NEEDS-ACTION ACCEPTED DECLINED", true},
    {"RANGE", "", "RFC 5545 3.2.13", "THISANDFUTURE", false},
    {"RELATED", "", "RFC 5545 3.2.14", "START END", false},
    {"RELTYPE", "", "RFC 5545 3.2.15", "PARENT CHILD SIBLING", true},
    {"ROLE", "", "RFC 5545 3.2.16", "CHAIR REQ-PARTICIPANT OPT-PARTICIPANT NON-PARTICIPANT", true},
    {"RSVP", "", "RFC 5545 3.2.17", "TRUE FALSE", false},
    {"VALUE", "", "RFC 5545 3.2.20",
     "BINARY BOOLEAN CAL-ADDRESS DATE DATE-TIME DURATION FLOAT INTEGER PERIOD RECUR TEXT TIME URI "
     "UTC-OFFSET",
     true},
};

// RFC 5545 3.6.1 to 3.6.6 and 3.4, with the properties RFC 7986 and 9074 add to them.
constexpr ComponentRule ComponentRules[] = {
    {"VCALENDAR",
     "",
     "RFC 5545 3.6",
     "PRODID VERSION",
     "",
     "PRODID VERSION CALSCALE METHOD UID LAST-MODIFIED URL REFRESH-INTERVAL SOURCE COLOR",
     "",
     {},
     {},
     {}},
    {"VEVENT",
     "",
     "RFC 5545 3.6.1",
     "DTSTAMP UID",
     "DTSTART",
     "DTSTAMP UID DTSTART CLASS CREATED DESCRIPTION GEO LAST-MODIFIED LOCATION ORGANIZER "
     "PRIORITY SEQUENCE STATUS SUMMARY TRANSP URL RECURRENCE-ID DTEND DURATION COLOR",
     "RRULE",
     {{{"DTEND", "DURATION"}}},
     {},
     {}},
    {"VTODO",
     "",
     "RFC 5545 3.6.2",
     "DTSTAMP UID",
     "",
     "DTSTAMP UID CLASS COMPLETED CREATED DESCRIPTION DTSTART GEO LAST-MODIFIED LOCATION "
     "ORGANIZER PERCENT-COMPLETE PRIORITY RECURRENCE-ID SEQUENCE STATUS SUMMARY URL DUE DURATION "
     "COLOR",
     "RRULE",
     {{{"DUE", "DURATION"}}},
     {},
     {{{"DURATION", "DTSTART"}}}},
    {"VJOURNAL",
     "",
     "RFC 5545 3.6.3",
     "DTSTAMP UID",
     "",
     "DTSTAMP UID CLASS CREATED DTSTART LAST-MODIFIED ORGANIZER RECURRENCE-ID SEQUENCE STATUS "
     "SUMMARY URL COLOR",
     "RRULE",
     {},
     {},
     {}},
    {"VFREEBUSY",
     "",
     "RFC 5545 3.6.4",
     "DTSTAMP UID",
     "",
     "DTSTAMP UID CONTACT DTSTART DTEND ORGANIZER URL",
     "",
     {},
     {},
     {}},
    {"VTIMEZONE", "", "RFC 5545 3.6.5", "TZID", "", "TZID LAST-MODIFIED TZURL", "", {}, {}, {}},
    {"STANDARD",
     "",
     "RFC 5545 3.6.5",
     "DTSTART TZOFFSETTO TZOFFSETFROM",
     "",
     "DTSTART TZOFFSETTO TZOFFSETFROM",
     "",
     {},
     {},
     {}},
    {"DAYLIGHT",
     "",
     "RFC 5545 3.6.5",
     "DTSTART TZOFFSETTO TZOFFSETFROM",
     "",
     "DTSTART TZOFFSETTO TZOFFSETFROM",
     "",
     {},
     {},
     {}},
    {"VALARM",
     "",
     "RFC 5545 3.6.6",
     "ACTION TRIGGER",
     "",
     "ACTION TRIGGER DURATION REPEAT UID ACKNOWLEDGED PROXIMITY",
     "",
     {},
     {{{"DURATION", "REPEAT"}}},
     {}},
};

// What one action adds to the general VALARM row of ComponentRules, which already asks for ACTION
// and TRIGGER; both rows apply to such an alarm. ATTENDEE is required for EMAIL but left out of
// the list of properties held to one, since an e-mail alarm may name several. AUDIO requires
// nothing more, but limits ATTACH to one.
constexpr ComponentRule AlarmActionRules[] = {
    {"VALARM", "AUDIO", "RFC 5545 3.6.6", "", "", "ATTACH", "", {}, {}, {}},
    {"VALARM", "DISPLAY", "RFC 5545 3.6.6", "DESCRIPTION", "", "DESCRIPTION", "", {}, {}, {}},
    {"VALARM",
     "EMAIL",
     "RFC 5545 3.6.6",
     "DESCRIPTION SUMMARY ATTENDEE",
     "",
     "DESCRIPTION SUMMARY",
     "",
     {},
     {},
     {}},
};

// RFC 5546 3.2 to 3.5: the properties each method's components must hold ("1", "1+") and must
// not ("0"). Those a table allows once or not at all ("0 or 1") are the component's own rules.
constexpr MethodRule MethodRules[] = {
    {"PUBLISH", "VEVENT", "RFC 5546 3.2.1", "DTSTAMP DTSTART ORGANIZER SUMMARY UID", "",
     "ATTENDEE REQUEST-STATUS"},
    {"REQUEST", "VEVENT", "RFC 5546 3.2.2", "ATTENDEE DTSTAMP DTSTART ORGANIZER SUMMARY UID", "",
     "REQUEST-STATUS"},
    {"REPLY", "VEVENT", "RFC 5546 3.2.3", "DTSTAMP ORGANIZER UID", "ATTENDEE", ""},
    {"ADD", "VEVENT", "RFC 5546 3.2.4", "DTSTAMP DTSTART ORGANIZER SEQUENCE SUMMARY UID", "",
     "RECURRENCE-ID REQUEST-STATUS"},
    {"CANCEL", "VEVENT", "RFC 5546 3.2.5", "DTSTAMP ORGANIZER SEQUENCE UID", "", "REQUEST-STATUS"},
    {"REFRESH", "VEVENT", "RFC 5546 3.2.6", "DTSTAMP ORGANIZER UID", "ATTENDEE", ""},
    {"COUNTER", "VEVENT", "RFC 5546 3.2.7", "DTSTAMP DTSTART ORGANIZER SUMMARY UID", "", ""},
    {"DECLINECOUNTER", "VEVENT", "RFC 5546 3.2.8", "DTSTAMP ORGANIZER UID", "", ""},
    {"PUBLISH", "VFREEBUSY", "RFC 5546 3.3.1", "DTSTAMP DTSTART DTEND FREEBUSY ORGANIZER", "",
     "ATTENDEE"},
    {"REQUEST", "VFREEBUSY", "RFC 5546 3.3.2", "ATTENDEE DTEND DTSTAMP DTSTART ORGANIZER UID", "",
     "FREEBUSY"},
    {"REPLY", "VFREEBUSY", "RFC 5546 3.3.3", "DTSTAMP DTEND DTSTART ORGANIZER UID", "ATTENDEE", ""},
    {"PUBLISH", "VTODO", "RFC 5546 3.4.1", "DTSTAMP DTSTART ORGANIZER SUMMARY UID", "",
     "ATTENDEE REQUEST-STATUS"},
    {"REQUEST", "VTODO", "RFC 5546 3.4.2", "ATTENDEE DTSTAMP DTSTART ORGANIZER SUMMARY UID", "",
     "REQUEST-STATUS"},
    {"REPLY", "VTODO", "RFC 5546 3.4.3", "DTSTAMP ORGANIZER UID", "ATTENDEE", ""},
    {"ADD", "VTODO", "RFC 5546 3.4.4", "DTSTAMP ORGANIZER SEQUENCE SUMMARY UID", "",
     "RECURRENCE-ID REQUEST-STATUS"},
    {"CANCEL", "VTODO", "RFC 5546 3.4.5", "DTSTAMP ORGANIZER SEQUENCE UID", "", "REQUEST-STATUS"},
    {"REFRESH", "VTODO", "RFC 5546 3.4.6", "DTSTAMP UID", "ATTENDEE", ""},
    {"COUNTER", "VTODO", "RFC 5546 3.4.7", "DTSTAMP ORGANIZER SUMMARY UID", "", ""},
    {"DECLINECOUNTER", "VTODO", "RFC 5546 3.4.8", "DTSTAMP ORGANIZER UID", "", ""},
    {"PUBLISH", "VJOURNAL", "RFC 5546 3.5.1", "DTSTAMP DTSTART ORGANIZER UID", "", "ATTENDEE"},
    {"ADD", "VJOURNAL", "RFC 5546 3.5.2", "DTSTAMP DTSTART ORGANIZER SEQUENCE UID", "",
     "RECURRENCE-ID"},
    {"CANCEL", "VJOURNAL", "RFC 5546 3.5.3", "DTSTAMP ORGANIZER SEQUENCE UID", "", ""},
};

// Takes the table by reference to array, so its length is deduced and a new row needs no count
// changed.
template <std::size_t Size>
const EnumerationRule* enumerationFor(const EnumerationRule (&rules)[Size], std::string_view name,
                                      std::string_view component) {
    // The first fitting row wins, so a row with an empty component placed before rows of the same
    // name for certain components would hide them.
    for (const auto& rule : rules)
        if (rule.name == name && (rule.component.empty() || rule.component == component))
            return &rule;
    // Also reached when the name is known but has no row for this component: STATUS in VALARM, or
    // PARTSTAT in VFREEBUSY, gives nullptr.
    return nullptr;
}

// Looks at ASCII letters alone, whatever the locale; the bytes of a multi-byte UTF-8 character
// never fall between a and z.
bool hasLowerCase(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// True when the name, which holds no space, stands in the list as it is written: between spaces
// or the list's ends.
bool listHoldsExactly(NameList list, std::string_view name) {
    // A hit inside a longer name is no match, so the search goes on one character further. Looking
    // for DATE in "DATE-TIME DATE" first hits at 0, where a hyphen follows, and then at 10, where
    // a space stands before it and the list ends after it.
    for (std::size_t at = list.find(name); at != std::string_view::npos;
         at = list.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        // The tests for the list's two ends come first, so that neither list[at - 1] nor list[end]
        // is read outside the list.
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' '))
            return true;
    }
    return false;
}

} // namespace

// Tells whether the name is one whole entry of a space-separated list. With ignoringCase the list
// itself must be in capitals, since only the name's letters are raised. An empty list holds
// nothing, not even an empty name.
bool listHolds(NameList list, std::string_view name, bool ignoringCase) {
    // No name of a list holds a space.
    if (name.find(' ') != std::string_view::npos) return false;
    // Ignoring case raises the name's lower-case letters alone: a name without them matches as
    // it is written, which a search of the list finds. An empty one matches only between two
    // spaces, which the walk below finds.
    if (!name.empty() && (!ignoringCase || !hasLowerCase(name)))
        return listHoldsExactly(list, name);
    // The names as forEachName gives them, compared where their length is the name's.
    for (std::size_t start = 0; start < list.size();) {
        // Looking for "display" in "AUDIO DISPLAY EMAIL" ignoring case: the first piece runs from
        // 0 to 5 and is passed over for its length, the second runs from 6 to 13 and matches.
        std::size_t end = start;
        while (end < list.size() && list[end] != ' ')
            ++end;
        const std::string_view each = list.substr(start, end - start);
        if (each.size() == name.size() &&
            (ignoringCase ? equalsIgnoringCase(name, each) : each == name))
            return true;
        // Steps over the space. After the last name this gives size + 1, which ends the loop as
        // well.
        start = end + 1;
    }
    return false;
}

// Asked for every property of a document: the rules by a cheap mark of the name (its length and
// its first and last letters), a table made once, on first use.
class PropertyRulesByMark {
public:
    // Stores pointers to the rows and not copies, which is sound because PropertyRules is a
    // constant with static storage. Rules that share a mark stand in one bucket in table order.
    PropertyRulesByMark() {
        for (const auto& rule : PropertyRules)
            buckets_[markOf(rule.name)].push_back(&rule);
    }

    // The mark only narrows the search: COMMENT and CONTACT have the same length, first and last
    // letter and so share a bucket, and the full comparison tells them apart. The case must match,
    // too.
    const PropertyRule* find(std::string_view name) const {
        if (name.empty()) return nullptr;
        for (const auto* rule : buckets_[markOf(name)])
            if (rule->name == name) return rule;
        return nullptr;
    }

private:
    static constexpr std::size_t Buckets = 256;

    // Used both to fill the buckets and to search them, so a change here keeps the two in step.
    // UID gives 3 * 31 + 85 * 7 + 68 = 756, and 756 % 256 = 244.
    static std::size_t markOf(std::string_view name) {
        // front() and back() are undefined on an empty view.
        if (name.empty()) return 0;
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        // The remainder stays below Buckets for a name of any length or content, so it can index
        // the array unchecked.
        return (name.size() * 31 + first * 7 + last) % Buckets;
    }

    std::array<std::vector<const PropertyRule*>, Buckets> buckets_;
};

const PropertyRule* propertyRuleNamed(std::string_view name) {
    // A local static is built once even when several threads arrive together, and as it is const
    // afterwards, later lookups need no lock.
    static const PropertyRulesByMark byMark;
    return byMark.find(name);
}

// A rule found needn't list any tokens: METHOD has an empty list with its flag set, so a caller
// must look at the flag before it turns down a token the list lacks.
const EnumerationRule* propertyEnumeration(std::string_view property, std::string_view component) {
    return enumerationFor(PropertyEnumerations, property, component);
}

// Goes by the name alone. PARTSTAT is true here for any component, though parameterEnumeration may
// still find no row for the one at hand.
bool isEnumeratedParameter(std::string_view parameter) {
    // A dozen names, most of another length than the one asked for: quicker to compare in turn
    // than to hash.
    return std::any_of(std::begin(ParameterEnumerations), std::end(ParameterEnumerations),
                       [&](const EnumerationRule& rule) { return rule.name == parameter; });
}

const EnumerationRule* parameterEnumeration(std::string_view parameter,
                                            std::string_view component) {
    return enumerationFor(ParameterEnumerations, parameter, component);
}

// Tells whether a token is listed for the same name under a different component: DRAFT with the
// VEVENT rule of STATUS is true, as VJOURNAL lists it. The rule's own tokens aren't consulted, so
// CANCELLED gives true for VEVENT as well; the answer means "misplaced" only for a token the rule
// itself lacks.
bool belongsToAnotherComponent(const EnumerationRule& rule, std::string_view token) {
    // A rule for every component has no other component to compare with.
    if (rule.component.empty()) return false;
    const auto inOther = [&](const auto& rules) {
        for (const auto& other : rules)
            if (other.name == rule.name && other.component != rule.component &&
                listHolds(other.tokens, token, true))
                return true;
        return false;
    };
    // The rule doesn't say which table it came from, so both are searched. No name stands in both
    // tables, so a property never matches a parameter's row.
    return inOther(PropertyEnumerations) || inOther(ParameterEnumerations);
}

// Compares the type as written, so "vevent" finds nothing. The rows for alarm actions aren't
// searched here; they come from alarmActionRuleFor.
const ComponentRule* componentRuleFor(std::string_view type) {
    for (const auto& rule : ComponentRules)
        if (rule.type == type) return &rule;
    return nullptr;
}

// The method may be in any case, the type must be in capitals: "request" with VEVENT finds the row
// of RFC 5546 3.2.2. A pair without a row, such as REFRESH with VJOURNAL, gives nullptr.
const MethodRule* methodRuleFor(std::string_view method, std::string_view type) {
    for (const auto& rule : MethodRules)
        if (rule.type == type && equalsIgnoringCase(method, rule.method)) return &rule;
    return nullptr;
}

// Gives only the additions for that action, to be applied beside the VALARM row from
// componentRuleFor. Any action other than AUDIO, DISPLAY or EMAIL gives nullptr, which leaves the
// general row alone to apply.
const ComponentRule* alarmActionRuleFor(std::string_view action) {
    for (const auto& rule : AlarmActionRules)
        if (equalsIgnoringCase(action, rule.action) && action.size() == rule.action.size())
            return &rule;
    return nullptr;
}

} // namespace morvik::detail
