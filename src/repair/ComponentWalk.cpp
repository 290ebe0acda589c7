/*
 * Walks the component tree depth first with its own stack, so deep nesting costs no call depth,
 * and skips null children.
 */
#include "repair/ComponentWalk.hpp"

namespace morvik::detail {

std::vector<std::shared_ptr<LXICalendarComponent>>
componentsOf(const std::shared_ptr<LXICalendarComponent>& object) {
    std::vector<std::shared_ptr<LXICalendarComponent>> all, pending{object};
    while (!pending.empty()) {
        auto component = std::move(pending.back());
        pending.pop_back();
        if (!component) continue;
        // Pushed in reverse, so that the first child is popped first.
        if (const auto& children = component->components())
            for (auto child = children->rbegin(); child != children->rend(); ++child)
                pending.push_back(*child);
        all.push_back(std::move(component));
    }
    return all;
}

} // namespace morvik::detail
