// The tree for Python: documents, components, properties and their parameters, with mapping
// access by name, live list views and typed values.
#include "bindings.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace morvik::python {

namespace {

// The properties whose values are TEXT (RFC 5545 3.8, RFC 7986): read and written decoded.
bool isTextProperty(std::string_view name) {
    // Names are compared byte for byte, so upper case counts. The array size must match the list:
    // a spare slot would hold an empty string_view, and a property without a name, which nameOf
    // gives as "", would then pass as TEXT.
    static constexpr std::array<std::string_view, 16> names = {
        "SUMMARY", "DESCRIPTION", "LOCATION",     "COMMENT",     "CONTACT", "TZNAME",
        "UID",     "RELATED-TO",  "CLASS",        "STATUS",      "TRANSP",  "ACTION",
        "METHOD",  "NAME",        "X-WR-CALNAME", "X-WR-CALDESC"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isDateTimeProperty(std::string_view name) {
    static constexpr std::array<std::string_view, 9> names = {
        "DTSTART", "DTEND",         "DUE",       "RECURRENCE-ID", "DTSTAMP",
        "CREATED", "LAST-MODIFIED", "COMPLETED", "ACKNOWLEDGED"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isIntegerProperty(std::string_view name) {
    return name == "PRIORITY" || name == "SEQUENCE" || name == "PERCENT-COMPLETE" ||
           name == "REPEAT";
}

// An absent name becomes "", which none of the name tests in this file match, so such a property
// is read and written as plain text.
std::string nameOf(const LXICalendarProperty& property) {
    return property.name().value_or("");
}

// With no line table, lineOf gives 0 for everything under this context, and Property.line is then
// None.
ContextPtr standaloneContext(const std::shared_ptr<const LXICalendarComponent>& root) {
    return std::make_shared<Context>(root, nullptr);
}

// Every component below `root` in document order, without recursion.
std::vector<std::shared_ptr<LXICalendarComponent>>
descendants(const std::shared_ptr<LXICalendarComponent>& root) {
    // Depth first with an explicit stack, so deep nesting costs heap and not call stack. Each
    // entry is a component and the index of its next child. The root itself is left out: for a
    // root holding A (with child A1) and B, the result is A, A1, B.
    std::vector<std::shared_ptr<LXICalendarComponent>> found;
    std::vector<std::pair<const LXICalendarComponent*, std::size_t>> path{{root.get(), 0}};
    while (!path.empty()) {
        auto& [component, next] = path.back();
        const auto& children = component->components();
        // A component without a child list is treated like one whose children are all done: it is
        // popped and its parent goes on.
        if (!children || next >= children->size()) {
            path.pop_back();
            continue;
        }
        // The index moves on before anything is pushed. emplace_back below may move the stack's
        // storage, after which `component` and `next` refer to nothing; `child` stays valid
        // because it lives in the component's own list.
        const auto& child = (*children)[next++];
        // A null entry is skipped; as the index has already moved on, the loop cannot stick on it.
        if (!child) continue;
        found.push_back(child);
        path.emplace_back(child.get(), 0);
    }
    return found;
}

// Runs one of the property's typed readers, given as a member pointer, and turns an empty result
// into a ReadError that carries the reader's fault. `type` only serves the message. The value
// comes back by value, so callers may loop over it directly.
template <class Value>
Value readOrRaise(const Property& property, const char* type,
                  std::optional<Value> (LXICalendarProperty::*reader)(LXICalendarFault*) const) {
    LXICalendarFault fault;
    auto value = ((*property.node).*reader)(&fault);
    if (!value) throw readErrorOf(property, type, fault);
    return std::move(*value);
}

py::object decodedOf(const Property& property);

py::list listOfDateTimes(const Property& property) {
    // The whole line is read before the first item is converted, so one bad time raises and the
    // caller never gets a shortened list. The context goes along because zoned times are resolved
    // through it.
    py::list list;
    for (const auto& item :
         readOrRaise(property, "DATE-TIME list", &LXICalendarProperty::dateTimeListValue))
        list.append(toPython(item, *property.context));
    return list;
}

py::list listOfPeriods(const Property& property) {
    py::list list;
    for (const auto& item :
         readOrRaise(property, "PERIOD list", &LXICalendarProperty::periodListValue))
        list.append(toPython(item, *property.context));
    return list;
}

py::object recurOf(const Property& property) {
    LXICalendarFault fault;
    // An absent value is handed to the parser as "" so that there is a fault to report; the test
    // of `text` below makes it an error whatever the parser makes of the empty string.
    const auto text = property.node->value();
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(text.value_or(""), &fault);
    if (!rule || !text) throw readErrorOf(property, "RECUR", fault);
    return toPython(*rule, *property.context);
}

// The value as the type its name and VALUE parameter give it.
py::object decodedOf(const Property& property) {
    // The tests below run in order and some rely on the earlier ones having returned, so a new
    // case has to be placed with care. RDATE and TRIGGER are the names whose type also hangs on
    // the VALUE parameter.
    const auto name = nameOf(*property.node);
    const auto valueType = property.node->parameterValueForName("VALUE").value_or("");
    // Absence is settled here, so decoded() gives None rather than an error, and the integer
    // branch can dereference the value without testing it again.
    if (!property.node->value()) return py::none();
    if (isDateTimeProperty(name))
        return toPython(readOrRaise(property, "DATE-TIME", &LXICalendarProperty::dateTimeValue),
                        *property.context);
    // RDATE holds times unless VALUE is exactly PERIOD. An absent VALUE reads as "" and so means
    // times.
    if (name == "EXDATE" || (name == "RDATE" && valueType != "PERIOD"))
        return listOfDateTimes(property);
    // An RDATE that gets this far has VALUE=PERIOD, since the line above has taken the others.
    if (name == "RDATE" || name == "FREEBUSY") return listOfPeriods(property);
    // TRIGGER is a duration by default, such as -PT15M; only VALUE=DATE-TIME lets it through to
    // the next test, which reads an absolute time.
    if (name == "DURATION" || (name == "TRIGGER" && valueType != "DATE-TIME"))
        return toPython(readOrRaise(property, "DURATION", &LXICalendarProperty::durationValue));
    if (name == "TRIGGER")
        return toPython(readOrRaise(property, "DATE-TIME", &LXICalendarProperty::dateTimeValue),
                        *property.context);
    if (name == "TZOFFSETFROM" || name == "TZOFFSETTO")
        return toPython(readOrRaise(property, "UTC-OFFSET", &LXICalendarProperty::utcOffsetValue));
    if (name == "RRULE" || name == "EXRULE") return recurOf(property);
    if (name == "CATEGORIES" || name == "RESOURCES")
        return py::cast(property.node->textListValue());
    if (isIntegerProperty(name)) {
        // Python's own int() does the parsing, so long numbers do not overflow, and what int()
        // allows is allowed here: " 5 " gives 5.
        const auto text = *property.node->value();
        try {
            return py::int_(py::str(text));
        } catch (const py::error_already_set&) {
            // The Python error is replaced by a ReadError, so a bad integer is reported like other
            // values that do not read. Position 0 shows as "at byte 1" in the message.
            LXICalendarFault fault("not an integer", 0);
            throw readErrorOf(property, "INTEGER", fault);
        }
    }
    // Only the listed TEXT names are unescaped. Names this function does not know, such as most X-
    // properties, fall through to the last line and give their text as written.
    if (isTextProperty(name)) return optionalTextToPython(property.node->textValue());
    return optionalTextToPython(property.node->value());
}

bool isSequenceOf(py::handle value, py::handle type) {
    // Only list and tuple count, so a str is not taken for a sequence of one-letter strings.
    if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value)) return false;
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    // An empty sequence has no item to tell its type by and matches nothing;
    // setValueFromPython([]) therefore ends in its TypeError.
    if (items.size() == 0) return false;
    for (const auto item : items)
        if (!py::isinstance(item, type)) return false;
    return true;
}

// Sets the value from a Python value, by its type: see Property.set_value.
void setValueFromPython(LXICalendarProperty& property, py::handle value) {
    // The branches go by Python type, and their order matters where one type derives from another.
    // The property's name must already be set, because it decides how a timedelta and a str are
    // written.
    const auto datetime = py::module_::import("datetime");
    const auto values = py::module_::import("morvik.values");
    const auto name = nameOf(property);
    if (value.is_none()) {
        property.setValue(std::nullopt);
    } else if (py::isinstance<py::bool_>(value)) {
        // bool is tested ahead of int because Python's bool is a subclass of int; in the number
        // branch True would be written "True" and not "TRUE".
        property.setValue(value.cast<bool>() ? "TRUE" : "FALSE");
    } else if (py::isinstance(value, datetime.attr("date"))) {
        // datetime derives from date, so this one test takes both, and dateTimeFromPython has to
        // tell them apart.
        property.setDateTimeValue(dateTimeFromPython(value));
    } else if (py::isinstance(value, datetime.attr("timedelta"))) {
        // A timedelta can be a length or an offset from UTC, and only the name tells which: one
        // hour on TZOFFSETTO is written as an offset, on DURATION or TRIGGER as a duration.
        if (name == "TZOFFSETFROM" || name == "TZOFFSETTO")
            property.setUTCOffsetValue(utcOffsetFromPython(value));
        else
            property.setDurationValue(durationFromPython(value));
    } else if (py::isinstance(value, values.attr("Period"))) {
        property.setPeriodValue(periodFromPython(value));
    } else if (py::isinstance(value, values.attr("Recur"))) {
        property.setValue(py::str(value).cast<std::string>());
    } else if (isSequenceOf(value, datetime.attr("date"))) {
        // A list that mixes dates with datetimes passes the test above, since both are instances
        // of date. The setter is what refuses such a mix, and its false result becomes the
        // ValueError.
        std::vector<LXICalendarDateTime> list;
        for (const auto item : py::reinterpret_borrow<py::sequence>(value))
            list.push_back(dateTimeFromPython(item));
        if (!property.setDateTimeListValue(list))
            throw py::value_error("the times cannot share one line (dates with date-times, or "
                                  "times of different zones)");
    } else if (isSequenceOf(value, values.attr("Period"))) {
        std::vector<LXICalendarPeriod> list;
        for (const auto item : py::reinterpret_borrow<py::sequence>(value))
            list.push_back(periodFromPython(item));
        if (!property.setPeriodListValue(list))
            throw py::value_error("the periods cannot share one line");
    } else if (isSequenceOf(value, py::type::of(py::str("")))) {
        property.setTextListValue(value.cast<std::vector<std::string>>());
    } else if (py::isinstance<py::str>(value)) {
        // The same str is stored in two ways: TEXT properties have it escaped, so a comma in a
        // SUMMARY stays part of the text, while others take it as it stands, so RRULE can be given
        // as "FREQ=DAILY;COUNT=3".
        if (isTextProperty(name))
            property.setTextValue(textFromPython(value));
        else
            property.setValue(textFromPython(value));
    } else if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)) {
        // Numbers are written as Python prints them: 5 gives "5" and 1.5 gives "1.5". The name is
        // not looked at, so a float on an integer property is stored and then fails in decoded().
        property.setValue(py::str(value).cast<std::string>());
    } else {
        throw py::type_error("no iCalendar value for a " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
}

std::shared_ptr<LXICalendarProperty> newProperty(const std::string& name, py::handle value,
                                                 const py::object& params) {
    // The name goes in first because setValueFromPython chooses the encoding by it. Nothing is
    // attached to a component here, so if a parameter or the value raises, the half-built property
    // is simply dropped.
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    if (!params.is_none())
        for (const auto& [key, item] : params.cast<py::dict>())
            property->setParameterDecodedValue(py::str(item).cast<std::string>(),
                                               key.cast<std::string>());
    setValueFromPython(*property, value);
    return property;
}

// The place in a list of `count` items that a Python index names (negative: from the end);
// IndexError outside it.
std::size_t indexIn(std::size_t count, std::int64_t at, const char* what) {
    // The count is made signed so that negative indexes can be added and compared. With 3 items,
    // -1 becomes 2, while -4 becomes -1 and raises, as 3 does.
    const auto size = static_cast<std::int64_t>(count);
    if (at < 0) at += size;
    if (at < 0 || at >= size) throw py::index_error(std::string(what) + " index out of range");
    return static_cast<std::size_t>(at);
}

// A live view of a component's properties: changes go to the component.
struct PropertyList {
    // The handle is held by value and keeps the component and its context alive, so the view
    // outlasts the Python object it was taken from. Nothing is cached: size and positions are read
    // from the component at each call.
    Component owner;
    const LXList<LXICalendarProperty>& list() const { return owner.node->properties(); }
    // The component may have no list at all; that counts as zero, and index() then raises
    // IndexError for any position.
    std::size_t size() const { return list() ? list()->size() : 0; }
    std::size_t index(std::int64_t at) const { return indexIn(size(), at, "property"); }
};

// A live view of a component's subcomponents.
struct ComponentList {
    // Built like PropertyList, over the other list: a held handle, no cached state, and an absent
    // list counted as empty.
    Component owner;
    const LXList<LXICalendarComponent>& list() const { return owner.node->components(); }
    std::size_t size() const { return list() ? list()->size() : 0; }
    std::size_t index(std::int64_t at) const { return indexIn(size(), at, "component"); }
};

// A live view of a property's parameters, by name, with decoded values.
struct ParameterMap {
    Property owner;
};

// Reads the text where Python holds it: the bytes and the str it comes from cannot change, and
// the caller keeps them alive while the GIL is let go.
std::shared_ptr<Document> parseDocument(py::handle source) {
    // `encoded` can own the bytes that `text` views, so it has to stay in this scope until parsing
    // is over; moving it into a helper would leave the view dangling.
    py::object encoded;
    const auto text = utf8View(source, encoded);
    auto document = std::make_shared<Document>();
    document->node = std::make_shared<LXICalendar>();
    {
        // Parsing touches no Python object, which is what allows other threads to run meanwhile.
        // Everything filled in this block is plain C++ data, and the GIL is back at the closing
        // brace.
        py::gil_scoped_release release;
        LXICalendarFindings findings;
        LXICalendarPropertyLines lines;
        document->node->parseWithBytes(text, findings, lines);
        findings.appendTo(document->faults);
        // The table maps node addresses to lines. It is frozen as const here: properties added
        // later are not in it and have no line.
        document->lines = std::make_shared<const ReadLines>(lines);
    }
    return document;
}

py::object findingOf(const LXICalendarFault& fault) {
    // The arguments are positional, so their order must stay that of Finding in morvik.values. A
    // fault without a content line passes "" and not None.
    return py::module_::import("morvik.values")
        .attr("Finding")(fault.line, textToPython(fault.reason),
                         textToPython(std::string_view(fault.contentLine.value_or(""))),
                         textToPython(LXICalendarSeverityName(fault.severity)),
                         textToPython(fault.code), textToPython(fault.section));
}

} // namespace

// Each Property or Component handle pairs a shared node with the Context of its tree. A binding
// that edits through a handle must call changed() on that context afterwards, or times would go on
// being resolved with the time zones cached before the edit.
void bindTree(py::module_& module) {
    py::class_<Property>(module, "Property", "One property: a name, parameters and a value.")
        .def(py::init([](const std::string& name, py::object value, py::object params) {
                 auto node = newProperty(name, value, params);
                 // A property made on its own has no calendar around it, so its context has
                 // neither a root to look up time zones in nor line numbers.
                 return Property{node, standaloneContext(nullptr)};
             }),
             py::arg("name"), py::arg("value") = py::none(), py::arg("params") = py::none(),
             "A new property; the value is set as set_value sets it, the parameters (a mapping "
             "of names to values) encoded.")
        .def_property(
            "name", [](const Property& self) { return nameOf(*self.node); },
            [](Property& self, const std::string& name) {
                // Only the name changes. The value's text stays as it is, but decoded() will read
                // it as the type that goes with the new name.
                self.node->setName(name);
                self.context->changed();
            })
        .def_property(
            "value", [](const Property& self) { return optionalTextToPython(self.node->value()); },
            [](Property& self, py::handle value) {
                // None removes the value while "" stores an empty one. The text is taken raw,
                // without the escaping set_value does for TEXT properties.
                self.node->setValue(value.is_none() ? LXText{} : LXText{textFromPython(value)});
                self.context->changed();
            },
            "The value's text as written (escapes and all); None when absent.")
        .def_property_readonly(
            "params", [](const Property& self) { return ParameterMap{self}; },
            "The parameters by name, decoded (a live view).")
        .def_property_readonly(
            "line",
            [](const Property& self) -> py::object {
                // lineOf gives 0 for a node it does not know; as lines count from 1, 0 is free to
                // mean None here.
                const auto line = self.context->lineOf(self.node.get());
                return line ? py::cast(line) : py::none();
            },
            "The line the property was read at (1-based); None when it was not read from text.")
        .def("decoded", &decodedOf,
             "The value as its name and VALUE parameter type it: datetime values, timedelta, "
             "Period, Recur, lists, int, or the decoded text. Raises morvik.Error when it does "
             "not read.")
        .def("as_datetime",
             [](const Property& self) {
                 // The as_ methods call one reader directly and skip the choice by name that
                 // decodedOf makes, so they also serve X- properties whose type only the caller
                 // knows.
                 return toPython(
                     readOrRaise(self, "DATE-TIME", &LXICalendarProperty::dateTimeValue),
                     *self.context);
             })
        .def("as_datetimes", &listOfDateTimes)
        .def("as_duration",
             [](const Property& self) {
                 return toPython(
                     readOrRaise(self, "DURATION", &LXICalendarProperty::durationValue));
             })
        .def("as_period",
             [](const Property& self) {
                 return toPython(readOrRaise(self, "PERIOD", &LXICalendarProperty::periodValue),
                                 *self.context);
             })
        .def("as_periods", &listOfPeriods)
        .def("as_utc_offset",
             [](const Property& self) {
                 return toPython(
                     readOrRaise(self, "UTC-OFFSET", &LXICalendarProperty::utcOffsetValue));
             })
        .def("as_recur", &recurOf)
        .def("as_text",
             [](const Property& self) { return optionalTextToPython(self.node->textValue()); })
        .def("as_texts", [](const Property& self) { return self.node->textListValue(); })
        .def(
            "set_value",
            [](Property& self, py::handle value) {
                setValueFromPython(*self.node, value);
                self.context->changed();
            },
            py::arg("value"),
            "Sets the value from a Python value: date and datetime (with VALUE and TZID), lists of "
            "them, timedelta (a DURATION, or a UTC-OFFSET for TZOFFSETFROM/TO), Period, Recur, "
            "str (encoded for TEXT properties, as written for others), lists of str, numbers, "
            "None for absent.")
        .def("to_ical", [](const Property& self) { return textToPython(self.node->description()); })
        .def("__str__", [](const Property& self) { return textToPython(self.node->description()); })
        .def("__repr__",
             [](const Property& self) {
                 return "<morvik.Property " + nameOf(*self.node) + ":" +
                        self.node->value().value_or("") + ">";
             })
        .def("__eq__",
             [](const Property& self, const Property& other) { return self.node == other.node; })
        .def("__hash__",
             [](const Property& self) { return std::hash<const void*>{}(self.node.get()); });

    py::class_<ParameterMap>(module, "Parameters", "A property's parameters by name (a live view).")
        .def("__len__",
             [](const ParameterMap& self) {
                 // A property without parameters may have no list at all, which counts as length
                 // 0.
                 const auto& list = self.owner.node->parameters();
                 return list ? list->size() : 0;
             })
        .def("__iter__",
             [](const ParameterMap& self) {
                 // Iteration runs over a Python copy of the names, so setting or deleting
                 // parameters inside the loop does not disturb it.
                 return py::iter(py::cast(self.owner.node->allParameterKeys()));
             })
        .def("keys", [](const ParameterMap& self) { return self.owner.node->allParameterKeys(); })
        .def("__contains__",
             [](const ParameterMap& self, const std::string& name) {
                 return self.owner.node->hasParameterForName(name);
             })
        .def("__getitem__",
             [](const ParameterMap& self, const std::string& name) {
                 // Presence is tested apart from the value so that a missing parameter raises
                 // KeyError, while one that is there without a decodable value gives None.
                 if (!self.owner.node->hasParameterForName(name)) throw py::key_error(name);
                 return optionalTextToPython(self.owner.node->parameterDecodedValueForName(name));
             })
        .def(
            "get",
            [](const ParameterMap& self, const std::string& name, py::object fallback) {
                // The default stands in only for a missing parameter; one that is present without
                // a value gives None even when a default was passed.
                if (!self.owner.node->hasParameterForName(name)) return fallback;
                return optionalTextToPython(self.owner.node->parameterDecodedValueForName(name));
            },
            py::arg("name"), py::arg("default") = py::none())
        .def(
            "get_all",
            [](const ParameterMap& self, const std::string& name) {
                return self.owner.node->parameterDecodedValuesForName(name);
            },
            "The values of a multi-valued parameter (MEMBER, DELEGATED-TO...), decoded.")
        .def(
            "raw",
            [](const ParameterMap& self, const std::string& name) {
                return optionalTextToPython(self.owner.node->parameterValueForName(name));
            },
            "The parameter's text as written; None when there is none.")
        .def("__setitem__",
             [](ParameterMap& self, const std::string& name, py::handle value) {
                 // A list or tuple becomes several values of one parameter. Its items must already
                 // be strings, while a single value goes through str() first, so 5 is accepted
                 // alone but [5] is not.
                 if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value))
                     self.owner.node->setParameterDecodedValues(
                         value.cast<std::vector<std::string>>(), name);
                 else
                     self.owner.node->setParameterDecodedValue(py::str(value).cast<std::string>(),
                                                               name);
                 self.owner.context->changed();
             })
        .def("__delitem__",
             [](ParameterMap& self, const std::string& name) {
                 // Tested first so that `del` on a missing name raises KeyError as a dict does,
                 // and nothing is touched.
                 if (!self.owner.node->hasParameterForName(name)) throw py::key_error(name);
                 self.owner.node->removeParameterForName(name);
                 self.owner.context->changed();
             })
        .def("items", [](const ParameterMap& self) {
            py::list items;
            for (const auto& name : self.owner.node->allParameterKeys())
                items.append(py::make_tuple(
                    name,
                    optionalTextToPython(self.owner.node->parameterDecodedValueForName(name))));
            return items;
        });

