// The calendars RSCALE may name: those ICU computes, by their CLDR names.
#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "values/ValueText.hpp"

#include <memory>
#include <string>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <vector>

namespace {

// ICU's names of its calendars, in upper case, read once.
const std::vector<std::string>& scaleNames() {
    // The list is built on the first call, even when several threads arrive together, and then
    // kept for the life of the process. A failure is kept too: later calls get the same empty or
    // partial list.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        UErrorCode status = U_ZERO_ERROR;
        // Passing false asks ICU for all its calendars, not just those in common use for the
        // locale. The caller owns the enumeration, hence the unique_ptr.
        const std::unique_ptr<icu::StringEnumeration> values(
            icu::Calendar::getKeywordValuesForLocale("calendar", icu::Locale::getRoot(), false,
                                                     status));
        if (U_FAILURE(status) || !values) return found;
        while (const char* value = values->next(nullptr, status)) {
            if (U_FAILURE(status)) break;
            std::string name(value);
            for (auto& c : name)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            found.push_back(std::move(name));
        }
        return found;
    }();
    return names;
}

} // namespace

// With an empty list no name is known, GREGORIAN included.
bool LXICalendarRecurrenceRule::isKnownScale(std::string_view name) {
    for (const auto& known : scaleNames())
        if (morvik::detail::equalsIgnoringCase(name, known)) return true;
    return false;
}
