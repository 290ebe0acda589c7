// One iCalendar property: a named value with an ordered list of parameters.
#pragma once

#include <morvik/LXICalendarParameter.hpp>
#include <morvik/LXICalendarPeriod.hpp>
#include <morvik/LXICalendarUTCOffset.hpp>

#include <atomic>
#include <cstdint>

namespace morvik::detail {
struct StorageAccess;
}

class LXICalendarProperty : public LXICalendarValue {
public:
    // Tag 0, name and value absent, a new empty parameter list.
    LXICalendarProperty();
    // A copy shares the parameter list of the original, as a copied handle does.
    LXICalendarProperty(const LXICalendarProperty& other);
    LXICalendarProperty& operator=(const LXICalendarProperty& other);
    ~LXICalendarProperty() override;

    // The list itself: callers may change it in place. setParameters adopts the given list;
    // with nullptr the property behaves as one without parameters and ignores additions.
    // A property read from text makes its list from the line's text on the first call; every
    // later call gives the same list. Safe from many threads at once.
    const LXList<LXICalendarParameter>& parameters() const;
    void setParameters(LXList<LXICalendarParameter> parameters);

    // Appends at the end. Throws std::invalid_argument for nullptr.
    void addParameter(const std::shared_ptr<LXICalendarParameter>& parameter);
    // Throws std::out_of_range at or beyond the count; nullptr when the list is absent.
    std::shared_ptr<LXICalendarParameter> parameterAtIndex(std::uint64_t index) const;
    // The first parameter whose name equals the argument exactly; nullptr when there is none.
    std::shared_ptr<LXICalendarParameter> parameterForName(const LXText& name) const;
    // The value of parameterForName (which may itself be absent); absent when there is none.
    LXText parameterValueForName(const LXText& name) const;
    // One name per parameter in list order; a parameter without a name gives "".
    std::vector<std::string> allParameterKeys() const;
    // True when parameterForName finds a parameter. Removes nothing.
    bool hasParameterForName(const LXText& name) const { return parameterForName(name) != nullptr; }
    // Removes every occurrence of the parameter that parameterForName finds.
    void removeParameterForName(const LXText& name);
    // Find or create: the first parameter of that name takes the value; when there is none, a new
    // parameter of that name is appended. The two lists are accepted and not used.
    void setParameterValue(const LXText& value, const LXText& name);
    void setParameterValue(const LXText& value, const LXText& name,
                           const std::vector<LXText>& parameterValues,
                           const std::vector<LXText>& parameterNames);

    // Typed parameters by name; each setter ends in setParameterValue.
    void setParameterObject(const LXText& object, const LXText& name);
    void setParameterObject(const LXText& object, const LXText& name,
                            const std::vector<LXText>& parameterValues,
                            const std::vector<LXText>& parameterNames);
    template <LXDescribable T>
    void setParameterObject(const std::shared_ptr<T>& object, const LXText& name) {
        setParameterValue(LXTextOfObject(object), name);
    }
    template <LXDescribable T>
    void setParameterObject(const std::shared_ptr<T>& object, const LXText& name,
                            const std::vector<LXText>& parameterValues,
                            const std::vector<LXText>& parameterNames) {
        setParameterValue(LXTextOfObject(object), name, parameterValues, parameterNames);
    }
    void setParameterDate(const std::optional<LXDate>& date, const LXText& name);
    void setParameterDate(const std::optional<LXDate>& date, const LXText& name,
                          const std::vector<LXText>& parameterValues,
                          const std::vector<LXText>& parameterNames);
    void setParameterInteger(std::int64_t number, const LXText& name);
    void setParameterInteger(std::int64_t number, const LXText& name,
                             const std::vector<LXText>& parameterValues,
                             const std::vector<LXText>& parameterNames);
    void setParameterFloat(float number, const LXText& name);
    void setParameterFloat(float number, const LXText& name,
                           const std::vector<LXText>& parameterValues,
                           const std::vector<LXText>& parameterNames);
    // Absent, 0 or 0.0 when no parameter has the name or its text is not of that kind.
    std::optional<LXDate> parameterDateForName(const LXText& name) const;
    std::int64_t parameterIntegerForName(const LXText& name) const;
    float parameterFloatForName(const LXText& name) const;

    // Parameter values decoded (see LXICalendarParameter::decodedValue); parameterValueForName
    // keeps giving the raw text. Absent / none when no parameter has the name.
    LXText parameterDecodedValueForName(const LXText& name) const;
    std::vector<std::string> parameterDecodedValuesForName(const LXText& name) const;
    // Find or create, as setParameterValue, with the value encoded (and quoted where needed).
    void setParameterDecodedValue(const LXText& value, const LXText& name);
    void setParameterDecodedValues(const std::vector<std::string>& values, const LXText& name);

