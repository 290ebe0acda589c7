// Shared types of the Morvik iCalendar library.
#pragma once

#include <morvik/LXICalendarVersion.hpp>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A UTF-8 text that may be absent: std::nullopt is absent, "" is empty.
using LXText = std::optional<std::string>;

// A shared, growable list of shared objects. nullptr is the absent list.
template <class T> using LXList = std::shared_ptr<std::vector<std::shared_ptr<T>>>;

// A point in time, in seconds since 1970-01-01 00:00:00 UTC, as a double.
using LXDate = std::chrono::sys_time<std::chrono::duration<double>>;

// What a search that finds nothing answers: the largest signed 64-bit value.
constexpr std::uint64_t LXNotFound = 0x7FFFFFFFFFFFFFFF;

// An error record: domain, code and text entries.
struct LXICalendarError {
    std::string domain;
    std::int64_t code = 0;
    std::map<std::string, std::string> userInfo;
};

// Participation status of an attendee (RFC 5545 PARTSTAT). Any std::int32_t may be cast to it;
// only 0 to 7 name an entry of the status table.
enum LXICalendarParticipationStatus : std::int32_t {
    LXICalendarParticipationStatusUnknown = 0,
    LXICalendarParticipationStatusNeedsAction = 1,
    LXICalendarParticipationStatusAccepted = 2,
    LXICalendarParticipationStatusDeclined = 3,
    LXICalendarParticipationStatusTentative = 4,
    LXICalendarParticipationStatusDelegated = 5,
    LXICalendarParticipationStatusCompleted = 6,
    LXICalendarParticipationStatusInProcess = 7,
};

// Any object of the library: it writes its text through description().
template <class T>
concept LXDescribable = requires(const T& object) {
    { object.description() } -> std::convertible_to<std::string>;
};

// The text form of an object handed to an object setter: its description(), absent for nullptr.
template <LXDescribable T> LXText LXTextOfObject(const std::shared_ptr<T>& object) {
    if (!object) return std::nullopt;
    return LXText(object->description());
}
