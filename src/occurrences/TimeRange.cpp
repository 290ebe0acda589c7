/*
 * Decides whether a to-do without a start lies in the expansion's window. DUE settles it alone;
 * otherwise COMPLETED and CREATED do, each read as an instant through the expansion.
 */
#include "occurrences/TimeRange.hpp"

#include "model/ComponentTime.hpp"
namespace morvik::detail {

using std::chrono::sys_seconds;

bool undatedTodoInWindow(const LXICalendarComponent& todo, const Expansion& expansion) {
    const auto from = expansion.window.from, to = expansion.window.to;
    if (const auto due = dueOf(todo, nullptr)) {
        const auto instant = expansion.instantOf(*due);
        // A DUE exactly at the window's end counts, one at its beginning does not.
        return from < instant && to >= instant;
    }
    const auto instantOfProperty = [&](const char* name) -> std::optional<sys_seconds> {
        const auto value = todo.propertyDateTimeForName(std::string(name));
        if (!value) return std::nullopt;
        return expansion.instantOf(*value);
    };
    const auto completed = instantOfProperty("COMPLETED");
    const auto created = instantOfProperty("CREATED");
    // For a window from 10 to 20, created 5 and completed 25 match, though neither lies inside.
    if (completed && created)
        return (from <= *created || from <= *completed) && (to >= *created || to >= *completed);
    if (completed) return from <= *completed && to >= *completed;
    if (created) return to > *created;
    return true;
}

} // namespace morvik::detail
