#include <morvik/LXICalendarOccurrences.hpp>

#include "model/Revisions.hpp"
#include "occurrences/Overrides.hpp"
#include "occurrences/SeriesExpansion.hpp"

#include <algorithm>
#include <map>

namespace {

using morvik::detail::addOccurrences;
using morvik::detail::Expansion;
using morvik::detail::isMaster;
using morvik::detail::occurrenceOfOverride;
using morvik::detail::Overrides;
using morvik::detail::readOverride;
using morvik::detail::revisionsOf;
using morvik::detail::SeriesKey;
using morvik::detail::seriesKeyOf;

constexpr std::size_t initialOccurrences = 8;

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
    // Overrides by type and UID; each goes with the series of both (the first master of both
    // when they have no UID).
    const auto revisions = revisionsOf(*object);
    std::map<SeriesKey, Overrides> overridesOf;
    std::map<SeriesKey, bool> hasMaster;
    for (const auto& component : *components) {
        if (!component->isEvent() && !component->isTodo()) continue;
        if (isMaster(*component))
            hasMaster[seriesKeyOf(*component)] = true;
        else
            overridesOf[seriesKeyOf(*component)].push_back(component);
    }
    std::map<SeriesKey, bool> expanded;
    for (const auto& component : *components) {
        if (!component->isEvent() && !component->isTodo()) continue;
        const auto key = seriesKeyOf(*component);
        if (!isMaster(*component)) {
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
        // An older revision of the series is not listed.
        const auto found = revisions.find(key);
        if (found != revisions.end() && found->second.series != component) continue;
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
