#include <morvik/LXICalendarOccurrences.hpp>

#include "model/ComponentLength.hpp"
#include "occurrences/RecurrenceSet.hpp"
#include "values/CivilCalendar.hpp"
#include "values/PropertyFault.hpp"

#include <algorithm>
#include <map>

namespace {

using morvik::detail::clockOfDateTime;
using morvik::detail::defaultLengthAfter;
using morvik::detail::durationAfterStart;
using morvik::detail::farFuture;
using morvik::detail::farPast;
using morvik::detail::propertyFault;
using morvik::detail::RecurrenceSet;
using morvik::detail::SeriesClock;
using morvik::detail::SetInstance;
using std::chrono::days;
using std::chrono::local_seconds;
using std::chrono::seconds;
using std::chrono::sys_seconds;

using Overrides = std::vector<std::shared_ptr<const LXICalendarComponent>>;

constexpr std::size_t initialOccurrences = 8;

// How long each instance of a component lasts, and what it rests on (the rows of RFC 4791 9.9
// for to-dos tell DURATION from DUE).
struct Length {
    LXICalendarDuration duration;
    bool givenByEnd = false;      // DTEND, or DUE for a to-do
    bool givenByDuration = false; // DURATION
    bool faulty = false;          // one of them could not be read: the default is used
};

// What every step of one expansion needs.
struct Expansion {
    const LXICalendarTimeZoneResolver& resolver;
    const LXICalendarOccurrenceWindow& window;
    LXICalendarFaults* faults;

