// Why and where something could not be read: the one record every reader, check and expansion
// of the library fills in.
#pragma once

#include <morvik/LXICalendarTypes.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class LXICalendarComponent;
class LXICalendarProperty;

// How grave a fault is: an error breaks a MUST of an RFC; a warning is a SHOULD, or a producer's
// habit that Morvik reads anyway.
enum class LXICalendarSeverity : std::uint8_t { error, warning };

// "error" or "warning".
std::string_view LXICalendarSeverityName(LXICalendarSeverity severity);

// A fault: its reason, and as much of where it lies as the one who found it knows. A typed
// reader fills in the reason and the position; a reading of text the line and the content line;
// an expansion or a time zone the component and the property.
struct LXICalendarFault {
    // Why, as a short English phrase. A typed reader names a phrase fixed in the program, so
    // that a fault costs no allocation; a reason made at run time (with a name or a number in
    // it) is held by the fault and its copies (see setReason).
    std::string_view reason;
    // The byte offset in the value text where the fault was found (the text's length when it
    // ends too early); 0 when the fault is not in a value's text.
    std::size_t position = 0;
    // The 1-based number of the first physical line of the logical line concerned; 0 for none.
    std::uint64_t line = 0;
    // That logical line, unfolded; absent when the fault has no line.
    LXText contentLine;
    // The component the fault concerns (an occurrence's event or to-do, a zone's observance),
    // and the property that could not be read; nullptr when there is none (a missing property
    // is named in the reason).
    std::shared_ptr<const LXICalendarComponent> component;
    std::shared_ptr<const LXICalendarProperty> property;
    // How grave it is; a fault nobody classified is an error.
    LXICalendarSeverity severity = LXICalendarSeverity::error;
    // A short name of the rule broken, for tools ("missing-property"): stable from one version
    // to the next, fixed in the program; empty for a fault no rule was given to (a typed
    // reader's own refusal, before a check names its rule).
    std::string_view code;
    // Where the rule is written ("RFC 5545 3.6.1"), fixed in the program; empty when no RFC
    // has it (a file that cannot be read).
    std::string_view section;

    LXICalendarFault() = default;
    // A fault at a position in a value text, for a phrase that lives as long as the program.
    LXICalendarFault(std::string_view fixedReason, std::size_t at)
        : reason(fixedReason), position(at) {}
    // A std::string's text may be gone before the fault is read: see setReason.
    template <class Text>
    requires std::same_as<std::remove_cvref_t<Text>, std::string> LXICalendarFault(Text&&,
                                                                                   std::size_t)
    = delete;

    // Makes `text` the reason, held by the fault.
    void setReason(std::string text) {
        heldReason_ = std::make_shared<const std::string>(std::move(text));
        reason = *heldReason_;
    }

    // Names the rule the fault breaks, its section and how grave it is; gives the fault back.
    LXICalendarFault& classify(std::string_view ruleCode, std::string_view ruleSection,
                               LXICalendarSeverity ruleSeverity = LXICalendarSeverity::error) {
        code = ruleCode;
        section = ruleSection;
        severity = ruleSeverity;
        return *this;
    }

    // The error record of LXICalendar::createErrorAt at `line` and `contentLine`, with the
    // reason under "Reason" (and, when the fault has them, "Severity", "Code" and "Section").
    LXICalendarError error() const;

private:
    // The text a reason made at run time views; shared, so that a copy's view stays valid.
    std::shared_ptr<const std::string> heldReason_;
};

// Faults in the order they were found.
using LXICalendarFaults = std::vector<LXICalendarFault>;
