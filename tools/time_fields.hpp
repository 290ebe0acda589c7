// The START, END and TRIGGER fields of the rows that morvik occurrences and morvik alarms write.
#pragma once

#include <morvik/morvik.hpp>

#include "documents.hpp"
#include "row_times.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvik_cli {

// Appends the instant as the wall-clock time of the zone with its offset:
// 2024-03-01T10:00:00+01:00.
void appendWallClock(std::string& row, std::chrono::sys_seconds instant,
                     const LXICalendarTimeZone& zone);

// Shows the times of the occurrences of the files' calendars. A time that is an instant by itself
// (UTC, or in a zone its TZID names) is in the UTC form with its Z, whatever the form of the value
// it ends or starts with; a date is a date; a floating time, and one whose TZID names no zone, is
// as written, or in the UTC form when a floating zone was named (it was read in that zone). With
// `shownIn`, every time but a date is the wall-clock time of that zone with its offset.
class TimeFields {
public:
    TimeFields(const std::vector<ReadFile>& files, const LXICalendarOccurrenceWindow& window,
               std::shared_ptr<const LXICalendarTimeZone> shownIn);

    // The start; a to-do without DTSTART starts at its DUE, not with an empty field.
    void appendStart(std::string& row, const LXICalendarOccurrence& occurrence);
    // The end; empty without one, or past year 9999.
    void appendEnd(std::string& row, const LXICalendarOccurrence& occurrence);
    // An instant (an alarm's trigger): in the UTC form, or on the wall clock of `shownIn`.
    void appendInstant(std::string& row, std::chrono::sys_seconds instant) {
        appendInstant(row, triggerTimes_, instant);
    }

private:
    void appendInstant(std::string& row, RowTimes& times, std::chrono::sys_seconds instant) const;
    void appendTime(std::string& row, RowTimes& times, const LXICalendarDateTime& value,
                    const std::optional<std::chrono::sys_seconds>& instant, bool isInstant) const;
    bool isInstant(const LXICalendarComponent& component, const LXICalendarDateTime& value);
    bool endIsInstant(const LXICalendarOccurrence& occurrence);
    const LXICalendarTimeZoneResolver& resolverOf(const LXICalendarComponent& component);

    const std::vector<ReadFile>& files_;
    std::shared_ptr<const LXICalendarTimeZone> floatingZone_;
    LXICalendarReading reading_;
    std::shared_ptr<const LXICalendarTimeZone> shownIn_;
    // One resolver per calendar object, and the object of each component directly inside one;
    // made when a time first needs its TZID resolved.
    std::vector<std::unique_ptr<LXICalendarTimeZoneResolver>> resolvers_;
    std::unordered_map<const LXICalendarComponent*, const LXICalendarTimeZoneResolver*> objectOf_;
    bool indexed_ = false;
    // The last TZID looked up, and for which calendar object: a listing's rows come in runs of
    // one series.
    const LXICalendarTimeZoneResolver* lastResolver_ = nullptr;
    std::string lastTZID_;
    bool lastResolved_ = false;
    // Whether the last component read for an end after a date has an end that is an instant.
    const LXICalendarComponent* lastEndComponent_ = nullptr;
    bool lastEndIsInstant_ = false;
    // Each field keeps the day it wrote last: the starts of a listing run on day by day, and so
    // do its ends.
    RowTimes startTimes_, endTimes_, triggerTimes_;
};

} // namespace morvik_cli
