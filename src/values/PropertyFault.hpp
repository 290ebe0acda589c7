// The fault of a property that could not be read, as the expansions and time zones give it.
#pragma once

#include <morvik/LXICalendarFault.hpp>

#include <memory>
#include <string>

namespace morvik::detail {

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
