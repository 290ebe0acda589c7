// One block of iCalendar text: a type, properties and subcomponents.
#pragma once

#include <morvik/LXICalendarProperty.hpp>

// How a component's end is given: by DTEND itself, or as a duration after DTSTART (the
// DURATION property, or RFC 5545's defaults: one day after a date, nothing after a date-time).
// A zoned start's end is an instant only through its zone: the start as an instant plus the
// duration's exact time, after its nominal days moved the wall-clock time (see
// LXICalendarDuration::addNominalTo).
struct LXICalendarEnd {
    LXICalendarDateTime dateTime;                // DTEND, or DTSTART when a duration is given
    std::optional<LXICalendarDuration> duration; // absent with DTEND
};

class LXICalendarComponent {
public:
    // Type absent, both lists new and empty.
    LXICalendarComponent();
    LXICalendarComponent(const LXICalendarComponent&) = delete;
    LXICalendarComponent& operator=(const LXICalendarComponent&) = delete;
    // Frees any depth of nesting without recursion.
    virtual ~LXICalendarComponent();

    // A plain component of the type (also when called through a derived class).
    static std::shared_ptr<LXICalendarComponent> componentWithType(const LXText& type);
    static std::shared_ptr<LXICalendarComponent> initWithType(const LXText& type);

    // The kinds of RFC 5545 with their identifying properties, always plain components:
    // event (UID, DTSTAMP, SEQUENCE), todo (UID, DTSTAMP, SEQUENCE, CREATED), journal (UID,
    // DTSTAMP, SEQUENCE), freebusy (UID, DTSTAMP), timezone and alarm (none).
    static std::shared_ptr<LXICalendarComponent> event();
    static std::shared_ptr<LXICalendarComponent> todo();
    static std::shared_ptr<LXICalendarComponent> journal();
    static std::shared_ptr<LXICalendarComponent> freebusy();
    static std::shared_ptr<LXICalendarComponent> timezone();
    static std::shared_ptr<LXICalendarComponent> alarm();

    const LXText& type() const { return type_; }
    void setType(const LXText& type) { type_ = type; }
    void setType(LXText&& type) { type_ = std::move(type); }
    // The lists themselves; the setters adopt the given list. With an absent (nullptr) list,
    // additions and removals do nothing and lookups find nothing.
    const LXList<LXICalendarComponent>& components() const { return components_; }
    void setComponents(LXList<LXICalendarComponent> components) {
        components_ = std::move(components);
    }
    const LXList<LXICalendarProperty>& properties() const { return properties_; }
    void setProperties(LXList<LXICalendarProperty> properties) {
        properties_ = std::move(properties);
    }

    // Subcomponents. Indexes at or beyond the count throw std::out_of_range (insertion accepts
    // the count and appends); nullptr components throw std::invalid_argument. The list is
    // unchanged when anything throws.
    void addComponent(const std::shared_ptr<LXICalendarComponent>& component);
    void insertComponent(const std::shared_ptr<LXICalendarComponent>& component,
                         std::uint64_t index);
    // nullptr when the list is absent.
    std::shared_ptr<LXICalendarComponent> componentAtIndex(std::uint64_t index) const;
    // The index of the first occurrence of that same object; LXNotFound otherwise.
    std::uint64_t indexOfComponent(const std::shared_ptr<LXICalendarComponent>& component) const;
    // Removes every occurrence of that same object.
    void removeComponent(const std::shared_ptr<LXICalendarComponent>& component);
    void removeComponentAtIndex(std::uint64_t index);