    void fault(const std::shared_ptr<const LXICalendarComponent>& component,
               std::shared_ptr<const LXICalendarProperty> property, std::string reason) const {
        if (faults)
            faults->push_back(propertyFault(std::move(property), std::move(reason), component));
    }
    SeriesClock clockOf(const LXICalendarDateTime& dateTime) const {
        return clockOfDateTime(dateTime, resolver, window.floatingZone);
    }
    sys_seconds instantOf(const LXICalendarDateTime& dateTime) const {
        return clockOf(dateTime).instantOf(dateTime.localTime());
    }
};

std::string endPropertyName(const LXICalendarComponent& component) {
    return component.isTodo() ? "DUE" : "DTEND";
}

// The length from DTSTART to DTEND (DUE) is exact time, whole days between two dates, and
// wall-clock time between two floating times; DURATION is taken as it stands (nominal days).
std::optional<LXICalendarDuration> lengthBetween(const LXICalendarDateTime& start,
                                                 const LXICalendarDateTime& end,
                                                 const Expansion& expansion) {
    if (start.isDate() && end.isDate())
        return LXICalendarDuration::withNominalDays(
            std::chrono::floor<days>(end.localTime() - start.localTime()));
    if (start.isFloating() && end.isFloating())
        return LXICalendarDuration::withExactTime(end.localTime() - start.localTime());
    return LXICalendarDuration::withExactTime(expansion.instantOf(end) -
                                              expansion.instantOf(start));
}

Length lengthOf(const std::shared_ptr<const LXICalendarComponent>& component,
                const LXICalendarDateTime& start, const Expansion& expansion) {
    Length length;
    length.duration = defaultLengthAfter(start);
    const std::string endName = endPropertyName(*component);
    LXICalendarFault error;
    if (const auto property = component->propertyForName(endName)) {
        const auto end = property->dateTimeValue(&error);
        const auto between = end ? lengthBetween(start, *end, expansion) : std::nullopt;
        if (!between) {
            expansion.fault(component, property,
                            endName + ": " + std::string(end ? "too long" : error.reason));
            length.faulty = true;
            return length;
        }
        length.duration = *between;
        length.givenByEnd = true;
        return length;
    }
    const auto duration = durationAfterStart(*component, start, &error);
    if (!duration) {
        expansion.fault(component, component->propertyForName(std::string("DURATION")),
                        "DURATION: " + std::string(error.reason));
        length.faulty = true;
        return length;
    }
    length.duration = *duration;
    length.givenByDuration = component->hasPropertyForName(std::string("DURATION"));
    return length;
}

// A bound on how far an instance's end lies after its start, with a day to spare for offsets.
seconds reachOf(const Length& length) {
    const auto nominal = length.duration.nominalDays();
    const auto exact = length.duration.exactTime();
    // A negative length counts as none.
    return std::max(seconds{nominal + exact}, seconds{0}) + days{1};
}

// The time-range rules of RFC 4791 9.9.
bool eventInWindow(sys_seconds start, sys_seconds end, const LXICalendarOccurrenceWindow& window) {
    if (end > start) return window.from < end && window.to > start;
    return window.from <= start && start < window.to;
}

bool todoInWindow(const LXICalendarOccurrence& occurrence, const Length& length,
                  const LXICalendarOccurrenceWindow& window) {
    const auto from = window.from, to = window.to;
    const auto start = *occurrence.startInstant, end = *occurrence.endInstant;
    if (length.givenByDuration) return from <= end && (to > start || to >= end);
    if (length.givenByEnd) return (from < end || from <= start) && (to > start || to >= end);
    return from <= start && to > start;
}

bool undatedTodoInWindow(const LXICalendarComponent& todo, const Expansion& expansion) {
    const auto from = expansion.window.from, to = expansion.window.to;
    if (const auto due = todo.dueDateTime()) {
        const auto instant = expansion.instantOf(*due);
        return from < instant && to >= instant;
    }
    const auto instantOfProperty = [&](const char* name) -> std::optional<sys_seconds> {
        const auto value = todo.propertyDateTimeForName(std::string(name));
        if (!value) return std::nullopt;
        return expansion.instantOf(*value);
    };
    const auto completed = instantOfProperty("COMPLETED");
    const auto created = instantOfProperty("CREATED");
    if (completed && created)
        return (from <= *created || from <= *completed) && (to >= *created || to >= *completed);
    if (completed) return from <= *completed && to >= *completed;
    if (created) return to > *created;
    return true;
}

// The end of an instance that starts at `start`: nominal days on the wall clock, then exact time
// on the instant (for a floating time or a date, on the wall clock too). The instant comes first,
// so that an occurrence outside the window is left before its typed end is made.
sys_seconds endInstantOf(const LXICalendarDateTime& start, const SeriesClock& clock,
                         const Length& length) {
    const auto& duration = length.duration;
    if (start.isDate() || start.isFloating())
        return clock.instantOf(duration.addedTo(start.localTime()));
    return clock.instantOf(duration.addNominalTo(start.localTime())) + duration.exactTime();
}

// The typed end, in the start's form, once endInstantOf has given its instant.
void setEndValue(LXICalendarOccurrence& occurrence, const SeriesClock& clock,
                 const Length& length) {
    const auto& start = *occurrence.start;
    if (start.isDate() || start.isFloating())
        occurrence.end =
            LXICalendarDateTime::withForm(start.form(), length.duration.addedTo(start.localTime()));
    else
        occurrence.end = LXICalendarDateTime::withForm(
            start.form(), clock.localOf(*occurrence.endInstant), start.timeZoneID());
}

bool inWindow(const LXICalendarOccurrence& occurrence, const Length& length,
              const LXICalendarOccurrenceWindow& window) {
    if (occurrence.component->isTodo()) return todoInWindow(occurrence, length, window);
    return eventInWindow(*occurrence.startInstant, *occurrence.endInstant, window);
}

// An override of one instance, read once.
struct Override {
    std::shared_ptr<const LXICalendarComponent> component;
    LXICalendarDateTime recurrenceID;
    sys_seconds recurrenceInstant;
    bool thisAndFuture = false;
    std::optional<LXICalendarDateTime> start; // its DTSTART (the RECURRENCE-ID when it has none)
    Length length;
    std::int64_t sequence = 0;
};

bool isThisAndFuture(const LXICalendarComponent& component) {
    const auto property = component.propertyForName(std::string("RECURRENCE-ID"));
    const auto range = property ? property->parameterValueForName(std::string("RANGE")) : LXText();
    return range && *range == "THISANDFUTURE";
}

// Absent when the override cannot be read; `standsAlone` then says that its RECURRENCE-ID was
// the fault, so that it can still be listed by its own DTSTART.
std::optional<Override> readOverride(const std::shared_ptr<const LXICalendarComponent>& component,
                                     const Expansion& expansion, bool& standsAlone) {
    standsAlone = false;
    LXICalendarFault error;
    const auto recurrenceID = component->recurrenceIDDateTime(&error);
    if (!recurrenceID) {
        expansion.fault(component, component->propertyForName(std::string("RECURRENCE-ID")),
                        "RECURRENCE-ID: " + std::string(error.reason));
        standsAlone = true;
        return std::nullopt;
    }
    Override read{component,
                  *recurrenceID,
                  expansion.instantOf(*recurrenceID),
                  isThisAndFuture(*component),
                  std::nullopt,
                  {},
                  static_cast<std::int64_t>(component->sequenceNumber())};
    if (component->hasPropertyForName(std::string("DTSTART"))) {
        read.start = component->startDateTime(&error);
        if (!read.start) {
            expansion.fault(component, component->propertyForName(std::string("DTSTART")),
                            "DTSTART: " + std::string(error.reason));
            return std::nullopt;
        }
    } else {
        read.start = recurrenceID;
    }
    read.length = lengthOf(component, *read.start, expansion);
    return read;
}

// The overrides of a master, one per instance: the higher SEQUENCE wins, then the later one.
// `alone` gathers the overrides whose RECURRENCE-ID cannot be read.
std::vector<Override> readOverrides(const Overrides& components, const LXText& uid,
                                    const Expansion& expansion, Overrides& alone) {
    std::map<sys_seconds, Override> byInstant;
    for (const auto& component : components) {
        if (!component->hasPropertyForName(std::string("RECURRENCE-ID")) || component->UID() != uid)
            continue;
        bool standsAlone = false;
        auto read = readOverride(component, expansion, standsAlone);
        if (standsAlone) alone.push_back(component);
        if (!read) continue;
        const auto found = byInstant.find(read->recurrenceInstant);
        if (found == byInstant.end())
            byInstant.emplace(read->recurrenceInstant, std::move(*read));
        else if (read->sequence >= found->second.sequence)
            found->second = std::move(*read);
    }
    std::vector<Override> overrides;
    for (auto& [instant, read] : byInstant)
        overrides.push_back(std::move(read));
    return overrides;
}

// The occurrence of an override: its own start and length.
std::optional<LXICalendarOccurrence> occurrenceOfOverride(const Override& read,
                                                          const Expansion& expansion) {
    LXICalendarOccurrence occurrence{read.component, read.start,   std::nullopt,
                                     std::nullopt,   std::nullopt, read.recurrenceID};
    const auto clock = expansion.clockOf(*read.start);
    occurrence.startInstant = clock.instantOf(read.start->localTime());
    occurrence.endInstant = endInstantOf(*read.start, clock, read.length);
    if (!inWindow(occurrence, read.length, expansion.window)) return std::nullopt;
    setEndValue(occurrence, clock, read.length);
    return occurrence;
}

// Where an instance after a THISANDFUTURE override starts: moved as the override moved its own
// instance, on the wall clock when both share a zone and as exact time otherwise.
std::optional<LXICalendarDateTime> carriedStart(const Override& read, const SetInstance& instance,
                                                const Expansion& expansion) {
    const auto& start = *read.start;
    const bool sameClock = start.form() == read.recurrenceID.form() &&
                           start.timeZoneID() == read.recurrenceID.timeZoneID() &&
                           instance.start.form() == start.form() &&
                           instance.start.timeZoneID() == start.timeZoneID();
    if (sameClock)
        return LXICalendarDateTime::withForm(
            start.form(),
            instance.start.localTime() + (start.localTime() - read.recurrenceID.localTime()),
            start.timeZoneID());
    const auto moved = instance.instant + (expansion.instantOf(start) - read.recurrenceInstant);
    return LXICalendarDateTime::withForm(start.form(), expansion.clockOf(start).localOf(moved),
                                         start.timeZoneID());
}

// The instances from one THISANDFUTURE override up to the next (or those before the first),
// all governed by it (nullptr: by the master).
struct Segment {
    sys_seconds after, upTo;
    const Override* governing;
};

std::vector<Segment> segmentsOf(const std::vector<Override>& overrides) {
    std::vector<Segment> segments{{farPast, farFuture, nullptr}};
    for (const auto& read : overrides) {
        if (!read.thisAndFuture) continue;
        segments.back().upTo = read.recurrenceInstant;
        segments.push_back({read.recurrenceInstant, farFuture, &read});
    }
    return segments;
}

void addOccurrences(const std::shared_ptr<const LXICalendarComponent>& component,
                    const Overrides& overrides, const Expansion& expansion,
                    std::vector<LXICalendarOccurrence>& out);

void addOccurrencesOfSeries(const std::shared_ptr<const LXICalendarComponent>& master,
                            const LXICalendarDateTime& start, const Overrides& overrideComponents,
                            const Expansion& expansion, std::vector<LXICalendarOccurrence>& out) {
    RecurrenceSet set(*master, start, expansion.resolver, expansion.window.floatingZone);
    for (const auto& fault : set.faults())
        expansion.fault(master, fault.property, std::string(fault.reason));
    const Length length = lengthOf(master, start, expansion);
    if (length.faulty) set.keepStartOnly();
    Overrides alone;
    const auto overrides = readOverrides(overrideComponents, master->UID(), expansion, alone);
    for (const auto& component : alone)
        addOccurrences(component, {}, expansion, out);
    for (const auto& read : overrides)
        if (const auto occurrence = occurrenceOfOverride(read, expansion))
            out.push_back(*occurrence);
    const auto replaced = [&](sys_seconds instant) {
        return std::any_of(overrides.begin(), overrides.end(),
                           [&](const Override& read) { return read.recurrenceInstant == instant; });
    };
    const auto& window = expansion.window;
    const Override* governing = nullptr;
    // The instants come first: an instance outside the window is left before any typed value
    // of it is copied or made.
    const auto visit = [&](SetInstance& instance) {
        if (replaced(instance.instant)) return;
        LXICalendarOccurrence occurrence{master,       std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt};
        const Length* lengthUsed = &length;
        // An RDATE may name another zone than DTSTART; the rule's instances share its clock.
        SeriesClock ownClock;
        const SeriesClock* clock = &set.clock();
        if (instance.start.timeZoneID() != start.timeZoneID() ||
            instance.start.form() != start.form()) {
            ownClock = expansion.clockOf(instance.start);
            clock = &ownClock;
        }
        std::optional<LXICalendarDateTime> carried;
        if (governing) {
            occurrence.component = governing->component;
            carried = carriedStart(*governing, instance, expansion);
            if (!carried) return;
            lengthUsed = &governing->length;
            ownClock = expansion.clockOf(*carried);
            clock = &ownClock;
            occurrence.startInstant = clock->instantOf(carried->localTime());
        } else {
            // The set made the instance's instant on this same clock.
            occurrence.startInstant = instance.instant;
        }
        const auto& startValue = carried ? *carried : instance.start;
        const bool ownPeriod = instance.periodEndInstant && occurrence.component == master;
        occurrence.endInstant =
            ownPeriod ? *instance.periodEndInstant : endInstantOf(startValue, *clock, *lengthUsed);
        if (!inWindow(occurrence, *lengthUsed, window)) return;
        if (set.recurs()) occurrence.recurrenceID = instance.start;
        occurrence.start = carried ? std::move(carried) : std::move(instance.start);
        if (ownPeriod)
            occurrence.end = std::move(instance.periodEnd);
        else
            setEndValue(occurrence, *clock, *lengthUsed);
        out.push_back(std::move(occurrence));
    };
    // Each segment reads only the instances that its move and length can bring into the window,
    // so a far move costs nothing more.
    for (const auto& segment : segmentsOf(overrides)) {
        governing = segment.governing;
        const auto& used = governing ? governing->length : length;
        const seconds moved =
            governing ? expansion.instantOf(*governing->start) - governing->recurrenceInstant
                      : seconds{0};
        const seconds reach = reachOf(used) + (governing ? seconds{0} : set.longestPeriod());
        // A move carried on the wall clock may differ from the exact one by the zone's offsets.
        const seconds margin = governing ? seconds{days{1}} : seconds{0};
        const auto from = std::max(segment.after, window.from - reach - moved - margin);
        const auto to = std::min(segment.upTo, window.to - moved + margin);
        if (from <= to) set.forEachInstanceBetween(from, to, visit);
    }
}

// A to-do without DTSTART: one occurrence, ending at its DUE when it has one.
void addUndatedTodo(const std::shared_ptr<const LXICalendarComponent>& todo,
                    const Expansion& expansion, std::vector<LXICalendarOccurrence>& out) {
    LXICalendarFault error;
    LXICalendarOccurrence occurrence{todo,         std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt};
    if (const auto property = todo->propertyForName(std::string("DUE"))) {
        occurrence.end = property->dateTimeValue(&error);
        if (!occurrence.end) {
            expansion.fault(todo, property, "DUE: " + std::string(error.reason));
            return;
        }
        occurrence.endInstant = expansion.instantOf(*occurrence.end);
    }
    if (undatedTodoInWindow(*todo, expansion)) out.push_back(std::move(occurrence));
}

void addOccurrences(const std::shared_ptr<const LXICalendarComponent>& component,
                    const Overrides& overrides, const Expansion& expansion,
                    std::vector<LXICalendarOccurrence>& out) {
    const auto startProperty = component->propertyForName(std::string("DTSTART"));
    if (!startProperty) {
        if (component->isTodo()) addUndatedTodo(component, expansion, out);
        return;
    }
    LXICalendarFault error;
    const auto start = component->startDateTime(&error);
    if (!start) {
        expansion.fault(component, startProperty, "DTSTART: " + std::string(error.reason));
        return;
    }
    addOccurrencesOfSeries(component, *start, overrides, expansion, out);
}

LXText summaryOf(const LXICalendarOccurrence& occurrence) {
    return occurrence.component->propertyTextForName(std::string("SUMMARY"));
}

void addOccurrencesOfObject(const std::shared_ptr<const LXICalendarObject>& object,
                            const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults,
                            std::vector<LXICalendarOccurrence>& out) {
    const auto& components = object->components();
    if (!components) return;
    const LXICalendarTimeZoneResolver resolver(object);
    const Expansion expansion{resolver, window, faults};
    // Overrides by type and UID; each goes with the first master of both.
    std::map<std::pair<bool, std::string>, Overrides> overridesOf;
    std::map<std::pair<bool, std::string>, bool> hasMaster;
    const auto keyOf = [](const LXICalendarComponent& component) {
        return std::make_pair(component.isTodo(), component.UID().value_or(""));
    };
    for (const auto& component : *components) {
        if (!component->isEvent() && !component->isTodo()) continue;
        if (component->hasPropertyForName(std::string("RECURRENCE-ID")))
            overridesOf[keyOf(*component)].push_back(component);
        else
            hasMaster[keyOf(*component)] = true;
    }
    std::map<std::pair<bool, std::string>, bool> expanded;
    for (const auto& component : *components) {
        if (!component->isEvent() && !component->isTodo()) continue;
        const auto key = keyOf(*component);
        const bool isOverride = component->hasPropertyForName(std::string("RECURRENCE-ID"));
        if (isOverride) {
            if (hasMaster[key]) continue;
            // An override without its master stands alone.
            bool standsAlone = false;
            if (const auto read = readOverride(component, expansion, standsAlone)) {
                if (const auto occurrence = occurrenceOfOverride(*read, expansion))
                    out.push_back(*occurrence);
            } else if (standsAlone) {
                addOccurrences(component, {}, expansion, out);
            }
            continue;
        }
        const bool first = !expanded[key];
        expanded[key] = true;
        addOccurrences(component, first ? overridesOf[key] : Overrides{}, expansion, out);
    }
}

} // namespace

