"""Conversions between Morvik's objects and python icalendar's, through their text (which both
read and write losslessly enough for a round trip)."""

from __future__ import annotations

from typing import Any

from . import _morvik


def to_icalendar(value: Any):
    """The icalendar.Calendar (for a Document: its first calendar) or icalendar component of a
    Morvik Document or Component. Needs python icalendar."""
    import icalendar
    from icalendar.cal import Component

    if isinstance(value, _morvik.Document):
        if len(value) == 0:
            return icalendar.Calendar()
        value = value[0]
    return Component.from_ical(value.to_ical())


def from_icalendar(value: Any) -> "_morvik.Document":
    """The Morvik Document of an icalendar Calendar or component (read from its to_ical())."""
    return _morvik.parse(value.to_ical())
