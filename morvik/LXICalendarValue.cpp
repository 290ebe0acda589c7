/*
 * Keeps a value as text and converts on demand: dates are formatted when set, and dates and
 * numbers are parsed anew at each read.
 */
#include "LXICalendarValue.hpp"

#include "LXICalendarDate.hpp"
#include "detail/Numbers.hpp"

std::string LXICalendarValue::description() const {
    return value_.value_or(std::string());
}

void LXICalendarValue::setDate(const std::optional<LXDate>& date) {
    // An absent date clears the value instead of keeping the old one.
    setValue(date ? LXText(descriptionICalendar(*date)) : std::nullopt);
}

std::optional<LXDate> LXICalendarValue::dateValue() const {
    return dateWithICalendarString(value_);
}

std::int64_t LXICalendarValue::integerValue() const {
    return value_ ? morvik::detail::leadingInteger(*value_) : 0;
}

float LXICalendarValue::floatValue() const {
    return value_ ? morvik::detail::leadingFloat(*value_) : 0.0f;
}
