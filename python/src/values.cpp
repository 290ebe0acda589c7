// The conversions between Morvik's values and Python's datetime, zoneinfo and the package's
// Period and Recur.
#include "bindings.hpp"

#include <chrono>
#include <datetime.h>

namespace morvik::python {

namespace {

using namespace std::chrono;

// The modules are imported once; the references are kept for the life of the process (never
// given back, so that nothing is freed after the interpreter has ended).
py::module_ datetimeModule() {
    // release() gives up ownership, so the static handle has no destructor that would drop the
    // reference at exit.
    static const py::handle module = py::module_::import("datetime").release();
    // Borrowing adds a reference for the caller, whose module object can then be destroyed without
    // using up the kept one.
    return py::reinterpret_borrow<py::module_>(module);
}
py::module_ valuesModule() {
    // The import runs at the first call, so morvik.values is not needed until a Period or Recur is
    // made or checked.
    static const py::handle module = py::module_::import("morvik.values").release();
    return py::reinterpret_borrow<py::module_>(module);
}

// datetime's C interface, which makes a date or a datetime without looking up and calling the
// type as Python code does: occurrences make them by the thousand. Imported once, with the GIL.
const PyDateTime_CAPI& datetimeInterface() {
    static const PyDateTime_CAPI* const interface = [] {
        // The macro fills the PyDateTimeAPI pointer. On failure it leaves the pointer null with a
        // Python error set; the throw then leaves the static uninitialised, and the next call
        // tries the import again.
        PyDateTime_IMPORT;
        if (!PyDateTimeAPI) throw py::error_already_set();
        return PyDateTimeAPI;
    }();
    return *interface;
}

// Takes over a new reference from a C API call, where null means that a Python error is already
// set. A borrowed reference must not go through here, or it would be released once too often.
py::object steal(PyObject* made) {
    if (!made) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

// Month and day convert only to unsigned, hence the double casts. Python's dates begin at year 1,
// so year 0 ends as a ValueError through steal.
py::object pythonDate(year_month_day day) {
    const auto& interface = datetimeInterface();
    return steal(interface.Date_FromDate(
        static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
        static_cast<int>(static_cast<unsigned>(day.day())), interface.DateType));
}

// A datetime of the wall-clock time; tzinfo None makes it naive; fold 1 names the later instant
// of a repeated time (PEP 495). Raises ValueError for a year outside 1 to 9999.
py::object pythonDateTime(local_seconds time, py::handle tzinfo, int fold = 0) {
    // floor rounds towards the past, which keeps the clock part from being negative before 1970:
    // -1 second falls on day -1, 1969-12-31, and leaves 86399 seconds, 23:59:59. Truncation would
    // give day 0 and a negative time.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const auto& interface = datetimeInterface();
    return steal(interface.DateTime_FromDateAndTimeAndFold(
        static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
        static_cast<int>(static_cast<unsigned>(date.day())),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), 0, tzinfo.ptr(), fold, interface.DateTimeType));
}

py::handle utcZone() {
    // The interface owns this object, the datetime.timezone.utc singleton; the handle adds no
    // reference.
    return datetimeInterface().TimeZone_UTC;
}

// timedelta keeps its sign in the days alone: -3600 becomes days=-1, seconds=82800. Code that
// reads one back has to add both fields.
py::object timedeltaOfSeconds(std::int64_t seconds) {
    return datetimeModule().attr("timedelta")(py::arg("seconds") = seconds);
}

// The wall-clock time of a date or datetime (its tzinfo left aside).
local_seconds localTimeOf(py::handle value) {
    const auto date = local_days{year{value.attr("year").cast<int>()} /
                                 month{value.attr("month").cast<unsigned>()} /
                                 day{value.attr("day").cast<unsigned>()}};
    // datetime is a subclass of date, so this test has to ask for the narrower type. A plain date
    // has no hour to read and stands for its midnight. Microseconds are dropped.
    if (!py::isinstance(value, datetimeModule().attr("datetime"))) return date;
    return date + hours{value.attr("hour").cast<int>()} +
           minutes{value.attr("minute").cast<int>()} + seconds{value.attr("second").cast<int>()};
}

// Turns an empty optional from Morvik's checked constructors into a Python ValueError with the
// given text.
template <class Value> Value orValueError(const std::optional<Value>& value, const char* what) {
    if (!value) throw py::value_error(what);
    return *value;
}

py::list listOf(const std::vector<std::int32_t>& numbers) {
    py::list list;
    for (const auto number : numbers)
        list.append(number);
    return list;
}

// Indexed by weekday::c_encoding(), which counts from Sunday as 0, so the order must stay: Monday
// is 1 and gives "MO".
const char* const weekdayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

const char* frequencyName(LXICalendarFrequency frequency) {
    switch (frequency) {
    case LXICalendarFrequency::Secondly:
        return "SECONDLY";
    case LXICalendarFrequency::Minutely:
        return "MINUTELY";
    case LXICalendarFrequency::Hourly:
        return "HOURLY";
    case LXICalendarFrequency::Daily:
        return "DAILY";
    case LXICalendarFrequency::Weekly:
        return "WEEKLY";
    case LXICalendarFrequency::Monthly:
        return "MONTHLY";
    case LXICalendarFrequency::Yearly:
        return "YEARLY";
    }
    // Reached only by a value that is none of the enumerators above; without it the function would
    // run off its end.
    return "YEARLY";
}

} // namespace

py::str textToPython(std::string_view text) {
    // surrogateescape turns each byte that is not valid UTF-8 into a lone surrogate (0xFF becomes
    // U+DCFF) instead of failing. utf8View encodes with the same handler, so such bytes come back
    // unchanged.
    PyObject* object =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!object) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(object);
}

