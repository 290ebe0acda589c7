// Time zones from any text: the input is read as a calendar, each VTIMEZONE becomes a zone or is
// refused with a reason, and every zone and every TZID the resolver finds answers periods,
// offsets and wall-clock instants around its changes. Periods must hold the instant asked for;
// anything that crashes, hangs or breaks that aborts the run.
#include <morvik/morvik.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace std::chrono;

void checkZone(const LXICalendarTimeZone& zone) {
    const sys_seconds probes[] = {sys_days{1601y / January / 1}, sys_days{1970y / June / 1},
                                  sys_days{2024y / March / 31}, sys_days{2300y / October / 1},
                                  sys_days{9999y / December / 31}};
    for (const auto probe : probes) {
        auto period = zone.periodAt(probe);
        if (!(period.begin <= probe && probe < period.end)) {
            std::fprintf(stderr, "period does not hold its instant\n");
            std::abort();
        }
        // A few changes on from each probe, and the wall-clock times at each.
        for (int i = 0; i < 4 && period.end != sys_seconds::max(); ++i) {
            const auto local = zone.localTimeOfInstant(period.end);
            for (const minutes shift : {minutes{-120}, minutes{0}, minutes{30}, minutes{120}}) {
                (void)zone.instantOfLocalTime(local + shift);
                (void)zone.kindOfLocalTime(local + shift);
            }
            const auto next = zone.periodAt(period.end);
            if (!(next.begin <= period.end && period.end < next.end)) {
                std::fprintf(stderr, "period does not hold its instant\n");
                std::abort();
            }
            period = next;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto document = LXICalendar::initWithString(text);
    if (!document->objects()) return 0;
    for (const auto& object : *document->objects()) {
        if (!object) continue;
        for (const auto& component : object->timezones()) {
            LXICalendarFault fault;
            if (const auto zone = LXICalendarTimeZone::timeZoneWithComponent(component, &fault))
                checkZone(*zone);
            else if (fault.reason.empty()) {
                std::fprintf(stderr, "a refused VTIMEZONE without a reason\n");
                std::abort();
            }
        }
        const LXICalendarTimeZoneResolver resolver(object);
        for (const auto& event : object->events()) {
            (void)resolver.startInstant(*event);
            (void)resolver.endInstant(*event);
            if (const auto start = event->startDateTime(); start && start->isZoned())
                if (const auto zone = resolver.timeZoneForTZID(start->timeZoneID()))
                    checkZone(*zone);
        }
    }
    return 0;
}