    // Typed values (RFC 5545 3.3), read from the value text and the VALUE and TZID parameters at
    // every call. A reader gives absent, and fills `fault` with the reason and the offset in the
    // value, when the value is absent, does not read as its type, or a VALUE parameter names
    // another type. A setter writes the value text and the parameters that go with it.
    //
    // DATE or DATE-TIME: VALUE=DATE reads a date, VALUE=DATE-TIME a date-time; without VALUE
    // the text's shape decides. A date-time with a TZID parameter is zoned, also one in the UTC
    // form: TZID=America/New_York:20211222T170000Z is 17:00 in New York, as Google, which
    // writes it, shows it (LXICalendarValueChecks reports it). TZID is ignored on dates.
    std::optional<LXICalendarDateTime> dateTimeValue(LXICalendarFault* fault = nullptr) const;
    // A date sets VALUE=DATE; a date-time sets an existing VALUE to DATE-TIME. A zoned time sets
    // TZID; any other form removes every TZID parameter.
    void setDateTimeValue(const LXICalendarDateTime& dateTime);
    // The comma list of EXDATE and RDATE, each item read as dateTimeValue reads one value; a
    // list that mixes dates and date-times is a fault, since one line holds one value type.
    std::optional<std::vector<LXICalendarDateTime>>
    dateTimeListValue(LXICalendarFault* fault = nullptr) const;
    // False, and nothing changed, when the list is empty or its items cannot share one line:
    // dates mixed with date-times, or local times of different zones (or zoned with floating).
    bool setDateTimeListValue(const std::vector<LXICalendarDateTime>& dateTimes);

    // DURATION (VALUE absent or DURATION). The setter sets an existing VALUE to DURATION.
    std::optional<LXICalendarDuration> durationValue(LXICalendarFault* fault = nullptr) const;
    void setDurationValue(const LXICalendarDuration& duration);

    // PERIOD (VALUE absent or PERIOD); local times take the TZID as dateTimeValue does. The
    // setters set VALUE=PERIOD and the TZID of the local times; false, and nothing changed,
    // when those are of different zones or mix zoned with floating (or the list is empty).
    std::optional<LXICalendarPeriod> periodValue(LXICalendarFault* fault = nullptr) const;
    bool setPeriodValue(const LXICalendarPeriod& period);
    std::optional<std::vector<LXICalendarPeriod>>
    periodListValue(LXICalendarFault* fault = nullptr) const;
    bool setPeriodListValue(const std::vector<LXICalendarPeriod>& periods);

    // UTC-OFFSET (VALUE absent or UTC-OFFSET), as TZOFFSETFROM and TZOFFSETTO hold it.
    std::optional<LXICalendarUTCOffset> utcOffsetValue(LXICalendarFault* fault = nullptr) const;
    void setUTCOffsetValue(const LXICalendarUTCOffset& offset);

    // TEXT decoded (see LXICalendarTextValue); absent when the value is absent. The setter
    // encodes; absent stores absent.
    LXText textValue(LXICalendarFault* fault = nullptr) const;
    void setTextValue(const LXText& text);
    // The comma list of CATEGORIES and RESOURCES; none when the value is absent or empty.
    std::vector<std::string> textListValue(LXICalendarFault* fault = nullptr) const;
    void setTextListValue(const std::vector<std::string>& texts);

    // The table of status texts, made once: "", NEEDS-ACTION, ACCEPTED, DECLINED, TENTATIVE,
    // DELEGATED, COMPLETED, IN-PROCESS. Every call gives the same list.
    static const std::vector<std::string>& participationStatusStrings();
    // Sets the value to the table's text; a status outside the table changes nothing.
    void setParticipationStatus(LXICalendarParticipationStatus status);
    // The index of the table text equal to the value; 0 when absent or not in the table.
    LXICalendarParticipationStatus participationStatus() const;

    // The property line: name, ";" and each parameter (a parameter with a name and no value as
    // the name alone, one with neither as nothing), ":", value, folded at 75 UTF-16 code units,
    // ended by CR LF. Line breaks inside the value are written as \n, inside parameter
    // values as ^n, and left out of names, so no field can start a line of its own; the name is
    // written without leading spaces, tabs and newline characters, so the line stays its own.
    std::string description() const override;
    // Appends description() to the buffer.
    virtual void appendDescription(std::string& out) const;
    // The text cut into pieces of at most 75 UTF-16 code units joined by CR LF and a space; a
    // cut never splits a character or an escape (\x, ^n, ^^, ^'). Absent gives absent.
    static LXText foldPropertyLine(const LXText& text);

protected:
    // Appends the name, ";" and each parameter, and ":". Line breaks are left out of names and
    // written as ^n in parameter values.
    void appendHead(std::string& out) const;
    // Folds the line from lineStart to the end of the buffer and ends it with CR LF.
    static void foldAndEndLine(std::string& out, std::size_t lineStart);

private:
    friend struct morvik::detail::StorageAccess;
    // The parameters: the text of the line's head as read until the list is first asked for,
    // and the list from then on. What the two fields hold is known only to the private unit
    // memory/PropertyHead, which makes, reads and frees it; their order keeps the property's
    // size, which memory/StorageAccess checks.
    std::uint32_t headLength_ = 0;
    mutable std::atomic<std::uintptr_t> head_{0};
};
