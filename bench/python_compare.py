#!/usr/bin/env python3
"""The Python package beside its peers, in one run: reading a calendar (morvik against python
icalendar) and listing a month of its occurrences (morvik and morvik.recurring against
recurring-ical-events over python icalendar), each in a process of its own so that its peak
memory is its own. Prints the median time of REPEATS rounds and the peak resident memory.

    bench/python_compare.py CALENDAR.ics [REPEATS]

PYTHONPATH must reach the package (build-bench/python after bench/python_compare.sh builds it).
"""

import json
import statistics
import subprocess
import sys

CASES = {
    "read morvik": "import morvik\nTIMED\ndocument = morvik.parse(data)",
    "read icalendar": "import icalendar\nTIMED\ncalendar = icalendar.Calendar.from_ical(data)",
    "month morvik": (
        "import morvik, datetime; document = morvik.parse(data)\n"
        "TIMED\nrows = document.occurrences(datetime.date(2024, 3, 1), datetime.date(2024, 4, 1))\n"
        "count = len(rows)"),
    "month morvik.recurring": (
        "import morvik.recurring, icalendar; calendar = icalendar.Calendar.from_ical(data)\n"
        "query = morvik.recurring.of(calendar)\n"
        "TIMED\nrows = query.between((2024, 3, 1), (2024, 4, 1)); count = len(rows)"),
    "month morvik.recurring (text)": (
        "import morvik.recurring\nquery = morvik.recurring.of(data)\n"
        "TIMED\nrows = query.between((2024, 3, 1), (2024, 4, 1)); count = len(rows)"),
    "month recurring-ical-events": (
        "import recurring_ical_events, icalendar; calendar = icalendar.Calendar.from_ical(data)\n"
        "query = recurring_ical_events.of(calendar)\n"
        "TIMED\nrows = query.between((2024, 3, 1), (2024, 4, 1)); count = len(rows)"),
}

RUNNER = r'''
import json, resource, sys, time
data = open(sys.argv[1], "rb").read()
setup, timed = CODE.split("TIMED\n") if "TIMED\n" in CODE else ("", CODE)
exec(setup)
start = time.perf_counter()
exec(timed)
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "peak_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
                  "count": locals().get("count")}))
'''


def run(case, path):
    code = "CODE = " + repr(CASES[case]) + "\n" + RUNNER
    out = subprocess.run([sys.executable, "-c", code, path], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def main():
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    results = {}
    for case in CASES:
        rounds = [run(case, path) for _ in range(repeats)]
        results[case] = {
            "seconds": statistics.median(r["seconds"] for r in rounds),
            "peak_mb": max(r["peak_kb"] for r in rounds) / 1024,
            "count": rounds[0]["count"],
        }
        r = results[case]
        count = "" if r["count"] is None else f"  {r['count']} occurrences"
        print(f"{case:30s} {r['seconds']:9.4f} s  {r['peak_mb']:8.1f} MB{count}", flush=True)
    for ours, theirs in (("read morvik", "read icalendar"),
                         ("month morvik", "month recurring-ical-events"),
                         ("month morvik.recurring", "month recurring-ical-events"),
                         ("month morvik.recurring (text)", "month recurring-ical-events")):
        a, b = results[ours], results[theirs]
        print(f"{ours} vs {theirs}: {b['seconds'] / a['seconds']:.0f}x the speed, "
              f"{a['peak_mb'] / b['peak_mb']:.2f} of the peak memory")


if __name__ == "__main__":
    main()
