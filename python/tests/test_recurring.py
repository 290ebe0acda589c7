"""morvik.recurring, the drop-in for recurring-ical-events: its queries and the shape of what it
returns, and its occurrences beside those of recurring-ical-events itself."""

import datetime as dt
import importlib.metadata
import itertools
import pathlib
import signal

import pytest

import morvik
import morvik.recurring

from conftest import SOURCE, corpus_files

icalendar = pytest.importorskip("icalendar")

UTC = dt.timezone.utc
SERIES = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nDTSTART;TZID=Europe/Berlin:20240325T090000\r\n"
    "DTEND;TZID=Europe/Berlin:20240325T100000\r\nRRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Daily\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240327T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20240327T150000\r\nDTEND;TZID=Europe/Berlin:20240327T160000\r\n"
    "SUMMARY:Moved\r\nEND:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:todo\r\nDUE;VALUE=DATE:20240326\r\nSUMMARY:Task\r\nEND:VTODO\r\n"
    "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240326T120000Z\r\nDURATION:P1X\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n"
)


def starts(events):
    return [(str(e["UID"]), e["DTSTART"].dt) for e in events]


def test_the_queries_users_call_on_an_icalendar_calendar():
    calendar = icalendar.Calendar.from_ical(SERIES)
    query = morvik.recurring.of(calendar)
    between = query.between(dt.date(2024, 3, 26), dt.date(2024, 3, 28))
    berlin = calendar.walk("VEVENT")[0]["DTSTART"].dt.tzinfo
    assert [(uid, start.replace(tzinfo=None)) for uid, start in starts(between)] == [
        ("daily", dt.datetime(2024, 3, 26, 9)),
        ("bad", dt.datetime(2024, 3, 26, 12)),
        ("daily", dt.datetime(2024, 3, 27, 15)),
    ]
    moved = between[2]
    assert str(moved["SUMMARY"]) == "Moved"
    assert moved["DTEND"].dt.replace(tzinfo=None) == dt.datetime(2024, 3, 27, 16)
    # The instance of a series is a copy of its master with the instance's times, in the master's
    # own zone object, with a RECURRENCE-ID and without the rule.
    first = between[0]
    assert isinstance(first, icalendar.Event) and first["DTSTART"].dt.tzinfo.zone == berlin.zone
    assert first["RECURRENCE-ID"].dt == first["DTSTART"].dt and "RRULE" not in first
    assert "RRULE" in morvik.recurring.of(calendar, keep_recurrence_attributes=True).first
    assert calendar.walk("VEVENT")[0]["DTSTART"].dt.day == 25  # the original is untouched
    assert len(query.at((2024, 3, 29))) == 1 and len(query.at((2024, 3))) == 6
    assert query.count() == 6 and starts([query.first])[0][0] == "daily"
    assert [e["DTSTART"].dt.day for e in query.after(dt.datetime(2024, 3, 28, 9, 30, tzinfo=UTC))] == [29]


def test_components_selection_bad_series_and_other_inputs(tmp_path):
    todos = morvik.recurring.of(SERIES, components=["VTODO"]).at((2024, 3, 25))
    assert [str(t["UID"]) for t in todos] == ["todo"] and isinstance(todos[0], icalendar.Todo)
    assert "bad" not in [str(e["UID"]) for e in
                         morvik.recurring.of(SERIES, skip_bad_series=True).at((2024, 3, 26))]
    path = tmp_path / "a.ics"
    path.write_text(SERIES)
    assert len(morvik.recurring.of(path).all().__next__()) > 0
    assert len(morvik.recurring.of(SERIES.encode()).at(2024)) == 6


def test_an_endless_series_walks_lazily():
    endless = SERIES.replace("RRULE:FREQ=DAILY;COUNT=5", "RRULE:FREQ=DAILY")
    days = [e["DTSTART"].dt.date() for e in
            itertools.islice(morvik.recurring.of(endless).after(dt.date(3000, 1, 1)), 3)]
    assert days == [dt.date(3000, 1, 1), dt.date(3000, 1, 2), dt.date(3000, 1, 3)]


