#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>
#include <morvik/LXICalendarValueChecks.hpp>

#include "format/DocumentReader.hpp"
#include "model/ComponentTime.hpp"
#include "values/ValueText.hpp"

#include <array>
#include <unordered_set>

using morvik::detail::equalsIgnoringCase;

namespace {

using Form = LXICalendarDateTime::Form;

// What a property's value must read as.
enum class ValueKind {
    dateOrDateTime, // DATE or DATE-TIME, as VALUE says
    utcDateTime,    // a DATE-TIME in the UTC form
    dateTimeList,   // a comma list of DATE or DATE-TIME
    dateTimeOrPeriodList,
    duration,
    durationOrUTCDateTime,
    utcOffset,
    recurrence,
};

struct CheckedProperty {
    const char* name;
    ValueKind kind;
    const char* section;
};

constexpr std::array<CheckedProperty, 16> CheckedProperties{{
    {"DTSTART", ValueKind::dateOrDateTime, "RFC 5545 3.8.2.4"},
    {"DTEND", ValueKind::dateOrDateTime, "RFC 5545 3.8.2.2"},
    {"DUE", ValueKind::dateOrDateTime, "RFC 5545 3.8.2.3"},
    {"RECURRENCE-ID", ValueKind::dateOrDateTime, "RFC 5545 3.8.4.4"},
    {"EXDATE", ValueKind::dateTimeList, "RFC 5545 3.8.5.1"},
    {"RDATE", ValueKind::dateTimeOrPeriodList, "RFC 5545 3.8.5.2"},
    {"DURATION", ValueKind::duration, "RFC 5545 3.8.2.5"},
    {"TRIGGER", ValueKind::durationOrUTCDateTime, "RFC 5545 3.8.6.3"},
    {"COMPLETED", ValueKind::utcDateTime, "RFC 5545 3.8.2.1"},
    {"CREATED", ValueKind::utcDateTime, "RFC 5545 3.8.7.1"},
    {"DTSTAMP", ValueKind::utcDateTime, "RFC 5545 3.8.7.2"},
    {"LAST-MODIFIED", ValueKind::utcDateTime, "RFC 5545 3.8.7.3"},
    {"TZOFFSETFROM", ValueKind::utcOffset, "RFC 5545 3.8.3.3"},
    {"TZOFFSETTO", ValueKind::utcOffset, "RFC 5545 3.8.3.4"},
    {"RRULE", ValueKind::recurrence, "RFC 5545 3.8.5.3"},
    {"EXRULE", ValueKind::recurrence, "RFC 2445 4.8.5.2"},
}};

const CheckedProperty* checkedPropertyNamed(const LXText& name) {
    if (!name) return nullptr;
    for (const auto& checked : CheckedProperties)
        if (*name == checked.name) return &checked;
    return nullptr;
}

bool valueParameterIs(const LXICalendarProperty& property, std::string_view type) {
    const auto value = property.parameterDecodedValueForName(std::string("VALUE"));
    return value && equalsIgnoringCase(*value, type);
}

// No place in the value: the value reads, but not in the form its property needs.
constexpr std::size_t WholeValue = std::string::npos;

// Where a value's fault lies, counted from 1 in the value text (nothing for the whole value).
std::string placeIn(const LXText& value, std::size_t position) {
    if (position == WholeValue) return "";
    if (position >= value.value_or("").size()) return ", at the end of the value";
    return ", at byte " + std::to_string(position + 1) + " of the value";
}

// A value as read: the type it must read as, and its fault when it does not.
struct Reading {
    std::string type;
    std::optional<LXICalendarFault> fault;
    // The UNTIL of a RECUR value that reads, kept for the check beside DTSTART.
    std::optional<LXICalendarDateTime> until;
    // A RECUR value that reads but gives a part twice: the first repeat.
    std::optional<LXICalendarFault> repeated;
};

template <class Read> Reading readAs(std::string type, Read&& read) {
    LXICalendarFault fault;
    if (read(&fault)) return {};
    return {std::move(type), std::move(fault), std::nullopt, std::nullopt};
}

Reading readUTCDateTime(const LXICalendarProperty& property) {
    LXICalendarFault fault;
    const auto dateTime = property.dateTimeValue(&fault);
    if (!dateTime) return {"a UTC DATE-TIME", std::move(fault), std::nullopt, std::nullopt};
    if (!dateTime->isUTC())
        return {"a UTC DATE-TIME", LXICalendarFault("the time is not in the UTC form", WholeValue),
                std::nullopt, std::nullopt};
    return {};
}

Reading readValue(const LXICalendarProperty& property, ValueKind kind) {
    switch (kind) {
    case ValueKind::dateOrDateTime:
        return readAs("DATE or DATE-TIME", [&](auto* e) { return property.dateTimeValue(e); });
    case ValueKind::utcDateTime:
        return readUTCDateTime(property);
    case ValueKind::dateTimeList:
        return readAs("a list of DATE or DATE-TIME",
                      [&](auto* e) { return property.dateTimeListValue(e); });
    case ValueKind::dateTimeOrPeriodList:
        if (valueParameterIs(property, "PERIOD"))
            return readAs("a list of PERIOD", [&](auto* e) { return property.periodListValue(e); });
        return readAs("a list of DATE or DATE-TIME",
                      [&](auto* e) { return property.dateTimeListValue(e); });
    case ValueKind::duration:
        return readAs("DURATION", [&](auto* e) { return property.durationValue(e); });
    case ValueKind::durationOrUTCDateTime:
        // An alarm's trigger is a duration unless VALUE makes it an absolute UTC time.
        if (valueParameterIs(property, "DATE-TIME")) return readUTCDateTime(property);
        return readAs("DURATION", [&](auto* e) { return property.durationValue(e); });
    case ValueKind::utcOffset:
        return readAs("UTC-OFFSET", [&](auto* e) { return property.utcOffsetValue(e); });
    case ValueKind::recurrence:
        break;
    }
    LXICalendarFault fault, repeated;
    if (const auto rule = LXICalendarRecurrenceRule::ruleWithString(property.value().value_or(""),
                                                                    &fault, &repeated)) {
        auto repeat = repeated.reason.empty() ? std::nullopt : std::optional(std::move(repeated));
        return {"", std::nullopt, rule->until, std::move(repeat)};
    }
    return {"RECUR", std::move(fault), std::nullopt, std::nullopt};
}

// The checks of one calendar object's components, each fault at its property's line.
class ObjectChecker {
public:
    ObjectChecker(const std::shared_ptr<LXICalendarObject>& object,
                  const LXICalendarPropertyLines& lines, LXICalendarFaults& faults)
        : resolver_(object), lines_(lines), faults_(faults) {}

