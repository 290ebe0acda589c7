"""dateutil's side of bench/compare_recurrence.sh: the rules of recurrence_rules.hpp expanded by
dateutil.rrule, instances per second (best of ROUNDS runs), and the one-week window of 2030 of
a daily rule from 1990 (rrule.between, which walks from DTSTART). The zoned case gives DTSTART
America/New_York and takes every instance's timestamp().

    recurrence_dateutil.py [ROUNDS]
"""
import sys
import time
from datetime import datetime, timedelta

from dateutil import rrule, tz

CASES = [
    ("daily_100_years", "20000103T090000", "FREQ=DAILY;UNTIL=20991231T235959", False),
    ("weekly_mo_we_fr", "20000103T090000", "FREQ=WEEKLY;UNTIL=20991231T235959;BYDAY=MO,WE,FR",
     False),
    ("monthly_last_weekday", "20000131T090000",
     "FREQ=MONTHLY;UNTIL=20991231T235959;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", False),
    ("yearly_4th_thursday_nov", "20001123T090000",
     "FREQ=YEARLY;UNTIL=20991231T235959;BYDAY=4TH;BYMONTH=11", False),
    ("yearly_feb_29", "20000229T090000", "FREQ=YEARLY;UNTIL=23991231T235959", False),
    ("hourly_9_and_17", "20000103T090000", "FREQ=HOURLY;UNTIL=20091231T235959;BYHOUR=9,17",
     False),
    ("zoned_daily_dst", "20000103T090000", "FREQ=DAILY;UNTIL=20291231T235959Z", True),
]


def wall_clock(text):
    return datetime.strptime(text, "%Y%m%dT%H%M%S")


def expand(start, rule, zoned):
    if zoned:
        zone = tz.gettz("America/New_York")
        rule_set = rrule.rrulestr(rule, dtstart=start.replace(tzinfo=zone))
        return sum(1 for instance in rule_set if instance.timestamp())
    return sum(1 for _ in rrule.rrulestr(rule, dtstart=start))


def best_seconds(work, rounds):
    best = None
    for _ in range(rounds):
        began = time.perf_counter()
        result = work()
        elapsed = time.perf_counter() - began
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    for name, start, rule, zoned in CASES:
        seconds, count = best_seconds(lambda: expand(wall_clock(start), rule, zoned), rounds)
        print(f"dateutil/{name}\t{count / seconds:.0f}\tinstances/s\t{count}")
    daily = rrule.rrulestr("FREQ=DAILY", dtstart=wall_clock("19900101T090000"))
    first = wall_clock("20300107T000000")
    seconds, _ = best_seconds(
        lambda: daily.between(first, first + timedelta(days=7), inc=True), rounds)
    print(f"dateutil/window_2030_of_daily_1990\t{seconds * 1e9:.0f}\tns")


if __name__ == "__main__":
    main()
