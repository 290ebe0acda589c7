"""Morvik: iCalendar (RFC 5545) for Python, read and written losslessly, with time zones,
recurrence and occurrences computed by Morvik's C++ library.

    import morvik, datetime
    document = morvik.read("team.ics")
    for occurrence in document.occurrences(datetime.date(2024, 3, 1), datetime.date(2024, 4, 1)):
        print(occurrence.start, occurrence.component["SUMMARY"].decoded())

Reading never raises for odd text (what it had to guess is in ``Document.findings``); a typed
read of a value that does not parse raises ``morvik.Error``, a ``ValueError``.
"""

from __future__ import annotations

import datetime as _dt
import os as _os
from typing import Optional, Union

from . import _morvik
from ._morvik import Alarm, Component, ComponentList, Document, Error, Parameters, Property
from ._morvik import Occurrence, OccurrenceIterator, Position, PropertyList, TimeZone, parse
from ._version import __version__
from .convert import from_icalendar, to_icalendar
from .values import Finding, Period, Recur
from .zones import UnresolvedZone, VTimeZone

__all__ = [
    "Alarm", "Component", "ComponentList", "Document", "Error", "Finding", "Occurrence", "OccurrenceIterator",
    "Parameters", "Position",
    "Period", "Property", "PropertyList", "Recur", "TimeZone", "UnresolvedZone", "VTimeZone",
    "from_icalendar", "parse", "read", "to_icalendar", "__version__",
]

Instant = Union[_dt.date, _dt.datetime]
Zone = Union[None, str, _dt.tzinfo]


def read(path: Union[str, "_os.PathLike[str]"]) -> Document:
    """Reads the file at ``path``. Raises OSError when it cannot be read; its bytes are read as
    ``parse`` reads bytes."""
    with open(path, "rb") as file:
        return parse(file.read())


def _document_occurrences(self: Document, start: Instant, end: Instant, tz: Zone = None,
                          strict: bool = False):
    """The occurrences of every event and to-do in [start, end), sorted by start (to-dos without
    a start last), then UID. Dates and naive datetimes of the window and the calendar's floating
    times are read in ``tz`` (a name, a ZoneInfo, a VTimeZone; None: UTC). In a calendar whose
    X-WR-TIMEZONE names a zone, the UTC and floating times of its events are read as times of
    that zone, as Google Calendar and Apple show them; ``strict`` reads them by RFC 5545 alone.
    The other ways of reading occurrences take ``strict`` alike."""
    return _morvik._document_occurrences(self, start, end, tz, strict=strict)


def _component_occurrences(self: Component, start: Instant, end: Instant, tz: Zone = None,
                           strict: bool = False):
    """The occurrences of this event or to-do in [start, end), with the overrides of its UID in
    the same calendar, sorted by start."""
    return _morvik._component_occurrences(self, start, end, tz, strict)


def _iter_occurrences(self: Document, start: Optional[Instant] = None,
                      end: Optional[Instant] = None, tz: Zone = None, after=None,
                      strict: bool = False):
    """The occurrences of [start, end) as ``occurrences`` gives them, made one at a time as they
    are asked for (None: from the beginning, to the end of time); with ``after`` (an iterator's
    ``position``), those after that one."""
    return _morvik._stream_window(self, start, end, tz, after, strict)


def _occurrences_from(self: Document, start: Instant, tz: Zone = None, after=None,
                      strict: bool = False):
    """The occurrences that start at or after ``start``, earliest first, without end."""
    return _morvik._stream_from(self, start, tz, after, strict)


def _occurrences_before(self: Document, before: Instant, tz: Zone = None, after=None,
                        strict: bool = False):
    """The occurrences that start before ``before``, latest first, back to the earliest."""
    return _morvik._stream_before(self, before, tz, after, strict)


def _busy_periods(self: Document, start: Instant, end: Instant, tz: Zone = None,
                  strict: bool = False):
    """The busy time in [start, end) as (start, end, FBTYPE) triples in UTC, merged, sorted by
    start: opaque events that are not cancelled (BUSY, or BUSY-TENTATIVE for tentative ones),
    VFREEBUSY periods, and a VAVAILABILITY's time outside its AVAILABLE slots."""
    return _morvik._busy_periods(self, start, end, tz, strict)


def _document_alarms(self: Document, start: Instant, end: Instant, tz: Zone = None,
                     strict: bool = False):
    """Every firing of the alarms of the events, to-dos and journal entries in [start, end), by
    the instant it fires, as ``Alarm`` objects in order of that instant. A TRIGGER duration counts
    from each occurrence's start (RELATED=END: its end, a to-do's DUE); one with VALUE=DATE-TIME
    fires once. REPEAT and DURATION add repetitions; firings at or before ACKNOWLEDGED are left
    out. An alarm whose TRIGGER does not read does not fire. ``tz`` and ``strict`` are as for
    ``occurrences``."""
    return _morvik._document_alarms(self, start, end, tz, strict)


Document.occurrences = _document_occurrences
Document.alarms = _document_alarms
Document.busy_periods = _busy_periods
Document.iter_occurrences = _iter_occurrences
Document.occurrences_from = _occurrences_from
Document.occurrences_before = _occurrences_before
Component.occurrences = _component_occurrences
