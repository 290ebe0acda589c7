// The fault of a property that could not be read, as the expansions and time zones give it.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace morvik::detail {

// The value types a property's reader reads, as the faults of a value that does not read name
// them.
namespace valueTypeName {
inline constexpr std::string_view dateOrDateTime = "DATE or DATE-TIME";
inline constexpr std::string_view dateTimeList = "a list of DATE or DATE-TIME";
inline constexpr std::string_view periodList = "a list of PERIOD";
inline constexpr std::string_view duration = "DURATION";
inline constexpr std::string_view recur = "RECUR";
} // namespace valueTypeName

// No place in the value: the value reads, but not in the form its property needs.
inline constexpr std::size_t WholeValue = std::string::npos;

// Where a value's fault lies, counted from 1 in the value text (nothing for the whole value).
inline std::string placeInValue(const LXText& value, std::size_t position) {
    if (position == WholeValue) return "";
    if (position >= value.value_or("").size()) return ", at the end of the value";
    return ", at byte " + std::to_string(position + 1) + " of the value";
}

// A value that its reader refused, worded once for the checks and the occurrences alike:
// "NAME does not read as TYPE: reason, at byte N of the value".
inline std::string unreadValueReason(std::string_view name, std::string_view type,
                                     const LXICalendarFault& fault, const LXText& value) {
    return std::string(name) + " does not read as " + std::string(type) + ": " +
           std::string(fault.reason) + placeInValue(value, fault.position);
}

// A fault about the property (nullptr when it is missing) of the component (nullptr when the
// caller has none to name); the reason begins with the property's name ("DTSTART: ...").
inline LXICalendarFault
propertyFault(std::shared_ptr<const LXICalendarProperty> property, std::string reason,
              std::shared_ptr<const LXICalendarComponent> component = nullptr) {
    LXICalendarFault fault;
    fault.setReason(std::move(reason));
    fault.property = std::move(property);
    fault.component = std::move(component);
    return fault;
}

} // namespace morvik::detail