    py::class_<PropertyList>(module, "PropertyList",
                             "A component's properties in order (a live view).")
        .def("__len__", &PropertyList::size)
        .def("__getitem__",
             [](const PropertyList& self, std::int64_t at) {
                 // The handle shares the node and the component's context: edits through it show
                 // in the tree and reset the same time zone cache.
                 return Property{(*self.list())[self.index(at)], self.owner.context};
             })
        .def("__delitem__",
             [](PropertyList& self, std::int64_t at) {
                 // Only the component's reference goes. A Property that Python still holds keeps
                 // its node alive and usable, outside the tree.
                 self.list()->erase(self.list()->begin() +
                                    static_cast<std::ptrdiff_t>(self.index(at)));
                 self.owner.context->changed();
             })
        .def("__iter__",
             [](const PropertyList& self) {
                 // The handles are gathered up front, so the loop sees the properties as they were
                 // when it began, even if the body adds or removes some.
                 py::list items;
                 if (self.list())
                     for (const auto& node : *self.list())
                         items.append(Property{node, self.owner.context});
                 return py::iter(items);
             })
        .def("append",
             [](PropertyList& self, const Property& property) {
                 // The node itself is added, not a copy, so the caller's Property and the
                 // component share it from here on.
                 self.owner.node->addProperty(property.node);
                 self.owner.context->changed();
             })
        .def("insert",
             [](PropertyList& self, std::int64_t at, const Property& property) {
                 if (!self.list()) return;
                 const auto count = static_cast<std::int64_t>(self.size());
                 // Out-of-range positions are clamped as in Python's list.insert and do not raise.
                 // With 3 properties, -1 becomes 2, -10 becomes -7 and then 0, and 99 becomes 3.
                 at = std::clamp<std::int64_t>(at < 0 ? at + count : at, 0, count);
                 self.list()->insert(self.list()->begin() + at, property.node);
                 self.owner.context->changed();
             })
        .def("remove", [](PropertyList& self, const Property& property) {
            if (!self.list()) throw py::value_error("no such property");
            // The search compares node pointers, so it finds this very property and not another
            // with the same text.
            const auto found = std::find(self.list()->begin(), self.list()->end(), property.node);
            if (found == self.list()->end()) throw py::value_error("no such property");
            self.list()->erase(found);
            self.owner.context->changed();
        });

