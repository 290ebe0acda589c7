#include <morvik/LXICalendarAlarms.hpp>

#include "values/CivilCalendar.hpp"
#include "values/PropertyFault.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <queue>
#include <unordered_map>

namespace morvik::detail {

using std::chrono::seconds;
using std::chrono::sys_seconds;

namespace {

bool equalsIgnoringCase(const LXText& text, std::string_view word) {
    return text && std::ranges::equal(*text, word, [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// A duration as seconds on the instant (a day is 24 hours).
seconds secondsOf(const LXICalendarDuration& duration) {
    return std::chrono::duration_cast<seconds>(duration.nominalDays()) + duration.exactTime();
}

} // namespace

// One VALARM as read once: when it fires relative to its occurrence (or at an instant), how it
// repeats, and up to when it was acknowledged.
struct AlarmRule {
    std::shared_ptr<const LXICalendarComponent> alarm;
    std::optional<sys_seconds> absolute;
    bool fromEnd = false;
    seconds offset{};
    std::int64_t repeat = 0;
    seconds step{};
    std::optional<sys_seconds> acknowledged;
    LXText action, uid, snoozes, proximity;

    // The offset of the last repetition from the trigger.
    seconds lastRepetition() const { return step * repeat; }
};

namespace {

void addFault(LXICalendarFaults* faults, const std::shared_ptr<const LXICalendarComponent>& alarm,
              std::shared_ptr<const LXICalendarProperty> property, std::string reason) {
    if (faults) faults->push_back(propertyFault(std::move(property), std::move(reason), alarm));
}

// TRIGGER as a duration or, with VALUE=DATE-TIME, as a UTC instant; false when it cannot be read.
bool readTrigger(AlarmRule& rule, LXICalendarFaults* faults) {
    const auto property = rule.alarm->propertyForName("TRIGGER");
    if (!property) {
        addFault(faults, rule.alarm, nullptr, "TRIGGER: missing");
        return false;
    }
    LXICalendarFault fault;
    if (equalsIgnoringCase(property->parameterValueForName("VALUE"), "DATE-TIME")) {
        const auto at = property->dateTimeValue(&fault);
        if (!at) {
            addFault(faults, rule.alarm, property, "TRIGGER: " + std::string(fault.reason));
            return false;
        }
        if (!at->utcInstant()) {
            addFault(faults, rule.alarm, property, "TRIGGER: an absolute trigger must be in UTC");
            return false;
        }
        rule.absolute = *at->utcInstant();
        return true;
    }
    const auto duration = property->durationValue(&fault);
    if (!duration) {
        addFault(faults, rule.alarm, property, "TRIGGER: " + std::string(fault.reason));
        return false;
    }
    rule.offset = secondsOf(*duration);
    rule.fromEnd = equalsIgnoringCase(property->parameterValueForName("RELATED"), "END");
    return true;
}

// REPEAT and DURATION, both or neither; the count is held to what keeps the last repetition
// within the longest duration, so that no sum overflows.
void readRepetitions(AlarmRule& rule, LXICalendarFaults* faults) {
    const auto property = rule.alarm->propertyForName("DURATION");
    const auto repeat = rule.alarm->propertyIntegerForName("REPEAT");
    if (!property || repeat <= 0) return;
    LXICalendarFault fault;
    const auto duration = property->durationValue(&fault);
    if (!duration) {
        addFault(faults, rule.alarm, property, "DURATION: " + std::string(fault.reason));
        return;
    }
    rule.step = secondsOf(*duration);
    if (rule.step <= seconds{0}) return;
    rule.repeat = std::min(repeat, LXICalendarDuration::longestSeconds / rule.step.count());
}

void readAcknowledged(AlarmRule& rule, LXICalendarFaults* faults) {
    const auto property = rule.alarm->propertyForName("ACKNOWLEDGED");
    if (!property) return;
    LXICalendarFault fault;
    const auto at = property->dateTimeValue(&fault);
    if (at && at->utcInstant())
        rule.acknowledged = *at->utcInstant();
    else
        addFault(faults, rule.alarm, property,
                 "ACKNOWLEDGED: " + std::string(at ? "must be in UTC" : fault.reason));
}

// The UID of the alarm a RELATED-TO;RELTYPE=SNOOZE names.
LXText snoozedAlarmOf(const LXICalendarComponent& alarm) {
    const auto& properties = alarm.properties();
    if (!properties) return std::nullopt;
    for (const auto& property : *properties)
        if (property->name() && *property->name() == "RELATED-TO" &&
            equalsIgnoringCase(property->parameterValueForName("RELTYPE"), "SNOOZE"))
            return property->textValue();
    return std::nullopt;
}

std::optional<AlarmRule> readAlarm(const std::shared_ptr<const LXICalendarComponent>& alarm,
                                   LXICalendarFaults* faults) {
    AlarmRule rule;
    rule.alarm = alarm;
    if (!readTrigger(rule, faults)) return std::nullopt;
    readRepetitions(rule, faults);
    readAcknowledged(rule, faults);
    rule.action = alarm->propertyValueForName("ACTION");
    rule.uid = alarm->propertyTextForName("UID");
    rule.snoozes = snoozedAlarmOf(*alarm);
    rule.proximity = alarm->propertyValueForName("PROXIMITY");
    return rule;
}

using AlarmRules = std::vector<AlarmRule>;

// One firing waiting in the queue; `order` keeps ties in the order they were made.
struct Firing {
    sys_seconds at;
    std::uint64_t order;
    std::int64_t repetition;
    const AlarmRule* rule;
    std::shared_ptr<const LXICalendarOccurrence> occurrence;
};

struct LaterFiring {
    bool operator()(const Firing& a, const Firing& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};

// A widened window stays within the instants the occurrences know (past every date-time).
constexpr sys_seconds earliestWindow = farPast;
constexpr sys_seconds latestWindow = farFuture;

} // namespace

struct AlarmStreamState {
    LXICalendarOccurrenceWindow window;
    std::unordered_map<const LXICalendarComponent*, AlarmRules> rulesOf;
    std::vector<std::unique_ptr<LXICalendarTimeZoneResolver>> resolvers;
    // The earliest a firing can be relative to its occurrence's start.
    seconds earliestOffset{};
    // The earliest DUE-related firing of a to-do without DTSTART: such to-dos come after every
    // other occurrence, yet may fire before them.
    std::optional<sys_seconds> startlessEarliest;
    std::optional<LXICalendarOccurrenceStream> occurrences;
    LXICalendarOccurrence current;
    bool hasCurrent = false, done = false;
    std::uint64_t orders = 0;
    std::priority_queue<Firing, std::vector<Firing>, LaterFiring> queue;

    bool silenced(const AlarmRule& rule, sys_seconds at) const {
        return rule.acknowledged && at <= *rule.acknowledged;
    }
    // Queues the first firing of the rule at or after the window's start, from `trigger` on.
    void queueFrom(const AlarmRule& rule, sys_seconds trigger,
                   std::shared_ptr<const LXICalendarOccurrence> occurrence) {
        std::int64_t repetition = 0;
        if (trigger < window.from && rule.repeat > 0) {
            const auto behind = (window.from - trigger).count();
            repetition =
                std::min(rule.repeat, (behind + rule.step.count() - 1) / rule.step.count());
        }
        if (rule.acknowledged && rule.repeat > 0) {
            const auto last = trigger + rule.lastRepetition();
            if (*rule.acknowledged >= last) return;
            const auto behind = (*rule.acknowledged - trigger).count();
            if (behind >= 0) repetition = std::max(repetition, behind / rule.step.count() + 1);
        }
        queueRepetition(rule, trigger, repetition, std::move(occurrence));
    }
    void queueRepetition(const AlarmRule& rule, sys_seconds trigger, std::int64_t repetition,
                         std::shared_ptr<const LXICalendarOccurrence> occurrence) {
        if (repetition > rule.repeat) return;
        const auto at = trigger + rule.step * repetition;
        if (at < window.from || at >= window.to || silenced(rule, at)) return;
        queue.push({at, orders++, repetition, &rule, std::move(occurrence)});
    }
    void queueAlarmsOf(const LXICalendarOccurrence& occurrence) {
        const auto rules = rulesOf.find(occurrence.component.get());
        if (rules == rulesOf.end()) return;
        std::shared_ptr<const LXICalendarOccurrence> shared;
        for (const auto& rule : rules->second) {
            if (rule.absolute) continue;
            const auto& base = rule.fromEnd ? occurrence.endInstant : occurrence.startInstant;
            if (!base) continue;
            if (!shared) shared = std::make_shared<const LXICalendarOccurrence>(occurrence);
            queueFrom(rule, *base + rule.offset, shared);
        }
    }
    // The next firing, with its successor (the next repetition) queued.
    LXICalendarAlarmOccurrence take() {
        auto firing = queue.top();
        queue.pop();
        const auto& rule = *firing.rule;
        const auto trigger = firing.at - rule.step * firing.repetition;
        queueRepetition(rule, trigger, firing.repetition + 1, firing.occurrence);
        return {rule.alarm,        *firing.occurrence, rule.action,  firing.at,
                firing.repetition, rule.uid,           rule.snoozes, rule.proximity};
    }
    // True when nothing the occurrences still to come can queue fires before the queue's first:
    // they start at or after the current one, except to-dos without a start, which come last
    // (a firing of theirs at the same instant comes after the queue's first, as their
    // occurrence does).
    bool firstIsSettled() const {
        if (queue.empty()) return false;
        if (done) return true;
        const auto first = queue.top().at;
        return hasCurrent && current.startInstant &&
               first < *current.startInstant + earliestOffset &&
               (!startlessEarliest || first <= *startlessEarliest);
    }
};

namespace {

// The holder's own first instance, which an absolute trigger belongs to.
LXICalendarOccurrence firstInstanceOf(const std::shared_ptr<const LXICalendarComponent>& holder,
                                      const LXICalendarTimeZoneResolver& resolver,
                                      const LXICalendarOccurrenceWindow& window) {
    auto always = window;
    always.from = earliestWindow;
    always.to = latestWindow;
    auto stream = LXICalendarOccurrenceStream::ofComponent(holder, {}, resolver, always);
    if (auto first = stream.next()) return std::move(*first);
    LXICalendarOccurrence alone;
    alone.component = holder;
    return alone;
}

// Keeps the earliest instant in the window a DUE-related alarm of a to-do without DTSTART
// fires at (for one whose trigger lies before the window, the window's start, where a
// repetition may fire).
void noteStartlessFiring(AlarmStreamState& state,
                         const std::shared_ptr<const LXICalendarComponent>& holder,
                         const AlarmRule& rule, const LXICalendarTimeZoneResolver& resolver) {
    const auto due = firstInstanceOf(holder, resolver, state.window).endInstant;
    if (!due) return;
    const auto trigger = *due + rule.offset;
    if (trigger >= state.window.to || trigger + rule.lastRepetition() < state.window.from) return;
    const auto at = std::max(trigger, state.window.from);
    if (!state.startlessEarliest || at < *state.startlessEarliest) state.startlessEarliest = at;
}

// Reads every alarm of the documents' events, to-dos and journal entries; queues the absolute
// triggers and gives the widest offsets of the others (before the start, after start or end).
void readAlarmsOf(AlarmStreamState& state, const std::vector<const LXICalendar*>& documents,
                  LXICalendarFaults* faults, seconds& earliest, seconds& latest, bool& relative) {
    for (const auto* document : documents) {
        if (!document || !document->objects()) continue;
        for (const auto& object : *document->objects()) {
            if (!object->components()) continue;
            const LXICalendarTimeZoneResolver* resolver = nullptr;
            const auto objectResolver = [&]() -> const LXICalendarTimeZoneResolver& {
                if (!resolver) {
                    state.resolvers.push_back(std::make_unique<LXICalendarTimeZoneResolver>(
                        object, state.window.reading));
                    resolver = state.resolvers.back().get();
                }
                return *resolver;
            };
            for (const auto& holder : *object->components()) {
                if (!(holder->isEvent() || holder->isTodo() || holder->isJournal())) continue;
                if (!holder->components()) continue;
                AlarmRules rules;
                for (const auto& alarm : *holder->components())
                    if (alarm->isAlarm())
                        if (auto rule = readAlarm(alarm, faults)) rules.push_back(std::move(*rule));
                if (rules.empty()) continue;
                auto& kept = state.rulesOf[holder.get()] = std::move(rules);
                const bool startless = holder->isTodo() && !holder->hasPropertyForName("DTSTART");
                for (const auto& rule : kept) {
                    if (rule.absolute) {
                        state.queueFrom(
                            rule, *rule.absolute,
                            std::make_shared<const LXICalendarOccurrence>(
                                firstInstanceOf(holder, objectResolver(), state.window)));
                        continue;
                    }
                    if (startless && rule.fromEnd)
                        noteStartlessFiring(state, holder, rule, objectResolver());
                    earliest = relative ? std::min(earliest, rule.offset) : rule.offset;
                    const auto last = rule.offset + rule.lastRepetition();
                    latest = relative ? std::max(latest, last) : last;
                    relative = true;
                }
            }
        }
    }
}

} // namespace

} // namespace morvik::detail

using morvik::detail::AlarmStreamState;

LXICalendarAlarmStream
LXICalendarAlarmStream::inWindow(const std::vector<const LXICalendar*>& documents,
                                 const LXICalendarOccurrenceWindow& window,
                                 LXICalendarFaults* faults) {
    auto state = std::make_unique<AlarmStreamState>();
    state->window = window;
    std::chrono::seconds earliest{}, latest{};
    bool relative = false;
    morvik::detail::readAlarmsOf(*state, documents, faults, earliest, latest, relative);
    state->earliestOffset = std::min(earliest, std::chrono::seconds{0});
    if (relative && window.from < window.to) {
        // An occurrence fires from its start (or end) plus `earliest` to plus `latest`: those
        // whose start or end lies in the window moved back by those offsets, a second wider
        // on each side so that one ending just at its start is in too.
        const std::chrono::seconds second{1};
        auto widened = window;
        widened.from = std::max(window.from - std::max(latest, std::chrono::seconds{0}) - second,
                                morvik::detail::earliestWindow);
        widened.to =
            std::min(window.to - state->earliestOffset + second, morvik::detail::latestWindow);
        std::vector<LXICalendarFaults> occurrenceFaults;
        state->occurrences = LXICalendarOccurrenceStream::inWindow(
            documents, widened, faults ? &occurrenceFaults : nullptr);
        if (faults)
            for (auto& list : occurrenceFaults)
                faults->insert(faults->end(), list.begin(), list.end());
    } else {
        state->done = true;
    }
    return LXICalendarAlarmStream(std::move(state));
}

std::optional<LXICalendarAlarmOccurrence> LXICalendarAlarmStream::next() {
    auto& state = *state_;
    for (;;) {
        if (state.firstIsSettled()) return state.take();
        if (state.done) return std::nullopt;
        if (state.hasCurrent) state.queueAlarmsOf(state.current);
        state.hasCurrent = state.occurrences->next(state.current);
        state.done = !state.hasCurrent;
    }
}

LXICalendarAlarmStream::LXICalendarAlarmStream(std::unique_ptr<AlarmStreamState> state)
    : state_(std::move(state)) {}
LXICalendarAlarmStream::LXICalendarAlarmStream(LXICalendarAlarmStream&&) noexcept = default;
LXICalendarAlarmStream&
LXICalendarAlarmStream::operator=(LXICalendarAlarmStream&&) noexcept = default;
LXICalendarAlarmStream::~LXICalendarAlarmStream() = default;

std::vector<LXICalendarAlarmOccurrence>
LXICalendarAlarms::alarmsOfDocument(const LXICalendar& document,
                                    const LXICalendarOccurrenceWindow& window,
                                    LXICalendarFaults* faults) {
    auto stream = LXICalendarAlarmStream::inWindow({&document}, window, faults);
    std::vector<LXICalendarAlarmOccurrence> alarms;
    while (auto alarm = stream.next())
        alarms.push_back(std::move(*alarm));
    return alarms;
}
