/*
 * Turns calendar documents into a sorted list of busy periods inside a window, and writes such a
 * list out as a VFREEBUSY component. Events, FREEBUSY periods and availabilities are read object
 * by object into one list of spans per busy type, clipped to the window on the way in. The lists
 * are merged and ranked once the documents are all read, so that the periods returned do not
 * overlap, even across types. The subtraction of spans relies on sorted, merged input. Writing the
 * component takes its periods as given and neither merges nor clips them.
 */
#include <morvik/LXICalendarFreeBusy.hpp>

#include <algorithm>
#include <array>

namespace {

using std::chrono::sys_seconds;

// Half-open: `end` is the first instant no longer held, so a span whose end is not after its start
// holds no time.
struct Span {
    sys_seconds start, end;
};
using Spans = std::vector<Span>;

// The spans sorted and merged where they overlap or touch.
Spans merged(Spans spans) {
    // Sorting by start is enough, since the merge takes the later end: 1-9 and 2-4 stay 1-9, and
    // 1-3 and 3-5 become 1-5.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    Spans out;
    for (const auto& span : spans) {
        if (span.end <= span.start) continue;
        if (!out.empty() && span.start <= out.back().end)
            out.back().end = std::max(out.back().end, span.end);
        else
            out.push_back(span);
    }
    return out;
}

// What of `spans` (merged) none of `taken` (merged) covers.
Spans without(const Spans& spans, const Spans& taken) {
    Spans out;
    // Both lists ascend, so `next` moves only forward over them. A taken span that ends at or
    // before this span's start cannot reach a later span either.
    auto next = taken.begin();
    for (auto span : spans) {
        while (next != taken.end() && next->end <= span.start)
            ++next;
        // A separate cursor, because one taken span may reach into the next span too. For 0-10
        // with 2-4 and 6-12 taken, 0-2 and 4-6 are kept, the start moves to 12, and nothing is
        // left after the loop.
        for (auto cut = next; cut != taken.end() && cut->start < span.end; ++cut) {
            if (cut->start > span.start) out.push_back({span.start, cut->start});
            span.start = std::max(span.start, cut->end);
        }
        if (span.start < span.end) out.push_back(span);
    }
    return out;
}

// A span wholly outside the window comes back with its end at or before its start, so callers must
// test for that before using it.
Span clipped(Span span, const LXICalendarOccurrenceWindow& window) {
    return {std::max(span.start, window.from), std::min(span.end, window.to)};
}

// ASCII letters only, whatever the locale. Absent text becomes empty, which busyTypeNamed reads as
// a missing value.
std::string upperText(const LXText& text) {
    std::string out = text.value_or("");
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// FBTYPE and BUSYTYPE: the kinds Morvik knows; FREE is none; any other value counts as BUSY.
std::optional<LXICalendarBusyType> busyTypeNamed(const std::string& name,
                                                 LXICalendarBusyType absent) {
    if (name.empty()) return absent;
    if (name == "FREE") return std::nullopt;
    if (name == "BUSY-UNAVAILABLE") return LXICalendarBusyType::busyUnavailable;
    if (name == "BUSY-TENTATIVE") return LXICalendarBusyType::busyTentative;
    return LXICalendarBusyType::busy;
}

using SpansByType = std::array<Spans, 3>;

// The type's numeric value is the index into the three lists, so it must lie in 0 to 2. A span
// with no time inside the window is dropped here, which spares callers the test.
void addSpan(SpansByType& spans, LXICalendarBusyType type, Span span,
             const LXICalendarOccurrenceWindow& window) {
    const auto cut = clipped(span, window);
    if (cut.start < cut.end) spans[static_cast<std::size_t>(type)].push_back(cut);
}

void addEvents(SpansByType& spans, const std::shared_ptr<const LXICalendarObject>& object,
               const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults) {
    for (const auto& occurrence :
         LXICalendarOccurrences::occurrencesOfObject(object, window, faults)) {
        const auto& component = *occurrence.component;
        // Without both instants there is no span to hold; an event of zero length passes here but
        // is dropped by addSpan.
        if (!component.isEvent() || !occurrence.startInstant || !occurrence.endInstant) continue;
        if (upperText(component.propertyValueForName(std::string("TRANSP"))) == "TRANSPARENT")
            continue;
        const auto status = upperText(component.propertyValueForName(std::string("STATUS")));
        if (status == "CANCELLED") continue;
        addSpan(spans,
                status == "TENTATIVE" ? LXICalendarBusyType::busyTentative
                                      : LXICalendarBusyType::busy,
                {*occurrence.startInstant, *occurrence.endInstant}, window);
    }
}

void addFreeBusyPeriods(SpansByType& spans, const LXICalendarComponent& freebusy,
                        const LXICalendarTimeZoneResolver& resolver,
                        const LXICalendarOccurrenceWindow& window) {
    const auto& properties = freebusy.properties();
    if (!properties) return;
    for (const auto& property : *properties) {
        if (!property || property->name() != "FREEBUSY") continue;
        // An absent FBTYPE counts as BUSY, whereas an absent BUSYTYPE counts as BUSY-UNAVAILABLE.
        // FREE gives no type, and its periods are skipped rather than taken from the busy time.
        const auto type =
            busyTypeNamed(upperText(property->parameterValueForName(std::string("FBTYPE"))),
                          LXICalendarBusyType::busy);
        const auto periods = property->periodListValue();
        if (!type || !periods) continue;
        for (const auto& period : *periods) {
            const auto start =
                resolver.instantOfDateTime(period.start(), window.floatingZone).instant;
            // A period without an end is read as having a duration, which is added to the start
            // already turned into an instant.
            const auto end =
                period.end()
                    ? resolver.instantOfDateTime(*period.end(), window.floatingZone).instant
                    : period.duration()->addedTo(start);
            addSpan(spans, *type, {start, end}, window);
        }
    }
}

// The bound of a VAVAILABILITY: its DTSTART or DTEND (DTSTART with DURATION) as an instant,
// `absent` without one.
sys_seconds availabilityBound(const LXICalendarComponent& availability,
                              const LXICalendarTimeZoneResolver& resolver,
                              const LXICalendarOccurrenceWindow& window, bool end,
                              sys_seconds absent) {
    if (!end) {
        const auto start = resolver.startInstant(availability, window.floatingZone);
        return start ? start->instant : absent;
    }
    // Tested before the resolver is asked, so that an availability with neither property stays
    // open-ended and runs to `absent`, the window's end.
    if (!availability.hasPropertyForName(std::string("DTEND")) &&
        !availability.hasPropertyForName(std::string("DURATION")))
        return absent;
    const auto instant = resolver.endInstant(availability, window.floatingZone);
    return instant ? instant->instant : absent;
}

void addUnavailableTime(SpansByType& spans,
                        const std::shared_ptr<const LXICalendarComponent>& availability,
                        const LXICalendarTimeZoneResolver& resolver,
                        const LXICalendarOccurrenceWindow& window, LXICalendarFaults* faults) {
    const auto type =
        busyTypeNamed(upperText(availability->propertyValueForName(std::string("BUSYTYPE"))),
                      LXICalendarBusyType::busyUnavailable);
    if (!type) return;
    const auto span =
        clipped({availabilityBound(*availability, resolver, window, false, window.from),
                 availabilityBound(*availability, resolver, window, true, window.to)},
                window);
    if (span.end <= span.start) return;
    // Overrides are gathered along with the rest, since the expansion of a slot below is given the
    // whole list.
    std::vector<std::shared_ptr<const LXICalendarComponent>> available;
    if (const auto& children = availability->components())
        for (const auto& child : *children)
            if (child && child->isType(std::string("AVAILABLE"))) available.push_back(child);
    // A copy of the window, so that the reading and floating zone carry over while the expansion
    // is held to the availability's own bounds.
    auto inside = window;
    inside.from = span.start;
    inside.to = span.end;
    Spans free;
    for (const auto& slot : available) {
        // An override is not expanded as a slot of its own; it takes part only through
        // `available`.
        if (slot->hasPropertyForName(std::string("RECURRENCE-ID"))) continue;
        for (const auto& occurrence : LXICalendarOccurrences::occurrencesOfComponent(
                 slot, available, resolver, inside, faults))
            if (occurrence.startInstant && occurrence.endInstant)
                free.push_back({*occurrence.startInstant, *occurrence.endInstant});
    }
    // Unavailable is what the free slots leave: bounds of 0-24 with a slot of 9-17 give 0-9 and
    // 17-24.
    for (const auto& busy : without({span}, merged(std::move(free))))
        addSpan(spans, *type, busy, window);
}

} // namespace

std::vector<LXICalendarBusyPeriod>
LXICalendarFreeBusy::busyPeriods(const std::vector<const LXICalendar*>& documents,
                                 const LXICalendarOccurrenceWindow& window,
                                 LXICalendarFaults* faults) {
    SpansByType spans;
    for (const auto* document : documents) {
        if (!document || !document->objects()) continue;
        for (const auto& object : *document->objects()) {
            if (!object || !object->isType(std::string("VCALENDAR"))) continue;
            addEvents(spans, object, window, faults);
            // One resolver per object, shared by its free-busy components and availabilities.
            const LXICalendarTimeZoneResolver resolver(object, window.reading);
            if (!object->components()) continue;
            for (const auto& component : *object->components()) {
                if (!component) continue;
                if (component->isFreebusy())
                    addFreeBusyPeriods(spans, *component, resolver, window);
                else if (component->isType(std::string("VAVAILABILITY")))
                    addUnavailableTime(spans, component, resolver, window, faults);
            }
        }
    }
    // Each kind keeps only the time no stronger kind holds.
    std::vector<LXICalendarBusyPeriod> periods;
    // The time held by the kinds already handled. Kinds run by ascending value, so a lower value
    // wins: with 10-12 in the first and 11-13 in the second, the second keeps 12-13.
    Spans stronger;
    for (std::size_t kind = 0; kind < spans.size(); ++kind) {
        const auto own = merged(std::move(spans[kind]));
        for (const auto& span : without(own, stronger))
            periods.push_back({span.start, span.end, static_cast<LXICalendarBusyType>(kind)});
        // Appending breaks the order that the next subtraction needs, so the list is merged again.
        stronger.insert(stronger.end(), own.begin(), own.end());
        stronger = merged(std::move(stronger));
    }
    // The periods were gathered kind by kind. None overlap and none are empty, so no two share a
    // start and the order is fully determined.
    std::sort(periods.begin(), periods.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    return periods;
}

// A value outside the enumerators also falls through to BUSY.
std::string_view LXICalendarBusyTypeName(LXICalendarBusyType type) {
    switch (type) {
    case LXICalendarBusyType::busyUnavailable:
        return "BUSY-UNAVAILABLE";
    case LXICalendarBusyType::busyTentative:
        return "BUSY-TENTATIVE";
    case LXICalendarBusyType::busy:
        break;
    }
    return "BUSY";
}

std::shared_ptr<LXICalendarComponent>
LXICalendarFreeBusy::component(const std::vector<LXICalendarBusyPeriod>& periods,
                               const LXICalendarOccurrenceWindow& window, sys_seconds stamp) {
    auto freebusy = LXICalendarComponent::componentWithType(std::string("VFREEBUSY"));
    // An instant that has no UTC date-time value leaves its property unset.
    const auto setUTC = [&](const char* name, sys_seconds instant) {
        if (const auto value = LXICalendarDateTime::utc(instant))
            freebusy->setPropertyDateTime(*value, std::string(name));
    };
    setUTC("DTSTAMP", stamp);
    setUTC("DTSTART", window.from);
    setUTC("DTEND", window.to);
    // One property per kind that has periods, in this fixed order; a type missing from this list
    // would be left out of the component.
    for (const auto kind : {LXICalendarBusyType::busy, LXICalendarBusyType::busyUnavailable,
                            LXICalendarBusyType::busyTentative}) {
        std::vector<LXICalendarPeriod> list;
        for (const auto& period : periods) {
            if (period.type != kind) continue;
            const auto start = LXICalendarDateTime::utc(period.start);
            const auto end = LXICalendarDateTime::utc(period.end);
            // A period whose bounds cannot be written in UTC is left out, and the others are still
            // written.
            if (!start || !end) continue;
            if (const auto value = LXICalendarPeriod::withEnd(*start, *end)) list.push_back(*value);
        }
        if (list.empty()) continue;
        auto property = std::make_shared<LXICalendarProperty>();
        property->setName(std::string("FREEBUSY"));
        property->setParameterValue(std::string(LXICalendarBusyTypeName(kind)),
                                    std::string("FBTYPE"));
        property->setPeriodListValue(list);
        freebusy->addProperty(property);
    }
    return freebusy;
}
