// The rules of iCalendar as data: what each component must, may once and may not together hold,
// what each property's value must read as, and the tokens each enumerated property and
// parameter takes. The checks read these tables; a rule is changed here, not in their code.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace morvik::detail {

// What a property's value must read as, the VALUE parameter taken into account.
enum class ValueKind : std::uint8_t {
    text,
    textList,
    integer,
    floatPair, // GEO
    boolean,
    uri,
    calAddress,
    uriOrBinary, // ATTACH, IMAGE: a URI unless VALUE=BINARY
    dateOrDateTime,
    utcDateTime,
    dateTimeList,
    dateTimeOrPeriodList,
    utcPeriodList, // FREEBUSY
    duration,
    durationOrUTCDateTime, // TRIGGER
    utcOffset,
    recurrence,
    requestStatus,
};

// A list of names or tokens, each followed by a space ("DTSTAMP UID "), so that a table reads as
// the RFC's lists do.
using NameList = std::string_view;

// True when `name` is one of the list's, compared ignoring case when `ignoringCase`.
bool listHolds(NameList list, std::string_view name, bool ignoringCase = false);

// Calls each(name) for every name of the list, in order.
template <class Each> void forEachName(NameList list, Each&& each) {
    while (!list.empty()) {
        const std::size_t space = list.find(' ');
        each(list.substr(0, space));
        if (space == std::string_view::npos) return;
        list.remove_prefix(space + 1);
    }
}

struct PropertyRule {
    std::string_view name;
    std::string_view section;
    ValueKind kind;
    // The types VALUE may name for it, its default first; empty: any (a property whose value
    // no rule here reads).
    NameList types;
    // The bounds of an INTEGER.
    std::int64_t minimum = std::numeric_limits<std::int32_t>::min();
    std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
};

// The rule of a property by its name (as written, upper case), or nullptr for one no RFC known
// here defines (an x-name, or an iana-token of a later registration).
const PropertyRule* propertyRuleNamed(std::string_view name);

// An enumerated property value or parameter value: the tokens it takes, and whether it takes an
// iana-token or an x-name beside them. `component` limits the rule to one component type; a
// rule for the property in any component has none.
struct EnumerationRule {
    std::string_view name;
    std::string_view component;
    std::string_view section;
    NameList tokens;
    bool extensible;
};

// The rule of the property's value, or nullptr when it is not enumerated in that component.
const EnumerationRule* propertyEnumeration(std::string_view property, std::string_view component);
// True for a parameter some enumeration rule is for (in any component): the quick question asked
// of every parameter before the others.
bool isEnumeratedParameter(std::string_view parameter);
// The rule of the parameter's value, or nullptr when it is not enumerated in that component.
const EnumerationRule* parameterEnumeration(std::string_view parameter, std::string_view component);

// True when the token is one the enumeration takes in another component but not in this one
// (PARTSTAT=COMPLETED in a VEVENT): not an iana-token of its own there.
bool belongsToAnotherComponent(const EnumerationRule& rule, std::string_view token);

// Two properties that exclude each other, and the one the component's reading uses.
struct ExclusivePair {
    std::string_view first;
    std::string_view second;
};

// What a component of one type holds.
struct ComponentRule {
    std::string_view type;
    // For VALARM: the ACTION this rule is for (the rule of every VALARM has none).
    std::string_view action;
    std::string_view section;
    NameList required;
    // Required unless the calendar object has a METHOD (DTSTART of a VEVENT).
    NameList requiredWithoutMethod;
    NameList atMostOnce;
    // Should occur at most once (a warning when it does not).
    NameList shouldOnce;
    std::array<ExclusivePair, 1> exclusive;
    // Given together or not at all.
    std::array<ExclusivePair, 1> together;
    // Needs the other one (DURATION of a VTODO needs DTSTART).
    std::array<ExclusivePair, 1> needs;
};

// The rule of a component type (for a VALARM with its ACTION: the rule of that action, then
// the one of every VALARM, as `actionRule`), or nullptr for a type without rules here.
const ComponentRule* componentRuleFor(std::string_view type);
const ComponentRule* alarmActionRuleFor(std::string_view action);

// What a component of one type holds in a calendar of one METHOD (an iTIP message).
struct MethodRule {
    std::string_view method;
    std::string_view type;
    std::string_view section;
    NameList required;
    // Exactly once (the one ATTENDEE of a REPLY).
    NameList exactlyOnce;
    NameList forbidden;
};

// The rule of the component type in a calendar of the METHOD (compared ignoring case), or
// nullptr when none is known here.
const MethodRule* methodRuleFor(std::string_view method, std::string_view type);

} // namespace morvik::detail