    // Properties. Lookups by name take the first property whose name equals the argument
    // exactly; an absent or empty name finds nothing.
    void addProperty(const std::shared_ptr<LXICalendarProperty>& property);
    std::shared_ptr<LXICalendarProperty> propertyAtIndex(std::uint64_t index) const;
    std::shared_ptr<LXICalendarProperty> propertyForName(const LXText& name) const;
    // The first matching property's value (possibly absent); absent when none matches.
    LXText propertyValueForName(const LXText& name) const;
    // One name per property in list order; a property without a name gives "".
    std::vector<std::string> allPropertyKeys() const;
    // True when propertyForName finds a property. Removes nothing.
    bool hasPropertyForName(const LXText& name) const { return propertyForName(name) != nullptr; }
    // Removes every occurrence of the property that propertyForName finds.
    void removePropertyForName(const LXText& name);
    // Find or create: sets the value of the first property of the name, appending a new one
    // when there is none. Parameters are set (find or create) only when both lists hold the
    // same number of entries, not 0. Never removes or moves anything.
    void setPropertyValue(const LXText& value, const LXText& name);
    void setPropertyValue(const LXText& value, const LXText& name,
                          const std::vector<LXText>& parameterValues,
                          const std::vector<LXText>& parameterNames);

    // Typed properties by name; each setter ends in setPropertyValue.
    void setPropertyObject(const LXText& object, const LXText& name);
    void setPropertyObject(const LXText& object, const LXText& name,
                           const std::vector<LXText>& parameterValues,
                           const std::vector<LXText>& parameterNames);
    template <LXDescribable T>
    void setPropertyObject(const std::shared_ptr<T>& object, const LXText& name) {
        setPropertyValue(LXTextOfObject(object), name);
    }
    template <LXDescribable T>
    void setPropertyObject(const std::shared_ptr<T>& object, const LXText& name,
                           const std::vector<LXText>& parameterValues,
                           const std::vector<LXText>& parameterNames) {
        setPropertyValue(LXTextOfObject(object), name, parameterValues, parameterNames);
    }
    void setPropertyDate(const std::optional<LXDate>& date, const LXText& name);
    void setPropertyDate(const std::optional<LXDate>& date, const LXText& name,
                         const std::vector<LXText>& parameterValues,
                         const std::vector<LXText>& parameterNames);
    void setPropertyInteger(std::int64_t number, const LXText& name);
    void setPropertyInteger(std::int64_t number, const LXText& name,
                            const std::vector<LXText>& parameterValues,
                            const std::vector<LXText>& parameterNames);
    void setPropertyFloat(float number, const LXText& name);
    void setPropertyFloat(float number, const LXText& name,
                          const std::vector<LXText>& parameterValues,
                          const std::vector<LXText>& parameterNames);
    // Absent, 0 or 0.0 when no property has the name or its text is not of that kind.
    std::optional<LXDate> propertyDateForName(const LXText& name) const;
    std::int64_t propertyIntegerForName(const LXText& name) const;
    float propertyFloatForName(const LXText& name) const;

    // Typed values of the first property of the name (see LXICalendarProperty's typed
    // readers); absent with the reason "no property of that name" when there is none. The
    // setters find that property or append one, then use the property's typed setter; the
    // list setters give false, and append nothing, for a list the property's setter does not take
    // (or when the component has no property list).
    std::optional<LXICalendarDateTime>
    propertyDateTimeForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    void setPropertyDateTime(const LXICalendarDateTime& dateTime, const LXText& name);
    std::optional<std::vector<LXICalendarDateTime>>
    propertyDateTimeListForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    bool setPropertyDateTimeList(const std::vector<LXICalendarDateTime>& dateTimes,
                                 const LXText& name);
    std::optional<LXICalendarDuration>
    propertyDurationForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    void setPropertyDuration(const LXICalendarDuration& duration, const LXText& name);
    std::optional<LXICalendarPeriod> propertyPeriodForName(const LXText& name,
                                                           LXICalendarFault* fault = nullptr) const;
    std::optional<std::vector<LXICalendarPeriod>>
    propertyPeriodListForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    bool setPropertyPeriodList(const std::vector<LXICalendarPeriod>& periods, const LXText& name);
    std::optional<LXICalendarUTCOffset>
    propertyUTCOffsetForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    void setPropertyUTCOffset(const LXICalendarUTCOffset& offset, const LXText& name);
    // TEXT decoded; absent when there is no such property or its value is absent.
    LXText propertyTextForName(const LXText& name, LXICalendarFault* fault = nullptr) const;
    void setPropertyText(const LXText& text, const LXText& name);
    // The TEXT list decoded; none when there is no such property or its value is absent or empty.
    std::vector<std::string> propertyTextListForName(const LXText& name,
                                                     LXICalendarFault* fault = nullptr) const;
    void setPropertyTextList(const std::vector<std::string>& texts, const LXText& name);

