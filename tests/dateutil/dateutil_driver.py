"""Expands recurrence rules with python-dateutil for the differential test.

Reads lines "index TAB dtstart TAB rule TAB limit" (dtstart as YYYYMMDDTHHMMSS, wall-clock) and
writes "index TAB OK TAB instance instance ..." with at most `limit` instances, or
"index TAB SKIP TAB reason" when dateutil refuses the rule or takes longer than 50 ms.

The rule is taken apart here and handed to dateutil.rrule as arguments, not through rrulestr,
whose reader refuses rules that are valid (two-digit BYDAY ordinals). One departure of dateutil
from RFC 5545 is put right before expanding (see dateutil_test.cpp): FREQ=YEARLY with BYWEEKNO
and no BYYEARDAY, BYMONTHDAY or BYDAY gets DTSTART's weekday.
"""
import itertools
import signal
import sys
from datetime import datetime

from dateutil import rrule

FREQUENCIES = {name: getattr(rrule, name) for name in
               ("YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY")}
WEEKDAYS = {"MO": rrule.MO, "TU": rrule.TU, "WE": rrule.WE, "TH": rrule.TH, "FR": rrule.FR,
            "SA": rrule.SA, "SU": rrule.SU}
NUMBER_LISTS = {"BYSECOND": "bysecond", "BYMINUTE": "byminute", "BYHOUR": "byhour",
                "BYMONTHDAY": "bymonthday", "BYYEARDAY": "byyearday", "BYWEEKNO": "byweekno",
                "BYMONTH": "bymonth", "BYSETPOS": "bysetpos"}


class Slow(Exception):
    pass


def on_alarm(signum, frame):
    raise Slow()


def wall_clock(text):
    return datetime.strptime(text, "%Y%m%dT%H%M%S")


def weekday(item):
    day = WEEKDAYS[item[-2:]]
    return day(int(item[:-2])) if len(item) > 2 else day


def arguments(rule, start):
    kwargs = {}
    frequency = None
    for part in rule.split(";"):
        name, value = part.split("=", 1)
        if name == "FREQ":
            frequency = FREQUENCIES[value]
        elif name == "INTERVAL":
            kwargs["interval"] = int(value)
        elif name == "COUNT":
            kwargs["count"] = int(value)
        elif name == "UNTIL":
            kwargs["until"] = wall_clock(value)
        elif name == "WKST":
            kwargs["wkst"] = WEEKDAYS[value]
        elif name == "BYDAY":
            kwargs["byweekday"] = [weekday(item) for item in value.split(",")]
        else:
            kwargs[NUMBER_LISTS[name]] = [int(item) for item in value.split(",")]
    if (frequency == rrule.YEARLY and "byweekno" in kwargs
            and not any(key in kwargs for key in ("byyearday", "bymonthday", "byweekday"))):
        kwargs["byweekday"] = [start.weekday()]
    return frequency, kwargs


def main():
    signal.signal(signal.SIGALRM, on_alarm)
    out = sys.stdout
    for line in sys.stdin:
        index, start_text, rule, limit = line.rstrip("\n").split("\t")
        start = wall_clock(start_text)
        try:
            frequency, kwargs = arguments(rule, start)
            signal.setitimer(signal.ITIMER_REAL, 0.05)
            try:
                instances = list(itertools.islice(
                    rrule.rrule(frequency, dtstart=start, cache=False, **kwargs), int(limit)))
            finally:
                signal.setitimer(signal.ITIMER_REAL, 0)
        except Slow:
            out.write(f"{index}\tSKIP\tslower than 50 ms\n")
            continue
        except Exception as error:  # dateutil refuses some valid rules
            out.write(f"{index}\tSKIP\t{type(error).__name__}: {error}\n")
            continue
        texts = " ".join(f"{i.year:04d}{i.month:02d}{i.day:02d}T{i.hour:02d}{i.minute:02d}{i.second:02d}"
                         for i in instances)
        out.write(f"{index}\tOK\t{texts}\n")


if __name__ == "__main__":
    main()
