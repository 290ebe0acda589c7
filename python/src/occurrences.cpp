// Occurrences for Python: the instances of a document's or a component's events and to-dos in a
// window, computed without the GIL.
#include "bindings.hpp"

namespace morvik::python {

namespace {

using namespace std::chrono;

// The context supplies the zones that a TZID in the value may name, which instantOrNone has no
// need of.
py::object valueOrNone(const std::optional<LXICalendarDateTime>& value, const Context& context) {
    return value ? toPython(*value, context) : py::none();
}

py::object instantOrNone(const std::optional<sys_seconds>& instant) {
    return instant ? utcDateTime(*instant) : py::none();
}

// The getters convert on each access and keep nothing, so reading a value twice builds two Python
// objects.
void bindOccurrence(py::module_& module) {
    py::class_<Occurrence>(
        module, "Occurrence",
        "One occurrence of an event or to-do. `component` is the component whose properties it "
        "has (the override that replaces the instance, or the master); `start` and `end` are in "
        "the form they are written in (a date for an all-day event, a datetime with the zone of "
        "its TZID, naive for floating times); `start_utc` and `end_utc` the instants in UTC "
        "(floating times read in the zone the query named); `recurrence_id` the original start "
        "of the instance, None for a component that does not recur.")
        .def_property_readonly("component", &Occurrence::component)
        .def_property_readonly("start",
                               [](const Occurrence& self) {
                                   // context() returns a temporary shared pointer. It lives until
                                   // the end of the full expression, so the context outlasts the
                                   // conversion that borrows it.
                                   return valueOrNone(self.occurrence.start, *self.context());
                               })
        .def_property_readonly("end",
                               [](const Occurrence& self) {
                                   return valueOrNone(self.occurrence.end, *self.context());
                               })
        .def_property_readonly(
            "start_utc",
            [](const Occurrence& self) { return instantOrNone(self.occurrence.startInstant); })
        .def_property_readonly(
            "end_utc",
            [](const Occurrence& self) { return instantOrNone(self.occurrence.endInstant); })
        .def_property_readonly("recurrence_id",
                               [](const Occurrence& self) {
                                   return valueOrNone(self.occurrence.recurrenceID,
                                                      *self.context());
                               })
        .def_property_readonly(
            "all_day",
            [](const Occurrence& self) {
                // An occurrence without a start gives False, not None.
                return self.occurrence.start && self.occurrence.start->isDate();
            },
            "True when the occurrence starts on a date, not at a time.")
        .def("__repr__", [](const Occurrence& self) {
            const auto& start = self.occurrence.start;
            return "<morvik.Occurrence " + self.occurrence.component->type().value_or("") + " " +
                   (start ? start->description() : std::string("(no start)")) + ">";
        });
}

// A lazy walk over occurrences for Python: it keeps the document it reads alive, gives each
// occurrence as Python asks for it, and tells the position of the last one, from which a later
// walk over the same calendar text resumes.
class OccurrenceIterator {
public:
    // The finder takes a share of the document, while the stream is only moved in. The iterator
    // can therefore outlive the Python variable that held the document.
    OccurrenceIterator(const std::shared_ptr<Document>& document,
                       LXICalendarOccurrenceStream stream)
        : stream_(std::move(stream)), contexts_(std::make_shared<ContextFinder>(document)) {}

    py::object next() {
        std::optional<LXICalendarOccurrence> occurrence;
        {
            // Finding the next occurrence may take long, so other Python threads run meanwhile.
            // The block closes before the lines below, which raise a Python exception or build a
            // Python object and need the GIL again.
            py::gil_scoped_release release;
            occurrence = stream_.next();
        }
        if (!occurrence) throw py::stop_iteration();
        return py::cast(Occurrence{std::move(*occurrence), contexts_});
    }

