#include <morvik/LXICalendar.hpp>
#include <morvik/LXICalendarFault.hpp>

LXICalendarError LXICalendarFault::error() const {
    auto error = LXICalendar::createErrorAt(line, contentLine);
    error.userInfo["Reason"] = std::string(reason);
    return error;
}
