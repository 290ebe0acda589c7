/*
 * Reads a component's start, due and end from its properties and settles which property decides
 * where several could. An end travels as a date-time with an optional duration: without one the
 * date-time is the end itself, with one it is the start that the duration still has to be added
 * to. endAfter and endOf build that pair, and endValueOf makes a single date-time of it where no
 * time zone rules are needed. A given error goes down to the step that fails, so an absent result
 * and its reason come from the same place.
 */
#include "model/ComponentTime.hpp"

#include "values/ValueText.hpp"

namespace morvik::detail {

namespace {

const std::string durationName{"DURATION"};

// The empty duration marks the date-time as the end itself, which endValueOf then returns
// unchanged.
std::optional<LXICalendarEnd> endAt(const LXICalendarProperty& property, LXICalendarFault* error) {
    const auto end = property.dateTimeValue(error);
    if (!end) return std::nullopt;
    return LXICalendarEnd{*end, std::nullopt};
}

// Start and length stay apart because adding exact time to a zoned start needs the zone's rules. A
// start of 20240105 without DURATION gives that date with P1D, which endValueOf makes 20240106.
std::optional<LXICalendarEnd> lengthAfter(const LXICalendarComponent& component,
                                          const LXICalendarDateTime& start,
                                          LXICalendarFault* error) {
    const auto duration = durationAfterStart(component, start, error);
    if (!duration) return std::nullopt;
    return LXICalendarEnd{start, *duration};
}

} // namespace

std::optional<LXICalendarDateTime> startOf(const LXICalendarComponent& component,
                                           LXICalendarFault* error) {
    return component.propertyDateTimeForName(std::string("DTSTART"), error);
}

LXICalendarDateTime inZoneOf(const LXICalendarDateTime& value, const LXICalendarDateTime& other) {
    // Beside a date or another floating value there is no zone to take, so the value stays as it
    // is.
    if (!value.isFloating() || !(other.isZoned() || other.isUTC())) return value;
    // The wall-clock time is kept and only its form and TZID change: a floating 09:00 beside a
    // start in Europe/Paris becomes 09:00 in Europe/Paris, not a converted hour.
    auto read = LXICalendarDateTime::withForm(other.form(), value.localTime(), other.timeZoneID());
    return read ? *read : value;
}

std::optional<LXICalendarDateTime> startBesideEndOf(const LXICalendarComponent& component,
                                                    LXICalendarFault* error) {
    const auto start = startOf(component, error);
    if (!start) return start;
    return startBesideEnd(component, *start);
}

LXICalendarDateTime startBesideEnd(const LXICalendarComponent& component,
                                   const LXICalendarDateTime& start) {
    if (!start.isFloating()) return start;
    const auto endProperty = component.propertyForName(endPropertyName(component));
    // An end that does not read is no fault of the start: its reason is dropped and the start
    // stays floating.
    const auto end = endProperty ? endProperty->dateTimeValue() : std::nullopt;
    return end ? inZoneOf(start, *end) : start;
}

std::optional<LXICalendarDateTime> dueOf(const LXICalendarComponent& component,
                                         LXICalendarFault* error) {
    return component.propertyDateTimeForName(std::string("DUE"), error);
}

std::string endPropertyName(const LXICalendarComponent& component) {
    return component.isTodo() ? "DUE" : "DTEND";
}

LXICalendarDuration defaultLengthAfter(const LXICalendarDateTime& start) {
    return start.isDate() ? *LXICalendarDuration::withNominalDays(std::chrono::days{1})
                          : LXICalendarDuration();
}

std::optional<LXICalendarDuration> durationAfterStart(const LXICalendarComponent& component,
                                                      const LXICalendarDateTime& start,
                                                      LXICalendarFault* error) {
    if (component.hasPropertyForName(durationName))
        return component.propertyDurationForName(durationName, error);
    return defaultLengthAfter(start);
}

std::optional<LXICalendarEnd> endAfter(const LXICalendarComponent& component,
                                       const std::string& endName, const LXICalendarDateTime& start,
                                       LXICalendarFault* error) {
    if (const auto property = component.propertyForName(endName)) {
        // A property that is there but does not read makes the end absent; there is no falling
        // back to DURATION.
        auto end = endAt(*property, error);
        if (end) end->dateTime = inZoneOf(end->dateTime, start);
        return end;
    }
    return lengthAfter(component, start, error);
}

std::optional<LXICalendarEnd> endOf(const LXICalendarComponent& component,
                                    LXICalendarFault* error) {
    // DTEND is tried before DTSTART is read, so a component with a DTEND needs no start. DUE is
    // not looked at here, not even for a to-do.
    if (const auto property = component.propertyForName(std::string("DTEND")))
        return endAt(*property, error);
    const auto start = startOf(component, error);
    if (!start) return std::nullopt;
    return lengthAfter(component, *start, error);
}

std::optional<LXICalendarDateTime> endValueOf(const LXICalendarEnd& end, LXICalendarFault* error) {
    if (!end.duration) return end.dateTime;
    const LXICalendarDateTime& start = end.dateTime;
    const LXICalendarDuration& duration = *end.duration;
    // PT0S has no exact time, so a zoned start with the default length passes both checks below
    // and comes back unchanged.
    const bool exact = duration.exactTime().count() != 0;
    if (start.isDate() && exact)
        return refuse(error, "a date start takes a duration of whole days or weeks", 0);
    // Days move the wall clock, but an hour of exact time can show as none or two on it when the
    // offset changes. UTC and floating starts have no such change and go on.
    if (start.isZoned() && exact)
        return refuse(error, "the end of a zoned start after exact time needs its time zone", 0);
    // The result keeps the start's form and TZID: 23:30 UTC on 31 January with PT1H gives 00:30
    // UTC on 1 February.
    const auto moved = LXICalendarDateTime::withForm(
        start.form(), duration.addedTo(start.localTime()), start.timeZoneID());
    if (!moved) return refuse(error, "the end lies outside the years 0000 to 9999", 0);
    return moved;
}

} // namespace morvik::detail
