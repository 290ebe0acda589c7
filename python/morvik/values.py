"""The value types of RFC 5545 that Python has no type for: a period and a recurrence rule."""

from __future__ import annotations

import dataclasses
import datetime as _dt
from typing import Optional, Tuple, Union

DateOrDateTime = Union[_dt.date, _dt.datetime]


@dataclasses.dataclass(frozen=True)
class Period:
    """A PERIOD (RFC 5545 3.3.9): a start and either an end or a duration after the start."""

    start: _dt.datetime
    end: Optional[_dt.datetime] = None
    duration: Optional[_dt.timedelta] = None

    def __post_init__(self):
        if (self.end is None) == (self.duration is None):
            raise ValueError("a period has either an end or a duration")

    @property
    def stop(self) -> _dt.datetime:
        """The end, or the start with the duration."""
        return self.end if self.end is not None else self.start + self.duration


_PARTS = (
    ("by_second", "BYSECOND"), ("by_minute", "BYMINUTE"), ("by_hour", "BYHOUR"),
    ("by_day", "BYDAY"), ("by_month_day", "BYMONTHDAY"), ("by_year_day", "BYYEARDAY"),
    ("by_week_no", "BYWEEKNO"), ("by_month", "BYMONTH"), ("by_set_pos", "BYSETPOS"),
)


def _until_text(until: DateOrDateTime) -> str:
    if not isinstance(until, _dt.datetime):
        return until.strftime("%Y%m%d")
    if until.utcoffset() is not None:
        until = until.astimezone(_dt.timezone.utc)
        return until.strftime("%Y%m%dT%H%M%SZ")
    return until.strftime("%Y%m%dT%H%M%S")


@dataclasses.dataclass(frozen=True)
class Recur:
    """A recurrence rule (RFC 5545 3.3.10), its parts as Python values.

    ``by_day`` holds (ordinal, weekday) pairs, ordinal 0 for every such weekday
    (``(-1, "SU")`` is the last Sunday); ``wkst`` is None when the rule does not name it.
    ``str()`` gives the rule's text, which ``Recur.parse`` reads back.
    """

    freq: str
    interval: int = 1
    count: Optional[int] = None
    until: Optional[DateOrDateTime] = None
    by_second: Tuple[int, ...] = ()
    by_minute: Tuple[int, ...] = ()
    by_hour: Tuple[int, ...] = ()
    by_day: Tuple[Tuple[int, str], ...] = ()
    by_month_day: Tuple[int, ...] = ()
    by_year_day: Tuple[int, ...] = ()
    by_week_no: Tuple[int, ...] = ()
    by_month: Tuple[int, ...] = ()
    by_set_pos: Tuple[int, ...] = ()
    wkst: Optional[str] = None

    def __post_init__(self):
        for name, _ in _PARTS:
            value = getattr(self, name)
            if name == "by_day":
                value = tuple((int(o), str(d)) for o, d in value)
            else:
                value = tuple(int(v) for v in value)
            object.__setattr__(self, name, value)

    def __str__(self) -> str:
        pieces = [f"FREQ={self.freq}"]
        if self.until is not None:
            pieces.append(f"UNTIL={_until_text(self.until)}")
        if self.count is not None:
            pieces.append(f"COUNT={self.count}")
        if self.interval != 1:
            pieces.append(f"INTERVAL={self.interval}")
        for name, part in _PARTS:
            value = getattr(self, name)
            if not value:
                continue
            if name == "by_day":
                items = [f"{o}{d}" if o else d for o, d in value]
            else:
                items = [str(v) for v in value]
            pieces.append(f"{part}={','.join(items)}")
        if self.wkst is not None:
            pieces.append(f"WKST={self.wkst}")
        return ";".join(pieces)

    @staticmethod
    def parse(text: str) -> "Recur":
        """The rule a RECUR text gives; raises morvik.Error when it does not read."""
        from . import _morvik

        return _morvik.parse_recur(text)


@dataclasses.dataclass(frozen=True)
class Finding:
    """Something reading or checking a calendar found: the line (1-based; 0 for none), the
    message, the unfolded content line it concerns ("" for none), how grave it is ("error" for
    a MUST of an RFC broken, "warning" for a SHOULD or a producer's quirk read anyway), the
    rule's short stable code and its RFC section ("" when none is named)."""

    line: int
    message: str
    content_line: str = ""
    severity: str = "error"
    code: str = ""
    section: str = ""