py::object optionalTextToPython(const LXText& text) {
    // Absent text becomes None, while text that is present but empty stays an empty str.
    if (!text) return py::none();
    return textToPython(std::string_view(*text));
}

std::string textFromPython(py::handle text) {
    py::object encoded;
    // The copy is made while encoded is still alive, since the view may point into its bytes.
    return std::string(utf8View(text, encoded));
}

// Gives a view without copying ASCII text. The view points into text itself or, for a non-ASCII
// str, into the bytes stored in encoded, so the caller must keep both alive while using it.
std::string_view utf8View(py::handle text, py::object& encoded) {
    // The str test comes first because PyUnicode_IS_ASCII may only be used on a str. Non-ASCII
    // text is encoded here because PyUnicode_AsUTF8AndSize refuses lone surrogates.
    if (py::isinstance<py::str>(text) && !PyUnicode_IS_ASCII(text.ptr())) {
        PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
        if (!bytes) throw py::error_already_set();
        encoded = py::reinterpret_steal<py::bytes>(bytes);
        // From here on text is a bytes object, so it skips the str branch and is read by the bytes
        // branch at the end.
        text = encoded;
    }
    if (py::isinstance<py::str>(text)) {
        // An ASCII str holds its characters as their UTF-8 bytes.
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
        if (!data) throw py::error_already_set();
        return {data, static_cast<std::size_t>(size)};
    }
    if (!py::isinstance<py::bytes>(text)) throw py::type_error("a str is needed");
    char* data = nullptr;
    Py_ssize_t size = 0;
    // Asking for the size lets bytes with embedded zeros through; without it Python would raise an
    // error for them.
    if (PyBytes_AsStringAndSize(text.ptr(), &data, &size) != 0) throw py::error_already_set();
    return {data, static_cast<std::size_t>(size)};
}

// UTC has no offset, so the count of seconds is relabelled as wall-clock time without a
// conversion.
py::object utcDateTime(sys_seconds instant) {
    return pythonDateTime(local_seconds{instant.time_since_epoch()}, utcZone());
}

py::object toPython(const LXICalendarDateTime& value, const Context& context) {
    switch (value.form()) {
    case LXICalendarDateTime::Form::date:
        return pythonDate(value.day());
    case LXICalendarDateTime::Form::floating:
        return pythonDateTime(value.localTime(), py::none());
    case LXICalendarDateTime::Form::utc:
        return pythonDateTime(value.localTime(), utcZone());
    case LXICalendarDateTime::Form::zoned:
        // Only this form needs the context, to find the zone its name stands for.
        break;
    }
    // The name may resolve to no zone; tzinfoOf then makes an UnresolvedZone that carries the
    // name.
    const auto resolution = context.resolver()->resolve(value.timeZoneID());
    return pythonDateTime(value.localTime(),
                          tzinfoOf(resolution.zone, resolution.source, value.timeZoneID()),
                          value.isLaterPass() ? 1 : 0);
}

