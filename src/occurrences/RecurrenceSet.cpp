#include "occurrences/RecurrenceSet.hpp"

#include <morvik/LXICalendarRecurrence.hpp>

#include "model/ComponentTime.hpp"
#include "occurrences/InstanceSource.hpp"
#include "recurrence/InstanceBound.hpp"
#include "values/CivilCalendar.hpp"
#include "values/PropertyFault.hpp"

#include <algorithm>

namespace morvik::detail {

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::local_seconds;
using std::chrono::sys_seconds;

bool hasName(const LXICalendarProperty& property, std::string_view name) {
    return property.name() && *property.name() == name;
}

// RDATE is a list of periods with VALUE=PERIOD, and also when its text has the period's "/"
// without it (some writers leave VALUE out).
bool holdsPeriods(const LXICalendarProperty& property) {
    const auto value = property.parameterValueForName(std::string("VALUE"));
    if (value) return *value == "PERIOD";
    const auto& text = property.value();
    return text && text->find('/') != std::string::npos;
}

template <class T> void sortUnique(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// A rule that gives DTSTART alone.
LXICalendarRecurrenceRule startOnlyRule() {
    LXICalendarRecurrenceRule rule;
    rule.count = 1;
    return rule;
}

// Whether the wall-clock time lies in years 0 to 9999, where a value can hold it.
bool holdsWallClock(local_seconds local) {
    constexpr local_days first{std::chrono::year{0} / std::chrono::January / 1};
    constexpr local_days last{std::chrono::year{9999} / std::chrono::December / 31};
    const auto day = std::chrono::floor<days>(local);
    return day >= first && day <= last;
}

template <class T> bool containsSorted(const std::vector<T>& values, const T& value) {
    return std::binary_search(values.begin(), values.end(), value);
}

} // namespace

RecurrenceSet::RecurrenceSet(const LXICalendarComponent& component,
                             const LXICalendarDateTime& start,
                             const LXICalendarTimeZoneResolver& resolver,
                             std::shared_ptr<const LXICalendarTimeZone> floatingZone)
    : start_(start), clock_(clockOfDateTime(start, resolver, floatingZone)), resolver_(resolver),
      floatingZone_(std::move(floatingZone)) {
    readProperties(component);
    if (!faults_.empty()) keepStartOnly();
}

void RecurrenceSet::keepStartOnly() {
    rules_.clear();
    exceptionRules_.clear();
    dates_.clear();
    wallClockDates_ = false;
    excludedInstants_.clear();
    excludedDays_.clear();
}

void RecurrenceSet::readProperties(const LXICalendarComponent& component) {
    const auto& properties = component.properties();
    if (!properties) return;
    for (const auto& property : *properties) {
        if (hasName(*property, "RRULE"))
            readRule(property, rules_);
        else if (hasName(*property, "EXRULE"))
            readRule(property, exceptionRules_);
        else if (hasName(*property, "RDATE"))
            readDates(property);
        else if (hasName(*property, "EXDATE"))
            readExclusions(property);
    }
    std::stable_sort(dates_.begin(), dates_.end(),
                     [](const auto& a, const auto& b) { return a.instant < b.instant; });
    sortUnique(excludedInstants_);
    sortUnique(excludedDays_);
}

void RecurrenceSet::readRule(const std::shared_ptr<LXICalendarProperty>& property,
                             std::vector<LXICalendarRecurrenceRule>& rules) {
    LXICalendarFault fault;
    const auto rule =
        LXICalendarRecurrenceRule::ruleWithString(property->value().value_or(""), &fault);
    if (!rule) {
        faults_.push_back(
            propertyFault(property, unreadValueReason(*property->name(), valueTypeName::recur,
                                                      fault, property->value())));
        return;
    }
    rules.push_back(*rule);
}

void RecurrenceSet::readDates(const std::shared_ptr<LXICalendarProperty>& property) {
    LXICalendarFault error;
    if (holdsPeriods(*property)) {
        const auto periods = property->periodListValue(&error);
        if (!periods) {
            faults_.push_back(
                propertyFault(property, unreadValueReason("RDATE", valueTypeName::periodList, error,
                                                          property->value())));
            return;
        }
        for (const auto& period : *periods) {
            // A floating start or end is kept in the zone it is read in (inZoneOf), so that the
            // instance's typed values and its instants agree.
            const auto start = inZoneOf(period.start(), start_);
            const auto startClock = clockOfValue(start);
            DatedInstance instance{startClock.instantOf(start.localTime()),
                                   start,
                                   std::nullopt,
                                   std::nullopt,
                                   false,
                                   startClock};
            if (period.end()) {
                instance.periodEnd = inZoneOf(*period.end(), start_);
                instance.periodEndInstant = instantOfValue(*instance.periodEnd);
            } else {
                instance.periodEndInstant = endAfterDuration(
                    start.localTime(), *period.duration(),
                    [&](local_seconds local) { return startClock.instantOf(local); });
                instance.periodEnd =
                    startClock.valueOf(*instance.periodEndInstant, start.form(), start);
            }
            addDate(std::move(instance));
        }
        return;
    }
    const auto values = property->dateTimeListValue(&error);
    if (!values) {
        faults_.push_back(
            propertyFault(property, unreadValueReason("RDATE", valueTypeName::dateTimeList, error,
                                                      property->value())));
        return;
    }
    for (const auto& value : *values) {
        const auto read = inZoneOf(value, start_);
        auto clock = clockOfValue(read);
        const auto instant = clock.instantOf(read.localTime());
        addDate({instant, read, std::nullopt, std::nullopt, false, std::move(clock)});
    }
}

void RecurrenceSet::addDate(DatedInstance instance) {
    wallClockDates_ = wallClockDates_ || onWallClock(instance.start);
    instance.ownClock = instance.start.timeZoneID() != start_.timeZoneID() ||
                        instance.start.form() != start_.form();
    dates_.push_back(std::move(instance));
}

void RecurrenceSet::readExclusions(const std::shared_ptr<LXICalendarProperty>& property) {
    LXICalendarFault error;
    const auto values = property->dateTimeListValue(&error);
    if (!values) {
        faults_.push_back(
            propertyFault(property, unreadValueReason("EXDATE", valueTypeName::dateTimeList, error,
                                                      property->value())));
        return;
    }
    for (const auto& value : *values) {
        if (value.isDate() || start_.isDate())
            excludedDays_.push_back(dayOf(value.localTime(), value.isUTC()));
        if (!value.isDate()) excludedInstants_.push_back(instantOfValue(value));
    }
}

SeriesClock RecurrenceSet::clockOfValue(const LXICalendarDateTime& value) const {
    return clockOfDateTime(inZoneOf(value, start_), resolver_, floatingZone_);
}

sys_seconds RecurrenceSet::instantOfValue(const LXICalendarDateTime& value) const {
    return clockOfValue(value).instantOf(value.localTime());
}

// The wall-clock day of a date or a local time; of a UTC time, its day in the floating zone.
std::int64_t RecurrenceSet::dayOf(local_seconds local, bool isUTC) const {
    if (isUTC)
        local =
            SeriesClock{floatingZone_, std::nullopt}.localOf(sys_seconds{local.time_since_epoch()});
    return std::chrono::floor<days>(local).time_since_epoch().count();
}

std::optional<LXICalendarDateTime> RecurrenceSet::startOf(const SetInstance& instance) const {
    if (instance.date) return instance.date->start;
    // DTSTART's own instance is DTSTART as it was read, which may be in the later pass of its
    // hour.
    if (instance.local == start_.localTime()) return start_;
    // A rule's instances lie between DTSTART and the end of year 9999, where every form holds
    // them (the cursor passes over any other).
    return valueLike(start_, start_.form(), instance.local);
}

namespace {

// The instants two or more sources have given lately. A source gives its instances in order of
// wall-clock time, which a jump of the offset by more than the space between instances takes out
// of order of their instants; the merge then meets an instance named by two sources at two
// times, less than the largest change of offset apart, so that span is remembered and no more.
class GivenInstants {
public:
    // True the first time the instant is offered.
    bool firstTime(sys_seconds instant) {
        // Nearly every instant comes after all those kept, and goes at the end.
        auto at = given_.end();
        if (given_.size() > first_ && instant <= given_.back()) {
            at = std::lower_bound(given_.begin() + static_cast<std::ptrdiff_t>(first_),
                                  given_.end(), instant);
            if (at != given_.end() && *at == instant) return false;
        }
        given_.insert(at, instant);
        latest_ = std::max(latest_, instant);
        forgetBefore(latest_ - 2 * largestOffsetChange);
        return true;
    }

private:
    // Forgets the instants before `time`: they are passed over, and the room they held is given
    // up once it is most of the list, so that keeping them costs no allocation per instant.
    void forgetBefore(sys_seconds time) {
        while (first_ < given_.size() && given_[first_] < time)
            ++first_;
        if (first_ >= 64 && first_ * 2 >= given_.size()) {
            given_.erase(given_.begin(), given_.begin() + static_cast<std::ptrdiff_t>(first_));
            first_ = 0;
        }
    }

