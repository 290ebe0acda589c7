// One iCalendar property: a named value with an ordered list of parameters.
#pragma once

#include "LXICalendarParameter.hpp"

#include <string_view>

class LXICalendarProperty : public LXICalendarValue {
public:
    // Tag 0, name and value absent, a new empty parameter list.
    LXICalendarProperty();

    // The list itself: callers may change it in place. setParameters adopts the given list;
    // with nullptr the property behaves as one without parameters and ignores additions.
    const LXList<LXICalendarParameter>& parameters() const { return parameters_; }
    void setParameters(LXList<LXICalendarParameter> parameters) {
        parameters_ = std::move(parameters);
    }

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

    // The table of status texts, made once: "", NEEDS-ACTION, ACCEPTED, DECLINED, TENTATIVE,
    // DELEGATED, COMPLETED, IN-PROCESS. Every call gives the same list.
    static const std::vector<std::string>& participationStatusStrings();
    // Sets the value to the table's text; a status outside the table changes nothing.
    void setParticipationStatus(LXICalendarParticipationStatus status);
    // The index of the table text equal to the value; 0 when absent or not in the table.
    LXICalendarParticipationStatus participationStatus() const;

    // The property line: name, ";" and each parameter, ":", value, folded at 75 UTF-16 code
    // units, ended by CR LF. Line breaks inside the value are written as \n, inside parameter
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
    LXList<LXICalendarParameter> parameters_;
};
