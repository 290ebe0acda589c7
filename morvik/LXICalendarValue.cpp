#include "LXICalendarValue.hpp"

#include "LXICalendarDate.hpp"
#include "LXICalendarPlatform.hpp"

std::string LXICalendarValue::description() const {
    return value_.value_or(std::string());
}

void LXICalendarValue::setDate(const std::optional<LXDate>& date) {
    setValue(date ? LXText(descriptionICalendar(*date)) : std::nullopt);
}

std::optional<LXDate> LXICalendarValue::dateValue() const {
    return dateWithICalendarString(value_);
}

std::int64_t LXICalendarValue::integerValue() const {
    return value_ ? LXPlatform::leadingInteger(*value_) : 0;
}

float LXICalendarValue::floatValue() const {
    return value_ ? LXPlatform::leadingFloat(*value_) : 0.0f;
}
