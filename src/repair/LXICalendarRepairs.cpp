/*
 * Repairs a calendar document in place and returns notes on what was changed and what was left as
 * it was. One Repairer takes the objects in order: it drops repeated VTIMEZONEs, visits the
 * components to fill in UID and DTSTAMP and to correct UNTILs or date types, rewrites the times
 * X-WR-TIMEZONE governs, and last adds the VTIMEZONEs still lacking. The order matters, as later
 * steps read what earlier ones wrote. All steps report through note, which finds a source line by
 * the node's address, so the line table must describe these very nodes.
 */
#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarObject.hpp>
#include <morvik/LXICalendarProperty.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarRepairs.hpp>
#include <morvik/LXICalendarTimeZone.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include "repair/ComponentWalk.hpp"
#include "repair/RuleText.hpp"
#include "repair/ShownTimes.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace std::chrono;
using Component = std::shared_ptr<LXICalendarComponent>;
using Property = std::shared_ptr<LXICalendarProperty>;

// The codes a repair is reported under. They view string literals, so they stay valid after the
// Repairer is gone.
constexpr std::string_view missingProperty = "missing-property";
constexpr std::string_view dateWithoutValue = "date-without-value";
constexpr std::string_view untilForm = "until-form";
constexpr std::string_view duplicateTZID = "duplicate-tzid";
constexpr std::string_view missingVTimeZone = "missing-vtimezone";
constexpr std::string_view shownTimeZone = "x-wr-timezone";
constexpr std::string_view unknownShownTimeZone = "unknown-x-wr-timezone";

// The properties whose DATE values need VALUE=DATE, their default type being DATE-TIME.
constexpr std::string_view dateTimeProperties[] = {"DTSTART",       "DTEND", "DUE",
                                                   "RECURRENCE-ID", "RDATE", "EXDATE"};

bool isNamed(const LXICalendarProperty& property, std::string_view name) {
    return property.name() && *property.name() == name;
}

bool isObservance(const LXICalendarComponent& component) {
    return component.isType("STANDARD") || component.isType("DAYLIGHT");
}

bool needsUIDAndStamp(const LXICalendarComponent& component) {
    return component.isEvent() || component.isTodo() || component.isJournal() ||
           component.isFreebusy();
}

// 64-bit FNV-1a, for UIDs that the same text always gets.
std::uint64_t textHash(std::string_view text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    // Read as unsigned char: where char is signed, a byte above 127 would be sign-extended and
    // change the hash.
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A UID in the form of a UUID, from the component's text and its place in the document.
std::string uidFromContent(const LXICalendarComponent& component, const std::string& place) {
    // The place keeps two components of identical text in one document from getting the same UID.
    const auto text = component.description() + "\n" + place;
    const auto high = textHash(text, 0xcbf29ce484222325ULL);
    // The same text from another starting value gives a second 64-bit word, for 128 bits in all.
    const auto low = textHash(text, 0x84222325cbf29ce4ULL);
    // The text takes 32 hex digits, 4 hyphens and the terminator: 37 bytes.
    char uid[40];
    // The shift binds tighter than the mask, so the second group is bits 16 to 31 of high:
    // 0x0123456789abcdef prints as 01234567-89ab-cdef.
    std::snprintf(uid, sizeof uid, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>(high >> 16 & 0xffff), static_cast<unsigned>(high & 0xffff),
                  static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xffffffffffffULL));
    return uid;
}

// Holds what the repairs of one document share: the time for new DTSTAMPs, the line table and the
// growing list of notes. The table is kept by reference and must outlive the Repairer.
class Repairer {
public:
    Repairer(sys_seconds now, const LXICalendarPropertyLines& lines) : now_(now), lines_(lines) {}

    void repairObject(const std::shared_ptr<LXICalendarObject>& object, std::size_t index) {
        removeDuplicateTimeZones(*object);
        // Listed after the duplicates are gone, so the ordinals count only the components that
        // remain. Ordinal 0 is the object itself: the first child of the document's first object
        // has the place "0/1".
        const auto components = morvik::detail::componentsOf(object);
        for (std::size_t ordinal = 0; ordinal < components.size(); ++ordinal) {
            auto& component = *components[ordinal];
            if (needsUIDAndStamp(component)) {
                // The UID comes before the DTSTAMP: its hash covers the component's text, and a
                // stamp taken from now_ would give another UID on each run.
                addUID(component, std::to_string(index) + "/" + std::to_string(ordinal));
                addStamp(component);
            }
            if (isObservance(component))
                putUntilsInUTC(component);
            else
                markDates(component);
        }
        // Before the VTIMEZONEs are added: the times it writes in the shown zone use its TZID.
        for (auto& change : morvik::detail::writeShownTimes(object))
            note(std::move(change.description),
                 change.unknownZone ? unknownShownTimeZone : shownTimeZone, change.node,
                 change.repaired);
        addMissingTimeZones(object);
    }