py::object toPython(const LXICalendarDuration& duration) {
    // A nominal day counts as 86400 seconds: one day and two hours give 86400 + 7200 = 93600. The
    // timedelta no longer tells a day from 24 hours.
    const auto total =
        std::int64_t{0} + duration.nominalDays().count() * 86400 + duration.exactTime().count();
    return timedeltaOfSeconds(total);
}

py::object toPython(const LXICalendarPeriod& period, const Context& context) {
    const auto start = toPython(period.start(), context);
    // A period carries either an end or a duration, and the Python Period is given the same one.
    // The last line relies on a duration being there when the end is not.
    if (period.end())
        return valuesModule().attr("Period")(start,
                                             py::arg("end") = toPython(*period.end(), context));
    return valuesModule().attr("Period")(start, py::arg("duration") = toPython(*period.duration()));
}

py::object toPython(const LXICalendarUTCOffset& offset) {
    return timedeltaOfSeconds(offset.offset().count());
}

py::object toPython(const LXICalendarRecurrenceRule& rule, const Context& context) {
    // The keys are passed as keyword arguments to Recur, so they must match its parameter names.
    py::dict parts;
    parts["freq"] = frequencyName(rule.frequency);
    parts["interval"] = rule.interval;
    parts["count"] = rule.count ? py::cast(*rule.count) : py::none();
    // The limit keeps its own form, so it may become a date or a datetime.
    parts["until"] = rule.until ? toPython(*rule.until, context) : py::none();
    parts["by_second"] = listOf(rule.bySecond);
    parts["by_minute"] = listOf(rule.byMinute);
    parts["by_hour"] = listOf(rule.byHour);
    py::list byDay;
    for (const auto& entry : rule.byDay)
        byDay.append(py::make_tuple(entry.ordinal, weekdayNames[entry.weekday.c_encoding()]));
    parts["by_day"] = byDay;
    parts["by_month_day"] = listOf(rule.byMonthDay);
    parts["by_year_day"] = listOf(rule.byYearDay);
    parts["by_week_no"] = listOf(rule.byWeekNo);
    parts["by_month"] = listOf(rule.byMonth);
    parts["by_set_pos"] = listOf(rule.bySetPos);
    // None tells a rule that names no week start from one that states it.
    parts["wkst"] =
        rule.hasWeekStart ? py::cast(weekdayNames[rule.weekStart.c_encoding()]) : py::none();
    return valuesModule().attr("Recur")(**parts);
}

LXICalendarDateTime dateTimeFromPython(py::handle value) {
    const auto datetime = datetimeModule();
    // This lets datetimes through as well, being a subclass of date; the next test separates the
    // two.
    if (!py::isinstance(value, datetime.attr("date")))
        throw py::type_error("a datetime.date or datetime.datetime is needed");
    if (!py::isinstance(value, datetime.attr("datetime")))
        return orValueError(
            LXICalendarDateTime::date(year_month_day{floor<days>(localTimeOf(value))}),
            "the date lies outside the years 0000-9999");
    const auto local = localTimeOf(value);
    const py::object tzinfo = value.attr("tzinfo");
    if (tzinfo.is_none())
        return orValueError(LXICalendarDateTime::floating(local),
                            "the time lies outside the years 0000-9999");
    // A zone with a name keeps it as the TZID: the package's own zones, and zoneinfo's.
    for (const char* attribute : {"tzid", "key"}) {
        // tzid is tried before key, and a None in the first still lets the second be tried. A name
        // wins over the offset, so the value stays tied to its zone.
        if (py::hasattr(tzinfo, attribute)) {
            const auto name = tzinfo.attr(attribute);
            // A zone named "UTC" is passed over here and reaches the offset code below, which
            // makes the UTC form instead of a zoned one.
            if (!name.is_none() && name.cast<std::string>() != "UTC")
                return orValueError(LXICalendarDateTime::zoned(local, name.cast<std::string>()),
                                    "the time lies outside the years 0000-9999");
        }
    }
    const py::object offset = value.attr("utcoffset")();
    // Python treats a datetime whose tzinfo gives no offset as naive, so it becomes floating too.
    if (offset.is_none())
        return orValueError(LXICalendarDateTime::floating(local),
                            "the time lies outside the years 0000-9999");
    // A nameless offset cannot be kept, so the time is moved to UTC: 12:00 at +02:00 has a shift
    // of 7200 and becomes 10:00 UTC.
    const auto shift =
        seconds{static_cast<std::int64_t>(offset.attr("total_seconds")().cast<double>())};
    return orValueError(LXICalendarDateTime::utc(sys_seconds{(local - shift).time_since_epoch()}),
                        "the time lies outside the years 0000-9999");
}

