/*
 * Turns a fault into an error created from its line and content line, with the details as strings
 * in userInfo.
 */
#include <morvik/LXICalendar.hpp>
#include <morvik/LXICalendarFault.hpp>

std::string_view LXICalendarSeverityName(LXICalendarSeverity severity) {
    return severity == LXICalendarSeverity::warning ? "warning" : "error";
}

LXICalendarError LXICalendarFault::error() const {
    auto error = LXICalendar::createErrorAt(line, contentLine);
    error.userInfo["Reason"] = std::string(reason);
    // Severity is written only beside a code; without one, both keys are absent.
    if (!code.empty()) {
        error.userInfo["Severity"] = std::string(LXICalendarSeverityName(severity));
        error.userInfo["Code"] = std::string(code);
    }
    if (!section.empty()) error.userInfo["Section"] = std::string(section);
    return error;
}