    std::vector<LXICalendarRepair> repairs;

private:
    // Gives 0 for a node the table does not list.
    std::uint64_t lineOf(const void* node) const {
        const auto found = lines_.find(node);
        return found == lines_.end() ? 0 : found->second;
    }

    void note(std::string description, std::string_view code, const void* node,
              bool repaired = true) {
        repairs.push_back({std::move(description), code, lineOf(node), repaired});
    }

    // Two VTIMEZONEs of one TZID: a later one with the same text says nothing more.
    void removeDuplicateTimeZones(LXICalendarComponent& object) {
        if (!object.components()) return;
        // Maps each TZID to the text of the first VTIMEZONE that has it.
        std::map<std::string, std::string> texts;
        // Removal waits until the loop ends, since it would change the list being iterated.
        std::vector<Component> removed;
        for (const auto& child : *object.components()) {
            if (!child || !child->isTimezone()) continue;
            const auto tzid = child->propertyValueForName("TZID");
            if (!tzid) continue;
            auto text = child->description();
            // An existing entry is left alone by emplace, so later ones are compared with the
            // first: of the texts A, B, A under one TZID, the second is reported as different and
            // the third removed.
            const auto [first, inserted] = texts.emplace(*tzid, text);
            if (inserted) continue;
            if (first->second == text) {
                removed.push_back(child);
                note("removed a second, identical VTIMEZONE of TZID '" + *tzid + "'", duplicateTZID,
                     child.get());
            } else {
                note("two VTIMEZONEs of TZID '" + *tzid + "' differ: left as they are",
                     duplicateTZID, child.get(), false);
            }
        }
        for (const auto& child : removed)
            object.removeComponent(child);
    }

    void addUID(LXICalendarComponent& component, const std::string& place) {
        // Only the property's presence is tested, not its value.
        if (component.propertyForName("UID")) return;
        const auto type = component.type().value_or("");
        // An override is tied to its series by a shared UID; one made from its own text would cut
        // it off from that series.
        if (component.propertyForName("RECURRENCE-ID")) {
            note(type + " with RECURRENCE-ID has no UID: its series cannot be told",
                 missingProperty, &component, false);
            return;
        }
        const auto uid = uidFromContent(component, place);
        component.setPropertyValue(uid, "UID");
        note("UID " + uid + " added to the " + type + ", made from its content", missingProperty,
             &component);
    }

    void addStamp(LXICalendarComponent& component) {
        if (component.propertyForName("DTSTAMP")) return;
        std::optional<LXICalendarDateTime> stamp;
        std::string source = "the time of the repair";
        // LAST-MODIFIED is preferred to CREATED. A time that is not in UTC is passed over, as
        // DTSTAMP must be in UTC.
        for (const char* name : {"LAST-MODIFIED", "CREATED"}) {
            const auto time = component.propertyDateTimeForName(name);
            if (time && time->isUTC()) {
                stamp = time;
                source = name;
                break;
            }
        }
        if (!stamp) stamp = LXICalendarDateTime::utc(now_);
        // With no UTC form of now_ either, the component stays without a DTSTAMP and nothing is
        // noted.
        if (!stamp) return;
        component.setPropertyDateTime(*stamp, "DTSTAMP");
        note("DTSTAMP " + stamp->description() + " added to the " + component.type().value_or("") +
                 ", from " + source,
             missingProperty, &component);
    }

    // A date with the default type DATE-TIME reads as a date only by its shape; VALUE=DATE says
    // it. A list that mixes dates and date-times has no one type to name.
    void markDates(LXICalendarComponent& component) {
        if (!component.properties()) return;
        for (const auto& property : *component.properties()) {
            // A VALUE parameter already there is kept, whatever it says.
            if (!property || !property->name() || property->parameterForName("VALUE")) continue;
            const auto& name = *property->name();
            if (std::find(std::begin(dateTimeProperties), std::end(dateTimeProperties), name) ==
                std::end(dateTimeProperties))
                continue;
            const auto values = property->dateTimeListValue();
            // Tells whether the first item is eight characters long, the length of a date such as
            // 20240131. Without a comma, find gives npos and the whole text is measured. A list
            // starting with a date-time has 15 or more characters there, so when it does not read
            // it is passed over without a note.
            const auto startsWithDate = [&] {
                const auto& text = property->value().value_or("");
                return std::min(text.find(','), text.size()) == 8;
            };
            if (!values && startsWithDate()) {
                note(name + " mixes dates and date-times, or does not read: left as it is",
                     dateWithoutValue, property.get(), false);
                continue;
            }
            if (!values || values->empty()) continue;
            const auto dates = std::count_if(values->begin(), values->end(),
                                             [](const auto& value) { return value.isDate(); });
            if (dates == 0) continue;
            // Reached with at least one date, so a smaller count than the list's size means a
            // mixture. The cast matches the signed result of count_if.
            if (dates < static_cast<std::ptrdiff_t>(values->size())) {
                note(name + " mixes dates and date-times: left as it is", dateWithoutValue,
                     property.get(), false);
                continue;
            }
            property->setParameterValue("DATE", "VALUE");
            note(name + " is a date: VALUE=DATE added", dateWithoutValue, property.get());
        }
    }

