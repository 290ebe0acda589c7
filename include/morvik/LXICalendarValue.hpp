// A named text value with an integer tag: the base of parameters and properties.
#pragma once

#include <morvik/LXICalendarTypes.hpp>

#include <cstdint>

namespace morvik::detail {
struct StorageAccess;
}

class LXICalendarValue {
public:
    // Tag 0, name and value absent.
    LXICalendarValue();
    // A copy has the name of the original: shared where the original's is shared, a copy of its
    // own where the original has a name of its own.
    LXICalendarValue(const LXICalendarValue& other);
    LXICalendarValue& operator=(const LXICalendarValue& other);
    virtual ~LXICalendarValue();

    // True when the name (value) is present and not empty.
    bool hasName() const { return name() && !name()->empty(); }
    bool hasValue() const { return value_ && !value_->empty(); }
    // Exact, case-sensitive comparison; an absent or empty argument never matches.
    bool isName(const LXText& name) const { return matches(this->name(), name); }
    bool isValue(const LXText& value) const { return matches(value_, value); }

    // The tag is stored and returned; nothing else in the library reads it.
    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }
    const LXText& value() const { return value_; }
    void setValue(const LXText& value) { value_ = value; }
    void setValue(LXText&& value) { value_ = std::move(value); }
    // The name. A name read from text that is one of the well-known property and parameter names
    // is shared by every value read with it (one immutable text, never freed); setName gives the
    // object a name of its own, which later setName calls assign in place. So take name() anew
    // after setName or an assignment: a reference taken before, while the name was shared,
    // stays valid but keeps showing the text it showed.
    const LXText& name() const { return *name_; }
    void setName(const LXText& name);
    void setName(LXText&& name);

    // The text form of this object. A plain value has no iCalendar form: it gives its value text
    // (empty when absent). Derived classes write their iCalendar text.
    virtual std::string description() const;

    // Typed access to the value text. Nothing typed is stored: every read converts the text anew.
    // setObject stores a text unchanged, or an object's description(); nullptr/absent store an
    // absent value.
    void setObject(const LXText& object) { setValue(object); }
    template <LXDescribable T> void setObject(const std::shared_ptr<T>& object) {
        setValue(LXTextOfObject(object));
    }
    // Stores the UTC form (19970714T173000Z), cut down to the second; absent stores absent.
    void setDate(const std::optional<LXDate>& date);
    // The value read in the UTC form; absent when the value is absent or not exactly that form.
    std::optional<LXDate> dateValue() const;
    // The leading integer of the value (clamped to 64 bits); 0 when there is none.
    std::int64_t integerValue() const;
    // The leading decimal number of the value; 0 when there is none.
    float floatValue() const;

    // The shared name test: the argument is present, not empty and equal to the own text.
    static bool matches(const LXText& own, const LXText& wanted) {
        return wanted && !wanted->empty() && own && *own == *wanted;
    }

private:
    friend struct morvik::detail::StorageAccess;

    LXText value_;
    // The name's text: either the value's own, or one that many values share and nobody frees
    // (the absent name, a well-known name read from text). Made, shared, copied and freed only
    // by the private unit memory/ValueNames, which alone tells the two apart.
    const LXText* name_;
    std::int32_t type_ = 0;
};
