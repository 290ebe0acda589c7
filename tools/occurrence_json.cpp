/*
 * Turns one occurrence into the fields of a JSON object. addOccurrenceFields drives the work: it
 * takes the identity and texts from the occurrence's component, hands the start and the end to
 * addTime, and looks up the component's line in the map it is given. The helpers express a missing
 * value as an empty optional, so that each key is written for each occurrence and readers find
 * null instead of a gap. Nothing is kept between calls.
 */
#include "occurrence_json.hpp"

namespace morvik_cli {

namespace {

std::string_view formName(LXICalendarDateTime::Form form) {
    switch (form) {
    case LXICalendarDateTime::Form::date:
        return "date";
    case LXICalendarDateTime::Form::floating:
        return "floating";
    case LXICalendarDateTime::Form::utc:
        return "utc";
    case LXICalendarDateTime::Form::zoned:
        break;
    }
    // The zoned form leaves the switch and ends here, which gives every path a result.
    return "zoned";
}

std::optional<std::string> utcText(const std::optional<std::chrono::sys_seconds>& instant) {
    if (!instant) return std::nullopt;
    const auto utc = LXICalendarDateTime::utc(*instant);
    // An instant that cannot be made into a UTC date-time is reported as null, just like a missing
    // one.
    if (!utc) return std::nullopt;
    return utc->description();
}

// NAME, NAMEForm, NAMETzid and NAMEUtc for a start or an end.
void addTime(JsonObject& object, const std::string& name,
             const std::optional<LXICalendarDateTime>& value,
             const std::optional<std::chrono::sys_seconds>& instant) {
    object.textOrNull(name, value ? std::optional(value->description()) : std::nullopt);
    object.textOrNull(name + "Form",
                      value ? std::optional(std::string(formName(value->form()))) : std::nullopt);
    // Only a zoned value has a TZID to show. For the name "end" the four keys are end, endForm,
    // endTzid and endUtc.
    object.textOrNull(name + "Tzid", value && value->isZoned() ? std::optional(value->timeZoneID())
                                                               : std::nullopt);
    object.textOrNull(name + "Utc", utcText(instant));
}

// An override moved its instance when its start is not the start it replaces.
bool movedByOverride(const LXICalendarOccurrence& occurrence) {
    // The RECURRENCE-ID property separates a real override from an instance produced by a rule,
    // which can have a recurrenceID without its component having the property. An override that
    // changes only the summary keeps its start and is not counted as moved.
    return occurrence.recurrenceID && occurrence.start &&
           occurrence.component->hasPropertyForName(std::string("RECURRENCE-ID")) &&
           !(*occurrence.start == *occurrence.recurrenceID);
}

} // namespace

void addOccurrenceFields(JsonObject& object, const LXICalendarOccurrence& occurrence,
                         const std::string& file, const LXICalendarPropertyLines& lines,
                         std::string_view kindName) {
    const auto& component = *occurrence.component;
    object.textOrNull(kindName, component.type());
    object.textOrNull("uid", component.UID());
    object.textOrNull("recurrenceId", occurrence.recurrenceID
                                          ? std::optional(occurrence.recurrenceID->description())
                                          : std::nullopt);
    object.field("moved", movedByOverride(occurrence));
    addTime(object, "start", occurrence.start, occurrence.startInstant);
    addTime(object, "end", occurrence.end, occurrence.endInstant);
    // A missing start gives false here, not null.
    object.field("allDay", occurrence.start && occurrence.start->isDate());
    object.textOrNull("summary", component.propertyTextForName(std::string("SUMMARY")));
    object.textOrNull("location", component.propertyTextForName(std::string("LOCATION")));
    object.field("file", std::string_view(file));
    // The map is keyed by the component's address, so it must come from the same parsed document
    // as the occurrence.
    const auto line = lines.find(&component);
    object.field("line", line == lines.end() ? std::optional<std::uint64_t>()
                                             : std::optional<std::uint64_t>(line->second));
}

} // namespace morvik_cli
