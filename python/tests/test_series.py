"""One series per UID, beside recurring-ical-events: revisions, overrides of removed instances,
RECURRENCE-IDs of another form than DTSTART, floating values in a zoned series and ends of
all-day starts, each a small calendar listed by Morvik and by the peer."""

import datetime as dt
import importlib.metadata

import pytest

import morvik.recurring

icalendar = pytest.importorskip("icalendar")

UTC = dt.timezone.utc


def calendar(*events):
    body = "".join("BEGIN:VEVENT\r\nDTSTAMP:20240101T000000Z\r\n" + e + "END:VEVENT\r\n" for e in events)
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n"


DAILY = "UID:a\r\nDTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
BERLIN = "UID:a\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
ALL_DAY = "UID:a\r\nDTSTART;VALUE=DATE:20240101\r\nDURATION:P1D\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"

# Each case: a calendar, and Morvik's occurrences as (SUMMARY, start, end) in UTC, floating
# times and dates read in UTC.
CASES = {
    "revisions": (
        calendar(DAILY + "SEQUENCE:1\r\nSUMMARY:old\r\n",
                 DAILY + "SEQUENCE:2\r\nEXDATE:20240102T090000Z\r\nSUMMARY:new\r\n"),
        [("new", "2024-01-01 09:00", "2024-01-01 09:00"), ("new", "2024-01-03 09:00", "2024-01-03 09:00")]),
    "override-of-an-exdate": (
        calendar(DAILY + "EXDATE:20240102T090000Z\r\nSUMMARY:M\r\n",
                 "UID:a\r\nRECURRENCE-ID:20240102T090000Z\r\nDTSTART:20240105T090000Z\r\nSUMMARY:O\r\n"),
        [("M", "2024-01-01 09:00", "2024-01-01 09:00"), ("M", "2024-01-03 09:00", "2024-01-03 09:00")]),
    "zoned-midnight-recurrence-id-of-an-all-day-series": (
        calendar(ALL_DAY + "SUMMARY:M\r\n",
                 "UID:a\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240102T000000\r\n"
                 "DTSTART;VALUE=DATE:20240105\r\nDURATION:P1D\r\nSUMMARY:O\r\n"),
        [("M", "2024-01-01", "2024-01-02"), ("M", "2024-01-03", "2024-01-04"), ("O", "2024-01-05", "2024-01-06")]),
    "date-recurrence-id-of-a-timed-series": (
        calendar(BERLIN + "SUMMARY:M\r\n",
                 "UID:a\r\nRECURRENCE-ID;VALUE=DATE:20240102\r\n"
                 "DTSTART;TZID=Europe/Berlin:20240105T090000\r\nSUMMARY:O\r\n"),
        [("M", "2024-01-01 08:00", "2024-01-01 08:00"), ("M", "2024-01-03 08:00", "2024-01-03 08:00"),
         ("O", "2024-01-05 08:00", "2024-01-05 08:00")]),
    "floating-exdate-rdate-and-recurrence-id-in-a-zoned-series": (
        calendar(BERLIN + "EXDATE:20240103T090000\r\nRDATE:20240110T120000\r\nSUMMARY:M\r\n",
                 "UID:a\r\nRECURRENCE-ID:20240102T090000\r\n"
                 "DTSTART;TZID=Europe/Berlin:20240102T150000\r\nSUMMARY:O\r\n"),
        [("M", "2024-01-01 08:00", "2024-01-01 08:00"), ("O", "2024-01-02 14:00", "2024-01-02 14:00"),
         ("M", "2024-01-10 11:00", "2024-01-10 11:00")]),
    "floating-exdate-in-a-utc-series": (
        calendar(DAILY + "EXDATE:20240102T090000\r\nSUMMARY:M\r\n"),
        [("M", "2024-01-01 09:00", "2024-01-01 09:00"), ("M", "2024-01-03 09:00", "2024-01-03 09:00")]),
    "floating-start-beside-a-zoned-end": (
        calendar("UID:b\r\nDTSTART:20240710T180000\r\nDTEND;TZID=Europe/Brussels:20240710T190000\r\n"
                 "SUMMARY:T\r\n"),
        [("T", "2024-07-10 16:00", "2024-07-10 17:00")]),
    "zoned-start-beside-a-floating-end": (
        calendar("UID:b\r\nDTSTART;TZID=Europe/Brussels:20240710T180000\r\nDTEND:20240710T190000\r\n"
                 "SUMMARY:T\r\n"),
        [("T", "2024-07-10 16:00", "2024-07-10 17:00")]),
    "date-start-with-hours": (
        calendar("UID:c\r\nDTSTART;VALUE=DATE:20240101\r\nDURATION:PT10H\r\nSUMMARY:S\r\n"),
        [("S", "2024-01-01", "2024-01-01 10:00")]),
    "date-start-with-a-zoned-end": (
        calendar("UID:c\r\nDTSTART;VALUE=DATE:20240101\r\nDTEND;TZID=Europe/Berlin:20240101T100000\r\n"
                 "SUMMARY:S\r\n"),
        [("S", "2024-01-01", "2024-01-01 09:00")]),
}