    std::vector<sys_seconds> given_; // sorted; those from first_ on are kept
    std::size_t first_ = 0;
    sys_seconds latest_ = sys_seconds::min();
};

} // namespace

// An EXRULE without COUNT runs from a start whole calendar cycles before DTSTART, so that
// DTSTART is removed only when it is one of the rule's own instances; with COUNT it runs from
// DTSTART, which counts as its first.
local_seconds RecurrenceSet::exceptionRuleAnchor(const LXICalendarRecurrenceRule& rule) const {
    const local_seconds start = start_.localTime();
    if (rule.count) return start;
    const auto year =
        static_cast<int>(std::chrono::year_month_day(std::chrono::floor<days>(start)).year());
    if (year - yearsPerCycle * rule.interval < 1) return start;
    return start - days{daysPerCycle * rule.interval};
}

std::chrono::seconds RecurrenceSet::longestPeriod() const {
    std::chrono::seconds longest{0};
    for (const auto& date : dates_)
        if (date.periodEndInstant)
            longest = std::max(longest, *date.periodEndInstant - date.instant);
    return longest;
}

sys_seconds RecurrenceSet::earliestInstant() const {
    // A later wall-clock time may lie at an earlier instant across a change of offset.
    auto start = clock_.instantOf(start_.localTime());
    if (clock_.zone) start -= largestOffsetChange;
    return dates_.empty() ? start : std::min(start, dates_.front().instant);
}

std::optional<std::uint64_t> RecurrenceSet::instancesAtMost(sys_seconds from,
                                                            sys_seconds to) const {
    const auto byInstant = [](const DatedInstance& instance, sys_seconds time) {
        return instance.instant < time;
    };
    const auto firstDate = std::lower_bound(dates_.begin(), dates_.end(), from, byInstant);
    const auto pastDates =
        std::lower_bound(firstDate, dates_.end(), to + std::chrono::seconds{1}, byInstant);
    std::uint64_t most = static_cast<std::uint64_t>(pastDates - firstDate);
    // Every wall-clock time of an instant in [from, to] lies within the largest offset of it.
    const local_seconds localFrom{from.time_since_epoch() - largestOffset};
    const local_seconds localTo{to.time_since_epoch() + largestOffset};
    const local_seconds start = start_.localTime();
    if (rules_.empty()) return most + 1;
    for (const auto& rule : rules_) {
        const auto instances = morvik::detail::instancesAtMost(rule, start, localFrom, localTo);
        if (!instances) return std::nullopt;
        most += *instances;
    }
    return most;
}

bool RecurrenceSet::excludedByDate(const SetInstance& instance) const {
    if (containsSorted(excludedInstants_, instance.instant)) return true;
    return !excludedDays_.empty() &&
           containsSorted(excludedDays_, dayOf(instance.local, formOf(instance).isUTC()));
}

void RecurrenceSet::forEachInstanceBetween(sys_seconds from, sys_seconds to,
                                           const std::function<void(SetInstance&)>& visit) const {
    forEachCandidateBetween(from, to, [&](SetInstance& instance, bool excluded) {
        if (!excluded) visit(instance);
    });
}

RecurrenceSet::NamedInstance
RecurrenceSet::instanceNamedBy(const LXICalendarDateTime& recurrenceID) const {
    NamedInstance named;
    const auto take = [&](SetInstance& instance, bool excluded) {
        if (named.instance) return;
        named.instance = std::move(instance);
        named.excluded = excluded;
    };
    if (recurrenceID.isDate() == start_.isDate()) {
        const auto instant = instantOfValue(recurrenceID);
        forEachCandidateBetween(instant, instant, [&](SetInstance& instance, bool excluded) {
            if (instance.instant == instant) take(instance, excluded);
        });
        return named;
    }
    const auto day = std::chrono::floor<days>(recurrenceID.localTime());
    const auto dayOfInstance = [](const SetInstance& instance) {
        return std::chrono::floor<days>(instance.local);
    };
    // Every instance whose wall-clock time lies on that day has its instant within these.
    const sys_seconds from{day.time_since_epoch() - largestOffset};
    const sys_seconds to{(day + days{1}).time_since_epoch() + largestOffset};
    forEachCandidateBetween(from, to, [&](SetInstance& instance, bool excluded) {
        if (dayOfInstance(instance) == day) take(instance, excluded);
    });
    return named;
}

// The merge of the set's sources between two instants, and the exclusions met on the way.
struct RecurrenceSet::Cursor::State {
    State(const RecurrenceSet& set, sys_seconds from, sys_seconds to);
    // The next instance into `into`, and whether EXDATE or EXRULE removes it; false once there
    // is none.
    bool nextCandidate(SetInstance& into, bool& excluded);
    sys_seconds lowerBound();
    bool excludedByRule(sys_seconds instant);

