// The extension module morvik._morvik: Morvik's tree, values, zones, occurrences and alarms for
// Python.
#include "bindings.hpp"

PYBIND11_MODULE(_morvik, module) {
    using namespace morvik::python;
    module.doc() = "Morvik's C++ library for Python; use the package `morvik`.";
    // Static, so that the translator below can name it without a capture: pybind11 takes the
    // translator as a plain function pointer. Being a ValueError, it is also caught by `except
    // ValueError`.
    static py::exception<ReadError> error(module, "Error", PyExc_ValueError);
    py::register_exception_translator([](std::exception_ptr pointer) {
        // Only ReadError is caught; another exception leaves the translator, and pybind11 offers
        // it to the next one.
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const ReadError& read) {
            const py::object instance =
                py::reinterpret_borrow<py::object>(error.ptr())(read.message);
            instance.attr("reason") = read.reason;
            instance.attr("line") = read.line ? py::cast(read.line) : py::none();
            instance.attr("position") = read.position;
            PyErr_SetObject(error.ptr(), instance.ptr());
        }
    });
    bindValues(module);
    bindZones(module);
    bindTree(module);
    bindOccurrences(module);
    bindAlarms(module);
    module.attr("version") = LXICalendarVersionString;
}
