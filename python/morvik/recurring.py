"""The occurrences of a calendar in the shape python's recurring-ical-events gives them, so that a
program using it changes one import:

    import morvik.recurring as recurring_ical_events
    for event in recurring_ical_events.of(calendar).between(start, end):
        print(event["DTSTART"].dt, event["SUMMARY"])

``of`` takes an icalendar.Calendar, iCalendar text (str or bytes) or a path. The components
returned are copies of the master or the override, with DTSTART and DTEND (a to-do: DUE) set to
the occurrence and RECURRENCE-ID set for an instance of a series: icalendar components when python
icalendar is installed, Morvik components otherwise.

Where recurring-ical-events departs from RFC 5545, Morvik's reading stands (see the Python
section of the README): a series with a value that does not read is listed by its DTSTART rather
than raising (``skip_bad_series=True`` leaves it out); a window given as dates or naive
datetimes is read in UTC; occurrences come sorted by start.
"""

from __future__ import annotations

import copy as _copy
import datetime as _dt
import os as _os
import pathlib as _pathlib
from typing import Any, Iterator, List, Sequence

from . import _morvik

_UTC = _dt.timezone.utc
_SERIES_PROPERTIES = ("RRULE", "RDATE", "EXDATE", "EXRULE")
_FIRST = _dt.datetime(1, 1, 2, tzinfo=_UTC)


def of(a_calendar: Any, keep_recurrence_attributes: bool = False,
       components: Sequence[str] = ("VEVENT",), skip_bad_series: bool = False) -> "Query":
    """A query over the occurrences of ``a_calendar`` (an icalendar.Calendar, str or bytes of
    iCalendar text, or a path), limited to the component names given."""
    return Query(a_calendar, keep_recurrence_attributes, components, skip_bad_series)


def _instant(value: Any) -> _dt.datetime:
    """A window bound: a datetime (naive: UTC), a date, a (year, month, day...) tuple, a
    "YYYYMMDD" text or a year."""
    if isinstance(value, str):
        value = tuple(int(piece) for piece in (value[0:4], value[4:6] or 1, value[6:8] or 1))
    if isinstance(value, int):
        value = (value,)
    if isinstance(value, tuple):
        value = _dt.datetime(*(tuple(value) + (1, 1)[len(value) - 1:] if len(value) < 3 else value))
    if not isinstance(value, _dt.datetime):
        value = _dt.datetime(value.year, value.month, value.day)
    if value.utcoffset() is None:
        value = value.replace(tzinfo=_UTC)
    return value.astimezone(_UTC)