    // The UNTIL of an observance's rule is in UTC; a floating one is on the clock the
    // observance's DTSTART is on, that of TZOFFSETFROM.
    void putUntilsInUTC(LXICalendarComponent& observance) {
        if (!observance.properties()) return;
        for (const auto& property : *observance.properties()) {
            if (!property || !isNamed(*property, "RRULE") || !property->value()) continue;
            const auto rule = LXICalendarRecurrenceRule::ruleWithString(*property->value());
            // A rule that does not read or has no UNTIL is skipped without a note, and one already
            // in UTC needs no change.
            if (!rule || !rule->until || rule->until->isUTC()) continue;
            const auto offset = observance.propertyUTCOffsetForName("TZOFFSETFROM");
            // A date has no time of day to convert, and without TZOFFSETFROM the distance to UTC
            // is unknown.
            if (rule->until->isDate() || !offset) {
                note(std::string("RRULE UNTIL of the observance is ") +
                         (rule->until->isDate() ? "a date" : "local without a TZOFFSETFROM") +
                         ": left as it is",
                     untilForm, property.get(), false);
                continue;
            }
            // Local time minus offset is UTC: an UNTIL of 02:00:00 with TZOFFSETFROM -0500 becomes
            // 07:00:00 UTC.
            const auto utc = LXICalendarDateTime::utc(
                sys_seconds{rule->until->localTime().time_since_epoch()} - offset->offset());
            if (!utc) continue;
            // Only the UNTIL value is replaced in the original text; the parsed rule is not
            // written back, so the other parts keep their spelling.
            property->setValue(morvik::detail::withUntil(*property->value(), utc->description()));
            note("RRULE UNTIL of the observance written in UTC: " + utc->description(), untilForm,
                 property.get());
        }
    }

    // What each TZID the object's components use (outside its VTIMEZONEs) is given on.
    struct TZIDUse {
        // The properties that carry the TZID as a parameter.
        std::vector<Property> properties;
        // The UNTILs of rules whose component has its DTSTART in this TZID.
        std::vector<LXICalendarDateTime> untils;
    };

    // Walks the tree itself, unlike componentsOf, because it must leave out whole VTIMEZONE
    // subtrees. Children are taken last first, which affects only which property a note points to.
    std::map<std::string, TZIDUse> usesOfTZIDs(const Component& object) {
        std::map<std::string, TZIDUse> uses;
        std::vector<Component> pending{object};
        while (!pending.empty()) {
            const auto component = std::move(pending.back());
            pending.pop_back();
            if (!component || component->isTimezone()) continue;
            if (component->components())
                pending.insert(pending.end(), component->components()->begin(),
                               component->components()->end());
            if (!component->properties()) continue;
            std::optional<std::string> startZone;
            for (const auto& property : *component->properties()) {
                if (!property) continue;
                const auto tzid = property->parameterDecodedValueForName(std::string("TZID"));
                if (!tzid || tzid->empty()) continue;
                // An entry is created here together with its first property, so no entry has an
                // empty list; addMissingTimeZones relies on that when it calls front().
                uses[*tzid].properties.push_back(property);
                if (isNamed(*property, "DTSTART")) startZone = *tzid;
            }
            // The rules wait for a second pass over the properties, since an RRULE may stand
            // before the DTSTART that gives its zone.
            if (startZone)
                for (const auto& property : *component->properties())
                    if (property && (isNamed(*property, "RRULE") || isNamed(*property, "EXRULE")))
                        if (const auto rule = LXICalendarRecurrenceRule::ruleWithString(
                                property->value().value_or(""));
                            rule && rule->until)
                            uses[*startZone].untils.push_back(*rule->until);
        }
        return uses;
    }