    const RecurrenceSet& set;
    sys_seconds from, to;
    local_seconds localFrom, localTo;
    std::vector<InstanceSource> sources, exclusions;
    std::optional<sys_seconds> last;
    GivenInstants given;
    bool merged;
    // The offsets around an instant, which bound those of every instant near it (lowerBound).
    std::optional<sys_seconds> offsetsAt;
    SeriesClock::Offsets offsets{};
};

RecurrenceSet::Cursor::State::State(const RecurrenceSet& set, sys_seconds from, sys_seconds to)
    : set(set), from(from), to(to),
      // The wall clock of every instance whose instant lies in [from, to] is within these; the
      // instances they bring in beyond them are passed over.
      localFrom(local_seconds{from.time_since_epoch()} + set.clock_.offsetsAround(from).lowest),
      localTo(local_seconds{to.time_since_epoch()} + set.clock_.offsetsAround(to).highest) {
    const auto& start = set.start_;
    sources.reserve(set.rules_.size() + 2);
    for (const auto& rule : set.rules_)
        sources.emplace_back(rule, start.localTime(), start.isDate(), set.clock_, localFrom);
    // Without a rule, DTSTART is the first instance all the same.
    if (set.rules_.empty())
        sources.emplace_back(startOnlyRule(), start.localTime(), start.isDate(), set.clock_,
                             localFrom);
    if (!set.dates_.empty()) sources.emplace_back(set.dates_, from);
    for (const auto& rule : set.exceptionRules_) {
        const auto anchor = set.exceptionRuleAnchor(rule);
        exclusions.emplace_back(rule, anchor, start.isDate(), set.clock_,
                                std::max(localFrom, start.localTime()));
        // The anchor before DTSTART is the iterator's own first instance, not the rule's.
        if (anchor != start.localTime() && exclusions.back().instant(localTo, to) &&
            exclusions.back().local() == anchor)
            exclusions.back().advance();
    }
    merged = sources.size() > 1;
}

bool RecurrenceSet::Cursor::State::excludedByRule(sys_seconds instant) {
    bool excluded = false;
    for (auto& exclusion : exclusions) {
        auto at = exclusion.instant(localTo, to);
        while (at && *at < instant) {
            exclusion.advance();
            at = exclusion.instant(localTo, to);
        }
        excluded = excluded || (at && *at == instant);
    }
    return excluded;
}

bool RecurrenceSet::Cursor::State::nextCandidate(SetInstance& into, bool& excluded) {
    while (true) {
        InstanceSource* earliest = nullptr;
        std::optional<sys_seconds> earliestInstant;
        for (auto& source : sources) {
            const auto at = source.instant(localTo, to);
            if (at && (!earliestInstant || *at < *earliestInstant)) {
                earliest = &source;
                earliestInstant = at;
            }
        }
        if (!earliest) return false;
        // An instance named by two sources (an RDATE that the rule also gives) appears once.
        const bool repeated =
            (last && *last == *earliestInstant) || (merged && !given.firstTime(*earliestInstant));
        last = earliestInstant;
        // Instances outside [from, to] and repeated ones are passed without being made, and so
        // is a rule's wall-clock time outside the years a value holds.
        const bool made = !repeated && *earliestInstant >= from && *earliestInstant <= to &&
                          (!earliest->isRule() || holdsWallClock(earliest->local()));
        if (made) {
            into.instant = *earliestInstant;
            into.date = earliest->isRule() ? nullptr : &earliest->date();
            into.local = into.date ? into.date->start.localTime() : earliest->local();
        }
        earliest->advance();
        if (!made) continue;
        // Both are asked, in order: the rule's exclusions advance with the instances.
        const bool byRule = !exclusions.empty() && excludedByRule(into.instant);
        excluded = byRule || (set.excludesDates() && set.excludedByDate(into));
        return true;
    }
}

// A rule's later instances are no earlier on the wall clock than its current one, L. Where the
// offsets around an instant t no later than L's own instant, and at most a largest offset before
// it, are at most `highest`, every later instance lies at or after L - highest: within the
// largest change of offset of t by that bound, and beyond it later still. The offsets are asked
// again once the instances move a largest offset on.
sys_seconds RecurrenceSet::Cursor::State::lowerBound() {
    auto bound = farFuture;
    for (const auto& source : sources) {
        const auto at = source.instant(localTo, to);
        if (!at) continue;
        if (!source.isRule() || !set.clock_.zone) {
            bound = std::min(bound, *at);
            continue;
        }
        if (!offsetsAt || *at < *offsetsAt || *at > *offsetsAt + largestOffset) {
            offsetsAt = *at;
            offsets = set.clock_.offsetsAround(*at);
        }
        const sys_seconds wallClock{source.local().time_since_epoch()};
        bound = std::min({bound, *at, wallClock - offsets.highest});
    }
    return std::max(bound, from);
}

RecurrenceSet::Cursor::Cursor(const RecurrenceSet& set, sys_seconds from, sys_seconds to)
    : state_(std::make_unique<State>(set, from, to)) {}
RecurrenceSet::Cursor::Cursor(Cursor&&) noexcept = default;
RecurrenceSet::Cursor& RecurrenceSet::Cursor::operator=(Cursor&&) noexcept = default;
RecurrenceSet::Cursor::~Cursor() = default;

bool RecurrenceSet::Cursor::next(SetInstance& into) {
    bool excluded = false;
    while (state_->nextCandidate(into, excluded))
        if (!excluded) return true;
    return false;
}

sys_seconds RecurrenceSet::Cursor::lowerBound() {
    return state_->lowerBound();
}

template <class Visit>
void RecurrenceSet::forEachCandidateBetween(sys_seconds from, sys_seconds to,
                                            const Visit& visit) const {
    Cursor::State state(*this, from, to);
    SetInstance instance;
    bool excluded = false;
    while (state.nextCandidate(instance, excluded))
        visit(instance, excluded);
}

} // namespace morvik::detail
