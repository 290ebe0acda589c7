// One series read once for any number of windows: a master with its recurrence set, the length
// of its instances and its overrides; or a component that gives one occurrence at most (a to-do
// without DTSTART, an override without its master).
#pragma once

#include "occurrences/Overrides.hpp"
#include "occurrences/RecurrenceSet.hpp"
#include "occurrences/ThisAndFuture.hpp"
#include "values/CivilCalendar.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvik::detail {

// What the instances of one segment need beyond the set: how far its move takes them and how
// far they may reach beyond their start, so that a window reads only the instances it can hold.
struct SegmentReach {
    Segment segment;
    std::chrono::seconds moved;  // the governing override's change of start (0: the master's)
    std::chrono::seconds margin; // how far a move carried on the wall clock may differ from it
    std::chrono::seconds reach;  // how far an end may lie after its start

    // The instants of the set [from, to] whose instances the window can hold (with `after`, those
    // that can start at or after it), so that a far move costs nothing more; absent when none.
    struct Instants {
        std::chrono::sys_seconds from, to;
    };
    std::optional<Instants> instantsRead(const LXICalendarOccurrenceWindow& window, bool byStart,
                                         std::optional<std::chrono::sys_seconds> after) const;
};

class SeriesExpansion {
public:
    // The series of a component with DTSTART and its overrides (components of other UIDs are
    // passed over); absent, with a fault, when DTSTART does not read. Every fault of its values
    // goes to the expansion's faults now; `alone` receives the overrides whose RECURRENCE-ID does
    // not read, each a series of its own.
    static std::optional<SeriesExpansion>
    ofMaster(const std::shared_ptr<const LXICalendarComponent>& master,
             const LXICalendarDateTime& start, const Overrides& overrideComponents,
             const Expansion& expansion, Overrides& alone);
    // A to-do without DTSTART; absent, with a fault, when its DUE does not read.
    static std::optional<SeriesExpansion>
    ofUndatedTodo(const std::shared_ptr<const LXICalendarComponent>& todo,
                  const Expansion& expansion);
    // An override without a master, read.
    static SeriesExpansion ofOverride(Override read, const Expansion& expansion);
    // True when a master without overrides can have no occurrence in the expansion's window,
    // told from DTSTART without reading its other values: its set starts no earlier than DTSTART
    // less the largest change of offset, and without RDATE that lies after the window's end; with
    // neither RRULE nor RDATE its one instance also has no occurrence when it starts before the
    // window by more than its length can reach (which is read then). Asked only where no fault is
    // wanted: the faults of the values it leaves unread are not found.
    static bool cannotReachWindow(const std::shared_ptr<const LXICalendarComponent>& master,
                                  const LXICalendarDateTime& start, const Expansion& expansion);

    const std::shared_ptr<const LXICalendarComponent>& component() const { return component_; }
    // The set (nullptr for a series of one occurrence at most).
    const RecurrenceSet* set() const { return set_.get(); }
    // The overrides that replace instances, by their own starts: the i-th earliest and its
    // start's instant.
    std::size_t overrideCount() const { return overrides_.size(); }
    const Override& overrideByStart(std::size_t i) const {
        return overrides_[overridesByStart_[i]];
    }
    std::chrono::sys_seconds overrideStart(std::size_t i) const { return overrideStarts_[i]; }
    // The place of one of them in the order of their RECURRENCE-ID instants.
    std::size_t indexOf(const Override& read) const {
        return static_cast<std::size_t>(&read - overrides_.data());
    }
    const std::vector<Override>& overrides() const { return overrides_; }
    // The component of a series of one.
    bool isSingle() const { return !set_; }
    const std::optional<Override>& aloneOverride() const { return alone_; }
    const std::vector<SegmentReach>& segments() const { return segments_; }
    // At least as many as the occurrences the series has in the window, told without making any
    // (for a list reserved whole); absent where its set cannot tell (see instancesAtMost).
    std::optional<std::uint64_t> occurrencesAtMost(const LXICalendarOccurrenceWindow& window,
                                                   bool byStart) const;
    // No occurrence of the series starts before this.
    std::chrono::sys_seconds earliestStart() const { return earliestStart_; }

    // The occurrence of a series of one (absent outside the window).
    std::optional<LXICalendarOccurrence> singleOccurrence(const Expansion& expansion) const;
    // Where the occurrence of an instance of the set in the segment its governing override leads
    // (nullptr: the master's) starts and ends; false when an override replaces it or it lies
    // outside the window. Only the instants are made: an occurrence passed over costs no value.
    struct InstanceTimes {
        std::chrono::sys_seconds start, end;
    };
    bool timesOfInstance(const SetInstance& instance, const Override* governing,
                         const Expansion& expansion, InstanceTimes& times) const;
    // Makes that occurrence in `occurrence`, whose values it replaces (so that a reader's room is
    // reused), from the times timesOfInstance gave.
    void makeOccurrence(const SetInstance& instance, const Override* governing,
                        const Expansion& expansion, const InstanceTimes& times,
                        LXICalendarOccurrence& occurrence) const;

private:
    SeriesExpansion() = default;
    struct InstanceBasis;
    bool basisOf(const SetInstance& instance, const Override* governing, const Expansion& expansion,
                 InstanceBasis& basis) const;
    bool carriedBasis(const SetInstance& instance, const Override& governing,
                      const Expansion& expansion, InstanceBasis& basis) const;
    void readSegments(const Expansion& expansion);

    std::shared_ptr<const LXICalendarComponent> component_;
    std::optional<LXICalendarDateTime> start_;
    bool isTodo_ = false;
    std::unique_ptr<RecurrenceSet> set_;
    Length length_;
    std::vector<Override> overrides_; // in order of their RECURRENCE-ID instants
    std::vector<std::size_t> overridesByStart_;
    std::vector<std::chrono::sys_seconds> overrideStarts_;
    std::vector<SegmentReach> segments_;
    std::chrono::sys_seconds earliestStart_ = farPast;
    // A series of one: an undated to-do (with its end when it has DUE) or an override alone.
    std::optional<LXICalendarOccurrence> undated_;
    std::optional<Override> alone_;
};

} // namespace morvik::detail
