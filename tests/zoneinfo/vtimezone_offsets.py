#!/usr/bin/env python3
"""Offsets at sample instants of every zone, as Python's zoneinfo gives them and as the icalendar
package reads them from the VTIMEZONEs Morvik wrote, for vtimezones_read_back_test to compare.

Usage: vtimezone_offsets.py VTIMEZONES.ics SAMPLES OUTPUT

SAMPLES holds one line per zone, "NAME INSTANT..." (seconds since 1970 UTC). OUTPUT gets, per
zone, the lines "zone NAME", "zoneinfo OFFSET..." and "icalendar OFFSET..." (seconds east of
UTC), or "icalendar error MESSAGE" when icalendar cannot read that VTIMEZONE; without the
icalendar package there is no icalendar line. VTIMEZONEs that differ only in their TZID (the
aliases of the database) are read by icalendar once.
"""
import datetime
import sys
import zoneinfo

try:
    import icalendar
except ImportError:
    icalendar = None

UTC = datetime.timezone.utc


def offsets(zone, instants):
    return [int(datetime.datetime.fromtimestamp(at, UTC).astimezone(zone)
                .utcoffset().total_seconds()) for at in instants]


def icalendar_zones(path):
    """TZID -> the VTIMEZONE's text less its TZID line, and that text -> its component."""
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    bodies, components = {}, {}
    for component in calendar.walk("VTIMEZONE"):
        name = str(component["TZID"])
        body = b"\n".join(line for line in component.to_ical().splitlines()
                          if not line.startswith(b"TZID"))
        bodies[name] = body
        components.setdefault(body, component)
    return bodies, components


def icalendar_line(name, instants, bodies, components, read):
    body = bodies.get(name)
    if body is None:
        return "icalendar error no VTIMEZONE with this TZID"
    if body not in read:
        try:
            read[body] = components[body].to_tz()
        except Exception as error:  # any failure of the peer is its finding
            read[body] = "error " + type(error).__name__ + ": " + str(error).replace("\n", " ")
    zone = read[body]
    if isinstance(zone, str):
        return "icalendar " + zone
    return "icalendar " + " ".join(map(str, offsets(zone, instants)))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    ics, samples, output = sys.argv[1:]
    bodies, components = icalendar_zones(ics) if icalendar else ({}, {})
    read = {}
    out = []
    with open(samples, encoding="utf-8") as f:
        for line in f:
            name, *instants = line.split()
            instants = [int(at) for at in instants]
            out.append("zone " + name)
            out.append("zoneinfo " + " ".join(map(str, offsets(zoneinfo.ZoneInfo(name), instants))))
            if icalendar:
                out.append(icalendar_line(name, instants, bodies, components, read))
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
