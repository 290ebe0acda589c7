// The components of a calendar object in the order the repairs visit them.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

#include <memory>
#include <vector>

namespace morvik::detail {

// Every component of the object, the object first, parents before their children and children
// in their order, without recursion.
std::vector<std::shared_ptr<LXICalendarComponent>>
componentsOf(const std::shared_ptr<LXICalendarComponent>& object);

} // namespace morvik::detail
