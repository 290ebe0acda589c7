/*
 * Keeps a recurrence engine inside the object's own bytes and passes each public call on to it, so
 * that the header needs no engine definition and the wrapper itself allocates nothing for it. The
 * constructors build the engine in `engine_`, every later call reaches it through `engine()`, and
 * the destructor ends it. The compiled rule, the iterator and the UNTIL bound all live in that
 * engine, so stepping, seeking and resetting act on shared state.
 */
#include <morvik/LXICalendarRecurrence.hpp>

#include "recurrence/RecurrenceEngine.hpp"
#include "recurrence/RecurrenceSeek.hpp"

#include <memory>
#include <type_traits>

using morvik::detail::RecurrenceEngine;

static_assert(sizeof(RecurrenceEngine) <= sizeof(LXICalendarRecurrence),
              "the engine must fit the room LXICalendarRecurrence keeps for it");
static_assert(alignof(RecurrenceEngine) <= 8);
// Moving an iterator (as a vector of them growing does) must neither throw nor allocate.
static_assert(std::is_nothrow_move_constructible_v<RecurrenceEngine>);

LXICalendarRecurrence::LXICalendarRecurrence(const LXICalendarRecurrenceRule& rule,
                                             std::chrono::local_seconds start, bool startIsDate) {
    // `engine()` may not be used before this line, as no engine exists in the bytes yet.
    std::construct_at(reinterpret_cast<RecurrenceEngine*>(engine_), rule,
                      start.time_since_epoch().count(), startIsDate);
}

LXICalendarRecurrence::LXICalendarRecurrence(const LXICalendarRecurrence& other) {
    std::construct_at(reinterpret_cast<RecurrenceEngine*>(engine_), other.engine());
}

// The source keeps a moved-from engine, which its own destructor still destroys.
LXICalendarRecurrence::LXICalendarRecurrence(LXICalendarRecurrence&& other) noexcept {
    std::construct_at(reinterpret_cast<RecurrenceEngine*>(engine_), std::move(other.engine()));
}

LXICalendarRecurrence& LXICalendarRecurrence::operator=(const LXICalendarRecurrence& other) {
    if (this != &other) engine() = other.engine();
    return *this;
}

LXICalendarRecurrence& LXICalendarRecurrence::operator=(LXICalendarRecurrence&& other) noexcept {
    if (this != &other) engine() = std::move(other.engine());
    return *this;
}

LXICalendarRecurrence::~LXICalendarRecurrence() {
    std::destroy_at(&engine());
}

// `std::launder` is needed because `engine_` is declared as raw storage, not as the engine built
// in it.
RecurrenceEngine& LXICalendarRecurrence::engine() {
    return *std::launder(reinterpret_cast<RecurrenceEngine*>(engine_));
}

const RecurrenceEngine& LXICalendarRecurrence::engine() const {
    return *std::launder(reinterpret_cast<const RecurrenceEngine*>(engine_));
}

void LXICalendarRecurrence::setUntilOffset(std::chrono::seconds offset) {
    engine().until.offset = offset;
    // Drops a function set earlier, so the later of the two setters counts here;
    // `setInstantOfLocalTime` leaves the offset stored.
    engine().until.instantOfLocalTime = nullptr;
}

void LXICalendarRecurrence::setInstantOfLocalTime(InstantOfLocalTime instant) {
    engine().until.instantOfLocalTime = std::move(instant);
}

std::optional<std::chrono::local_seconds> LXICalendarRecurrence::next() {
    auto& e = engine();
    return e.iterator.next(e.rule(), e.until);
}

std::optional<std::chrono::local_seconds>
LXICalendarRecurrence::firstAtOrAfter(std::chrono::local_seconds time) {
    // Qualified because the member of the same name would hide the free function.
    return morvik::detail::firstAtOrAfter(engine(), time);
}

std::optional<std::chrono::local_seconds>
LXICalendarRecurrence::lastAtOrBefore(std::chrono::local_seconds time) {
    return morvik::detail::lastAtOrBefore(engine(), time);
}

void LXICalendarRecurrence::reset() {
    // Only the iterator is given the rule to start over; the UNTIL settings are not touched here.
    engine().iterator.reset(engine().rule());
}

std::chrono::local_seconds LXICalendarRecurrence::start() const {
    return std::chrono::local_seconds{std::chrono::seconds{engine().rule().start}};
}

bool LXICalendarRecurrence::startIsDate() const {
    return engine().rule().startIsDate;
}