std::vector<LXICalendarOccurrence> LXICalendarOccurrences::occurrencesOfComponent(
    const std::shared_ptr<const LXICalendarComponent>& component, const Overrides& overrides,
    const LXICalendarTimeZoneResolver& resolver, const LXICalendarOccurrenceWindow& window,
    LXICalendarFaults* faults) {
    std::vector<LXICalendarOccurrence> occurrences;
    if (!component) return occurrences;
    // Room for a week of a daily series at once: growing from one moves every occurrence made.
    occurrences.reserve(initialOccurrences);
    addOccurrences(component, overrides, Expansion{resolver, window, faults}, occurrences);
    sortOccurrences(occurrences);
    return occurrences;
}

std::vector<LXICalendarOccurrence>
LXICalendarOccurrences::occurrencesOfObject(const std::shared_ptr<const LXICalendarObject>& object,
                                            const LXICalendarOccurrenceWindow& window,
                                            LXICalendarFaults* faults) {
    std::vector<LXICalendarOccurrence> occurrences;
    if (object) addOccurrencesOfObject(object, window, faults, occurrences);
    sortOccurrences(occurrences);
    return occurrences;
}

std::vector<LXICalendarOccurrence>
LXICalendarOccurrences::occurrencesOfDocument(const LXICalendar& document,
                                              const LXICalendarOccurrenceWindow& window,
                                              LXICalendarFaults* faults) {
    std::vector<LXICalendarOccurrence> occurrences;
    if (const auto& objects = document.objects())
        for (const auto& object : *objects)
            addOccurrencesOfObject(object, window, faults, occurrences);
    sortOccurrences(occurrences);
    return occurrences;
}

void LXICalendarOccurrences::sortOccurrences(std::vector<LXICalendarOccurrence>& occurrences) {
    const auto before = [](const LXICalendarOccurrence& a, const LXICalendarOccurrence& b) {
        if (a.startInstant != b.startInstant) {
            if (!a.startInstant || !b.startInstant) return bool(a.startInstant);
            return *a.startInstant < *b.startInstant;
        }
        const auto uidA = a.component->UID(), uidB = b.component->UID();
        if (uidA != uidB) return uidA.value_or("") < uidB.value_or("");
        return summaryOf(a).value_or("") < summaryOf(b).value_or("");
    };
    // The instances of one series come in order already.
    if (!std::is_sorted(occurrences.begin(), occurrences.end(), before))
        std::stable_sort(occurrences.begin(), occurrences.end(), before);
}
