// What the units of the extension module share: the handles of the tree that Python holds, the
// context a node needs to read its times, and the conversions between Morvik's values and
// Python's.
#pragma once

#include <morvik/morvik.hpp>

#include <memory>
#include <mutex>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvik::python {

namespace py = pybind11;

// Where each property and component of a document was read, by its address, as the reader's
// table gives it: kept as one sorted array, a third of the table's memory, since the document
// holds it for as long as it lives.
class ReadLines {
public:
    ReadLines() = default;
    explicit ReadLines(const LXICalendarPropertyLines& table);
    // The line the node was read at; 0 when it was not read from text.
    std::uint64_t lineOf(const void* node) const;
    // The reader's table again, for the checks that take one.
    LXICalendarPropertyLines table() const;

private:
    std::vector<std::pair<const void*, std::uint64_t>> entries_;
};

// Where the nodes a caller reached from one calendar object come from: that object, whose
// VTIMEZONE components their TZIDs name, and the lines they were read at.
class Context {
public:
    Context(std::shared_ptr<const LXICalendarComponent> object,
            std::shared_ptr<const ReadLines> lines)
        : object_(std::move(object)), lines_(std::move(lines)) {}

    // A resolver for the object as it is now: made at the first question after an edit.
    std::shared_ptr<const LXICalendarTimeZoneResolver> resolver() const;
    // An edit through the package: the object's zones are read anew at the next question.
    void changed();
    // The line a property was read at; 0 when it was not read from text (or was made later).
    std::uint64_t lineOf(const LXICalendarProperty* property) const;
    const std::shared_ptr<const LXICalendarComponent>& object() const { return object_; }

private:
    std::shared_ptr<const LXICalendarComponent> object_;
    std::shared_ptr<const ReadLines> lines_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const LXICalendarTimeZoneResolver> resolver_;
};
using ContextPtr = std::shared_ptr<Context>;

struct Component {
    std::shared_ptr<LXICalendarComponent> node;
    ContextPtr context;
};

struct Property {
    std::shared_ptr<LXICalendarProperty> node;
    ContextPtr context;
};

// A document as Python holds it: the tree, what reading it found, and the line of each property.
struct Document {
    std::shared_ptr<LXICalendar> node;
    LXICalendarFaults faults;
    std::shared_ptr<const ReadLines> lines;
    std::vector<ContextPtr> contexts; // one per top-level object, made at the first question

    ContextPtr contextOf(std::size_t index) {
        const auto& objects = node->objects();
        if (contexts.size() != objects->size()) contexts.assign(objects->size(), nullptr);
        if (!contexts[index]) contexts[index] = std::make_shared<Context>((*objects)[index], lines);
        return contexts[index];
    }
};

// The context each component an occurrence names reads its values in: that of the document's
// object holding it. One per query; the table of components is made at the first question, and
// only for a document of several objects, so that a query whose occurrences are never looked
// into costs nothing for it. Asked with the GIL held.
// A finder made from one context gives that one for every component.
class ContextFinder {
public:
    explicit ContextFinder(std::shared_ptr<Document> document) : document_(std::move(document)) {}
    explicit ContextFinder(ContextPtr context) : fixed_(std::move(context)) {}
    // The context of a component of the document; for one outside its objects' own components
    // (a VALARM's), a context without an object.
    ContextPtr contextOf(const LXICalendarComponent* component);

private:
    std::shared_ptr<Document> document_;
    bool mapped_ = false;
    std::unordered_map<const LXICalendarComponent*, std::size_t> objectOf_;
    ContextPtr fixed_;
};
using ContextFinderPtr = std::shared_ptr<ContextFinder>;

// One occurrence as Python holds it: Morvik's, with where its component's context is found. Its
// values become Python values only when asked for, so that listing many costs little.
struct Occurrence {
    LXICalendarOccurrence occurrence;
    ContextFinderPtr contexts;

    ContextPtr context() const { return contexts->contextOf(occurrence.component.get()); }
    Component component() const;
};

// Morvik's results as a Python list, each held as `Held{result, contexts}`.
template <class Held, class Found>
py::list heldList(std::vector<Found> found, const ContextFinderPtr& contexts) {
    py::list list(found.size());
    std::size_t index = 0;
    for (auto& item : found)
        list[index++] = py::cast(Held{std::move(item), contexts});
    return list;
}

// A value that does not read as what a caller asked for: raised as morvik.Error.
struct ReadError {
    std::string message;
    std::string reason;
    std::uint64_t line = 0;
    std::size_t position = 0;
};
// The ReadError for a property whose typed reading failed with `fault`.
ReadError readErrorOf(const Property& property, const char* type, const LXICalendarFault& fault);

// Text of the tree as Python's str: UTF-8, with bytes that are not UTF-8 (a text read as bytes
// keeps them) as lone surrogates (PEP 383's "surrogateescape"), so that writing it back gives the
// same bytes. textFromPython is the reverse.
py::str textToPython(std::string_view text);
py::object optionalTextToPython(const LXText& text);
std::string textFromPython(py::handle text);
// The UTF-8 bytes of a bytes object or a str, as textFromPython gives them, read in place where
// Python holds them so (bytes, an ASCII str); another str is encoded into `encoded`, which keeps
// the bytes for as long as the view is used. Throws py::type_error for anything else.
std::string_view utf8View(py::handle text, py::object& encoded);

// Values. A date-time becomes a datetime.date (a DATE), a naive datetime.datetime (floating), one
// in UTC, or one with a tzinfo for its TZID: zoneinfo.ZoneInfo for a zone of the system's database,
// morvik.VTimeZone for one the calendar defines, morvik.UnresolvedZone for a name nothing defines.
py::object toPython(const LXICalendarDateTime& value, const Context& context);
py::object toPython(const LXICalendarDuration& duration);
py::object toPython(const LXICalendarPeriod& period, const Context& context);
py::object toPython(const LXICalendarUTCOffset& offset);
py::object toPython(const LXICalendarRecurrenceRule& rule, const Context& context);
py::object utcDateTime(std::chrono::sys_seconds instant);
// The reverse; throw py::type_error or py::value_error for what has no such value.
LXICalendarDateTime dateTimeFromPython(py::handle value);
LXICalendarDuration durationFromPython(py::handle value);
LXICalendarPeriod periodFromPython(py::handle value);
LXICalendarUTCOffset utcOffsetFromPython(py::handle value);
LXICalendarRecurrenceRule ruleFromPython(py::handle value);
// An instant from a date, a datetime (naive: in UTC) or a number of seconds since 1970.
std::chrono::sys_seconds instantFromPython(py::handle value);
// The window [start, end) with the zone its dates and floating times are read in; `strict`:
// X-WR-TIMEZONE changes nothing.
LXICalendarOccurrenceWindow windowFromPython(py::handle start, py::handle end, py::handle zone,
                                             bool strict = false);
inline LXICalendarReading readingOf(bool strict) {
    return strict ? LXICalendarReading::strict : LXICalendarReading::shown;
}
// The tzinfo of a zone; `source` says how its name was found.
py::object tzinfoOf(const std::shared_ptr<const LXICalendarTimeZone>& zone,
                    LXICalendarTimeZoneSource source, const std::string& tzid);
// A zone from a tzinfo or a name (nullptr for None); throws py::value_error for a name that
// names no zone of the system's database.
std::shared_ptr<const LXICalendarTimeZone> zoneFromPython(py::handle value);

void bindValues(py::module_& module);
void bindZones(py::module_& module);
void bindTree(py::module_& module);
void bindOccurrences(py::module_& module);
void bindAlarms(py::module_& module);

} // namespace morvik::python
