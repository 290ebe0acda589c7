// An occurrence as the fields of a JSON object, for the --json output of the commands that list
// occurrences and alarms.
#pragma once

#include <morvik/morvik.hpp>

#include "json.hpp"

#include <string>

namespace morvik_cli {

// Adds the occurrence's fields: its component's kind (under `kindName`), UID, RECURRENCE-ID,
// whether an override moved it, start and end as written (value, form, TZID) and as UTC instants,
// whether it is all-day, SUMMARY and LOCATION decoded, and the file and line of the component (null
// when not known). Absent values are null.
void addOccurrenceFields(JsonObject& object, const LXICalendarOccurrence& occurrence,
                         const std::string& file, const LXICalendarPropertyLines& lines,
                         std::string_view kindName = "kind");

} // namespace morvik_cli