    std::optional<LXICalendarOccurrencePosition> position() const { return stream_.position(); }

private:
    LXICalendarOccurrenceStream stream_;
    ContextFinderPtr contexts_; // keeps the document the stream reads alive
};

// The bounds of time a window without one runs to.
constexpr sys_seconds firstInstant = sys_days{year{1} / 1 / 1};
// Since a window leaves out its end, this bound takes in the whole of year 9999.
constexpr sys_seconds lastInstant = sys_days{year{10000} / 1 / 1};

// None means an open side of the window; anything else must read as an instant, or
// instantFromPython throws.
sys_seconds instantOr(py::handle value, sys_seconds fallback) {
    return value.is_none() ? fallback : instantFromPython(value);
}

// None starts the walk at its beginning. A value that is not a Position fails in the cast.
std::optional<LXICalendarOccurrencePosition> positionOf(py::handle value) {
    if (value.is_none()) return std::nullopt;
    return value.cast<LXICalendarOccurrencePosition>();
}

} // namespace

// Both bounds are converted as given, without the open-sided defaults the streams use. It reads
// Python objects, so callers hold the GIL and call it before they release it.
LXICalendarOccurrenceWindow windowFromPython(py::handle start, py::handle end, py::handle zone,
                                             bool strict) {
    return LXICalendarOccurrenceWindow{instantFromPython(start), instantFromPython(end),
                                       zoneFromPython(zone), readingOf(strict)};
}

// Tries the cheap answers first: a fixed context, then the only object of the document, and only
// then the table. The table maps each direct child of an object to that object's index.
ContextPtr ContextFinder::contextOf(const LXICalendarComponent* component) {
    // A finder made from a context has no document, and this test keeps it from being
    // dereferenced.
    if (!document_) return fixed_;
    const auto& objects = *document_->node->objects();
    // Occurrences come from the objects' own components: with one object, that one's.
    if (objects.size() == 1 && objects[0]) return document_->contextOf(0);
    // Filled once per finder, so it describes the tree as it stood at the first question that
    // needed it. The flag, rather than an empty map, marks it as done, or a document without
    // components would be walked again each time.
    if (!mapped_) {
        for (std::size_t index = 0; index < objects.size(); ++index)
            if (objects[index] && objects[index]->components())
                for (const auto& child : *objects[index]->components())
                    objectOf_.emplace(child.get(), index);
        mapped_ = true;
    }
    const auto found = objectOf_.find(component);
    if (found != objectOf_.end()) return document_->contextOf(found->second);
    // Without an object there are no VTIMEZONEs to consult, but the lines are still passed on so
    // that properties can be traced to the text. It is kept in fixed_ for later questions, which
    // cannot confuse the two kinds of finder because document_ is tested first.
    if (!fixed_) fixed_ = std::make_shared<Context>(nullptr, document_->lines);
    return fixed_;
}

// The cast drops const without copying, so the handle refers to the node in the tree itself.
Component Occurrence::component() const {
    return Component{std::const_pointer_cast<LXICalendarComponent>(occurrence.component),
                     context()};
}

void bindOccurrences(py::module_& module) {
    bindOccurrence(module);
    py::class_<LXICalendarOccurrencePosition>(
        module, "Position",
        "Where a walk over occurrences stood: give it as `after` to a later walk over the same "
        "calendar text to go on from there. It pickles, so it may be kept between requests.")
        .def(py::pickle(
            [](const LXICalendarOccurrencePosition& position) {
                // The order of these six fields is the pickled format, and the function below
                // reads them back by index, so the two must change together. Times are stored as
                // whole seconds since 1970, and an absent start as None.
                return py::make_tuple(
                    position.start ? py::cast(position.start->time_since_epoch().count())
                                   : py::none(),
                    textToPython(position.uid), textToPython(position.summary), position.series,
                    position.kind, position.instance.time_since_epoch().count());
            },
            [](const py::tuple& state) {
                LXICalendarOccurrencePosition position;
                // None leaves the start absent, which keeps it distinct from 0, the first instant
                // of 1970.
                if (!state[0].is_none())
                    position.start = sys_seconds{seconds{state[0].cast<std::int64_t>()}};
                // textFromPython undoes textToPython, so bytes that are not UTF-8 survive the
                // round trip and the position compares as it did before.
                position.uid = textFromPython(state[1]);
                position.summary = textFromPython(state[2]);
                position.series = state[3].cast<std::uint64_t>();
                position.kind = state[4].cast<std::int32_t>();
                position.instance = sys_seconds{seconds{state[5].cast<std::int64_t>()}};
                return position;
            }));
    py::class_<OccurrenceIterator>(module, "OccurrenceIterator",
                                   "Occurrences made one at a time as they are asked for.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &OccurrenceIterator::next)
        .def_property_readonly("position", &OccurrenceIterator::position,
                               "The position of the occurrence given last; None before the first.");
    module.def(
        "_stream_window",
        [](const std::shared_ptr<Document>& document, py::handle start, py::handle end,
           py::handle zone, py::handle after, bool strict) {
            // A side given as None opens to the start of year 1 or to the end of year 9999. The
            // conversions run here with the GIL held; the search itself goes on in each call of
            // next().
            const LXICalendarOccurrenceWindow window{instantOr(start, firstInstant),
                                                     instantOr(end, lastInstant),
                                                     zoneFromPython(zone), readingOf(strict)};
            // The stream is given the document's tree by reference, and the iterator receives the
            // document as well, because it is what keeps that tree alive between calls.
            return OccurrenceIterator(
                document, LXICalendarOccurrenceStream::inWindow(*document->node, window, nullptr,
                                                                positionOf(after)));
        },
        py::arg("document"), py::arg("start"), py::arg("end"), py::arg("zone"), py::arg("after"),
        py::arg("strict") = false);
    // Takes a start but no end, so a rule that never ends can give occurrences for as long as
    // Python asks; the caller decides when to stop.
    module.def(
        "_stream_from",
        [](const std::shared_ptr<Document>& document, py::handle start, py::handle zone,
           py::handle after, bool strict) {
            return OccurrenceIterator(
                document, LXICalendarOccurrenceStream::startingFrom(
                              {document->node.get()}, instantOr(start, firstInstant),
                              zoneFromPython(zone), nullptr, positionOf(after), readingOf(strict)));
        },
        py::arg("document"), py::arg("start"), py::arg("zone"), py::arg("after"),
        py::arg("strict") = false);
    // The counterpart of _stream_from: here None falls back to the upper bound of time, not the
    // lower one.
    module.def(
        "_stream_before",
        [](const std::shared_ptr<Document>& document, py::handle before, py::handle zone,
           py::handle after, bool strict) {
            return OccurrenceIterator(
                document, LXICalendarOccurrenceStream::startingBefore(
                              {document->node.get()}, instantOr(before, lastInstant),
                              zoneFromPython(zone), nullptr, positionOf(after), readingOf(strict)));
        },
        py::arg("document"), py::arg("before"), py::arg("zone"), py::arg("after"),
        py::arg("strict") = false);
    // The result's shape depends on with_faults: a plain list without it, a pair of the list and
    // the faulty components with it.
    module.def(
        "_document_occurrences",
        [](const std::shared_ptr<Document>& document, py::handle start, py::handle end,
           py::handle zone, bool withFaults, bool strict) -> py::object {
            const auto window = windowFromPython(start, end, zone, strict);
            std::vector<LXICalendarOccurrence> found;
            LXICalendarFaults faults;
            {
                // The search writes only to the C++ vectors declared above, which is what allows
                // it to run without the GIL.
                py::gil_scoped_release release;
                found = LXICalendarOccurrences::occurrencesOfDocument(
                    *document->node, window, withFaults ? &faults : nullptr);
            }
            // Shared by the occurrences and the faulty components, so both find their contexts
            // through the same table.
            const auto contexts = std::make_shared<ContextFinder>(document);
            auto list = heldList<Occurrence>(std::move(found), contexts);
            // Faults were not collected in this case, as the search was given a null pointer for
            // them.
            if (!withFaults) return py::object(list);
            py::list faulty;
            // A fault that names no component is left out, and a component with several faults
            // appears once for each.
            for (const auto& fault : faults)
                if (fault.component)
                    faulty.append(
                        Component{std::const_pointer_cast<LXICalendarComponent>(fault.component),
                                  contexts->contextOf(fault.component.get())});
            return py::make_tuple(list, faulty);
        },
        py::arg("document"), py::arg("start"), py::arg("end"), py::arg("zone") = py::none(),
        py::arg("with_faults") = false, py::arg("strict") = false);
    module.def(
        "_busy_periods",
        [](const std::shared_ptr<Document>& document, py::handle start, py::handle end,
           py::handle zone, bool strict) {
            const auto window = windowFromPython(start, end, zone, strict);
            std::vector<LXICalendarBusyPeriod> periods;
            {
                py::gil_scoped_release release;
                periods = LXICalendarFreeBusy::busyPeriods({document->node.get()}, window);
            }
            // Indexed by the numeric value of the period's type, so the order must follow that
            // enumeration: a type of 2 gives BUSY-TENTATIVE. A new type needs its name added here.
            constexpr const char* names[] = {"BUSY", "BUSY-UNAVAILABLE", "BUSY-TENTATIVE"};
            py::list list;
            for (const auto& period : periods)
                list.append(py::make_tuple(utcDateTime(period.start), utcDateTime(period.end),
                                           names[static_cast<int>(period.type)]));
            return list;
        },
        py::arg("document"), py::arg("start"), py::arg("end"), py::arg("zone") = py::none(),
        py::arg("strict") = false);
    module.def(
        "_component_occurrences",
        [](const Component& component, py::handle start, py::handle end, py::handle zone,
           bool strict) {
            const auto window = windowFromPython(start, end, zone, strict);
            // Gathered with the GIL held and stored as shared pointers, so the overrides stay
            // alive through the search below.
            std::vector<std::shared_ptr<const LXICalendarComponent>> overrides;
            // The overrides of a component in a calendar: the object's components of its type
            // and UID with a RECURRENCE-ID.
            const auto& object = component.context->object();
            // Without a UID nothing ties an override to its master, so the search for siblings is
            // skipped and the component is expanded alone.
            const auto uid = component.node->UID();
            // The object may be null for a component outside a calendar. It may also be the
            // component itself, whose children are then not taken for siblings.
            if (object && object.get() != component.node.get() && object->components() && uid)
                for (const auto& sibling : *object->components())
                    if (sibling && sibling != component.node &&
                        sibling->type() == component.node->type() && sibling->UID() == uid &&
                        sibling->hasPropertyForName("RECURRENCE-ID"))
                        overrides.push_back(sibling);
            // The context's resolver reads as shown; a strict one is made for the call.
            auto resolver = component.context->resolver();
            // The new resolver replaces only the local pointer; the one cached in the context
            // stays as it is for other callers.
            if (strict)
                resolver = std::make_shared<const LXICalendarTimeZoneResolver>(
                    object, LXICalendarReading::strict);
            std::vector<LXICalendarOccurrence> found;
            {
                // `resolver` and `overrides` are declared outside this block, so what the search
                // borrows outlives it.
                py::gil_scoped_release release;
                found = LXICalendarOccurrences::occurrencesOfComponent(component.node, overrides,
                                                                       *resolver, window);
            }
            // The overrides come from the same object as the component, so one fixed context is
            // right for every result and no table is needed.
            return heldList<Occurrence>(std::move(found),
                                        std::make_shared<ContextFinder>(component.context));
        },
        py::arg("component"), py::arg("start"), py::arg("end"), py::arg("zone") = py::none(),
        py::arg("strict") = false);
}

} // namespace morvik::python
