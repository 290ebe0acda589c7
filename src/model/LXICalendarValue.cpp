#include <morvik/LXICalendarDate.hpp>
#include <morvik/LXICalendarValue.hpp>

#include "memory/ValueNames.hpp"
#include "values/Numbers.hpp"

#include <memory>

LXICalendarValue::LXICalendarValue()
    : name_(reinterpret_cast<std::uintptr_t>(&morvik::detail::absentName())) {}

LXICalendarValue::LXICalendarValue(const LXICalendarValue& other)
    : value_(other.value_), name_(other.name_), type_(other.type_) {
    if (name_ & ownName) ownNewName(other.name());
}

LXICalendarValue& LXICalendarValue::operator=(const LXICalendarValue& other) {
    type_ = other.type_;
    value_ = other.value_;
    if (name_ & ownName)
        *ownedName() = other.name();
    else if (other.name_ & ownName)
        ownNewName(other.name());
    else
        name_ = other.name_;
    return *this;
}

LXICalendarValue::~LXICalendarValue() {
    // Taken back by the owner that made it, and freed as it goes.
    if (name_ & ownName) std::unique_ptr<LXText>{ownedName()};
}

template <class Text> void LXICalendarValue::ownNewName(Text&& name) {
    auto own = std::make_unique<LXText>(std::forward<Text>(name));
    name_ = reinterpret_cast<std::uintptr_t>(own.release()) | ownName;
}

void LXICalendarValue::setName(const LXText& name) {
    if (name_ & ownName) {
        *ownedName() = name;
        return;
    }
    ownNewName(name);
}

void LXICalendarValue::setName(LXText&& name) {
    if (name_ & ownName) {
        *ownedName() = std::move(name);
        return;
    }
    ownNewName(std::move(name));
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
    return value_ ? morvik::detail::leadingInteger(*value_) : 0;
}

float LXICalendarValue::floatValue() const {
    return value_ ? morvik::detail::leadingFloat(*value_) : 0.0f;
}