LXICalendarDuration durationFromPython(py::handle value) {
    if (!py::isinstance(value, datetimeModule().attr("timedelta")))
        throw py::type_error("a datetime.timedelta is needed");
    // The seconds field is never negative, so the sum restores the sign: minus 90 minutes is
    // days=-1, seconds=81000, which gives -5400.
    const auto total = static_cast<std::int64_t>(value.attr("days").cast<std::int64_t>() * 86400 +
                                                 value.attr("seconds").cast<std::int64_t>());
    // The sign is split off first, so that the divisions work on a length that is not negative:
    // 93784 splits into 1 day, 2 hours, 3 minutes and 4 seconds.
    const bool negative = total < 0;
    const auto length = negative ? -total : total;
    // Whole days are nominal days, as a calendar means them; the rest is exact time.
    return orValueError(LXICalendarDuration::withParts(negative, 0, length / 86400,
                                                       length % 86400 / 3600, length % 3600 / 60,
                                                       length % 60),
                        "the duration is too long");
}

LXICalendarPeriod periodFromPython(py::handle value) {
    if (!py::isinstance(value, valuesModule().attr("Period")))
        throw py::type_error("a morvik.Period is needed");
    const auto start = dateTimeFromPython(value.attr("start"));
    // The end decides when it is set; the duration is then not read.
    const py::object end = value.attr("end");
    if (!end.is_none())
        return orValueError(LXICalendarPeriod::withEnd(start, dateTimeFromPython(end)),
                            "a period needs date-times and an end after its start");
    return orValueError(
        LXICalendarPeriod::withDuration(start, durationFromPython(value.attr("duration"))),
        "a period needs a date-time start and a duration that is not negative");
}

LXICalendarUTCOffset utcOffsetFromPython(py::handle value) {
    if (!py::isinstance(value, datetimeModule().attr("timedelta")))
        throw py::type_error("a datetime.timedelta is needed");
    // Both fields are needed for offsets below zero: minus five hours is days=-1, seconds=68400,
    // which gives -18000.
    const auto total = value.attr("days").cast<std::int64_t>() * 86400 +
                       value.attr("seconds").cast<std::int64_t>();
    return orValueError(LXICalendarUTCOffset::withSeconds(seconds{total}),
                        "a UTC offset is less than 24 hours either way");
}

LXICalendarRecurrenceRule ruleFromPython(py::handle value) {
    // The rule travels as its text, so whatever str() gives is parsed and checked by Morvik's own
    // parser, whose reason goes into the ValueError.
    const auto text = py::str(value).cast<std::string>();
    LXICalendarFault fault;
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(text, &fault);
    if (!rule) throw py::value_error("not a recurrence rule: " + std::string(fault.reason));
    return *rule;
}

sys_seconds instantFromPython(py::handle value) {
    // Numbers are cut towards zero to whole seconds: 1.9 gives 1.
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
        return sys_seconds{seconds{static_cast<std::int64_t>(value.cast<double>())}};
    const auto datetime = datetimeModule();
    if (!py::isinstance(value, datetime.attr("date")))
        throw py::type_error("an instant is a datetime, a date or seconds since 1970");
    const auto local = localTimeOf(value);
    // A date has no utcoffset to ask for, and a naive datetime answers None. Both are read as UTC,
    // a date as its midnight.
    py::object offset = py::none();
    if (py::isinstance(value, datetime.attr("datetime"))) offset = value.attr("utcoffset")();
    const auto shift =
        offset.is_none()
            ? seconds{0}
            : seconds{static_cast<std::int64_t>(offset.attr("total_seconds")().cast<double>())};
    return sys_seconds{(local - shift).time_since_epoch()};
}

// Registers nothing in the module: the conversions above are plain C++ functions.
void bindValues(py::module_&) {}

} // namespace morvik::python
