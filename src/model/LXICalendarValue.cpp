/*
 * Holds a value as optional text and converts it to a date, integer or float on each read, so no
 * parsed result is kept. The name sits behind a pointer that is copied, assigned and freed through
 * shared helpers.
 */
#include <morvik/LXICalendarDate.hpp>
#include <morvik/LXICalendarValue.hpp>

#include "memory/ValueNames.hpp"
#include "values/Numbers.hpp"

#include <memory>

using namespace morvik::detail;

// Even an unnamed value points at a name, so name_ starts out non-null.
LXICalendarValue::LXICalendarValue() : name_(&absentName()) {}

LXICalendarValue::LXICalendarValue(const LXICalendarValue& other)
    : value_(other.value_), name_(copiedName(other.name_)), type_(other.type_) {}

LXICalendarValue& LXICalendarValue::operator=(const LXICalendarValue& other) {
    type_ = other.type_;
    value_ = other.value_;
    assignName(name_, other.name_);
    return *this;
}

LXICalendarValue::~LXICalendarValue() {
    freeName(name_);
}

void LXICalendarValue::setName(const LXText& name) {
    setOwnName(name_, name);
}

void LXICalendarValue::setName(LXText&& name) {
    setOwnName(name_, std::move(name));
}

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
    // An absent value reads as 0, so this result alone can't tell it from a written 0.
    return value_ ? leadingInteger(*value_) : 0;
}

float LXICalendarValue::floatValue() const {
    return value_ ? leadingFloat(*value_) : 0.0f;
}
