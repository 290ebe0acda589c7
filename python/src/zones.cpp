// Zones for Python: the system's zones as zoneinfo.ZoneInfo, the zones a calendar defines as
// morvik.VTimeZone (a tzinfo that asks Morvik's zone), names nothing defines as
// morvik.UnresolvedZone.
#include "bindings.hpp"

#include <unordered_map>

namespace morvik::python {

namespace {

using namespace std::chrono;
using Zone = std::shared_ptr<const LXICalendarTimeZone>;
// pybind11 holds the zone through a pointer to non-const; the zone itself is immutable.
using HeldZone = std::shared_ptr<LXICalendarTimeZone>;

HeldZone held(const Zone& zone) {
    return std::const_pointer_cast<LXICalendarTimeZone>(zone);
}

py::module_ zonesModule() {
    static const py::handle module = py::module_::import("morvik.zones").release();
    return py::reinterpret_borrow<py::module_>(module);
}

// The zoneinfo.ZoneInfo of a zone of the system's database, made once per name (the GIL guards
// the table); None when Python's zoneinfo does not know the name.
py::object zoneInfoNamed(const std::string& name) {
    static std::unordered_map<std::string, py::handle> zones;
    const auto found = zones.find(name);
    if (found != zones.end()) return py::reinterpret_borrow<py::object>(found->second);
    py::object zone = py::none();
    try {
        zone = py::module_::import("zoneinfo").attr("ZoneInfo")(name);
    } catch (const py::error_already_set&) {
    }
    zones.emplace(name, zone.inc_ref());
    return zone;
}

// The stretch of a zone a wall-clock time is read in, as PEP 495 asks for it: fold 0 is the time
// RFC 5545 reads (in a gap the offset before it, of a repeated time the first), fold 1 the other.
LXICalendarTimeZonePeriod periodOfLocalTime(const LXICalendarTimeZone& zone, std::int64_t local,
                                            int fold) {
    const local_seconds time{seconds{local}};
    const auto first = zone.instantOfLocalTime(time);
    const auto period = zone.periodAt(first);
    switch (zone.kindOfLocalTime(time)) {
    case LXICalendarLocalTimeKind::unique:
        return period;
    case LXICalendarLocalTimeKind::skipped:
        return fold == 0 ? zone.periodAt(period.begin - seconds{1}) : period;
    case LXICalendarLocalTimeKind::repeated:
        return fold == 0 ? period : zone.periodAt(period.end);
    }
    return period;
}

// The wall-clock time of an instant and its fold (1 for the second showing of a repeated time).
py::tuple localTimeOfInstant(const LXICalendarTimeZone& zone, std::int64_t instant) {
    const sys_seconds time{seconds{instant}};
    const auto local = zone.localTimeOfInstant(time);
    const bool second = zone.kindOfLocalTime(local) == LXICalendarLocalTimeKind::repeated &&
                        zone.instantOfLocalTime(local) != time;
    return py::make_tuple(local.time_since_epoch().count(), second ? 1 : 0);
}

} // namespace

py::object tzinfoOf(const Zone& zone, LXICalendarTimeZoneSource source, const std::string& tzid) {
    if (!zone) return zonesModule().attr("UnresolvedZone")(tzid);
    if (source != LXICalendarTimeZoneSource::vtimezone) {
        // A zone of the system's database: Python's own zoneinfo reads the same database.
        if (auto found = zoneInfoNamed(zone->name()); !found.is_none()) return found;
    }
    return zonesModule().attr("VTimeZone")(py::cast(held(zone)), tzid);
}

Zone zoneFromPython(py::handle value) {
    if (value.is_none()) return nullptr;
    if (py::isinstance<py::str>(value)) {
        auto zone = LXICalendarTimeZone::timeZoneWithName(value.cast<std::string>());
        if (!zone) throw py::value_error("no time zone of that name: " + value.cast<std::string>());
        return zone;
    }
    if (py::hasattr(value, "_zone")) return value.attr("_zone").cast<HeldZone>();
    if (py::hasattr(value, "key")) return zoneFromPython(value.attr("key"));
    const auto datetime = py::module_::import("datetime");
    if (value.is(datetime.attr("timezone").attr("utc")))
        return LXICalendarTimeZone::timeZoneWithName("UTC");
    throw py::type_error("a zone is a name, a zoneinfo.ZoneInfo or a morvik.VTimeZone");
}

void bindZones(py::module_& module) {
    py::class_<LXICalendarTimeZone, HeldZone>(
        module, "TimeZone", "One time zone of Morvik (the system's or a VTIMEZONE's).")
        .def_static(
            "named",
            [](const std::string& name) {
                return held(LXICalendarTimeZone::timeZoneWithName(name));
            },
            py::arg("name"),
            "The zone of the system's database of that name; None when there is none.")
        .def_static("names", &LXICalendarTimeZone::systemTimeZoneNames,
                    "Every zone name of the system's database, sorted.")
        .def_property_readonly("name", &LXICalendarTimeZone::name)
        .def(
            "offset_at",
            [](const LXICalendarTimeZone& zone, std::int64_t instant) {
                return zone.offsetAt(sys_seconds{seconds{instant}}).count();
            },
            py::arg("instant"),
            "The offset from UTC in seconds at an instant (seconds since 1970).")
        .def(
            "abbreviation_at",
            [](const LXICalendarTimeZone& zone, std::int64_t instant) {
                return zone.abbreviationAt(sys_seconds{seconds{instant}});
            },
            py::arg("instant"))
        .def(
            "is_daylight_at",
            [](const LXICalendarTimeZone& zone, std::int64_t instant) {
                return zone.periodAt(sys_seconds{seconds{instant}}).daylight;
            },
            py::arg("instant"))
        .def(
            "period_of_local_time",
            [](const LXICalendarTimeZone& zone, std::int64_t local, int fold) {
                const auto period = periodOfLocalTime(zone, local, fold);
                return py::make_tuple(period.offset.count(), period.abbreviation, period.daylight);
            },
            py::arg("local"), py::arg("fold") = 0,
            "The offset in seconds, abbreviation and daylight flag a wall-clock time (seconds "
            "since "
            "1970-01-01 00:00 on the wall clock) is read with; fold as datetime.fold.")
        .def(
            "local_time_of_instant",
            [](const LXICalendarTimeZone& zone, std::int64_t instant) {
                return localTimeOfInstant(zone, instant);
            },
            py::arg("instant"), "The wall-clock time of an instant and its fold.");
}

} // namespace morvik::python
