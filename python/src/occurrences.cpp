// Occurrences for Python: the instances of a document's or a component's events and to-dos in a
// window, computed without the GIL.
#include "bindings.hpp"

namespace morvik::python {

namespace {

using namespace std::chrono;

struct Occurrence {
    Component component;
    std::optional<LXICalendarDateTime> start, end, recurrenceID;
    std::optional<sys_seconds> startInstant, endInstant;
};

py::object valueOrNone(const std::optional<LXICalendarDateTime>& value, const Context& context) {
    return value ? toPython(*value, context) : py::none();
}

py::object instantOrNone(const std::optional<sys_seconds>& instant) {
    return instant ? utcDateTime(*instant) : py::none();
}

LXICalendarOccurrenceWindow windowOf(py::handle start, py::handle end, py::handle zone) {
    return LXICalendarOccurrenceWindow{instantFromPython(start), instantFromPython(end),
                                       zoneFromPython(zone)};
}

// The Python occurrences of Morvik's, each with its component in the context it was found in.
py::list occurrencesOf(std::vector<LXICalendarOccurrence> found,
                       const std::function<ContextPtr(const LXICalendarComponent*)>& contextOf) {
    py::list list;
    const auto occurrenceClass = py::module_::import("morvik.values").attr("Occurrence");
    for (auto& occurrence : found) {
        const auto context = contextOf(occurrence.component.get());
        const auto node = std::const_pointer_cast<LXICalendarComponent>(occurrence.component);
        list.append(occurrenceClass(
            Component{node, context}, valueOrNone(occurrence.start, *context),
            valueOrNone(occurrence.end, *context), instantOrNone(occurrence.startInstant),
            instantOrNone(occurrence.endInstant), valueOrNone(occurrence.recurrenceID, *context)));
    }
    return list;
}

} // namespace

void bindOccurrences(py::module_& module) {
    module.def(
        "_document_occurrences",
        [](Document& document, py::handle start, py::handle end, py::handle zone,
           bool withFaults) -> py::object {
            const auto window = windowOf(start, end, zone);
            std::vector<LXICalendarOccurrence> found;
            LXICalendarFaults faults;
            {
                py::gil_scoped_release release;
                found = LXICalendarOccurrences::occurrencesOfDocument(
                    *document.node, window, withFaults ? &faults : nullptr);
            }
            // Each occurrence's component lies in one of the document's objects: find which, once
            // per component, so that its values read in that object's zones.
            std::unordered_map<const LXICalendarComponent*, ContextPtr> contexts;
            const auto& objects = *document.node->objects();
            for (std::size_t index = 0; index < objects.size(); ++index) {
                if (!objects[index] || !objects[index]->components()) continue;
                for (const auto& child : *objects[index]->components())
                    contexts.emplace(child.get(), document.contextOf(index));
            }
            const auto fallback = std::make_shared<Context>(nullptr, document.lines);
            const auto contextOf = [&](const LXICalendarComponent* component) {
                const auto context = contexts.find(component);
                return context == contexts.end() ? fallback : context->second;
            };
            auto list = occurrencesOf(std::move(found), contextOf);
            if (!withFaults) return py::object(list);
            py::list faulty;
            for (const auto& fault : faults)
                if (fault.component)
                    faulty.append(
                        Component{std::const_pointer_cast<LXICalendarComponent>(fault.component),
                                  contextOf(fault.component.get())});
            return py::make_tuple(list, faulty);
        },
        py::arg("document"), py::arg("start"), py::arg("end"), py::arg("zone") = py::none(),
        py::arg("with_faults") = false);
    module.def("_component_occurrences", [](const Component& component, py::handle start,
                                            py::handle end, py::handle zone) {
        const auto window = windowOf(start, end, zone);
        std::vector<std::shared_ptr<const LXICalendarComponent>> overrides;
        // The overrides of a component in a calendar: the object's components of its type
        // and UID with a RECURRENCE-ID.
        const auto& object = component.context->object();
        const auto uid = component.node->UID();
        if (object && object.get() != component.node.get() && object->components() && uid)
            for (const auto& sibling : *object->components())
                if (sibling && sibling != component.node &&
                    sibling->type() == component.node->type() && sibling->UID() == uid &&
                    sibling->hasPropertyForName("RECURRENCE-ID"))
                    overrides.push_back(sibling);
        std::vector<LXICalendarOccurrence> found;
        {
            py::gil_scoped_release release;
            found = LXICalendarOccurrences::occurrencesOfComponent(
                component.node, overrides, *component.context->resolver(), window);
        }
        return occurrencesOf(std::move(found),
                             [&](const LXICalendarComponent*) { return component.context; });
    });
}

} // namespace morvik::python
