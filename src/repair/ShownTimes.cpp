#include "repair/ShownTimes.hpp"

#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarPeriod.hpp>
#include <morvik/LXICalendarProperty.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>

#include "model/ComponentTime.hpp"
#include "repair/ComponentWalk.hpp"
#include "repair/RuleText.hpp"

#include <algorithm>
#include <functional>

namespace morvik::detail {

namespace {

using Component = std::shared_ptr<LXICalendarComponent>;
using Property = std::shared_ptr<LXICalendarProperty>;

// The VEVENT properties whose UTC and floating date-times X-WR-TIMEZONE moves.
constexpr std::string_view shownProperties[] = {"DTSTART", "DTEND", "RECURRENCE-ID", "RDATE",
                                                "EXDATE"};

bool isNamed(const LXICalendarProperty& property, std::string_view name) {
    return property.name() && *property.name() == name;
}

bool isShownProperty(const LXICalendarProperty& property) {
    return std::any_of(std::begin(shownProperties), std::end(shownProperties),
                       [&](std::string_view name) { return isNamed(property, name); });
}

// A name in double quotes is read without them, as the resolver reads it; written in a TZID
// parameter, quotes of the value itself would be encoded as part of the name.
std::string withoutQuotes(const std::string& name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return name.substr(1, name.size() - 2);
    return name;
}

bool isUTCOrFloating(const LXICalendarDateTime& time) {
    return time.isUTC() || time.isFloating();
}

// Values that one line can hold: one form, one TZID.
bool shareOneLine(const std::vector<LXICalendarDateTime>& values) {
    return std::all_of(values.begin(), values.end(), [&](const auto& value) {
        return value.form() == values.front().form() &&
               value.timeZoneID() == values.front().timeZoneID();
    });
}

// The writing of one VEVENT's times as the shown reading reads them: the edits are gathered
// first and made only when every one of them keeps its instant.
class ShownEvent {
public:
    ShownEvent(const LXICalendarTimeZoneResolver& resolver, const LXICalendarTimeZone& zone,
               const std::string& shownName, LXICalendarComponent& event)
        : resolver_(resolver), zone_(zone), shownName_(shownName), tzid_(withoutQuotes(shownName)),
          event_(event), start_(startOf(event, nullptr)),
          shownStart_(resolver.shownStartOf(event)) {}

    // The change to note: absent when no time moves.
    std::optional<ShownTimesChange> write() {
        if (!event_.properties()) return std::nullopt;
        for (const auto& property : *event_.properties())
            if (property) plan(property);
        if (!refusal_.empty()) return ShownTimesChange{&event_, refusal_, false};
        if (edits_.empty()) return std::nullopt;
        std::string names;
        for (const auto& edit : edits_) {
            edit.apply();
            if (names.find(edit.what) == std::string::npos)
                names += (names.empty() ? "" : ", ") + edit.what;
        }
        return ShownTimesChange{&event_,
                                names + " of the " + event_.type().value_or("") +
                                    " written as X-WR-TIMEZONE '" + shownName_ + "' shows them",
                                true};
    }

private:
    struct Edit {
        std::string what;
        std::function<void()> apply;
    };

    void plan(const Property& property) {
        if (isNamed(*property, "RRULE") || isNamed(*property, "EXRULE"))
            planUntil(property);
        else if (isNamed(*property, "RDATE") || isNamed(*property, "EXDATE"))
            planList(property);
        else if (isShownProperty(*property))
            planSingle(property);
    }

    // True for a UTC time that the shown reading reads in the later pass of an hour the zone's
    // clock repeats: no TZID value names that instant, and UTC names it for both readings.
    bool inLaterPass(const LXICalendarDateTime& value) const {
        return value.isUTC() && resolver_.asShown(event_, value).isLaterPass();
    }

    // The value as it is read: DTSTART and RECURRENCE-ID by themselves, the others beside the
    // shown DTSTART, whose zone a floating one takes. A UTC time in the later pass stays.
    LXICalendarDateTime shown(const LXICalendarDateTime& value, bool besideStart) {
        if (inLaterPass(value)) return value;
        const auto read = besideStart && shownStart_ ? inZoneOf(value, *shownStart_) : value;
        auto moved = resolver_.asShown(event_, read);
        if (moved.isZoned() && moved.timeZoneID() == shownName_)
            moved = LXICalendarDateTime::zoned(moved.localTime(), tzid_).value_or(moved);
        return moved;
    }

    // A line with a UTC time in the later pass keeps all its UTC times, so that it stays one
    // line of one form.
    bool holdsLaterPass(const std::vector<LXICalendarDateTime>& values) const {
        return std::any_of(values.begin(), values.end(),
                           [&](const auto& value) { return inLaterPass(value); });
    }
    LXICalendarDateTime shownInLine(const LXICalendarDateTime& value, bool keepUTC) {
        return keepUTC && value.isUTC() ? value : shown(value, true);
    }

    bool hasRule() const {
        return event_.hasPropertyForName(std::string("RRULE")) ||
               event_.hasPropertyForName(std::string("EXRULE"));
    }

    void refuse(std::string why) {
        if (refusal_.empty()) refusal_ = std::move(why) + ": the VEVENT's times left as they are";
    }