    py::class_<ComponentList>(module, "ComponentList",
                              "A component's subcomponents in order (a live view).")
        .def("__len__", &ComponentList::size)
        .def("__getitem__",
             [](const ComponentList& self, std::int64_t at) {
                 return Component{(*self.list())[self.index(at)], self.owner.context};
             })
        .def("__delitem__",
             [](ComponentList& self, std::int64_t at) {
                 // index() runs before the removal, so a bad position raises IndexError with the
                 // component unchanged.
                 self.owner.node->removeComponentAtIndex(self.index(at));
                 self.owner.context->changed();
             })
        .def("__iter__",
             [](const ComponentList& self) {
                 py::list items;
                 if (self.list())
                     for (const auto& node : *self.list())
                         items.append(Component{node, self.owner.context});
                 return py::iter(items);
             })
        .def("append",
             [](ComponentList& self, const Component& component) {
                 self.owner.node->addComponent(component.node);
                 self.owner.context->changed();
             })
        .def("remove", [](ComponentList& self, const Component& component) {
            // Looked up first because list.remove in Python raises ValueError for a missing item;
            // the component is matched as a node, not by its content.
            if (self.owner.node->indexOfComponent(component.node) == LXNotFound)
                throw py::value_error("no such component");
            self.owner.node->removeComponent(component.node);
            self.owner.context->changed();
        });

