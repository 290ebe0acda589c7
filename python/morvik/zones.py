"""Time zones a calendar names: its own VTIMEZONE zones, and names nothing defines."""

from __future__ import annotations

import datetime as _dt

_EPOCH = _dt.datetime(1970, 1, 1)


def _local_seconds(dt: _dt.datetime) -> int:
    return int((dt.replace(tzinfo=None) - _EPOCH).total_seconds())


class VTimeZone(_dt.tzinfo):
    """A zone a VTIMEZONE component defines, answered by Morvik's reading of it.

    A wall-clock time in a gap or an overlap reads as RFC 5545 3.3.5 says for fold 0 (the offset
    before a gap, the first of a repeated time); fold 1 gives the other offset, as PEP 495 asks.
    """

    def __init__(self, zone, tzid: str):
        self._zone = zone
        self.tzid = tzid

    def _period(self, dt):
        return self._zone.period_of_local_time(_local_seconds(dt), dt.fold)

    def utcoffset(self, dt):
        if dt is None:
            return None
        return _dt.timedelta(seconds=self._period(dt)[0])

    def dst(self, dt):
        if dt is None:
            return None
        return _dt.timedelta(hours=1) if self._period(dt)[2] else _dt.timedelta(0)

    def tzname(self, dt):
        if dt is None:
            return self.tzid
        return self._period(dt)[1] or self.tzid

    def fromutc(self, dt):
        local, fold = self._zone.local_time_of_instant(_local_seconds(dt))
        return (_EPOCH + _dt.timedelta(seconds=local)).replace(tzinfo=self, fold=fold)

    def __repr__(self):
        return f"morvik.VTimeZone({self.tzid!r})"

    def __str__(self):
        return self.tzid

    def __eq__(self, other):
        return isinstance(other, VTimeZone) and other.tzid == self.tzid and other._zone is self._zone

    def __hash__(self):
        return hash(self.tzid)


class UnresolvedZone(_dt.tzinfo):
    """A TZID that names no zone: the calendar's VTIMEZONEs and the system's database know none
    of that name. Its times have no offset (utcoffset is None), so Python treats them as naive;
    Morvik reads them as floating times."""

    def __init__(self, tzid: str):
        self.tzid = tzid

    def utcoffset(self, dt):
        return None

    def dst(self, dt):
        return None

    def tzname(self, dt):
        return self.tzid

    def __repr__(self):
        return f"morvik.UnresolvedZone({self.tzid!r})"

    def __str__(self):
        return self.tzid

    def __eq__(self, other):
        return isinstance(other, UnresolvedZone) and other.tzid == self.tzid

    def __hash__(self):
        return hash(self.tzid)