def _span_of(date: Any):
    """The window ``at`` asks for: a year, a month or a day."""
    if isinstance(date, int):
        date = (date,)
    if isinstance(date, str):
        date = tuple(int(date[i:i + w]) for i, w in ((0, 4), (4, 2), (6, 2)) if date[i:i + w])
    if isinstance(date, tuple):
        if len(date) == 1:
            return _instant((date[0], 1, 1)), _instant((date[0] + 1, 1, 1))
        if len(date) == 2:
            year, month = date
            return _instant((year, month, 1)), _instant((year + month // 12, month % 12 + 1, 1))
        date = _dt.date(*date[:3])
    if isinstance(date, _dt.datetime):
        return _instant(date), _instant(date) + _dt.timedelta(seconds=1)
    start = _instant(date)
    return start, start + _dt.timedelta(days=1)


class Query:
    """The occurrences of one calendar; see ``of``."""

    def __init__(self, a_calendar, keep_recurrence_attributes, components, skip_bad_series):
        self.keep_recurrence_attributes = keep_recurrence_attributes
        self.components = tuple(components)
        self.skip_bad_series = skip_bad_series
        self._originals = None
        if hasattr(a_calendar, "to_ical") and hasattr(a_calendar, "walk"):
            self._originals = a_calendar.walk()
            self._document = _morvik.parse(a_calendar.to_ical())
        elif isinstance(a_calendar, bytes) or (isinstance(a_calendar, str) and "BEGIN:" in a_calendar):
            self._document = _morvik.parse(a_calendar)
        elif isinstance(a_calendar, (str, _os.PathLike)):
            self._document = _morvik.parse(_pathlib.Path(a_calendar).read_bytes())
        else:
            raise TypeError("of() takes an icalendar.Calendar, iCalendar text or a path")
        # The series whose values do not read (reading any window reads every component's).
        self._bad = set()
        if skip_bad_series:
            _, faulty = _morvik._document_occurrences(self._document, _FIRST, _FIRST, None, True)
            self._bad = set(faulty)
        # The components in document order, to pair Morvik's with icalendar's.
        self._order = {}
        for calendar in self._document:
            for component in calendar.walk():
                self._order[component] = len(self._order)
        if self._originals is None:
            try:
                import icalendar  # noqa: F401

                self._use_icalendar = True
            except ImportError:
                self._use_icalendar = False

    # Queries.

    def between(self, start, stop) -> List[Any]:
        """The occurrences that lie in [start, stop), sorted by start."""
        return [self._shaped(o) for o in self._occurrences(_instant(start), _instant(stop))]

    def at(self, date) -> List[Any]:
        """The occurrences of a year (2024 or (2024,)), a month ((2024, 3)) or a day (a date,
        (2024, 3, 1) or "20240301")."""
        return self.between(*_span_of(date))

    def after(self, earliest_end) -> Iterator[Any]:
        """The occurrences that end after ``earliest_end``, in order of start, made as they are
        asked for (an endless series gives an endless iterator)."""
        return (self._shaped(o) for o in self._stream(_instant(earliest_end)))

    def all(self) -> Iterator[Any]:
        """Every occurrence, in order of start, made as they are asked for."""
        return (self._shaped(o) for o in self._stream(None))

    def count(self) -> int:
        """The number of occurrences (for an endless series this does not end)."""
        return sum(1 for _ in self._stream(None))

    @property
    def first(self):
        """The first occurrence; IndexError when there is none."""
        for occurrence in self._stream(None):
            return self._shaped(occurrence)
        raise IndexError("the calendar has no occurrences")

    # How they are found.

    def _occurrences(self, start, stop):
        return [o for o in _morvik._document_occurrences(self._document, start, stop)
                if self._wanted(o)]

    def _stream(self, start):
        return (o for o in _morvik._stream_window(self._document, start, None, None, None)
                if self._wanted(o))

    def _wanted(self, occurrence):
        return occurrence.component.name in self.components and occurrence.component not in self._bad

    def _shaped(self, occurrence):
        index = self._order.get(occurrence.component)
        if self._originals is not None:
            return self._icalendar_copy(self._originals[index], occurrence)
        if self._use_icalendar:
            from icalendar.cal import Component

            original = Component.from_ical(occurrence.component.to_ical())
            return self._icalendar_copy(original, occurrence)
        return self._morvik_copy(occurrence)

    def _end_name(self, component):
        if "DTEND" in component:
            return "DTEND"
        if "DUE" in component:
            return "DUE"
        if "DURATION" in component or occurrence_is_todo(component):
            return None
        return "DTEND"

    def _icalendar_copy(self, original, occurrence):
        event = _copy.copy(original)
        event.subcomponents = list(original.subcomponents)
        start_before = original.get("DTSTART")
        end_name = self._end_name(original)
        _replace(event, "DTSTART", occurrence.start, start_before)
        if end_name and occurrence.end is not None:
            _replace(event, end_name, occurrence.end, original.get(end_name) or start_before)
        if occurrence.recurrence_id is not None and "RECURRENCE-ID" not in original:
            _replace(event, "RECURRENCE-ID", occurrence.recurrence_id, start_before)
        if not self.keep_recurrence_attributes:
            for name in _SERIES_PROPERTIES:
                event.pop(name, None)
        return event

    def _morvik_copy(self, occurrence):
        event = occurrence.component.copy()
        end_name = self._end_name(event)
        if occurrence.start is not None:
            event.set("DTSTART", occurrence.start)
        if end_name and occurrence.end is not None:
            event.set(end_name, occurrence.end)
        if occurrence.recurrence_id is not None and "RECURRENCE-ID" not in event:
            event.add("RECURRENCE-ID", occurrence.recurrence_id)
        if not self.keep_recurrence_attributes:
            for name in _SERIES_PROPERTIES:
                if name in event:
                    del event[name]
        return event


def occurrence_is_todo(component) -> bool:
    name = getattr(component, "name", "")
    return name == "VTODO"


def _replace(event, name, value, like):
    """Sets property ``name`` of an icalendar component to ``value``, in the zone of ``like``'s
    value (icalendar's own tzinfo) when both are times with zones."""
    if value is None:
        return
    before = getattr(like, "dt", None)
    if isinstance(value, _dt.datetime) and isinstance(before, _dt.datetime):
        if value.utcoffset() is not None and before.tzinfo is not None and before.utcoffset() is not None:
            value = value.astimezone(before.tzinfo)
            localize = getattr(before.tzinfo, "normalize", None)
            if localize is not None:
                value = localize(value)
    event.pop(name, None)
    event.add(name, value)
