"""Reads iCalendar text with the icalendar package and prints what it makes of it.

    icalendar_driver.py dump FILE   the tree icalendar reads, one record per line (README.md)
    icalendar_driver.py write FILE  icalendar's own iCalendar text of that tree (to_ical())

Records are fields joined by TAB; in a field, a backslash, TAB, LF and CR are written as
\\\\, \\t, \\n and \\r, so that one record is one line whatever the data holds:

    C  depth  type             a component
    P  name   kind  value...   a property: TEXT values are the decoded text, TEXT-LIST values
                               one decoded text per item, other kinds icalendar's text of them
    A  name   value...         a parameter of the property before it, one field per value
    E  message                 something icalendar reported as an error
"""
import datetime
import sys

from icalendar import prop
from icalendar.cal import Component


def field(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def record(*fields):
    sys.stdout.write("\t".join(field(item) for item in fields) + "\n")


def date_kind(value):
    moment = value.dt
    if isinstance(moment, datetime.datetime):
        return "DATE-TIME"
    if isinstance(moment, datetime.date):
        return "DATE"
    if isinstance(moment, datetime.timedelta):
        return "DURATION"
    if isinstance(moment, datetime.time):
        return "TIME"
    return "PERIOD"


def kind_and_values(value):
    """The kind icalendar gave the value, and what it holds as text."""
    if isinstance(value, prop.vText):
        return "TEXT", [str(value)]
    if isinstance(value, prop.vCategory):
        return "TEXT-LIST", [str(item) for item in value.cats]
    if isinstance(value, prop.vDDDTypes):
        kind = date_kind(value)
    else:
        kind = {
            prop.vCalAddress: "CAL-ADDRESS", prop.vUri: "URI", prop.vDDDLists: "DATE-TIME-LIST",
            prop.vRecur: "RECUR", prop.vGeo: "GEO", prop.vInt: "INTEGER", prop.vFloat: "FLOAT",
            prop.vBoolean: "BOOLEAN", prop.vUTCOffset: "UTC-OFFSET", prop.vPeriod: "PERIOD",
            prop.vBinary: "BINARY", prop.vTime: "TIME",
        }.get(type(value), type(value).__name__)
    text = value.to_ical()
    return kind, [text.decode("utf-8") if isinstance(text, bytes) else str(text)]


def dump_component(component, depth):
    record("C", str(depth), component.name or "")
    for name, error in component.errors:
        record("E", "%s: %s" % (name, error))
    for name, values in component.items():
        for value in values if isinstance(values, list) else [values]:
            if value is None:
                record("P", name, "NONE", "")
                continue
            kind, texts = kind_and_values(value)
            record("P", name, kind, *texts)
            for key, parameter in value.params.items():
                items = parameter if isinstance(parameter, list) else [parameter]
                record("A", key, *[str(item) for item in items])
    for child in component.subcomponents:
        dump_component(child, depth + 1)


def main():
    # The dump is UTF-8 whatever the locale says.
    sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape")
    if len(sys.argv) != 3 or sys.argv[1] not in ("dump", "write"):
        sys.stderr.write("usage: icalendar_driver.py dump|write FILE\n")
        return 2
    with open(sys.argv[2], "rb") as source:
        data = source.read()
    try:
        calendars = Component.from_ical(data, multiple=True)
    except Exception as error:  # icalendar raises ValueError, IndexError, ... on bad text
        if sys.argv[1] == "dump":
            record("E", "%s: %s" % (type(error).__name__, error))
        return 0
    for calendar in calendars:
        if sys.argv[1] == "dump":
            dump_component(calendar, 0)
        else:
            sys.stdout.buffer.write(calendar.to_ical())
    return 0


if __name__ == "__main__":
    sys.exit(main())