    // DTSTART, DUE and RECURRENCE-ID as typed values.
    std::optional<LXICalendarDateTime> startDateTime(LXICalendarFault* fault = nullptr) const;
    std::optional<LXICalendarDateTime> dueDateTime(LXICalendarFault* fault = nullptr) const;
    std::optional<LXICalendarDateTime>
    recurrenceIDDateTime(LXICalendarFault* fault = nullptr) const;
    // DTEND when there is one (it wins over a DURATION beside it); otherwise DTSTART with the
    // DURATION, or with P1D after a date and PT0S after a date-time. Absent when the property
    // it rests on is missing or does not read.
    std::optional<LXICalendarEnd> end(LXICalendarFault* fault = nullptr) const;
    // The end as a value: DTEND, or DTSTART moved by the duration (a date by whole days, a
    // floating time on its wall clock, a UTC time exactly). Absent, with a reason, where that
    // needs a time zone (a zoned start and a duration with exact time) or does not fit the
    // start (a date and a duration with hours), or the end leaves the years 0000..9999.
    std::optional<LXICalendarDateTime> endDateTime(LXICalendarFault* fault = nullptr) const;

    // Exact, case-sensitive; false for an absent argument or an absent type.
    bool isType(const LXText& type) const { return type && type_ && *type_ == *type; }
    bool isEvent() const;
    bool isTodo() const;
    bool isJournal() const;
    bool isFreebusy() const;
    bool isTimezone() const;
    bool isAlarm() const;

    // Well-known properties. Text getters give absent when the property is missing; date getters
    // give absent unless the text is in the UTC form; numbers give 0.
    LXText notes() const; // DESCRIPTION
    void setNotes(const LXText& notes);
    std::uint64_t priority() const;
    void setPriority(std::uint64_t priority);
    LXText summary() const;
    void setSummary(const LXText& summary);
    std::optional<LXDate> completed() const;
    void setCompleted(const std::optional<LXDate>& date);
    std::optional<LXDate> dateTimeEnd() const;
    void setDateTimeEnd(const std::optional<LXDate>& date);
    std::optional<LXDate> due() const;
    void setDue(const std::optional<LXDate>& date);
    std::optional<LXDate> dateTimeStart() const;
    void setDateTimeStart(const std::optional<LXDate>& date);
    std::optional<LXDate> recurrenceID() const;
    void setRecurrenceID(const std::optional<LXDate>& date);
    LXText UID() const;
    void setUID(const LXText& uid);
    std::optional<LXDate> created() const;
    void setCreated(const std::optional<LXDate>& date);
    std::optional<LXDate> dateTimeStamp() const;
    void setDateTimeStamp(const std::optional<LXDate>& date);
    std::optional<LXDate> lastModified() const;
    void setLastModified(const std::optional<LXDate>& date);
    // The priority and the sequence number travel as the signed number with the same 64 bits.
    std::uint64_t sequenceNumber() const;
    void setSequenceNumber(std::uint64_t sequence);
    // SEQUENCE + 1, wrapping to 0 after 2^64 - 1.
    void incrementSequenceNumber();

    // The status of the component's own PARTSTAT property (created when missing).
    LXICalendarParticipationStatus participationStatus() const;
    void setParticipationStatus(LXICalendarParticipationStatus status);

    // The block: BEGIN:type, every property line, every subcomponent's block, END:type, each
    // line ended by CR LF. A component that stands on the path being written is not written
    // again inside itself; any depth is written without recursion.
    virtual std::string description() const;
    // Appends description() to the buffer.
    void appendDescription(std::string& out) const;

private:
    LXText type_;
    LXList<LXICalendarComponent> components_;
    LXList<LXICalendarProperty> properties_;
};