# Where recurring-ical-events 2.0.1 lists other occurrences, and why Morvik's reading stands.
DEPARTURES = {
    # RFC 5545 3.8.7.4: a higher SEQUENCE is a newer revision of the same series, which replaces
    # the older; the peer lists both, merged, and the newer one's EXDATE removes nothing.
    "revisions",
    # RFC 5545 3.8.5.1: EXDATE removes the instance, whatever else names it; the peer lists the
    # override of a removed instance.
    "override-of-an-exdate",
    # A duration's hours are exact time after the start (RFC 5545 3.3.6): the peer ends an all-day
    # start with PT10H at its start, the day itself, so that its end and its length disagree.
    "date-start-with-hours",
    # A DATE is a day of the reader's zone (RFC 5545 3.3.4); the peer makes it 00:00 in the zone
    # of DTEND. Morvik keeps the day and ends at DTEND's instant.
    "date-start-with-a-zoned-end",
}


def shown(value):
    """A start or end as the cases write it: a date, or a time of day in UTC."""
    if not isinstance(value, dt.datetime):
        return value.isoformat()
    if value.utcoffset() is not None:
        value = value.astimezone(UTC)
    return value.strftime("%Y-%m-%d %H:%M")


def rows(events):
    out = []
    for event in events:
        start = event["DTSTART"].dt
        if "DTEND" in event:
            end = event["DTEND"].dt
        elif "DURATION" in event:
            # A date with hours ends at a time of day (RFC 5545 3.3.6), which a date cannot hold.
            duration = event["DURATION"].dt
            end = start
            if not isinstance(start, dt.datetime) and duration % dt.timedelta(days=1):
                end = dt.datetime.combine(start, dt.time())
            end += duration
        else:
            end = start + dt.timedelta(days=1) if not isinstance(start, dt.datetime) else start
        out.append((str(event.get("SUMMARY", "")), shown(start), shown(end)))
    return sorted(out, key=lambda row: (row[1], row[0]))


def between(module, text):
    return rows(module.of(icalendar.Calendar.from_ical(text)).between((2023, 12, 1), (2024, 12, 1)))


@pytest.mark.parametrize("name", sorted(CASES))
def test_one_series_per_uid(name):
    text, expected = CASES[name]
    assert between(morvik.recurring, text) == sorted(expected, key=lambda row: (row[1], row[0]))


def test_the_peer_agrees_but_for_the_departures():
    recurring_ical_events = pytest.importorskip("recurring_ical_events")
    version = importlib.metadata.version("recurring-ical-events")
    if version != "2.0.1":
        pytest.skip(f"the departures are those of recurring-ical-events 2.0.1, not {version}")
    differing = {name for name, (text, _) in CASES.items()
                 if between(recurring_ical_events, text) != between(morvik.recurring, text)}
    assert differing == DEPARTURES