    void checkComponent(const LXICalendarComponent& component, bool isObservance) {
        const auto& properties = component.properties();
        if (!properties) return;
        Untils untils;
        for (const auto& property : *properties)
            if (property) checkProperty(property, untils);
        checkOrder(component, "DTEND", "RFC 5545 3.8.2.2");
        checkOrder(component, "DUE", "RFC 5545 3.8.2.3");
        checkDurationBeside(component, "DTEND", "DTEND is used", "RFC 5545 3.6.1");
        checkDurationBeside(component, "DUE", "only one of them may be given", "RFC 5545 3.6.2");
        checkUntils(component, untils, isObservance);
    }

private:
    // The UNTIL of each RRULE and EXRULE that reads, with its property.
    using Untils =
        std::vector<std::pair<std::shared_ptr<LXICalendarProperty>, LXICalendarDateTime>>;

    void checkProperty(const std::shared_ptr<LXICalendarProperty>& property, Untils& untils) {
        if (const auto* checked = checkedPropertyNamed(property->name())) {
            const auto reading = readValue(*property, checked->kind);
            if (const auto& fault = reading.fault)
                find(property,
                     *property->name() + " does not read as " + reading.type + ": " +
                         std::string(fault->reason) + placeIn(property->value(), fault->position),
                     "invalid-value", checked->section);
            if (const auto& repeated = reading.repeated)
                find(property,
                     *property->name() + " " + std::string(repeated->reason) +
                         placeIn(property->value(), repeated->position),
                     "repeated-rule-part", "RFC 5545 3.3.10", LXICalendarSeverity::warning);
            if (reading.until) untils.emplace_back(property, *reading.until);
        }
        const auto tzid = property->parameterValueForName(std::string("TZID"));
        if (tzid && resolver_.resolve(tzid).source == LXICalendarTimeZoneSource::unresolved)
            find(property,
                 "TZID '" +
                     property->parameterDecodedValueForName(std::string("TZID")).value_or("") +
                     "' names no time zone: read as floating",
                 "unknown-tzid", "RFC 5545 3.2.19");
    }