# Where recurring-ical-events 2.0.1 (Debian 12's) lists other occurrences than Morvik over
# 2000-2030 on the project's calendars, and why Morvik's reading stands.
DEPARTURES = {
    # RFC 5545 3.8.5.3: DTSTART is the first instance and counts in COUNT even when it does not
    # fit the rule; the peer (through dateutil) does not count it and lists one more at the end.
    "autotests_data_Compat_KOrganizer_3.1.ics": "count-starts-at-dtstart",
    "autotests_data_Compat_KOrganizer_3.2.ics": "count-starts-at-dtstart",
    "autotests_data_Compat-libicalV4_KOrganizer_3.1.ics": "count-starts-at-dtstart",
    "autotests_data_Compat-libicalV4_KOrganizer_3.2.ics": "count-starts-at-dtstart",
    "autotests_data_RecurrenceRule_KOrganizer_3.4_KOrganizer_Test01.ics": "count-starts-at-dtstart",
    "autotests_data_RecurrenceRule_KOrganizer_3.4_KOrganizer_Test10.ics": "count-starts-at-dtstart",
    "autotests_data_RecurrenceRule_LibICal_LibICal_TestCase42.ics": "count-starts-at-dtstart",
    # An EXDATE given as a date in a timed series removes that day's instances; the peer keeps them.
    "samples_rdate_exdate.ics": "exdate-date-removes-the-day",
    "autotests_data_RecurrenceRule_unsorted_exdate.ics": "exdate-date-removes-the-day",
    # EXRULE (RFC 2445, kept by RFC 5545 for reading) removes its instances; the peer ignores it.
    "autotests_data_RecurrenceRule_LibICal_LibICal_TestCase57.ics": "exrule-removes",
    # RDATE date-times in an all-day series stay date-times; the peer makes dates of them.
    "autotests_data_RecurrenceRule_unsorted_rdate.ics": "rdate-keeps-its-form",
    # A VEVENT outside any VCALENDAR is not a calendar object (RFC 5545 3.4); the peer lists it.
    "bare_event.ics": "bare-component-is-no-calendar",
    "bare_event.expected.ics": "bare-component-is-no-calendar",
}


def instant_key(event):
    start = event["DTSTART"].dt
    if isinstance(start, dt.datetime):
        start = (start.replace(tzinfo=UTC) if start.utcoffset() is None else start).astimezone(UTC)
    return str(event.get("UID", "")), str(start)


class PeerTooSlow(Exception):
    pass


def peer_keys(recurring_ical_events, calendar):
    """The peer's occurrences, or None when it fails or takes more than 5 s on the file."""

    def stop(*_):
        raise PeerTooSlow()

    previous = signal.signal(signal.SIGALRM, stop)
    signal.alarm(5)
    try:
        return set(map(instant_key, recurring_ical_events.of(calendar).between((2000, 1, 1), (2030, 1, 1))))
    except Exception:  # the peer refuses files Morvik reads; those are not compared
        return None
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


def test_occurrences_agree_with_recurring_ical_events_but_for_the_departures():
    recurring_ical_events = pytest.importorskip("recurring_ical_events")
    version = importlib.metadata.version("recurring-ical-events")
    if version != "2.0.1":
        pytest.skip(f"the departures are those of recurring-ical-events 2.0.1, not {version}")
    files = sorted((SOURCE / "tests" / "data").glob("*.ics")) + corpus_files()
    differing, compared = {}, set()
    for path in files:
        try:
            calendar = icalendar.Calendar.from_ical(path.read_bytes())
        except Exception:
            continue
        theirs = peer_keys(recurring_ical_events, calendar)
        if theirs is None:
            continue
        compared.add(path.name)
        ours = set(map(instant_key, morvik.recurring.of(calendar).between((2000, 1, 1), (2030, 1, 1))))
        if ours != theirs:
            differing[path.name] = (sorted(ours - theirs)[:2], sorted(theirs - ours)[:2])
    assert compared
    unexplained = {name: d for name, d in differing.items() if name not in DEPARTURES}
    assert unexplained == {}
    stale = [name for name in DEPARTURES if name in compared and name not in differing]
    assert stale == []
