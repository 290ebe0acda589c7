#include "time/ZoneNames.hpp"

#include "time/CLDRZoneNames.hpp"
#include "time/FixedOffsetZone.hpp"
#include "time/SystemTimeZones.hpp"
#include "time/WindowsZones.hpp"
#include "values/ValueText.hpp"

#include <chrono>

namespace morvik::detail {

namespace {

using namespace std::chrono;
using Source = LXICalendarTimeZoneSource;
using Zone = std::shared_ptr<const LXICalendarTimeZone>;

Zone systemZone(std::string_view name) {
    return LXICalendarTimeZone::timeZoneWithName(std::string(name));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view upper) {
    return text.size() >= upper.size() && equalsIgnoringCase(text.substr(0, upper.size()), upper);
}

// "/mozilla.org/20050126_1/Europe/Berlin": the longest tail after a "/" that names a system
// zone. A tail of more parts than any zone name has cannot be one, so only the tails after the
// last few slashes are looked up: the work is linear in the TZID however many slashes it holds.
Zone zoneOfVendorPrefixedName(std::string_view tzid) {
    if (tzid.empty() || tzid.front() != '/') return nullptr;
    const std::size_t parts = mostSystemZoneNameParts();
    // Where the longest tail of at most `parts` parts starts, just after a slash.
    std::size_t start = tzid.size();
    for (std::size_t found = 0; found < parts && start > 0; ++found)
        start = tzid.rfind('/', start - 1);
    for (; start < tzid.size(); start = tzid.find('/', start + 1)) {
        const auto tail = tzid.substr(start + 1);
        if (tail.empty()) break;
        if (auto zone = systemZone(tail)) return zone;
    }
    return nullptr;
}

Zone zoneOfWindowsName(std::string_view name) {
    const auto iana = ianaNameOfWindowsZone(name);
    return iana ? systemZone(*iana) : nullptr;
}

// "Eastern Standard Time 1", as Outlook numbers the copies of a zone: the Windows name before a
// space and digits.
Zone zoneOfNumberedWindowsName(std::string_view tzid) {
    std::size_t digits = tzid.size();
    while (digits > 0 && isDigit(tzid[digits - 1]))
        --digits;
    if (digits == tzid.size() || digits < 2 || tzid[digits - 1] != ' ') return nullptr;
    return zoneOfWindowsName(tzid.substr(0, digits - 1));
}

// "GMT+0100", "UTC-05:00", "GMT -5", "UTC+5:30": GMT or UTC, spaces, a sign, one or two digits
// of hours and optionally two of minutes (after a colon or not). In the sense of ISO 8601, not
// of POSIX: "GMT-5" is five hours behind UTC. With `bareIsZero`, "GMT" or "UTC" alone is 0.
std::optional<seconds> offsetOfName(std::string_view text, bool bareIsZero) {
    if (!startsWithIgnoringCase(text, "GMT") && !startsWithIgnoringCase(text, "UTC"))
        return std::nullopt;
    text = trimmed(text.substr(3));
    if (text.empty()) return bareIsZero ? std::optional<seconds>(0) : std::nullopt;
    if (text.front() != '+' && text.front() != '-') return std::nullopt;
    const int sign = text.front() == '-' ? -1 : 1;
    text = trimmed(text.substr(1));
    std::size_t hourDigits = 0;
    while (hourDigits < text.size() && hourDigits < 4 && isDigit(text[hourDigits]))
        ++hourDigits;
    int hoursRead = 0, minutesRead = 0;
    std::string_view rest = text.substr(hourDigits);
    if (hourDigits == 3 || hourDigits == 4) { // HMM or HHMM
        hoursRead = fixedDigits(text, 0, hourDigits - 2).value;
        minutesRead = fixedDigits(text, hourDigits - 2, 2).value;
    } else if (hourDigits == 1 || hourDigits == 2) {
        hoursRead = fixedDigits(text, 0, hourDigits).value;
        if (!rest.empty() && rest.front() == ':') {
            const auto read = fixedDigits(rest, 1, 2);
            if (read.badAt != std::string_view::npos) return std::nullopt;
            minutesRead = read.value;
            rest = rest.substr(3);
        }
    } else {
        return std::nullopt;
    }
    if (!rest.empty() || minutesRead > 59) return std::nullopt;
    return sign * (hours{hoursRead} + minutes{minutesRead});
}

Zone zoneOfFixedOffset(std::string_view tzid) {
    const auto offset = offsetOfName(tzid, false);
    return offset ? fixedOffsetZone(*offset) : nullptr;
}

// The zone's offset outside daylight saving time this year: the lower of its offsets on
// 1 January and 1 July, as Windows display names show it.
seconds standardOffsetOf(const LXICalendarTimeZone& zone) {
    const year thisYear = year_month_day{floor<days>(system_clock::now())}.year();
    return std::min(zone.offsetAt(sys_days{thisYear / January / 1}),
                    zone.offsetAt(sys_days{thisYear / July / 1}));
}

// "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna": the zone of the first city
// whose zone has the offset shown; else "(UTC-05:00) Eastern Time (US & Canada)": the CLDR name
// before the parenthesised remark.
Zone zoneOfDisplayName(std::string_view tzid) {
    if (tzid.empty() || tzid.front() != '(') return nullptr;
    const auto close = tzid.find(')');
    if (close == std::string_view::npos) return nullptr;
    const auto offset = offsetOfName(tzid.substr(1, close - 1), true);
    if (!offset) return nullptr;
    const auto places = trimmed(tzid.substr(close + 1));
    for (const auto city : splitAtCommas(places, false))
        for (const auto name : zonesOfExemplarCity(trimmed(city)))
            if (auto zone = systemZone(name); zone && standardOffsetOf(*zone) == *offset)
                return zone;
    std::string_view named = places;
    if (const auto remark = named.find(" (");
        remark != std::string_view::npos && named.back() == ')')
        named = named.substr(0, remark);
    if (const auto name = zoneOfCLDRName(named)) return systemZone(*name);
    return nullptr;
}

Zone zoneOfCLDRLongName(std::string_view tzid) {
    const auto name = zoneOfCLDRName(tzid);
    return name ? systemZone(*name) : nullptr;
}

Zone zoneOfNameInOtherCase(std::string_view tzid) {
    const auto name = systemZoneNameIgnoringCase(tzid);
    return name ? systemZone(*name) : nullptr;
}

// Every reading but the tzone://Microsoft/ one, in order.
LXICalendarTimeZoneResolution zoneOfPlainName(std::string_view tzid) {
    using Reading = Zone (*)(std::string_view);
    static constexpr std::pair<Reading, Source> readings[] = {
        {systemZone, Source::iana},
        {zoneOfVendorPrefixedName, Source::vendorPrefix},
        {zoneOfWindowsName, Source::windows},
        {zoneOfNumberedWindowsName, Source::numberedWindows},
        {zoneOfDisplayName, Source::windowsDisplayName},
        {zoneOfCLDRLongName, Source::metazone},
        {zoneOfFixedOffset, Source::fixedOffset},
        {zoneOfNameInOtherCase, Source::ianaOtherCase},
    };
    for (const auto& [read, source] : readings)
        if (auto zone = read(tzid)) return {std::move(zone), source};
    return {};
}

constexpr std::string_view microsoftPrefix = "tzone://Microsoft/";

} // namespace

LXICalendarTimeZoneResolution zoneOfName(std::string_view tzid) {
    if (auto resolution = zoneOfPlainName(tzid); resolution.zone) return resolution;
    // "tzone://Microsoft/Utc", "tzone://Microsoft/Eastern Standard Time": what follows, read
    // once (a name after a second prefix is not looked into again).
    if (startsWithIgnoringCase(tzid, "TZONE://MICROSOFT/"))
        if (auto zone = zoneOfPlainName(tzid.substr(microsoftPrefix.size())).zone)
            return {std::move(zone), Source::microsoftURI};
    return {};
}

} // namespace morvik::detail