    py::class_<Component>(module, "Component",
                          "One block: a name (VEVENT, VTODO...), properties in order and "
                          "subcomponents. component['SUMMARY'] is the first property of that name.")
        .def(py::init([](const std::string& name) {
                 auto node = LXICalendarComponent::componentWithType(name);
                 // The new component is the root of its own context, so times below it are
                 // resolved from time zones inside it.
                 return Component{node, standaloneContext(node)};
             }),
             py::arg("name"), "A new empty component of that name.")
        .def_property(
            "name", [](const Component& self) { return self.node->type().value_or(""); },
            [](Component& self, const std::string& name) {
                self.node->setType(name);
                self.context->changed();
            })
        .def_property_readonly("properties",
                               [](const Component& self) { return PropertyList{self}; })
        .def_property_readonly("components",
                               [](const Component& self) { return ComponentList{self}; })
        .def("__getitem__",
             [](const Component& self, const std::string& name) {
                 auto found = self.node->propertyForName(name);
                 if (!found) throw py::key_error(name);
                 // The component's context is passed on, so the property resolves its times with
                 // the same zones and knows its line if it was read from text.
                 return Property{found, self.context};
             })
        .def(
            "get",
            [](const Component& self, const std::string& name, py::object fallback) {
                auto found = self.node->propertyForName(name);
                return found ? py::cast(Property{found, self.context}) : fallback;
            },
            py::arg("name"), py::arg("default") = py::none(),
            "The first property of that name; `default` when there is none.")
        .def(
            "get_all",
            [](const Component& self, const std::string& name) {
                std::vector<Property> found;
                // The list may be absent and may hold null entries; both are passed over. Names
                // are compared exactly, and a property without a name matches no string, not even
                // "".
                if (const auto& list = self.node->properties())
                    for (const auto& node : *list)
                        if (node && node->name() == name)
                            found.push_back(Property{node, self.context});
                return found;
            },
            "Every property of that name, in order.")
        .def("__contains__",
             [](const Component& self, const std::string& name) {
                 return self.node->hasPropertyForName(name);
             })
        .def(
            "__delitem__",
            [](Component& self, const std::string& name) {
                if (!self.node->hasPropertyForName(name)) throw py::key_error(name);
                // Repeats until the name is gone, so it does not matter whether one call removes a
                // single property or several. The cache is dropped once, after the loop.
                while (self.node->hasPropertyForName(name))
                    self.node->removePropertyForName(name);
                self.context->changed();
            },
            "Removes every property of that name.")
        .def(
            "keys", [](const Component& self) { return self.node->allPropertyKeys(); },
            "One name per property, in order.")
        .def(
            "add",
            [](Component& self, const std::string& name, py::object value, py::object params) {
                // The property is finished before it is added: a value that cannot be converted
                // raises here and leaves the component as it was.
                auto node = newProperty(name, value, params);
                self.node->addProperty(node);
                self.context->changed();
                return Property{node, self.context};
            },
            py::arg("name"), py::arg("value"), py::arg("params") = py::none(),
            "Appends a property (another one of the same name may be there); its value set as "
            "Property.set_value sets it.")
        .def(
            "set",
            [](Component& self, const std::string& name, py::object value, py::object params) {
                // An existing property is changed in place, so it keeps its position and handles
                // already held see the new value. Later properties of the same name are left
                // alone.
                auto node = self.node->propertyForName(name);
                if (!node) {
                    node = newProperty(name, value, params);
                    self.node->addProperty(node);
                } else {
                    setValueFromPython(*node, value);
                    // These are added to the parameters already there; leaving one out of `params`
                    // does not remove it.
                    if (!params.is_none())
                        for (const auto& [key, item] : params.cast<py::dict>())
                            node->setParameterDecodedValue(py::str(item).cast<std::string>(),
                                                           key.cast<std::string>());
                }
                self.context->changed();
                return Property{node, self.context};
            },
            py::arg("name"), py::arg("value"), py::arg("params") = py::none(),
            "Sets the first property of that name, appending one when there is none.")
        .def(
            "walk",
            [](const Component& self, py::object name) {
                std::vector<Component> found;
                // An empty optional means every component matches. With a name given, a component
                // that has no type compares unequal to it and is left out.
                const auto wanted = name.is_none() ? std::optional<std::string>{}
                                                   : std::optional{name.cast<std::string>()};
                // descendants() leaves out its root, so this component is put in by hand, and
                // first, to keep document order.
                if (!wanted || self.node->type() == wanted) found.push_back(self);
                for (const auto& node : descendants(self.node))
                    if (!wanted || node->type() == wanted)
                        found.push_back(Component{node, self.context});
                return found;
            },
            py::arg("name") = py::none(),
            "This component and every one below it, in document order; only those of that name "
            "when one is given.")
        .def(
            "copy",
            [](const Component& self) {
                // Writing and reading back gives new nodes throughout, so the copy is not equal to
                // the original, as __eq__ compares nodes. Its context is rooted at the copy alone:
                // it has no line numbers, and a VTIMEZONE elsewhere in the original calendar is
                // not part of it.
                auto copy = LXICalendar::initWithString(self.node->description());
                auto node = copy->objectAtIndex(0);
                return Component{node, standaloneContext(node)};
            },
            "A deep copy, apart from the tree (read back from its text).")
        .def("to_ical",
             [](const Component& self) {
                 std::string text;
                 {
                     // The GIL is released only while the C++ text is built; textToPython makes a
                     // Python object and has to wait until the block has ended.
                     py::gil_scoped_release release;
                     text = self.node->description();
                 }
                 return textToPython(text);
             })
        .def("__str__",
             [](const Component& self) { return textToPython(self.node->description()); })
        .def("__repr__",
             [](const Component& self) {
                 return "<morvik.Component " + self.node->type().value_or("") + ">";
             })
        .def("__eq__",
             [](const Component& self, const Component& other) { return self.node == other.node; })
        .def("__hash__",
             [](const Component& self) { return std::hash<const void*>{}(self.node.get()); });

