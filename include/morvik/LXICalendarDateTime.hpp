// A DATE or DATE-TIME value (RFC 5545 3.3.4, 3.3.5): a calendar date, or a wall-clock time that
// is floating, in UTC, or in the time zone a TZID names.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class LXICalendarDateTime {
public:
    enum class Form {
        date,     // 19970714: a whole day, no time of day
        floating, // 19970714T133000: the same wall-clock time wherever it is read
        utc,      // 19970714T173000Z
        zoned,    // TZID=America/New_York:19970714T133000
    };

    // The floating time 1970-01-01 00:00:00.
    LXICalendarDateTime() = default;

    // Absent when the year lies outside 0000..9999, the date does not exist, or (zoned) the
    // time-zone name is empty. A date-time is cut down to its second.
    static std::optional<LXICalendarDateTime> date(std::chrono::year_month_day day);
    static std::optional<LXICalendarDateTime> floating(std::chrono::local_seconds time);
    static std::optional<LXICalendarDateTime> utc(std::chrono::sys_seconds time);
    static std::optional<LXICalendarDateTime> zoned(std::chrono::local_seconds time,
                                                    std::string timeZoneID);
    // The same wall-clock time in another form: `form` date keeps the day only; zoned takes
    // the name. Absent where the factory of that form would give absent.
    static std::optional<LXICalendarDateTime> withForm(Form form, std::chrono::local_seconds time,
                                                       std::string timeZoneID = {});

    // The value text by its shape: 8 characters read as a DATE, anything else as a DATE-TIME.
    static std::optional<LXICalendarDateTime> withString(std::string_view text,
                                                         LXICalendarFault* fault = nullptr);
    // Exactly a DATE (YYYYMMDD).
    static std::optional<LXICalendarDateTime> withDateString(std::string_view text,
                                                             LXICalendarFault* fault = nullptr);
    // Exactly a DATE-TIME (YYYYMMDDTHHMMSS, floating, or with a final Z, UTC). "T" and "Z" may be
    // in either case; hour 00-23, minute and second 00-59 (a leap second, 60, is a fault since
    // no wall-clock time can hold it).
    static std::optional<LXICalendarDateTime> withDateTimeString(std::string_view text,
                                                                 LXICalendarFault* fault = nullptr);

    // The value text: YYYYMMDD, YYYYMMDDTHHMMSS, or with a final Z for UTC. A zoned time's name
    // belongs in the property's TZID parameter, not in the text.
    std::string description() const;
    void appendDescription(std::string& out) const;

    Form form() const { return form_; }
    bool isDate() const { return form_ == Form::date; }
    bool isUTC() const { return form_ == Form::utc; }
    bool isFloating() const { return form_ == Form::floating; }
    bool isZoned() const { return form_ == Form::zoned; }
    // The wall-clock time (a date: its 00:00); in UTC form the UTC time.
    std::chrono::local_seconds localTime() const { return local_; }
    std::chrono::year_month_day day() const;
    // The time of day since 00:00 (0 for a date).
    std::chrono::seconds timeOfDay() const;
    // The TZID text of a zoned time; empty in the other forms.
    const std::string& timeZoneID() const { return timeZoneID_; }

    // Where the clock of its zone falls back, a wall-clock time names two instants; the text
    // names the first (RFC 5545 3.3.5). A zoned time made from an instant in the later pass
    // (LXICalendarTimeZoneResolver::asShown of a UTC time) names that later instant instead.
    // Nothing in the text says so: description() is the same, and the text read back names the
    // first instant again.
    bool isLaterPass() const { return laterPass_; }
    // This value naming the later of its two instants: a zoned time only (any other form is
    // returned as it is). Whether the time is repeated at all is for its zone to say.
    LXICalendarDateTime inLaterPass() const;
    // The instant, for the UTC form only: the other forms need a time zone (floating: the
    // caller's) to become one.
    std::optional<std::chrono::sys_seconds> utcInstant() const;

    // Same form, wall-clock time, time-zone name and pass.
    bool operator==(const LXICalendarDateTime&) const = default;

private:
    LXICalendarDateTime(Form form, std::chrono::local_seconds local) : form_(form), local_(local) {}
    LXICalendarDateTime(Form form, std::chrono::local_seconds local, std::string timeZoneID)
        : form_(form), local_(local), timeZoneID_(std::move(timeZoneID)) {}

    Form form_ = Form::floating;
    bool laterPass_ = false;
    std::chrono::local_seconds local_{};
    std::string timeZoneID_;
};
