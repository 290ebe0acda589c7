/*
 * Appends the times of occurrences and alarms to the text of a row. For a start or an end,
 * isInstant or endIsInstant first decides whether the time is an instant by itself; appendTime
 * then chooses between the value's own text and the instant, and appendInstant writes the latter
 * in UTC or in the zone shown. Questions about a TZID go through resolverOf, which indexes the
 * files' calendar objects on first use. The last answers are remembered between calls, so these
 * methods change the object even though they look like plain output.
 */
#include "time_fields.hpp"

#include "fields.hpp"

#include <cstdio>

namespace morvik_cli {

void appendWallClock(std::string& row, std::chrono::sys_seconds instant,
                     const LXICalendarTimeZone& zone) {
    const auto offset = zone.offsetAt(instant);
    // Adding the offset turns the UTC count into a wall-clock one: 09:00:00Z at an offset of 3600
    // seconds is 10:00:00 local time.
    const auto local = std::chrono::local_seconds{instant.time_since_epoch() + offset};
    const auto day = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{local - day};
    // The sign is printed apart from the digits, so the division works on the absolute value:
    // -19800 seconds give 330 minutes and "-05:30". Taking the sign from the hours would lose it
    // for -00:30. Seconds of an offset are dropped.
    const auto minutes = std::chrono::abs(offset).count() / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02lld:%02lld",
                  int(date.year()), unsigned(date.month()), unsigned(date.day()),
                  int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), offset.count() < 0 ? '-' : '+',
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    row += text;
}

// The files are kept by reference, so they must outlive this object and keep their documents: the
// index built later holds pointers to their components.
TimeFields::TimeFields(const std::vector<ReadFile>& files,
                       const LXICalendarOccurrenceWindow& window,
                       std::shared_ptr<const LXICalendarTimeZone> shownIn)
    : files_(files), floatingZone_(window.floatingZone), reading_(window.reading),
      shownIn_(std::move(shownIn)) {}

void TimeFields::appendStart(std::string& row, const LXICalendarOccurrence& occurrence) {
    // The occurrence of a to-do without DTSTART ends at its DUE.
    if (startsAtDue(*occurrence.component) || !occurrence.start) {
        appendEnd(row, occurrence);
        return;
    }
    appendTime(row, startTimes_, *occurrence.start, occurrence.startInstant,
               isInstant(*occurrence.component, *occurrence.start));
}

void TimeFields::appendEnd(std::string& row, const LXICalendarOccurrence& occurrence) {
    // Nothing is appended, not even a separator, so the field stays empty.
    if (!occurrence.end) return;
    appendTime(row, endTimes_, *occurrence.end, occurrence.endInstant, endIsInstant(occurrence));
}

void TimeFields::appendInstant(std::string& row, RowTimes& times,
                               std::chrono::sys_seconds instant) const {
    if (shownIn_) {
        appendWallClock(row, instant, *shownIn_);
        return;
    }
    // A time past year 9999 has no text: its field stays empty.
    char text[RowTimes::longest];
    // A length of 0 appends no characters of the uninitialised buffer.
    row.append(text, times.writeUTC(text, instant));
}

void TimeFields::appendTime(std::string& row, RowTimes& times, const LXICalendarDateTime& value,
                            const std::optional<std::chrono::sys_seconds>& instant,
                            bool isInstant) const {
    // The value's own text is used for a date, for a time without a known instant, and for a time
    // that is no instant by itself when neither a floating zone nor a zone to show was named. So a
    // floating 20240301T100000 stays as it is by default, and goes through its instant with either
    // zone.
    if (value.isDate() || !instant || (!isInstant && !floatingZone_ && !shownIn_)) {
        char text[RowTimes::longest];
        row.append(text, times.writeValue(text, value));
        return;
    }
    appendInstant(row, times, *instant);
}

bool TimeFields::isInstant(const LXICalendarComponent& component,
                           const LXICalendarDateTime& value) {
    if (value.isUTC()) return true;
    if (!value.isZoned()) return false;
    const auto& resolver = resolverOf(component);
    // The calendar object is part of the key because the same TZID can be resolved differently in
    // another object. The null pointer at the start makes the first lookup a miss.
    if (&resolver != lastResolver_ || value.timeZoneID() != lastTZID_) {
        lastResolver_ = &resolver;
        lastTZID_ = value.timeZoneID();
        lastResolved_ = resolver.zoneOfDateTime(value).second == LXICalendarInstantBasis::zoned;
    }
    return lastResolved_;
}

// After a date, an end with a time of day is floating in form; it is an instant when the
// component's DTEND (DUE) is one, and wall-clock time when it comes from a floating DTEND or
// from hours of DURATION.
bool TimeFields::endIsInstant(const LXICalendarOccurrence& occurrence) {
    const auto& component = *occurrence.component;
    const auto& end = *occurrence.end;
    // An end that is not floating, or that does not follow a date, can be judged by its own form.
    if (!end.isFloating() || !occurrence.start || !occurrence.start->isDate())
        return isInstant(component, end);
    // The component alone is enough as a key: the answer comes from its written properties and
    // from a floating zone that stays the same for this object.
    if (&component == lastEndComponent_) return lastEndIsInstant_;
    const auto& resolver = resolverOf(component);
    const auto written = component.isTodo() ? resolver.dueInstant(component, floatingZone_)
                                            : resolver.endInstant(component, floatingZone_);
    lastEndComponent_ = &component;
    // No result, or any other basis, counts as wall-clock time.
    lastEndIsInstant_ = written && (written->basis == LXICalendarInstantBasis::utc ||
                                    written->basis == LXICalendarInstantBasis::zoned);
    return lastEndIsInstant_;
}

const LXICalendarTimeZoneResolver& TimeFields::resolverOf(const LXICalendarComponent& component) {
    if (!indexed_) {
        indexed_ = true;
        for (const auto& file : files_) {
            const auto& objects = file.document->objects();
            if (!objects) continue;
            for (const auto& object : *objects) {
                // Each resolver is allocated on its own, so the pointers in the index stay valid
                // while the vector grows.
                resolvers_.push_back(
                    std::make_unique<LXICalendarTimeZoneResolver>(object, reading_));
                if (const auto& components = object->components())
                    for (const auto& inside : *components)
                        objectOf_.emplace(inside.get(), resolvers_.back().get());
            }
        }
        // The resolver of a component found in no object: one without VTIMEZONEs.
        resolvers_.push_back(std::make_unique<LXICalendarTimeZoneResolver>(nullptr, reading_));
    }
    const auto found = objectOf_.find(&component);
    return found == objectOf_.end() ? *resolvers_.back() : *found->second;
}

} // namespace morvik_cli