    py::class_<Document, std::shared_ptr<Document>>(
        module, "Document",
        "The calendars of one iCalendar text: its top-level blocks, usually one VCALENDAR.")
        .def(py::init([] {
                 auto document = std::make_shared<Document>();
                 document->node = std::make_shared<LXICalendar>();
                 // An empty table and not a null pointer, because check() calls table() on it
                 // without testing.
                 document->lines = std::make_shared<const ReadLines>();
                 return document;
             }),
             "An empty document; add_calendar() gives it a VCALENDAR.")
        .def("__len__", [](const Document& self) { return self.node->objects()->size(); })
        .def("__getitem__",
             [](Document& self, std::int64_t at) {
                 const auto index = indexIn(self.node->objects()->size(), at, "calendar");
                 // Each top-level block has its own context, found by the same index as the block,
                 // so the checked index must be used for both.
                 return Component{(*self.node->objects())[index], self.contextOf(index)};
             })
        .def("__iter__",
             [](Document& self) {
                 py::list items;
                 // Counted by index because contextOf needs the position as well as the object.
                 for (std::size_t index = 0; index < self.node->objects()->size(); ++index)
                     items.append(Component{(*self.node->objects())[index], self.contextOf(index)});
                 return py::iter(items);
             })
        .def(
            "add_calendar",
            [](Document& self) {
                auto object = LXICalendarObject::object();
                self.node->addObject(object);
                // The new calendar is last, so its context is the one at size minus one; with two
                // calendars before, that is index 2.
                return Component{object, self.contextOf(self.node->objects()->size() - 1)};
            },
            "Appends a new VCALENDAR with VERSION and PRODID and gives it.")
        .def_property_readonly(
            "findings",
            [](const Document& self) {
                py::list found;
                for (const auto& fault : self.faults)
                    found.append(findingOf(fault));
                return found;
            },
            "Where reading had to guess (a line without a colon, an END of another type...), "
            "in text order.")
        .def(
            "check",
            [](const Document& self) {
                // A copy, so the value checks add to this list only. Calling check() twice gives
                // the same findings twice over in separate lists, and `findings` keeps just those
                // of reading.
                LXICalendarFaults faults = self.faults;
                {
                    py::gil_scoped_release release;
                    // The line table is handed over so that faults in values can name the line
                    // their property was read at.
                    LXICalendarValueChecks::appendFaults(*self.node, faults, self.lines->table());
                }
                py::list found;
                for (const auto& fault : faults)
                    found.append(findingOf(fault));
                return found;
            },
            "What `morvik check` finds: the findings of reading and those of the values.")
        .def(
            "to_ical",
            [](const Document& self) {
                std::string text;
                {
                    py::gil_scoped_release release;
                    text = self.node->description();
                }
                return textToPython(text);
            },
            "The text, folded, lines ended by CR LF.")
        .def("__str__", [](const Document& self) { return textToPython(self.node->description()); })
        .def(
            "write",
            [](const Document& self, const py::object& path) {
                // os.fspath takes str and path objects and raises TypeError for things like
                // numbers. The result is copied into a std::string, which can be used once the GIL
                // is released.
                const auto name =
                    py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
                std::string reason;
                bool written = false;
                {
                    py::gil_scoped_release release;
                    written = self.node->writeToFile(name, reason);
                }
                if (!written) {
                    // OSError unpacks the tuple into errno, strerror and filename. The reason is
                    // already text, so errno is given as 0. This has to come after the block
                    // above, since raising needs the GIL.
                    PyErr_SetObject(PyExc_OSError, py::make_tuple(0, reason, name).ptr());
                    // Picks up the Python error set on the line before; no other Python call may
                    // come between the two.
                    throw py::error_already_set();
                }
            },
            py::arg("path"),
            "Writes the text atomically (a new file renamed over the old one, which keeps its "
            "permission bits); raises OSError with the reason.");

