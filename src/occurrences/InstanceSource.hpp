// The sources a recurrence set merges: a rule's instances, or the set's RDATEs.
#pragma once

#include <morvik/LXICalendarRecurrence.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>

#include "occurrences/SeriesClock.hpp"
#include "occurrences/SetInstance.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace morvik::detail {

// Read by the set's merge alone, and included by its unit alone: the unnamed namespace gives the
// source internal linkage there, so that the merge's loop inlines it whole.
namespace {

// One source of instances in the merge: a rule's iterator, or the list of RDATEs.
class InstanceSource {
public:
    // A rule from its start, at the first instance at or after `from`; `clock` must outlive the
    // source.
    InstanceSource(const LXICalendarRecurrenceRule& rule, std::chrono::local_seconds start,
                   bool startIsDate, const SeriesClock& clock, std::chrono::local_seconds from)
        : recurrence_(std::in_place, rule, start, startIsDate), clock_(&clock) {
        // A pointer is small enough for std::function to hold without allocating.
        const SeriesClock* shared = &clock;
        recurrence_->setInstantOfLocalTime(
            [shared](std::chrono::local_seconds local) { return shared->instantOf(local); });
        setLocal(recurrence_->firstAtOrAfter(from));
    }
    // The RDATEs from the first at or after `from`.
    InstanceSource(const std::vector<DatedInstance>& dates, std::chrono::sys_seconds from)
        : dates_(&dates),
          date_(std::lower_bound(dates.begin(), dates.end(), from,
                                 [](const DatedInstance& instance, std::chrono::sys_seconds time) {
                                     return instance.instant < time;
                                 })) {}

    // The instant of the current instance, absent once the source is past `to`.
    std::optional<std::chrono::sys_seconds> instant(std::chrono::local_seconds localTo,
                                                    std::chrono::sys_seconds to) const {
        if (recurrence_) {
            if (!local_ || *local_ > localTo) return std::nullopt;
            return instant_;
        }
        if (date_ == dates_->end() || date_->instant > to) return std::nullopt;
        return date_->instant;
    }
    std::chrono::local_seconds local() const { return *local_; }
    bool isRule() const { return recurrence_.has_value(); }
    const DatedInstance& date() const { return *date_; }
    void advance() {
        if (recurrence_)
            setLocal(recurrence_->next());
        else
            ++date_;
    }

private:
    // The rule's current instance, whose instant is found once (it is asked for several times,
    // and in a zone it costs a look-up).
    void setLocal(std::optional<std::chrono::local_seconds> local) {
        local_ = local;
        if (local_) instant_ = clock_->instantOf(*local_);
    }

    std::optional<LXICalendarRecurrence> recurrence_;
    const SeriesClock* clock_ = nullptr; // the set's, which outlives every source
    std::optional<std::chrono::local_seconds> local_;
    std::chrono::sys_seconds instant_{};
    const std::vector<DatedInstance>* dates_ = nullptr;
    std::vector<DatedInstance>::const_iterator date_;
};

} // namespace

} // namespace morvik::detail