    // The whole years (in UTC) that hold the instants the TZID's times give in the zone and
    // the rules' UNTILs: whole years hold a STANDARD and a DAYLIGHT observance of a zone that
    // has both, which some readers need (Python icalendar refuses a VTIMEZONE of DAYLIGHT alone).
    static std::optional<std::pair<sys_seconds, sys_seconds>>
    spanOfUse(const TZIDUse& use, const LXICalendarTimeZone& zone) {
        std::vector<sys_seconds> instants;
        const auto add = [&](const LXICalendarDateTime& time) {
            // A UTC time, as UNTIL often is, already is an instant; other times are read on the
            // zone's clock.
            instants.push_back(time.isUTC() ? sys_seconds{time.localTime().time_since_epoch()}
                                            : zone.instantOfLocalTime(time.localTime()));
        };
        for (const auto& property : use.properties) {
            // A value that reads neither as a list of times nor as periods adds nothing. Of a
            // period only the start counts.
            if (const auto values = property->dateTimeListValue()) {
                std::for_each(values->begin(), values->end(), add);
            } else if (const auto periods = property->periodListValue()) {
                for (const auto& period : *periods)
                    add(period.start());
            }
        }
        std::for_each(use.untils.begin(), use.untils.end(), add);
        if (instants.empty()) return std::nullopt;
        const auto [first, last] = std::minmax_element(instants.begin(), instants.end());
        const auto yearOf = [](sys_seconds instant) {
            // Rounding down matters before 1970: a plain cast rounds toward zero and would put
            // noon of 1969-12-31 in 1970.
            return year_month_day{floor<days>(instant)}.year();
        };
        // Runs from January 1 of the first year to January 1 after the last: uses from 2024-03-10
        // to 2025-11-02 give 2024-01-01 to 2026-01-01.
        return std::pair{sys_seconds{sys_days{yearOf(*first) / January / 1}},
                         sys_seconds{sys_days{(yearOf(*last) + years{1}) / January / 1}}};
    }

    void addMissingTimeZones(const std::shared_ptr<LXICalendarObject>& object) {
        std::set<std::string> defined;
        // The position just after the last VTIMEZONE, or 0 when there is none, so that new ones
        // then go to the front.
        std::size_t afterTimeZones = 0;
        if (object->components())
            for (std::size_t index = 0; index < object->components()->size(); ++index) {
                const auto& child = (*object->components())[index];
                if (!child || !child->isTimezone()) continue;
                afterTimeZones = index + 1;
                // A VTIMEZONE without a TZID still moves the insertion point but defines no name.
                if (const auto tzid = child->propertyValueForName("TZID")) defined.insert(*tzid);
            }
        const LXICalendarTimeZoneResolver resolver(object);
        // The uses are gathered in full before the first insertion, and the map hands them out in
        // TZID order, so the new VTIMEZONEs come in a fixed order.
        for (const auto& [tzid, use] : usesOfTZIDs(object)) {
            if (defined.contains(tzid)) continue;
            const void* where = use.properties.front().get();
            const auto resolution = resolver.resolve(tzid);
            if (!resolution.zone) {
                note("TZID '" + tzid +
                         "' names no zone of the system's database: no VTIMEZONE "
                         "added",
                     missingVTimeZone, where, false);
                continue;
            }
            const auto span = spanOfUse(use, *resolution.zone);
            // Without a span no component is requested; that and a null result from the zone lead
            // to the same note.
            const auto component =
                span ? resolution.zone->timeZoneComponent(span->first, span->second) : nullptr;
            if (!component) {
                note("TZID '" + tzid + "' is given on no time that reads: no VTIMEZONE added",
                     missingVTimeZone, where, false);
                continue;
            }
            // The zone's own name may differ from the TZID in use. The component must carry the
            // TZID as the properties write it, or they would not refer to it.
            component->setPropertyValue(tzid, "TZID");
            // The increment puts the next VTIMEZONE after this one.
            object->insertComponent(component, afterTimeZones++);
            note("VTIMEZONE of TZID '" + tzid + "' added from the system's zone " +
                     resolution.zone->name(),
                 missingVTimeZone, where);
        }
    }

    sys_seconds now_;
    const LXICalendarPropertyLines& lines_;
};

} // namespace

// The index counts null objects too, so skipping one does not shift the places that go into later
// UIDs.
std::vector<LXICalendarRepair>
LXICalendarRepairs::repairDocument(LXICalendar& document, sys_seconds now,
                                   const LXICalendarPropertyLines& lines) {
    Repairer repairer(now, lines);
    if (const auto& objects = document.objects())
        for (std::size_t index = 0; index < objects->size(); ++index)
            if (const auto& object = (*objects)[index]) repairer.repairObject(object, index);
    // The list is a member, not a local variable, so without std::move it would be copied.
    return std::move(repairer.repairs);
}