    module.def(
        "parse",
        [](py::handle source) {
            // Only unchangeable types are let in: parseDocument reads the bytes in place without
            // the GIL, and a bytearray could be altered by another thread meanwhile.
            if (py::isinstance<py::bytes>(source) || py::isinstance<py::str>(source))
                return parseDocument(source);
            throw py::type_error("parse() takes str or bytes");
        },
        py::arg("text"),
        "Reads iCalendar text (str, or bytes read as UTF-8, invalid bytes kept as they are). "
        "Never raises for odd text: what had to be guessed is in Document.findings.");

    module.def("parse_recur", [](const std::string& text) {
        LXICalendarFault fault;
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(text, &fault);
        if (!rule) {
            // Built by hand because readErrorOf needs a property, and here there is only text: the
            // message has no property name and no line. Positions count from 0 and are shown from
            // 1.
            ReadError error;
            error.reason = std::string(fault.reason);
            error.position = fault.position;
            error.message = "RECUR does not read: " + error.reason + ", at byte " +
                            std::to_string(fault.position + 1);
            throw error;
        }
        // An empty context will do, as a lone rule has no calendar around it to take time zones
        // from.
        return toPython(*rule, Context(nullptr, nullptr));
    });
}

// Context and errors.

std::shared_ptr<const LXICalendarTimeZoneResolver> Context::resolver() const {
    // The resolver is built on first use and under the lock, so threads asking at once share one.
    // Callers get a shared pointer, and one already in use stays alive when changed() drops it
    // here.
    const std::lock_guard lock(mutex_);
    if (!resolver_) resolver_ = std::make_shared<LXICalendarTimeZoneResolver>(object_);
    return resolver_;
}

