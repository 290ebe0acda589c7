// Alarms for Python: when the VALARMs of a document's events, to-dos and journal entries fire in a
// window, computed without the GIL.
#include "bindings.hpp"

namespace morvik::python {

namespace {

// One firing as Python holds it: Morvik's, with where its holder's context is found.
struct Alarm {
    LXICalendarAlarmOccurrence firing;
    ContextFinderPtr contexts;

    // Asks for the component that holds the alarm, not for the alarm: the finder's table lists
    // only the direct children of calendar objects, and a VALARM lies one level deeper.
    ContextPtr context() const { return contexts->contextOf(firing.occurrence.component.get()); }
};

} // namespace

void bindAlarms(py::module_& module) {
    py::class_<Alarm>(
        module, "Alarm",
        "One firing of a VALARM. `alarm` is the VALARM component (its DESCRIPTION, ATTENDEE... "
        "are read there); `occurrence` the occurrence it belongs to, whose `component` holds the "
        "alarm (an override holds its own alarms in place of the master's; for an absolute "
        "trigger, the holder's first instance); `trigger` the instant it fires, an aware "
        "datetime in UTC; `repetition` 0 for the trigger itself, 1 to REPEAT for the "
        "repetitions DURATION apart.")
        .def_property_readonly(
            "alarm",
            [](const Alarm& self) {
                // Morvik hands out the alarm as const, while the Python handle holds a mutable
                // node. The cast shares the node instead of copying it, so Python sees the tree's
                // own VALARM.
                return Component{std::const_pointer_cast<LXICalendarComponent>(self.firing.alarm),
                                 self.context()};
            })
        .def_property_readonly("occurrence",
                               [](const Alarm& self) {
                                   // Each access makes a new handle with a copy of the occurrence;
                                   // the finder is shared, so its table is not built again.
                                   return Occurrence{self.firing.occurrence, self.contexts};
                               })
        .def_property_readonly(
            "component",
            [](const Alarm& self) {
                return Occurrence{self.firing.occurrence, self.contexts}.component();
            },
            "The component that holds the alarm: `occurrence.component`.")
        .def_property_readonly(
            "action", [](const Alarm& self) { return optionalTextToPython(self.firing.action); },
            "ACTION as written (AUDIO, DISPLAY, EMAIL...); None when there is none.")
        .def_property_readonly("trigger",
                               [](const Alarm& self) { return utcDateTime(self.firing.trigger); })
        .def_property_readonly("repetition",
                               [](const Alarm& self) { return self.firing.repetition; })
        .def_property_readonly(
            "uid", [](const Alarm& self) { return optionalTextToPython(self.firing.uid); },
            "The alarm's own UID; None when it has none.")
        .def_property_readonly(
            "snoozes", [](const Alarm& self) { return optionalTextToPython(self.firing.snoozes); },
            "For a snoozed alarm, the UID of the alarm it snoozes (RELATED-TO;RELTYPE=SNOOZE); "
            "None otherwise.")
        .def("__repr__", [](const Alarm& self) {
            // The UTC value may be absent for the instant, in which case the text ends without a
            // time.
            const auto trigger = LXICalendarDateTime::utc(self.firing.trigger);
            return "<morvik.Alarm " + self.firing.action.value_or("(no action)") + " " +
                   (trigger ? trigger->description() : std::string()) + ">";
        });
    module.def(
        "_document_alarms",
        [](const std::shared_ptr<Document>& document, py::handle start, py::handle end,
           py::handle zone, bool strict) {
            // Reads Python objects, so it has to run before the GIL is released below.
            const auto window = windowFromPython(start, end, zone, strict);
            std::vector<LXICalendarAlarmOccurrence> found;
            {
                // The inner block ends the release before any Python object is made: `found` is
                // plain C++ data, and heldList needs the GIL. The shared pointer in the argument
                // keeps the document alive meanwhile.
                py::gil_scoped_release release;
                found = LXICalendarAlarms::alarmsOfDocument(*document->node, window);
            }
            // One finder serves all firings of the query, so whatever table it needs is made at
            // most once.
            return heldList<Alarm>(std::move(found), std::make_shared<ContextFinder>(document));
        },
        py::arg("document"), py::arg("start"), py::arg("end"), py::arg("zone") = py::none(),
        py::arg("strict") = false);
}

} // namespace morvik::python