    // An end (DTEND, or a to-do's DUE) before DTSTART as instants; floating times on both
    // sides are read in UTC alike.
    void checkOrder(const LXICalendarComponent& component, const char* endName,
                    const char* section) {
        const auto endProperty = component.propertyForName(std::string(endName));
        if (!endProperty) return;
        const auto end = endProperty->dateTimeValue();
        const auto start = resolver_.startInstant(component);
        if (!end || !start) return;
        if (resolver_.instantOfDateTime(*end).instant < start->instant)
            find(endProperty, std::string(endName) + " is before DTSTART", "end-before-start",
                 section);
    }

    // A DURATION may not stand beside the end it would replace. Of DTEND and DURATION the
    // component's end is DTEND; a to-do's DUE and DURATION have no such order.
    void checkDurationBeside(const LXICalendarComponent& component, const char* endName,
                             const char* consequence, const char* section) {
        const auto duration = component.propertyForName(std::string("DURATION"));
        if (!duration || !component.propertyForName(std::string(endName))) return;
        find(duration, std::string("both ") + endName + " and DURATION: " + consequence,
             "exclusive-properties", section);
    }

    void checkUntils(const LXICalendarComponent& component, const Untils& untils,
                     bool isObservance) {
        if (untils.empty()) return;
        const auto start = morvik::detail::startOf(component, nullptr);
        if (!start) return;
        for (const auto& [property, until] : untils)
            if (const auto fault = untilFault(until, *start, isObservance))
                find(property, *property->name() + " UNTIL " + fault, "until-form",
                     "RFC 5545 3.3.10");
    }

    // The form an UNTIL needs beside its start, when it has another one.
    static const char* untilFault(const LXICalendarDateTime& until,
                                  const LXICalendarDateTime& start, bool isObservance) {
        if (isObservance)
            return until.isUTC() ? nullptr : "must be in UTC in a time-zone observance";
        switch (start.form()) {
        case Form::date:
            return until.isDate() ? nullptr : "must be a date, as DTSTART is";
        case Form::floating:
            return until.isFloating() ? nullptr : "must be a floating date-time, as DTSTART is";
        case Form::utc:
        case Form::zoned:
            break;
        }
        return until.isUTC() ? nullptr : "must be in UTC, as DTSTART is in UTC or zoned";
    }

    void find(const std::shared_ptr<LXICalendarProperty>& property, std::string reason,
              std::string_view code, std::string_view section,
              LXICalendarSeverity severity = LXICalendarSeverity::error) {
        const auto line = lines_.find(property.get());
        auto fault = morvik::detail::faultAtLine(line == lines_.end() ? 0 : line->second,
                                                 unfoldedLine(*property), std::move(reason));
        fault.classify(code, section, severity);
        fault.property = property;
        faults_.push_back(std::move(fault));
    }

    // No writer gives a property's line unfolded, and a content line writes its own: the
    // first logical line of its description is taken.
    static std::string unfoldedLine(const LXICalendarProperty& property) {
        std::string first;
        bool taken = false;
        morvik::detail::forEachLogicalLine(property.description(),
                                           [&](std::string_view line, std::size_t) {
                                               if (!taken) first.assign(line);
                                               taken = true;
                                           });
        return first;
    }

    LXICalendarTimeZoneResolver resolver_;
    const LXICalendarPropertyLines& lines_;
    LXICalendarFaults& faults_;
};

bool isObservanceIn(const LXICalendarComponent& parent, const LXICalendarComponent& child) {
    return parent.isTimezone() &&
           (child.isType(std::string("STANDARD")) || child.isType(std::string("DAYLIGHT")));
}

} // namespace

void LXICalendarValueChecks::appendFaults(const LXICalendar& document, LXICalendarFaults& faults,
                                          const LXICalendarPropertyLines& lines) {
    const auto& objects = document.objects();
    if (!objects) return;
    for (const auto& object : *objects) {
        if (!object) continue;
        ObjectChecker checker(object, lines, faults);
        // Depth first, in text order, with a stack of its own: nesting may be of any depth. A
        // component met again (a caller's tree may hold one inside itself) is checked once.
        std::unordered_set<const LXICalendarComponent*> seen;
        struct Pending {
            const LXICalendarComponent* component;
            bool isObservance;
        };
        std::vector<Pending> pending{{object.get(), false}};
        while (!pending.empty()) {
            const auto [component, isObservance] = pending.back();
            pending.pop_back();
            if (!seen.insert(component).second) continue;
            checker.checkComponent(*component, isObservance);
            const auto& children = component->components();
            if (!children) continue;
            for (auto child = children->rbegin(); child != children->rend(); ++child)
                if (*child) pending.push_back({child->get(), isObservanceIn(*component, **child)});
        }
    }
}
