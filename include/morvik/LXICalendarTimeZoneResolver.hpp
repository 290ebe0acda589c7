// What a TZID names, for one calendar object: the zones its VTIMEZONE components define, then
// the zones of the system's database under IANA names, vendor-prefixed names and Windows names,
// then the names real feeds write for them (each a guess that LXICalendarValueChecks reports).
#pragma once

#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarTimeZone.hpp>

#include <mutex>
#include <string_view>

// Where a TZID was found.
enum class LXICalendarTimeZoneSource {
    unresolved,   // nothing: read the time as floating, and tell the reader
    vtimezone,    // a VTIMEZONE of the calendar object with that TZID
    iana,         // a zone or alias of the system's database ("Europe/Berlin")
    vendorPrefix, // a globally unique name ending in an IANA name
                  // ("/mozilla.org/20050126_1/Europe/Berlin")
    windows,      // a Windows zone name ("W. Europe Standard Time"), by CLDR's windowsZones
    // The guesses, in the order they are tried:
    numberedWindows,    // a Windows name with a number after it ("Eastern Standard Time 1")
    windowsDisplayName, // "(UTC+01:00) Amsterdam, Berlin, ...": the first city CLDR names in
                        // English whose zone has that standard offset; else the CLDR name
                        // ("(UTC-05:00) Eastern Time (US & Canada)")
    metazone,           // CLDR's English long name of a metazone ("Pacific Time": its zone for
                        // territory 001) or of a zone ("Coordinated Universal Time")
    fixedOffset,        // "GMT+0100", "UTC-05:00", "GMT -5": a zone of that offset for all time,
                        // named "UTC+01:00" (ahead of UTC for "+", unlike POSIX's Etc/GMT+1)
    ianaOtherCase,      // an IANA name in another letter case ("europe/berlin")
    microsoftURI,       // "tzone://Microsoft/" before a name any of the above reads
};

struct LXICalendarTimeZoneResolution {
    std::shared_ptr<const LXICalendarTimeZone> zone; // nullptr when unresolved
    LXICalendarTimeZoneSource source = LXICalendarTimeZoneSource::unresolved;
};

// How a date-time became an instant.
enum class LXICalendarInstantBasis {
    utc,            // written in UTC
    zoned,          // in the zone its TZID resolved to
    floating,       // a floating time or a date, in the zone the caller named (UTC for none)
    unresolvedZone, // its TZID resolved to nothing: read as floating
};

struct LXICalendarInstant {
    std::chrono::sys_seconds instant;
    LXICalendarInstantBasis basis = LXICalendarInstantBasis::utc;
    // How the wall-clock time met its zone (always unique in UTC).
    LXICalendarLocalTimeKind kind = LXICalendarLocalTimeKind::unique;
};

// How a calendar object's times are read.
enum class LXICalendarReading {
    // As Google Calendar and Apple show them: in an object whose X-WR-TIMEZONE names a zone,
    // its VEVENTs' DTSTART, DTEND, RDATE, EXDATE and RECURRENCE-ID in UTC are the same
    // instant's wall-clock time in that zone, floating ones are times in that zone (so a weekly
    // 09:00 series keeps 09:00 across a change of offset); dates and other values stay.
    shown,
    strict, // by RFC 5545 alone: X-WR-TIMEZONE changes nothing
};

class LXICalendarTimeZoneResolver {
public:
    // For the calendar object (nullptr: one without VTIMEZONE components). The object's
    // VTIMEZONE components are read when a TZID is first asked for; the resolver keeps what it
    // built, so edits of the object afterwards are seen only by a new resolver.
    explicit LXICalendarTimeZoneResolver(std::shared_ptr<const LXICalendarComponent> object,
                                         LXICalendarReading reading = LXICalendarReading::shown);
    static std::shared_ptr<LXICalendarTimeZoneResolver>
    resolverWithObject(std::shared_ptr<const LXICalendarComponent> object,
                       LXICalendarReading reading = LXICalendarReading::shown);

