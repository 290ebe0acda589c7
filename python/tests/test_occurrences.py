"""Occurrences in a window and as a stream: the same instances in the same order, resuming
from a kept position, walking back, and a far start costing no more than a near one."""

import datetime as dt
import itertools
import pickle

import morvik

from conftest import SOURCE, corpus_files

UTC = dt.timezone.utc
DAILY = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nDTSTART;TZID=America/New_York:19900101T090000\r\n"
    "DURATION:PT30M\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Daily\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:once\r\nDTSTART;VALUE=DATE:20300102\r\nSUMMARY:Once\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n"
)


def keys(occurrences):
    return [(o.component.get("UID") and o.component["UID"].value, o.start_utc, o.recurrence_id)
            for o in occurrences]


def test_the_window_gives_typed_occurrences_in_their_zones(team):
    document = morvik.read(team)
    found = document.occurrences(dt.date(2024, 3, 4), dt.date(2024, 3, 5), tz="Europe/Oslo")
    first = found[0]
    assert first.component["SUMMARY"].decoded() == "Stand-up"
    assert first.start == dt.datetime(2024, 3, 4, 9, 15, tzinfo=first.start.tzinfo)
    assert str(first.start.tzinfo) == "Europe/Oslo" and first.start_utc.hour == 8
    assert first.recurrence_id == first.start and not first.all_day
    found = morvik.parse(DAILY).occurrences(dt.date(2030, 1, 2), dt.date(2030, 1, 3))
    (once,) = [o for o in found if o.component["UID"].value == "once"]
    assert once.all_day and once.end == dt.date(2030, 1, 3) and once.recurrence_id is None


def test_the_stream_agrees_with_the_window_on_every_calendar():
    window = (dt.datetime(2005, 1, 1, tzinfo=UTC), dt.datetime(2007, 1, 1, tzinfo=UTC))
    for path in sorted((SOURCE / "tests" / "data").glob("*.ics")) + corpus_files():
        document = morvik.read(path)
        assert keys(document.iter_occurrences(*window)) == keys(document.occurrences(*window)), path


def test_pages_resume_from_a_kept_position_and_the_stream_walks_back():
    document = morvik.parse(DAILY)
    start = dt.datetime(2030, 1, 1, tzinfo=UTC)
    stream = document.occurrences_from(start)
    first_page = list(itertools.islice(stream, 3))
    kept = pickle.loads(pickle.dumps(stream.position))
    second_page = list(itertools.islice(morvik.parse(DAILY).occurrences_from(start, after=kept), 3))
    whole = list(itertools.islice(document.occurrences_from(start), 6))
    assert keys(first_page + second_page) == keys(whole)
    assert [o.start_utc.date() for o in first_page] == [
        dt.date(2030, 1, 1), dt.date(2030, 1, 2), dt.date(2030, 1, 2)]
    back = list(itertools.islice(document.occurrences_before(start), 2))
    assert [o.start_utc for o in back] == [
        dt.datetime(2029, 12, 31, 14, tzinfo=UTC), dt.datetime(2029, 12, 30, 14, tzinfo=UTC)]


def test_journals_and_busy_time():
    document = morvik.parse(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VJOURNAL\r\nUID:j\r\nDTSTART;VALUE=DATE:20240110\r\nEND:VJOURNAL\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240110T090000Z\r\nDURATION:PT2H\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240110T100000Z\r\nDURATION:PT2H\r\n"
        "STATUS:TENTATIVE\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    day = (dt.date(2024, 1, 10), dt.date(2024, 1, 11))
    assert [o.component.name for o in document.occurrences(*day)] == ["VJOURNAL", "VEVENT", "VEVENT"]
    assert document.busy_periods(*day) == [
        (dt.datetime(2024, 1, 10, 9, tzinfo=UTC), dt.datetime(2024, 1, 10, 11, tzinfo=UTC), "BUSY"),
        (dt.datetime(2024, 1, 10, 11, tzinfo=UTC), dt.datetime(2024, 1, 10, 12, tzinfo=UTC),
         "BUSY-TENTATIVE"),
    ]


GOOGLE = (SOURCE / "tests" / "command" / "data" / "google.ics").read_bytes()


def test_x_wr_timezone_is_read_as_shown_unless_strict():
    # The weekly 08:00Z series of a Berlin calendar keeps 09:00 in Berlin after the change of
    # offset: its 4 April instance is at 07:00Z as shown, at 08:00Z read strictly.
    document = morvik.parse(GOOGLE)
    (weekly,) = [c for c in document[0].walk("VEVENT") if c["UID"].value == "weekly@example.com"]
    april = dt.datetime(2024, 4, 4, tzinfo=UTC)
    day = (april, april + dt.timedelta(days=1))
    ways = {
        "occurrences": lambda strict: document.occurrences(*day, strict=strict)[0].start_utc,
        "component": lambda strict: weekly.occurrences(*day, strict=strict)[0].start_utc,
        "iter": lambda strict: next(document.iter_occurrences(*day, strict=strict)).start_utc,
        "from": lambda strict: next(document.occurrences_from(april, strict=strict)).start_utc,
        "before": lambda strict: next(document.occurrences_before(day[1], strict=strict)).start_utc,
        "busy": lambda strict: document.busy_periods(*day, strict=strict)[0][0],
        "alarm": lambda strict: document.alarms(*day, strict=strict)[0].trigger
        + dt.timedelta(minutes=15),
    }
    for way, start in ways.items():
        assert start(False) == april.replace(hour=7), way
        assert start(True) == april.replace(hour=8), way


def test_a_utc_time_in_the_repeated_hour_keeps_its_instant_as_shown():
    # 01:15Z is the second 02:15 of the night Berlin falls back: fold 1 of its wall-clock time.
    document = morvik.parse(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-TIMEZONE:Europe/Berlin\r\n"
        "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20241027T011500Z\r\n"
        "DTEND:20241027T014500Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    day = (dt.datetime(2024, 10, 27, tzinfo=UTC), dt.datetime(2024, 10, 28, tzinfo=UTC))
    (occurrence,) = document.occurrences(*day)
    assert (occurrence.start.hour, occurrence.start.minute, occurrence.start.fold) == (2, 15, 1)
    assert occurrence.start.astimezone(UTC) == dt.datetime(2024, 10, 27, 1, 15, tzinfo=UTC)
    assert occurrence.end.astimezone(UTC) == dt.datetime(2024, 10, 27, 1, 45, tzinfo=UTC)
