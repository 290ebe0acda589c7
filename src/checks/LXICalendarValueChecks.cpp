#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>
#include <morvik/LXICalendarValueChecks.hpp>

#include "checks/Rules.hpp"
#include "checks/ValueSyntax.hpp"
#include "format/DocumentReader.hpp"
#include "format/Escapes.hpp"
#include "memory/ParameterHead.hpp"
#include "model/ComponentTime.hpp"
#include "model/Revisions.hpp"
#include "values/PropertyFault.hpp"
#include "values/ValueText.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_set>

using morvik::detail::equalsIgnoringCase;

namespace {

using Form = LXICalendarDateTime::Form;

namespace rules = morvik::detail;
using morvik::detail::ValueKind;

bool valueParameterIs(const LXICalendarProperty& property, std::string_view type) {
    const auto value = property.parameterDecodedValueForName(std::string("VALUE"));
    return value && equalsIgnoringCase(*value, type);
}

// The value's text; empty when it is absent.
std::string_view valueText(const LXICalendarProperty& property) {
    const auto& value = property.value();
    return value ? std::string_view(*value) : std::string_view();
}

using morvik::detail::placeInValue;
using morvik::detail::WholeValue;
namespace valueTypeName = morvik::detail::valueTypeName;

// What dateTimeValue() gave for a property, once it was read.
struct ReadDateTime {
    bool read = false;
    std::optional<LXICalendarDateTime> value;
};

// A value as read: the type it must read as, and its fault when it does not.
struct Reading {
    std::string_view type; // a phrase fixed in the program
    std::optional<LXICalendarFault> fault;
    // The UNTIL of a RECUR value that reads, kept for the check beside DTSTART.
    std::optional<LXICalendarDateTime> until;
    // A RECUR value that reads but gives a part twice: the first repeat.
    std::optional<LXICalendarFault> repeated;
    // The first date or date-time of a value of DATE or DATE-TIME items that reads, kept for
    // the checks of its form.
    std::optional<LXICalendarDateTime> firstDateTime;
    // A DATE or DATE-TIME property's value as dateTimeValue() reads it, kept for the checks of
    // the component's times.
    ReadDateTime dateTime;
};

// A value that does not read as the type.
Reading failed(std::string_view type, LXICalendarFault fault) {
    Reading reading;
    reading.type = type;
    reading.fault = std::move(fault);
    return reading;
}

template <class Read> Reading readAs(std::string_view type, Read&& read) {
    LXICalendarFault fault;
    if (read(&fault)) return {};
    return failed(type, std::move(fault));
}

// A list of DATE or DATE-TIME items, its first kept for the checks of its form.
Reading readDateTimeList(const LXICalendarProperty& property) {
    LXICalendarFault fault;
    const auto items = property.dateTimeListValue(&fault);
    if (!items) return failed(valueTypeName::dateTimeList, std::move(fault));
    Reading reading;
    if (!items->empty()) reading.firstDateTime = items->front();
    return reading;
}

// One DATE or DATE-TIME. A value with a comma, which does not read as one, is still read as a
// list for its form, as the list of an EXDATE is.
Reading readDateTime(const LXICalendarProperty& property) {
    LXICalendarFault fault;
    const auto dateTime = property.dateTimeValue(&fault);
    if (!dateTime) {
        auto reading = failed(valueTypeName::dateOrDateTime, std::move(fault));
        reading.dateTime.read = true;
        return reading;
    }
    Reading reading;
    reading.dateTime = {true, dateTime};
    if (valueText(property).find(',') == std::string_view::npos)
        reading.firstDateTime = dateTime;
    else if (const auto items = property.dateTimeListValue(); items && !items->empty())
        reading.firstDateTime = items->front();
    return reading;
}

Reading readUTCDateTime(const LXICalendarProperty& property) {
    LXICalendarFault fault;
    const auto dateTime = property.dateTimeValue(&fault);
    if (!dateTime) return failed("a UTC DATE-TIME", std::move(fault));
    if (!dateTime->isUTC())
        return failed("a UTC DATE-TIME",
                      LXICalendarFault("the time is not in the UTC form", WholeValue));
    return {};
}

// A value read by one of the grammars that have no typed reader.
Reading readSyntax(std::string_view type, const morvik::detail::SyntaxCheck& check) {
    if (!check) return {};
    return failed(type, LXICalendarFault(check->reason, check->position));
}

// A TEXT value: its escapes are those of RFC 5545 3.3.11.
Reading readText(const LXICalendarProperty& property) {
    return readAs("TEXT", [&](auto* e) {
        return morvik::detail::isEscapedTextSound(valueText(property), e);
    });
}

// BINARY needs ENCODING=BASE64 and text that decodes.
Reading readBinary(const LXICalendarProperty& property) {
    const auto encoding = property.parameterDecodedValueForName(std::string("ENCODING"));
    if (!encoding || !equalsIgnoringCase(*encoding, "BASE64"))
        return failed("BINARY", LXICalendarFault("BINARY needs ENCODING=BASE64", WholeValue));
    return readSyntax("BINARY", morvik::detail::base64Syntax(valueText(property)));
}

Reading readRecurrence(const LXICalendarProperty& property) {
    LXICalendarFault fault, repeated;
    if (const auto rule =
            LXICalendarRecurrenceRule::ruleWithString(valueText(property), &fault, &repeated)) {
        Reading reading;
        reading.until = rule->until;
        if (!repeated.reason.empty()) reading.repeated = std::move(repeated);
        return reading;
    }
    return failed(valueTypeName::recur, std::move(fault));
}

// A FREEBUSY value: periods whose times are in UTC.
Reading readUTCPeriods(const LXICalendarProperty& property) {
    LXICalendarFault fault;
    const auto periods = property.periodListValue(&fault);
    if (!periods) return failed(valueTypeName::periodList, std::move(fault));
    for (const auto& period : *periods)
        if (!period.start().isUTC() || (period.end() && !period.end()->isUTC()))
            return failed(valueTypeName::periodList,
                          LXICalendarFault("the times are not in the UTC form", WholeValue));
    return {};
}

Reading readValue(const LXICalendarProperty& property, const rules::PropertyRule& rule) {
    const std::string_view text = valueText(property);
    switch (rule.kind) {
    case ValueKind::text:
    case ValueKind::textList:
        return readText(property);
    case ValueKind::integer:
        return readSyntax("INTEGER",
                          morvik::detail::integerSyntax(text, rule.minimum, rule.maximum));
    case ValueKind::floatPair:
        return readSyntax("two FLOATs", morvik::detail::geoSyntax(text));
    case ValueKind::boolean:
        return readSyntax("BOOLEAN", morvik::detail::booleanSyntax(text));
    case ValueKind::uri:
        return readSyntax("URI", morvik::detail::uriSyntax(text));
    case ValueKind::calAddress:
        return readSyntax("CAL-ADDRESS", morvik::detail::uriSyntax(text));
    case ValueKind::uriOrBinary:
        if (valueParameterIs(property, "BINARY")) return readBinary(property);
        return readSyntax("URI", morvik::detail::uriSyntax(text));
    case ValueKind::dateOrDateTime:
        return readDateTime(property);
    case ValueKind::utcDateTime:
        return readUTCDateTime(property);
    case ValueKind::dateTimeList:
        return readDateTimeList(property);
    case ValueKind::dateTimeOrPeriodList:
        if (valueParameterIs(property, "PERIOD"))
            return readAs(valueTypeName::periodList,
                          [&](auto* e) { return property.periodListValue(e); });
        return readDateTimeList(property);
    case ValueKind::utcPeriodList:
        return readUTCPeriods(property);
    case ValueKind::duration:
        return readAs(valueTypeName::duration, [&](auto* e) { return property.durationValue(e); });
    case ValueKind::durationOrUTCDateTime:
        // An alarm's trigger is a duration unless VALUE makes it an absolute UTC time.
        if (valueParameterIs(property, "DATE-TIME")) return readUTCDateTime(property);
        return readAs(valueTypeName::duration, [&](auto* e) { return property.durationValue(e); });
    case ValueKind::utcOffset:
        return readAs("UTC-OFFSET", [&](auto* e) { return property.utcOffsetValue(e); });
    case ValueKind::recurrence:
        return readRecurrence(property);
    case ValueKind::requestStatus:
        return readSyntax("a request status", morvik::detail::requestStatusSyntax(text));
    }
    return {};
}

// A value of a type of its own VALUE names: read by that type's grammar where one is known here.
Reading readValueOfType(const LXICalendarProperty& property, std::string_view type) {
    const std::string_view text = valueText(property);
    if (type == "BINARY") return readBinary(property);
    if (type == "BOOLEAN") return readSyntax("BOOLEAN", morvik::detail::booleanSyntax(text));
    if (type == "FLOAT") return readSyntax("FLOAT", morvik::detail::floatSyntax(text));
    if (type == "INTEGER")
        return readSyntax(
            "INTEGER", morvik::detail::integerSyntax(text, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
    if (type == "URI") return readSyntax("URI", morvik::detail::uriSyntax(text));
    if (type == "CAL-ADDRESS") return readSyntax("CAL-ADDRESS", morvik::detail::uriSyntax(text));
    if (type == "TIME") return readSyntax("TIME", morvik::detail::timeSyntax(text));
    if (type == "TEXT") return readText(property);
    return {};
}

// A name as the rules spell it, in upper case (names are case-insensitive): copied only when it
// has a lower-case letter, which names rarely do.
class NameInRulesCase {
public:
    explicit NameInRulesCase(std::string_view name) : text_(name) {
        if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            return;
        upper_.assign(name);
        for (char& c : upper_)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        text_ = upper_;
    }
    NameInRulesCase(const NameInRulesCase&) = delete;
    NameInRulesCase& operator=(const NameInRulesCase&) = delete;

    std::string_view text() const { return text_; }

private:
    std::string upper_;
    std::string_view text_;
};

// Where a property or a component was read, and the fault made there.
class Findings {
public:
    Findings(const LXICalendarPropertyLines& lines, LXICalendarFaults& faults)
        : lines_(lines), faults_(faults) {}

    // False only for a property of a read tree that was not read: the VERSION and PRODID a
    // VCALENDAR starts with, which its text did not fill.
    bool wasRead(const LXICalendarProperty& property) const {
        return lines_.empty() || lines_.contains(&property);
    }

    void atProperty(const std::shared_ptr<LXICalendarProperty>& property, std::string reason,
                    std::string_view code, std::string_view section,
                    LXICalendarSeverity severity = LXICalendarSeverity::error) {
        auto fault = morvik::detail::faultAtLine(lineOf(property.get()), unfoldedLine(*property),
                                                 std::move(reason));
        fault.classify(code, section, severity);
        fault.property = property;
        faults_.push_back(std::move(fault));
    }

    // At the component's BEGIN line.
    void atComponent(const std::shared_ptr<const LXICalendarComponent>& component,
                     std::string reason, std::string_view code, std::string_view section,
                     LXICalendarSeverity severity = LXICalendarSeverity::error) {
        auto fault = morvik::detail::faultAtLine(
            lineOf(component.get()), "BEGIN:" + component->type().value_or(""), std::move(reason));
        fault.classify(code, section, severity);
        fault.component = component;
        faults_.push_back(std::move(fault));
    }

    void inText(std::string reason, std::string_view code, std::string_view section) {
        faults_.push_back(morvik::detail::faultAtLine(0, std::nullopt, std::move(reason))
                              .classify(code, section));
    }

private:
    std::uint64_t lineOf(const void* node) const {
        const auto line = lines_.find(node);
        return line == lines_.end() ? 0 : line->second;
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

    const LXICalendarPropertyLines& lines_;
    LXICalendarFaults& faults_;
};

// The occurrences of one property in a component: the first two, and how many.
struct Occurrences {
    std::shared_ptr<LXICalendarProperty> first, second;
    std::size_t count = 0;
    // The first one's date-time, when its checks read it.
    ReadDateTime firstDateTime;

    const std::shared_ptr<LXICalendarProperty>& front() const { return first; }
    std::size_t size() const { return count; }
    const std::shared_ptr<LXICalendarProperty>& operator[](std::size_t index) const {
        return index == 0 ? first : second;
    }
};

// The properties of one component that have a rule, counted by their rule. A component holds a
// few of them, so a short list searched in order does better than a map.
class PropertiesByName {
public:
    // The occurrences with this one added; valid until the next is added.
    Occurrences& add(const rules::PropertyRule* rule,
                     const std::shared_ptr<LXICalendarProperty>& property) {
        for (auto& [each, occurrences] : entries_)
            if (each == rule) {
                if (++occurrences.count == 2) occurrences.second = property;
                return occurrences;
            }
        entries_.push_back({rule, {property, nullptr, 1, {}}});
        return entries_.back().second;
    }

    const Occurrences* find(std::string_view name) const {
        for (const auto& [rule, occurrences] : entries_)
            if (rule->name == name) return &occurrences;
        return nullptr;
    }

private:
    std::vector<std::pair<const rules::PropertyRule*, Occurrences>> entries_;
};

const Occurrences* occurrencesOf(const PropertiesByName& byName, std::string_view name) {
    return byName.find(name);
}

// The first occurrence's dateTimeValue(), read again only when its checks did not read it.
std::optional<LXICalendarDateTime> firstDateTimeOf(const Occurrences& occurrences) {
    if (occurrences.firstDateTime.read) return occurrences.firstDateTime.value;
    return occurrences.front()->dateTimeValue();
}

// A series member as the checks across components see it: its type, UID and RECURRENCE-ID.
struct SeriesMember {
    std::shared_ptr<const LXICalendarComponent> component;
    std::shared_ptr<LXICalendarProperty> uid;
    std::shared_ptr<LXICalendarProperty> recurrenceID;
};

// The METHOD of a calendar object, when it has one read (or given by its caller).
std::optional<std::string> methodOf(const LXICalendarObject& object) {
    const auto method = object.propertyForName(std::string("METHOD"));
    if (!method) return std::nullopt;
    return method->value().value_or("");
}

// The checks of one calendar object: each component against its rules, each property against
// its own, and then what holds across components (UIDs, VTIMEZONEs).
class ObjectChecker {
public:
    ObjectChecker(const std::shared_ptr<LXICalendarObject>& object,
                  const LXICalendarPropertyLines& lines, LXICalendarFaults& faults)
        : object_(object), resolver_(object), findings_(lines, faults), method_(methodOf(*object)) {
    }

    void checkComponent(const std::shared_ptr<const LXICalendarComponent>& component,
                        const LXICalendarComponent* parent) {
        const std::string type = component->type().value_or("");
        if (!morvik::detail::isToken(type))
            findings_.atComponent(component, "component type '" + type + "' is not a name",
                                  "invalid-name", "RFC 5545 3.6");
        const bool isObservance =
            parent && parent->isTimezone() && (type == "STANDARD" || type == "DAYLIGHT");
        PropertiesByName byName;
        Untils untils;
        // Only a calendar object's VERSION and PRODID may stand in the tree unread.
        const bool isObject = parent == nullptr;
        if (const auto& properties = component->properties())
            for (const auto& property : *properties)
                if (property && (!isObject || findings_.wasRead(*property)))
                    checkProperty(property, type, isObservance, byName, untils);
        checkComponentRule(component, type, byName);
        checkTimes(*component, byName, isObservance);
        checkUntils(*component, untils, isObservance);
        remember(component, type, byName, parent == object_.get());
    }

    // What holds across the object's components, once all are checked.
    void checkAcross() {
        checkSeries();
        checkRevisions();
        checkTimeZoneIDs();
        checkShownTimeZone();
    }

private:
    // The UNTIL of each RRULE and EXRULE that reads, with its property.
    using Untils =
        std::vector<std::pair<std::shared_ptr<LXICalendarProperty>, LXICalendarDateTime>>;

    void checkProperty(const std::shared_ptr<LXICalendarProperty>& property,
                       const std::string& componentType, bool isObservance,
                       PropertiesByName& byName, Untils& untils) {
        const auto& written = property->name();
        const NameInRulesCase name(written ? std::string_view(*written) : std::string_view());
        // An empty name is the reading's finding.
        if (!name.text().empty() && !morvik::detail::isToken(name.text()))
            findings_.atProperty(property,
                                 "property name '" + std::string(name.text()) + "' is not a name",
                                 "invalid-name", "RFC 5545 3.1");
        const auto parameters = checkParameters(property, componentType);
        const auto* rule = rules::propertyRuleNamed(name.text());
        if (rule) {
            auto& occurrences = byName.add(rule, property);
            auto dateTime = checkValue(property, name.text(), *rule, parameters.valueType,
                                       componentType, isObservance, untils);
            if (occurrences.count == 1) occurrences.firstDateTime = std::move(dateTime);
        }
        if (parameters.timeZoneID) checkTimeZoneID(property, *parameters.timeZoneID, rule);
    }

    void checkTimeZoneID(const std::shared_ptr<LXICalendarProperty>& property, std::string_view raw,
                         const rules::PropertyRule* rule) {
        std::string buffer;
        const std::string decoded(decodedParameter(raw, buffer));
        const auto resolution = resolver_.resolve(std::string(raw));
        if (resolution.source == LXICalendarTimeZoneSource::unresolved) {
            findings_.atProperty(property,
                                 "TZID '" + decoded + "' names no time zone: read as floating",
                                 "unknown-tzid", "RFC 5545 3.2.19");
        } else if (!usedZones_.contains(decoded)) {
            usedZones_.emplace(decoded, property);
            // Once per TZID, as the zones used are.
            if (const char* guess = guessOf(resolution.source))
                findings_.atProperty(property,
                                     "TZID '" + decoded + "' read as " + resolution.zone->name() +
                                         " (" + guess + ")",
                                     "guessed-tzid", "RFC 5545 3.2.19",
                                     LXICalendarSeverity::warning);
        }
        if (rule && holdsUTCFormTime(rule->kind, valueText(*property)))
            findings_.atProperty(
                property,
                property->name().value_or("") + " is in the UTC form beside TZID '" + decoded +
                    "': read as wall-clock time in that zone",
                "utc-time-with-tzid", "RFC 5545 3.3.5", LXICalendarSeverity::warning);
    }

    // True when a date-time of the value (an item of a list, a start or end of a period) ends
    // in Z, which a TZID beside it overrides.
    static bool holdsUTCFormTime(ValueKind kind, std::string_view value) {
        if (kind != ValueKind::dateOrDateTime && kind != ValueKind::dateTimeList &&
            kind != ValueKind::dateTimeOrPeriodList)
            return false;
        for (const auto item : morvik::detail::splitAtCommas(value, false))
            for (std::size_t end = 0, start = 0; end != std::string_view::npos; start = end + 1) {
                end = item.find('/', start);
                const auto time = item.substr(start, end == item.npos ? item.npos : end - start);
                if (time.size() > 8 && (time.back() == 'Z' || time.back() == 'z')) return true;
            }
        return false;
    }

    // What a zone found by guessing was taken for; nullptr for a name that is no guess.
    static const char* guessOf(LXICalendarTimeZoneSource source) {
        using Source = LXICalendarTimeZoneSource;
        switch (source) {
        case Source::numberedWindows:
            return "a numbered Windows name";
        case Source::windowsDisplayName:
            return "a display name";
        case Source::metazone:
            return "a CLDR zone name";
        case Source::fixedOffset:
            return "a fixed offset";
        case Source::ianaOtherCase:
            return "an IANA name in another letter case";
        case Source::microsoftURI:
            return "a tzone://Microsoft name";
        case Source::unresolved:
        case Source::vtimezone:
        case Source::iana:
        case Source::vendorPrefix:
        case Source::windows:
            break;
        }
        return nullptr;
    }

    // The parameters the checks of the value need, as their first occurrence decodes them.
    struct KnownParameters {
        std::optional<std::string> valueType;
        std::optional<std::string> timeZoneID; // raw, as the resolver takes it
    };

    // Each parameter's name, and the value of each enumerated one, in one walk of the head.
    KnownParameters checkParameters(const std::shared_ptr<LXICalendarProperty>& property,
                                    const std::string& componentType) {
        KnownParameters known;
        morvik::detail::anyParameterOf(
            *property, [&](std::string_view raw, std::string_view value) {
                const NameInRulesCase name(raw);
                if (!morvik::detail::isToken(name.text())) {
                    findings_.atProperty(
                        property, "parameter name '" + std::string(name.text()) + "' is not a name",
                        "invalid-name", "RFC 5545 3.2");
                    return false;
                }
                if (raw == "TZID" && !known.timeZoneID) known.timeZoneID.emplace(value);
                if (!rules::isEnumeratedParameter(name.text())) return false;
                std::string buffer;
                const std::string_view decoded = decodedParameter(value, buffer);
                if (raw == "VALUE" && !known.valueType) known.valueType.emplace(decoded);
                if (const auto* rule = rules::parameterEnumeration(name.text(), componentType))
                    checkToken(property, name.text(), decoded, *rule);
                return false;
            });
        return known;
    }

    // Most parameter values have no quote, caret or backslash to decode: those are given as
    // they stand, the others decoded into the buffer (a backslash before , ; : or \ too, so that
    // a value is checked as it reads whether or not a caret stands beside it).
    static std::string_view decodedParameter(std::string_view raw, std::string& buffer) {
        if (std::none_of(raw.begin(), raw.end(),
                         [](char c) { return c == '"' || c == '^' || c == '\\'; }))
            return raw;
        buffer = morvik::detail::decodedParameterValue(raw);
        return buffer;
    }

    // An enumerated value: one of the rule's tokens, or any token where the rule allows more.
    void checkToken(const std::shared_ptr<LXICalendarProperty>& property, std::string_view name,
                    std::string_view value, const rules::EnumerationRule& rule) {
        if (value.empty()) {
            findings_.atProperty(property, std::string(name) + " is empty", "empty-value",
                                 rule.section);
            return;
        }
        if (rules::listHolds(rule.tokens, value, true)) return;
        if (rule.extensible && morvik::detail::isToken(value) &&
            !rules::belongsToAnotherComponent(rule, value))
            return;
        std::string allowed;
        rules::forEachName(rule.tokens, [&](std::string_view token) {
            allowed += (allowed.empty() ? "" : ", ") + std::string(token);
        });
        std::string where = rule.component.empty() ? "" : " of a " + std::string(rule.component);
        findings_.atProperty(property,
                             std::string(name) + " '" + std::string(value) + "' is not a value" +
                                 where + " (" + allowed +
                                 (rule.extensible ? ", or an iana-token or x-name)" : ")"),
                             "invalid-token", rule.section);
    }

    // Gives what dateTimeValue() gave for the property when the checks read it so.
    ReadDateTime checkValue(const std::shared_ptr<LXICalendarProperty>& property,
                            std::string_view name, const rules::PropertyRule& rule,
                            const std::optional<std::string>& valueType,
                            std::string_view componentType, bool isObservance, Untils& untils) {
        Reading reading;
        if (valueType && !rules::listHolds(rule.types, *valueType, true)) {
            findings_.atProperty(property, std::string(name) + " may not have VALUE=" + *valueType,
                                 "value-not-allowed", rule.section);
            return {};
        }
        const bool isEmpty = valueText(*property).empty();
        const bool isText = rule.kind == ValueKind::text || rule.kind == ValueKind::textList;
        if (isEmpty && !isText) {
            findings_.atProperty(property, std::string(name) + " has an empty value", "empty-value",
                                 rule.section);
            return {};
        }
        // A line break cannot stand in a written value: a value that holds one (a lone CR read
        // in its line) is read as it is written, with each line break as \n, so that the text
        // and its written form get the same findings.
        std::optional<LXICalendarProperty> asWritten;
        if (const auto& value = property->value();
            value && morvik::detail::findEither(*value, '\r', '\n') != std::string_view::npos) {
            asWritten.emplace(*property);
            std::string written;
            morvik::detail::appendValue(written, *value);
            asWritten->setValue(std::move(written));
        }
        const LXICalendarProperty& read = asWritten ? *asWritten : *property;
        // A VALUE other than the default reads by that type's own grammar when its kind holds
        // one type only (STYLED-DESCRIPTION;VALUE=URI).
        if (valueType && isText && !equalsIgnoringCase(*valueType, "TEXT"))
            reading = readValueOfType(read, NameInRulesCase(*valueType).text());
        else
            reading = readValue(read, rule);
        if (const auto& fault = reading.fault)
            findings_.atProperty(
                property,
                morvik::detail::unreadValueReason(name, reading.type, *fault, read.value()),
                "invalid-value", rule.section);
        if (const auto& repeated = reading.repeated)
            findings_.atProperty(property,
                                 std::string(name) + " " + std::string(repeated->reason) +
                                     placeInValue(read.value(), repeated->position),
                                 "repeated-rule-part", "RFC 5545 3.3.10",
                                 LXICalendarSeverity::warning);
        if (reading.until) untils.emplace_back(property, *reading.until);
        if (reading.fault) return reading.dateTime;
        if (const auto* enumeration = rules::propertyEnumeration(name, componentType))
            checkToken(property, name, *read.value(), *enumeration);
        // A value read as written is read again as it stands, as its form always was.
        checkDateForm(property, name, rule, asWritten ? nullptr : &reading.firstDateTime, valueType,
                      isObservance);
        return asWritten ? ReadDateTime() : reading.dateTime;
    }

    // A date needs VALUE=DATE, since DATE-TIME is the default; an observance's times are local
    // date-times. `known` is the value's first item as its reading gave it (nothing for a value
    // of no DATE or DATE-TIME items), or nullptr to read it here.
    void checkDateForm(const std::shared_ptr<LXICalendarProperty>& property, std::string_view name,
                       const rules::PropertyRule& rule,
                       const std::optional<LXICalendarDateTime>* known,
                       const std::optional<std::string>& valueType, bool isObservance) {
        const bool isDateKind = rule.kind == ValueKind::dateOrDateTime ||
                                rule.kind == ValueKind::dateTimeList ||
                                rule.kind == ValueKind::dateTimeOrPeriodList;
        if (!isDateKind || (valueType && equalsIgnoringCase(*valueType, "PERIOD"))) return;
        std::optional<LXICalendarDateTime> first;
        if (known) {
            first = *known;
        } else if (const auto values = property->dateTimeListValue(); values && !values->empty()) {
            first = values->front();
        }
        if (!first) return;
        if (isObservance && (name == "DTSTART" || name == "RDATE")) {
            if (!first->isFloating() || property->parameterValueForName(std::string("TZID")))
                findings_.atProperty(
                    property, std::string(name) + " of an observance must be a local date-time",
                    "observance-local-time", "RFC 5545 3.6.5");
            return;
        }
        if (first->isDate() && !valueType)
            findings_.atProperty(property, std::string(name) + " is a date without VALUE=DATE",
                                 "date-without-value", rule.section);
    }

    void checkComponentRule(const std::shared_ptr<const LXICalendarComponent>& component,
                            const std::string& type, const PropertiesByName& byName) {
        const auto* rule = rules::componentRuleFor(type);
        if (!rule) return;
        checkRule(component, type, *rule, byName);
        if (type == "VALARM")
            if (const auto action = occurrencesOf(byName, "ACTION"))
                if (const auto* actionRule =
                        rules::alarmActionRuleFor(action->front()->value().value_or("")))
                    checkRule(component, "VALARM of ACTION " + std::string(actionRule->action),
                              *actionRule, byName);
        if (type == "VTIMEZONE") checkObservances(component);
        if (method_)
            if (const auto* methodRule = rules::methodRuleFor(*method_, type))
                checkMethodRule(component, type, *methodRule, byName);
        if (type == "VCALENDAR" && (!component->components() || component->components()->empty()))
            findings_.atComponent(component, "VCALENDAR holds no component", "empty-calendar",
                                  "RFC 5545 3.6", LXICalendarSeverity::warning);
    }

    void checkRule(const std::shared_ptr<const LXICalendarComponent>& component,
                   const std::string& shownType, const rules::ComponentRule& rule,
                   const PropertiesByName& byName) {
        const auto require = [&](std::string_view name) {
            if (!occurrencesOf(byName, name))
                findings_.atComponent(component, shownType + " has no " + std::string(name),
                                      "missing-property", rule.section);
        };
        rules::forEachName(rule.required, require);
        if (!method_) rules::forEachName(rule.requiredWithoutMethod, require);
        const auto once = [&](LXICalendarSeverity severity, std::string_view verb) {
            return [&, severity, verb](std::string_view name) {
                const auto* occurrences = occurrencesOf(byName, name);
                if (!occurrences || occurrences->size() < 2) return;
                findings_.atProperty((*occurrences)[1],
                                     std::string(name) + " given again: " + shownType + " " +
                                         std::string(verb) + " at most one",
                                     "repeated-property", rule.section, severity);
            };
        };
        rules::forEachName(rule.atMostOnce, once(LXICalendarSeverity::error, "holds"));
        rules::forEachName(rule.shouldOnce, once(LXICalendarSeverity::warning, "should hold"));
        for (const auto& [first, second] : rule.exclusive) {
            const auto* beside = occurrencesOf(byName, second);
            if (first.empty() || !beside || !occurrencesOf(byName, first)) continue;
            findings_.atProperty(beside->front(),
                                 "both " + std::string(first) + " and " + std::string(second) +
                                     ": only one of them may be given" +
                                     (first == "DTEND" ? ", DTEND is used" : ""),
                                 "exclusive-properties", rule.section);
        }
        for (const auto& [first, second] : rule.together) {
            const auto* one = occurrencesOf(byName, first);
            const auto* other = occurrencesOf(byName, second);
            if (first.empty() || (one != nullptr) == (other != nullptr)) continue;
            findings_.atProperty(one ? one->front() : other->front(),
                                 std::string(one ? first : second) + " without " +
                                     std::string(one ? second : first) +
                                     ": the two are given together or not at all",
                                 "missing-companion", rule.section);
        }
        for (const auto& [name, needed] : rule.needs) {
            const auto* occurrences = occurrencesOf(byName, name);
            if (name.empty() || !occurrences || occurrencesOf(byName, needed)) continue;
            findings_.atProperty(occurrences->front(),
                                 std::string(name) + " without " + std::string(needed),
                                 "missing-companion", rule.section);
        }
    }

    // An iTIP message's restrictions on its components, for its METHOD.
    void checkMethodRule(const std::shared_ptr<const LXICalendarComponent>& component,
                         const std::string& type, const rules::MethodRule& rule,
                         const PropertiesByName& byName) {
        const std::string in = type + " of a METHOD:" + std::string(rule.method) + " calendar";
        // What every component of the type requires is reported as such, not again here.
        const auto* own = rules::componentRuleFor(type);
        const auto require = [&](std::string_view name) {
            if (occurrencesOf(byName, name) || (own && rules::listHolds(own->required, name)))
                return;
            findings_.atComponent(component, in + " has no " + std::string(name),
                                  "method-missing-property", rule.section);
        };
        rules::forEachName(rule.required, require);
        rules::forEachName(rule.exactlyOnce, [&](std::string_view name) {
            require(name);
            if (const auto* occurrences = occurrencesOf(byName, name);
                occurrences && occurrences->size() > 1)
                findings_.atProperty((*occurrences)[1],
                                     std::string(name) + " given again: " + in + " holds one",
                                     "method-repeated-property", rule.section);
        });
        rules::forEachName(rule.forbidden, [&](std::string_view name) {
            if (const auto* occurrences = occurrencesOf(byName, name))
                findings_.atProperty(occurrences->front(),
                                     std::string(name) + " in a " + in + ": not allowed there",
                                     "method-forbidden-property", rule.section);
        });
    }

    void checkObservances(const std::shared_ptr<const LXICalendarComponent>& timezone) {
        if (const auto& children = timezone->components())
            for (const auto& child : *children)
                if (child && (child->isType(std::string("STANDARD")) ||
                              child->isType(std::string("DAYLIGHT"))))
                    return;
        findings_.atComponent(timezone, "VTIMEZONE has no STANDARD or DAYLIGHT",
                              "missing-observance", "RFC 5545 3.6.5");
    }

    // An end (DTEND, or a to-do's DUE) before DTSTART as instants, as the resolver reads them:
    // floating times on both sides in UTC alike, a floating one beside a zoned one in its zone; an
    // end of another value type than its start; a DATE start with a DURATION of hours, minutes or
    // seconds.
    void checkTimes(const LXICalendarComponent& component, const PropertiesByName& byName,
                    bool isObservance) {
        if (isObservance) return;
        const auto startProperty = occurrencesOf(byName, "DTSTART");
        const auto start = startProperty ? firstDateTimeOf(*startProperty) : std::nullopt;
        if (!start) return;
        for (const char* endName : {"DTEND", "DUE"}) {
            const auto* ends = occurrencesOf(byName, endName);
            if (!ends) continue;
            const auto& endProperty = ends->front();
            const auto end = firstDateTimeOf(*ends);
            if (!end) continue;
            const char* section =
                std::string_view(endName) == "DUE" ? "RFC 5545 3.8.2.3" : "RFC 5545 3.8.2.2";
            if (end->isDate() != start->isDate())
                findings_.atProperty(
                    endProperty,
                    std::string(endName) + " is a " + (end->isDate() ? "date" : "date-time") +
                        " but DTSTART a " + (start->isDate() ? "date" : "date-time"),
                    "end-type-mismatch", section);
            const auto startInstant = resolver_.startInstant(component);
            const auto endInstant = std::string_view(endName) == "DUE"
                                        ? resolver_.dueInstant(component)
                                        : resolver_.endInstant(component);
            if (startInstant && endInstant && endInstant->instant < startInstant->instant)
                findings_.atProperty(endProperty, std::string(endName) + " is before DTSTART",
                                     "end-before-start", section);
        }
        if (!start->isDate()) return;
        if (const auto* durations = occurrencesOf(byName, "DURATION"))
            if (const auto duration = durations->front()->durationValue())
                if (duration->hours() != 0 || duration->minutes() != 0 || duration->seconds() != 0)
                    findings_.atProperty(durations->front(),
                                         "DURATION of hours, minutes or seconds beside a DATE "
                                         "DTSTART: only days and weeks may be given",
                                         "date-duration", "RFC 5545 3.6.1");
    }

    void checkUntils(const LXICalendarComponent& component, const Untils& untils,
                     bool isObservance) {
        if (untils.empty()) return;
        const auto start = morvik::detail::startOf(component, nullptr);
        if (!start) return;
        for (const auto& [property, until] : untils)
            if (const auto fault = untilFault(until, *start, isObservance))
                findings_.atProperty(property, *property->name() + " UNTIL " + fault, "until-form",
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

    // What the checks across components need of this one. Only the calendar's own VTIMEZONEs
    // define its TZIDs, as the resolver reads them: one nested in another component is not
    // counted, so that a repair that adds the calendar's own does not make it a second.
    void remember(const std::shared_ptr<const LXICalendarComponent>& component,
                  const std::string& type, const PropertiesByName& byName, bool ofTheCalendar) {
        const auto first = [&](std::string_view name) {
            const auto* occurrences = occurrencesOf(byName, name);
            return occurrences ? occurrences->front() : nullptr;
        };
        if (type == "VEVENT" || type == "VTODO" || type == "VJOURNAL") {
            if (const auto uid = first("UID"))
                series_.push_back({component, uid, first("RECURRENCE-ID")});
        } else if (type == "VTIMEZONE" && ofTheCalendar) {
            if (const auto tzid = first("TZID")) timeZones_.push_back(tzid);
        }
    }

    // One master per type and UID, one override per instance, and each override's
    // RECURRENCE-ID of its master's DTSTART's type.
    void checkSeries() {
        std::map<std::pair<std::string, std::string>, const SeriesMember*> masters;
        std::set<std::tuple<std::string, std::string, std::string>> instances;
        for (const auto& member : series_) {
            if (member.recurrenceID) continue;
            const auto key =
                std::pair(member.component->type().value_or(""), member.uid->value().value_or(""));
            if (!masters.emplace(key, &member).second)
                findings_.atProperty(member.uid,
                                     "UID '" + key.second + "' of a second " + key.first +
                                         " without RECURRENCE-ID: a UID names one series",
                                     "duplicate-uid", "RFC 5545 3.8.4.7");
        }
        for (const auto& member : series_) {
            if (!member.recurrenceID) continue;
            const std::string type = member.component->type().value_or("");
            const std::string uid = member.uid->value().value_or("");
            const auto instant = member.recurrenceID->dateTimeValue();
            const std::string instance = instant
                                             ? instant->description() + "/" + instant->timeZoneID()
                                             : member.recurrenceID->value().value_or("");
            if (!instances.emplace(type, uid, instance).second)
                findings_.atProperty(member.recurrenceID,
                                     "a second " + type + " of UID '" + uid +
                                         "' overrides this instance",
                                     "duplicate-override", "RFC 5545 3.8.4.4");
            const auto master = masters.find({type, uid});
            if (master == masters.end() || !instant) continue;
            const auto start = morvik::detail::startOf(*master->second->component, nullptr);
            if (!start) continue;
            if (start->isDate() != instant->isDate() ||
                (!start->isDate() && start->isFloating() != instant->isFloating()))
                findings_.atProperty(member.recurrenceID,
                                     "RECURRENCE-ID is not of the form of its series' DTSTART "
                                     "(a date, a floating date-time, or a UTC or zoned one)",
                                     "recurrence-id-form", "RFC 5545 3.8.4.4");
        }
    }

    // Each event or to-do without RECURRENCE-ID that is an older revision of its UID's series,
    // at its UID's line: the occurrences list the series alone.
    void checkRevisions() {
        for (const auto& [key, revisions] : morvik::detail::revisionsOf(*object_))
            for (const auto& older : revisions.older)
                findings_.atProperty(older->propertyForName(std::string("UID")),
                                     "an older revision of UID '" + key.second + "': the " +
                                         revisions.series->type().value_or("") + " " +
                                         revisionOf(*revisions.series) +
                                         " is the series, and this one is not listed",
                                     "older-revision", "RFC 5545 3.8.7.4",
                                     LXICalendarSeverity::warning);
    }

    // Which revision a component is: its SEQUENCE, and its DTSTAMP as written when it has one
    // (not its line, which writing the text may move).
    static std::string revisionOf(const LXICalendarComponent& component) {
        std::string shown = "of SEQUENCE " + std::to_string(morvik::detail::sequenceOf(component));
        if (const auto stamp = component.propertyForName(std::string("DTSTAMP")))
            shown += " and DTSTAMP " + stamp->value().value_or("");
        return shown;
    }

    // One VTIMEZONE per TZID, and one for every TZID used.
    void checkTimeZoneIDs() {
        std::set<std::string> defined;
        for (const auto& tzid : timeZones_)
            if (!defined.insert(tzid->value().value_or("")).second)
                findings_.atProperty(
                    tzid, "a second VTIMEZONE of TZID '" + tzid->value().value_or("") + "'",
                    "duplicate-tzid", "RFC 5545 3.6.5");
        for (const auto& [tzid, property] : usedZones_)
            if (!defined.contains(tzid))
                findings_.atProperty(property,
                                     "TZID '" + tzid + "' has no VTIMEZONE in the calendar",
                                     "missing-vtimezone", "RFC 5545 3.2.19");
    }

    // X-WR-TIMEZONE, which Google Calendar and Apple write and the occurrences read as they
    // show it: a warning at its line when its zone changes the events' times, or when it names
    // no zone and is ignored.
    void checkShownTimeZone() {
        const auto property = object_->propertyForName(std::string("X-WR-TIMEZONE"));
        if (!property) return;
        const std::string name = property->value().value_or("");
        if (!resolver_.shownTimeZoneID()) {
            findings_.atProperty(
                property, "X-WR-TIMEZONE '" + name + "' names no time zone: ignored",
                "unknown-x-wr-timezone", "RFC 5545 3.8.8.2", LXICalendarSeverity::warning);
            return;
        }
        if (!hasShownTimes()) return;
        findings_.atProperty(property,
                             "X-WR-TIMEZONE '" + name +
                                 "': the events' UTC and floating times are read as times in " +
                                 resolver_.resolve(name).zone->name() +
                                 ", as Google Calendar and Apple show them; a strict reading "
                                 "ignores it",
                             "x-wr-timezone", "RFC 5545 3.8.8.2", LXICalendarSeverity::warning);
    }

    // True when a time of a VEVENT of the object reads otherwise as shown: a UTC or floating
    // DTSTART, DTEND, RECURRENCE-ID, RDATE or EXDATE. A UTC time in the second pass of a
    // repeated hour, which no wall-clock time names, reads as the same instant either way and
    // stays in UTC in the repair; unless it is the DTSTART of a rule, which runs on the zone's
    // clock as shown.
    bool hasShownTimes() const {
        const auto& components = object_->components();
        if (!components) return false;
        const auto changes = [&](const LXICalendarComponent& event,
                                 const LXICalendarDateTime& value, bool ruleStart = false) {
            const auto shown = resolver_.asShown(event, value);
            return shown != value && (!shown.isLaterPass() || ruleStart);
        };
        const auto hasRule = [](const LXICalendarComponent& event) {
            return event.hasPropertyForName(std::string("RRULE")) ||
                   event.hasPropertyForName(std::string("EXRULE"));
        };
        for (const auto& component : *components) {
            if (!component || !component->isEvent() || !component->properties()) continue;
            for (const auto& property : *component->properties()) {
                if (!property || !property->name()) continue;
                const auto& name = *property->name();
                if (name == "DTSTART" || name == "DTEND" || name == "RECURRENCE-ID") {
                    const auto value = property->dateTimeValue();
                    if (value &&
                        changes(*component, *value, name == "DTSTART" && hasRule(*component)))
                        return true;
                } else if (name == "RDATE" || name == "EXDATE") {
                    if (const auto values = property->dateTimeListValue())
                        for (const auto& value : *values)
                            if (changes(*component, value)) return true;
                }
            }
        }
        return false;
    }

    std::shared_ptr<LXICalendarObject> object_;
    LXICalendarTimeZoneResolver resolver_;
    Findings findings_;
    // The calendar's METHOD; absent when it has none.
    std::optional<std::string> method_;
    std::vector<SeriesMember> series_;
    std::vector<std::shared_ptr<LXICalendarProperty>> timeZones_;
    // The first property that names each TZID that resolves, by its decoded name.
    std::map<std::string, std::shared_ptr<LXICalendarProperty>> usedZones_;
};

} // namespace

void LXICalendarValueChecks::appendFaults(const LXICalendar& document, LXICalendarFaults& faults,
                                          const LXICalendarPropertyLines& lines) {
    const auto& objects = document.objects();
    Findings findings(lines, faults);
    if (!objects || objects->empty()) {
        findings.inText("no calendar in the text", "no-calendar", "RFC 5545 3.4");
        return;
    }
    for (const auto& object : *objects) {
        if (!object) continue;
        if (!object->isType(std::string("VCALENDAR")))
            findings.atComponent(
                object, "top-level " + object->type().value_or("") + " outside a VCALENDAR",
                "not-vcalendar", "RFC 5545 3.4");
        ObjectChecker checker(object, lines, faults);
        // Depth first, in text order, with a stack of its own: nesting may be of any depth. A
        // component met again (a caller's tree may hold one inside itself) is checked once.
        std::unordered_set<const LXICalendarComponent*> seen;
        struct Pending {
            std::shared_ptr<const LXICalendarComponent> component;
            const LXICalendarComponent* parent;
        };
        std::vector<Pending> pending{{object, nullptr}};
        while (!pending.empty()) {
            const auto [component, parent] = pending.back();
            pending.pop_back();
            if (!seen.insert(component.get()).second) continue;
            checker.checkComponent(component, parent);
            const auto& children = component->components();
            if (!children) continue;
            for (auto child = children->rbegin(); child != children->rend(); ++child)
                if (*child) pending.push_back({*child, component.get()});
        }
        checker.checkAcross();
    }
}
