/*
 * Turns override components into records matched to the instances they replace, and makes an
 * occurrence from such a record. Reading comes first and needs only the component and the
 * expansion; pairing then asks the recurrence set which instance is meant and may change the
 * record's instant. Only after pairing are records gathered by that instant, so two spellings of
 * one instance compete for the same place. Making the occurrence uses the record alone, without
 * the set.
 */
#include "occurrences/Overrides.hpp"

#include "model/ComponentTime.hpp"
#include "model/Revisions.hpp"
#include "occurrences/TimeRange.hpp"

#include <map>

namespace morvik::detail {

namespace {

bool isThisAndFuture(const LXICalendarComponent& component) {
    const auto property = component.propertyForName(std::string("RECURRENCE-ID"));
    const auto range = property ? property->parameterValueForName(std::string("RANGE")) : LXText();
    return range && *range == "THISANDFUTURE";
}

// Pairs the override with the instance its RECURRENCE-ID names; false when it is not listed.
bool pairWithInstance(Override& read, std::int64_t masterSequence, const RecurrenceSet& set) {
    const auto named = set.instanceNamedBy(read.recurrenceID);
    if (named.instance) {
        // The instance's own instant replaces the one worked out at reading, as the two can
        // differ: in a series at 09:00, a RECURRENCE-ID that is only a date finds that day's first
        // instance, and the key becomes 09:00, not midnight.
        read.recurrenceInstant = named.instance->instant;
        return !named.excluded;
    }
    read.recurrenceInstant = set.instantOfValue(read.recurrenceID);
    // With a master at SEQUENCE 3, an unmatched override at 2 is dropped, while one at 3 is kept
    // under its own instant.
    return read.sequence >= masterSequence;
}

} // namespace

std::optional<Override> readOverride(const std::shared_ptr<const LXICalendarComponent>& component,
                                     const Expansion& expansion, bool& standsAlone) {
    standsAlone = false;
    LXICalendarFault error;
    auto recurrenceID = component->recurrenceIDDateTime(&error);
    if (recurrenceID) recurrenceID = expansion.resolver.asShown(*component, *recurrenceID);
    if (!recurrenceID) {
        const auto property = component->propertyForName(std::string("RECURRENCE-ID"));
        expansion.fault(component, property,
                        unreadValueReason("RECURRENCE-ID", valueTypeName::dateOrDateTime, error,
                                          property ? property->value() : std::nullopt));
        standsAlone = true;
        return std::nullopt;
    }
    // The instant set here is provisional until pairWithInstance has run.
    Override read{component,
                  *recurrenceID,
                  expansion.instantOf(*recurrenceID),
                  isThisAndFuture(*component),
                  std::nullopt,
                  {},
                  sequenceOf(*component)};
    if (component->hasPropertyForName(std::string("DTSTART"))) {
        read.start = expansion.resolver.shownStartOf(*component, &error);
        if (!read.start) {
            const auto property = component->propertyForName(std::string("DTSTART"));
            expansion.fault(component, property,
                            unreadValueReason("DTSTART", valueTypeName::dateOrDateTime, error,
                                              property->value()));
            // standsAlone is still false here, so the caller drops this override instead of
            // listing it by itself.
            return std::nullopt;
        }
    } else {
        read.start = recurrenceID;
    }
    // Both branches above have set the start, which the length is measured from.
    read.length = lengthOf(component, *read.start, expansion);
    return read;
}

std::vector<Override> readOverrides(const Overrides& components, const LXICalendarComponent& master,
                                    const RecurrenceSet& set, const Expansion& expansion,
                                    Overrides& alone) {
    const auto uid = master.UID();
    const auto masterSequence = sequenceOf(master);
    std::map<std::chrono::sys_seconds, Override> byInstant;
    for (const auto& component : components) {
        if (!component->hasPropertyForName(std::string("RECURRENCE-ID")) || component->UID() != uid)
            continue;
        bool standsAlone = false;
        auto read = readOverride(component, expansion, standsAlone);
        // This must come before the skip below, since a component that stands alone has no record.
        if (standsAlone) alone.push_back(component);
        if (!read || !pairWithInstance(*read, masterSequence, set)) continue;
        const auto found = byInstant.find(read->recurrenceInstant);
        if (found == byInstant.end())
            byInstant.emplace(read->recurrenceInstant, std::move(*read));
        else if (read->sequence >= found->second.sequence)
            found->second = std::move(*read);
    }
    std::vector<Override> overrides;
    // The map iterates by instant, which gives the result its order without a sort.
    for (auto& [instant, read] : byInstant)
        overrides.push_back(std::move(read));
    return overrides;
}

std::optional<LXICalendarOccurrence> occurrenceOfOverride(const Override& read,
                                                          const Expansion& expansion) {
    LXICalendarOccurrence occurrence{read.component, read.start,   std::nullopt,
                                     std::nullopt,   std::nullopt, read.recurrenceID};
    // The clock comes from the override's own start, which may be in another zone than the series.
    // The start must be present, as it is in every record readOverride returns.
    const auto clock = expansion.clockOf(*read.start);
    occurrence.startInstant = clock.instantOf(read.start->localTime());
    occurrence.endInstant = endInstantOf(read.start->localTime(), clock, read.length);
    // The range test needs both instants, so they are filled in first; the end value is set only
    // for an occurrence that is kept.
    if (!inRange(occurrence, read.length, expansion)) return std::nullopt;
    setEndValue(occurrence, clock, read.length);
    return occurrence;
}

} // namespace morvik::detail