    // The zone name of the object's X-WR-TIMEZONE when it is read as shown and resolves to a
    // zone; absent otherwise (strict reading, no such property, a name that is no zone).
    LXText shownTimeZoneID() const;
    // A value of `component` as it is read (see LXICalendarReading::shown): a UTC or floating
    // date-time of a VEVENT becomes a time in the shown zone; any other value is returned as is.
    // A UTC time keeps its instant: in the second pass of an hour the zone's clock repeats it is
    // in the later pass (LXICalendarDateTime::isLaterPass).
    LXICalendarDateTime asShown(const LXICalendarComponent& component,
                                const LXICalendarDateTime& value) const;
    // DTSTART as the component's instants and occurrences are read: as shown, else a floating
    // one in the zone of a zoned or UTC end. Absent, with the reason in fault, when missing or
    // not read.
    std::optional<LXICalendarDateTime> shownStartOf(const LXICalendarComponent& component,
                                                    LXICalendarFault* fault = nullptr) const;

    // In this order: the object's first VTIMEZONE with exactly that TZID that reads as a zone;
    // a zone of the system's database of that name; for a name starting with "/", the longest
    // tail after a "/" that is such a zone; a Windows zone name; then the guesses of
    // LXICalendarTimeZoneSource in their order. A TZID in double quotes (the raw parameter
    // text) is read without them. Safe to call from several threads.
    LXICalendarTimeZoneResolution resolve(const LXText& tzid) const;
    // The zone of resolve(tzid); nullptr when unresolved.
    std::shared_ptr<const LXICalendarTimeZone> timeZoneForTZID(const LXText& tzid) const;

    // The instant of a date-time (a date: its 00:00; a zoned time in the later pass: the later
    // of its two instants). Floating times and dates, and zoned times whose TZID resolves to
    // nothing, are read in `floatingZone` (UTC when nullptr).
    LXICalendarInstant instantOfDateTime(
        const LXICalendarDateTime& dateTime,
        const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr) const;

    // The zone a date-time's wall-clock time is read in, and on what basis: nullptr for a UTC
    // time, the resolved TZID of a zoned one, `floatingZone` for floating times, dates and
    // TZIDs that resolve to nothing.
    std::pair<std::shared_ptr<const LXICalendarTimeZone>, LXICalendarInstantBasis>
    zoneOfDateTime(const LXICalendarDateTime& dateTime,
                   const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr) const;

    // DTSTART, DUE, RECURRENCE-ID and the end of a component as instants; absent, with the
    // reason in `fault`, when the property is missing or does not read. The end is DTEND, or
    // the start with its duration (see LXICalendarComponent::end): the nominal days move the
    // start's wall-clock time in its zone, then the exact time is added to that instant.
    std::optional<LXICalendarInstant>
    startInstant(const LXICalendarComponent& component,
                 const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr,
                 LXICalendarFault* fault = nullptr) const;
    std::optional<LXICalendarInstant>
    endInstant(const LXICalendarComponent& component,
               const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr,
               LXICalendarFault* fault = nullptr) const;
    std::optional<LXICalendarInstant>
    dueInstant(const LXICalendarComponent& component,
               const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr,
               LXICalendarFault* fault = nullptr) const;
    std::optional<LXICalendarInstant>
    recurrenceIDInstant(const LXICalendarComponent& component,
                        const std::shared_ptr<const LXICalendarTimeZone>& floatingZone = nullptr,
                        LXICalendarFault* fault = nullptr) const;

private:
    std::optional<LXICalendarInstant>
    instantOfValue(const std::optional<LXICalendarDateTime>& dateTime,
                   const std::shared_ptr<const LXICalendarTimeZone>& floatingZone) const;
    std::optional<LXICalendarDateTime>
    inZoneOfStart(const LXICalendarComponent& component,
                  const std::optional<LXICalendarDateTime>& end) const;
    LXICalendarTimeZoneResolution resolveName(std::string_view tzid) const;
    LXICalendarTimeZoneResolution resolveUncached(const std::string& tzid) const;

    void indexTimezones() const;

    std::shared_ptr<const LXICalendarComponent> object_;
    LXText shownName_; // X-WR-TIMEZONE's value when read as shown
    mutable std::mutex mutex_;
    mutable std::map<std::string, LXICalendarTimeZoneResolution, std::less<>> resolved_;
    // How many of resolved_ the object's VTIMEZONEs do not define.
    mutable std::size_t remembered_ = 0;
    mutable bool timezonesIndexed_ = false;
    mutable std::multimap<std::string, std::shared_ptr<const LXICalendarComponent>, std::less<>>
        timezones_;
};