void Context::changed() {
    // Only the cache is dropped; the next resolver() call builds a new one from the tree as it
    // then stands, so many edits in a row cost one rebuild.
    const std::lock_guard lock(mutex_);
    resolver_.reset();
}

std::uint64_t Context::lineOf(const LXICalendarProperty* property) const {
    // 0 stands both for a context without a table and for a property not in it.
    return lines_ ? lines_->lineOf(property) : 0;
}

ReadLines::ReadLines(const LXICalendarPropertyLines& table) : entries_(table.begin(), table.end()) {
    // Sorted by address for the binary search in lineOf. std::less is used because a plain <
    // between pointers to unrelated objects has no guaranteed order; both places must use the same
    // ordering.
    std::ranges::sort(entries_, std::less<const void*>{},
                      &std::pair<const void*, std::uint64_t>::first);
}

std::uint64_t ReadLines::lineOf(const void* node) const {
    // lower_bound gives the first entry not below the address, which may belong to another node,
    // hence the equality test. With entries at 0x10 and 0x30, a search for 0x20 lands on 0x30 and
    // gives 0.
    const auto found = std::ranges::lower_bound(entries_, node, std::less<const void*>{},
                                                &std::pair<const void*, std::uint64_t>::first);
    return found != entries_.end() && found->first == node ? found->second : 0;
}

LXICalendarPropertyLines ReadLines::table() const {
    // Rebuilds the library's own table type from the sorted entries, as a new copy at each call.
    return LXICalendarPropertyLines(entries_.begin(), entries_.end());
}

ReadError readErrorOf(const Property& property, const char* type, const LXICalendarFault& fault) {
    ReadError error;
    error.reason = std::string(fault.reason);
    error.position = fault.position;
    // 0 when the property was not read from text; the message then leaves the line out.
    error.line = property.context->lineOf(property.node.get());
    error.message = nameOf(*property.node) + " does not read as " + type + ": " + error.reason +
                    ", at byte " + std::to_string(fault.position + 1) + " of the value";
    if (error.line) error.message += " (line " + std::to_string(error.line) + ")";
    return error;
}

} // namespace morvik::python
