#!/usr/bin/env python3
"""Writes what Python's zoneinfo says of every zone of the system's database, for the C++ test
to compare with Morvik in one pass.

Usage: expected_offsets.py OUTPUT

For each zone name, one line "zone NAME", then:
  "grid OFFSET ABBREVIATION COUNT" runs: the grid's instants, in order, COUNT of them in a row
      with that UTC offset (seconds) and abbreviation;
  "change INSTANT BEFORE AFTER" lines: a change of offset found between two grid instants of
      1940 to 1950 (many changes, some close together) or of the years after the zone file's
      transitions, located to the second (INSTANT is the first second of the new offset, BEFORE
      and AFTER the offsets);
  "local WALL INSTANT" lines after each change: wall-clock times around it (seconds since
      1970-01-01 00:00 on the zone's clock) and their instants with fold=0, which gives the
      offset before a gap and the first of a repeated time, as RFC 5545 section 3.3.5 does.
The grid runs from 1900 to 2200 in steps of 11 days 7 hours 13 minutes, so that it passes every
month, weekday and hour many times. Files holding the same bytes (aliases) are computed once.
"""
import datetime
import hashlib
import os
import sys
import zoneinfo

FIRST = int(datetime.datetime(1900, 1, 1, tzinfo=datetime.timezone.utc).timestamp())
LAST = int(datetime.datetime(2200, 1, 1, tzinfo=datetime.timezone.utc).timestamp())
STEP = 11 * 86400 + 7 * 3600 + 13 * 60
# Changes are located exactly in these years, which zone files leave to their footer rule.
LOCATED = [(int(datetime.datetime(a, 1, 1, tzinfo=datetime.timezone.utc).timestamp()),
            int(datetime.datetime(b, 1, 1, tzinfo=datetime.timezone.utc).timestamp()))
           for a, b in ((1940, 1950), (2036, 2046), (2190, 2200))]
EPOCH = datetime.datetime(1970, 1, 1)
UTC = datetime.timezone.utc


def offset_and_name(zone, instant):
    local = datetime.datetime.fromtimestamp(instant, zone)
    return int(local.utcoffset().total_seconds()), local.tzname()


def located_change(zone, before, after):
    """The first second of the offset at `after`, with `before` showing another one."""
    offset_after = offset_and_name(zone, after)[0]
    while after - before > 1:
        middle = (before + after) // 2
        if offset_and_name(zone, middle)[0] == offset_after:
            after = middle
        else:
            before = middle
    return after


def instant_of_wall(zone, wall):
    local = (EPOCH + datetime.timedelta(seconds=wall)).replace(tzinfo=zone, fold=0)
    return int(local.timestamp())


def walls_around(at, before, after):
    low, high = at + min(before, after), at + max(before, after)
    walls = {low - 1, low, high - 1, high}
    walls.update(range(low - 3600, high + 3601, 1800))
    return sorted(walls)


def describe(zone):
    lines = []
    runs = []
    located = []
    previous = None
    for instant in range(FIRST, LAST, STEP):
        offset, name = offset_and_name(zone, instant)
        if runs and runs[-1][0] == offset and runs[-1][1] == name:
            runs[-1][2] += 1
        else:
            runs.append([offset, name, 1])
        if previous and previous[1] != offset and any(a <= instant < b for a, b in LOCATED):
            change = located_change(zone, previous[0], instant)
            located.append((change, offset_and_name(zone, change - 1)[0],
                            offset_and_name(zone, change)[0]))
        previous = (instant, offset)
    lines += [f"grid {offset} {name} {count}" for offset, name, count in runs]
    for at, before, after in located:
        lines.append(f"change {at} {before} {after}")
        lines += [f"local {wall} {instant_of_wall(zone, wall)}"
                  for wall in walls_around(at, before, after)]
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    computed = {}
    out = [f"first {FIRST} step {STEP} last {LAST}"]
    for name in sorted(zoneinfo.available_timezones()):
        path = next(f"{root}/{name}" for root in zoneinfo.TZPATH
                    if os.path.isfile(f"{root}/{name}"))
        with open(path, "rb") as f:
            key = hashlib.sha256(f.read()).hexdigest()
        if key not in computed:
            computed[key] = describe(zoneinfo.ZoneInfo(name))
        out.append(f"zone {name}")
        out += computed[key]
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