    void planSingle(const Property& property) {
        const auto value = property->dateTimeValue();
        if (!value) return;
        const bool isStart = isNamed(*property, "DTSTART");
        // Kept in UTC, a series' DTSTART would have a strict reader run the rule on the UTC
        // clock; as a TZID time, it would start an hour early.
        if (isStart && hasRule() && inLaterPass(*value)) {
            refuse("DTSTART " + value->description() +
                   " is in the second pass of an hour the clock of " + zone_.name() +
                   " repeats, which no wall-clock time names, and the rule follows that clock");
            return;
        }
        const bool besideStart = !isStart && !isNamed(*property, "RECURRENCE-ID");
        const auto moved = shown(*value, besideStart);
        if (moved == *value) return;
        edits_.push_back(
            {*property->name(), [property, moved] { property->setDateTimeValue(moved); }});
    }

    void planList(const Property& property) {
        if (const auto values = property->dateTimeListValue()) {
            if (std::none_of(values->begin(), values->end(), isUTCOrFloating)) return;
            if (start_ && start_->isDate()) {
                refuse(*property->name() + " of an all-day series holds date-times");
                return;
            }
            const bool keepUTC = holdsLaterPass(*values);
            std::vector<LXICalendarDateTime> moved;
            for (const auto& value : *values)
                moved.push_back(shownInLine(value, keepUTC));
            if (moved == *values) return;
            if (!shareOneLine(moved)) {
                refuse(*property->name() + "'s times would lie in two zones");
                return;
            }
            edits_.push_back(
                {*property->name(), [property, moved] { property->setDateTimeListValue(moved); }});
        } else if (const auto periods = property->periodListValue()) {
            planPeriods(property, *periods);
        }
    }

    void planPeriods(const Property& property, const std::vector<LXICalendarPeriod>& periods) {
        std::vector<LXICalendarDateTime> written;
        for (const auto& period : periods) {
            written.push_back(period.start());
            if (period.end()) written.push_back(*period.end());
        }
        const bool keepUTC = holdsLaterPass(written);
        std::vector<LXICalendarPeriod> moved;
        std::vector<LXICalendarDateTime> times;
        for (const auto& period : periods) {
            const auto start = shownInLine(period.start(), keepUTC);
            auto read = period.end()
                            ? LXICalendarPeriod::withEnd(start, shownInLine(*period.end(), keepUTC))
                            : LXICalendarPeriod::withDuration(start, *period.duration());
            if (!read) return; // an end before its start once both are zoned: left as it is
            times.push_back(read->start());
            if (read->end()) times.push_back(*read->end());
            moved.push_back(std::move(*read));
        }
        if (moved == periods) return;
        if (!shareOneLine(times)) {
            refuse(*property->name() + "'s times would lie in two zones");
            return;
        }
        edits_.push_back(
            {*property->name(), [property, moved] { property->setPeriodListValue(moved); }});
    }

    // UNTIL is in UTC beside a zoned DTSTART: a floating one was read on the shown zone's clock,
    // and becomes that wall-clock time's instant.
    void planUntil(const Property& property) {
        if (!start_ || !shownStart_ || !isUTCOrFloating(*start_) || !shownStart_->isZoned()) return;
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(property->value().value_or(""));
        if (!rule || !rule->until || !rule->until->isFloating()) return;
        const auto zoned =
            LXICalendarDateTime::zoned(rule->until->localTime(), shownStart_->timeZoneID());
        if (!zoned) return;
        const auto utc = LXICalendarDateTime::utc(resolver_.instantOfDateTime(*zoned).instant);
        if (!utc) return;
        edits_.push_back({*property->name() + " UNTIL",
                          [property, text = withUntil(*property->value(), utc->description())] {
                              property->setValue(text);
                          }});
    }

    const LXICalendarTimeZoneResolver& resolver_;
    const LXICalendarTimeZone& zone_;
    std::string shownName_;
    std::string tzid_; // the TZID the times are written with
    LXICalendarComponent& event_;
    std::optional<LXICalendarDateTime> start_, shownStart_;
    std::vector<Edit> edits_;
    std::string refusal_;
};

} // namespace

// X-WR-TIMEZONE is kept: once its zone is written into the times there is no UTC or floating
// VEVENT time left for a reader that honours it to move, and Google Calendar and Apple take it on
// import as the calendar's zone (the zone it is shown in, and new events' zone).
std::vector<ShownTimesChange> writeShownTimes(const std::shared_ptr<LXICalendarObject>& object) {
    std::vector<ShownTimesChange> changes;
    const auto property = object->propertyForName(std::string("X-WR-TIMEZONE"));
    if (!property || !property->value()) return changes;
    const LXICalendarTimeZoneResolver resolver(object);
    const auto zone =
        resolver.shownTimeZoneID() ? resolver.timeZoneForTZID(property->value()) : nullptr;
    if (!zone) {
        changes.push_back({property.get(),
                           "X-WR-TIMEZONE '" + *property->value() +
                               "' names no zone: the VEVENTs' UTC and floating times left as they "
                               "are",
                           false, true});
        return changes;
    }
    for (const auto& component : componentsOf(object))
        if (component->isEvent())
            if (auto change = ShownEvent(resolver, *zone, *property->value(), *component).write())
                changes.push_back(std::move(*change));
    return changes;
}

} // namespace morvik::detail
