"""Alarms in a window: relative, END-related and absolute triggers, REPEAT, an override's own
alarms, and the firing as typed Python values."""

import datetime as dt
import zoneinfo

import pytest

import morvik

UTC = dt.timezone.utc
OSLO = zoneinfo.ZoneInfo("Europe/Oslo")

# A daily event at 10:00 in Oslo (09:00 UTC), three times; its second instance moved to 12:00 by
# an override with an alarm of its own; and a to-do with a DUE but no DTSTART.
CALENDAR = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20240101T000000Z\r\n"
    "DTSTART;TZID=Europe/Oslo:20240301T100000\r\nDTEND;TZID=Europe/Oslo:20240301T110000\r\n"
    "RRULE:FREQ=DAILY;COUNT=3\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:soon\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:PT5M\r\nREPEAT:2\r\nDURATION:PT10M\r\n"
    "END:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:once\r\nTRIGGER;VALUE=DATE-TIME:20240302T080000Z\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20240101T000000Z\r\n"
    "RECURRENCE-ID;TZID=Europe/Oslo:20240302T100000\r\n"
    "DTSTART;TZID=Europe/Oslo:20240302T120000\r\nDTEND;TZID=Europe/Oslo:20240302T130000\r\n"
    "BEGIN:VALARM\r\nACTION:EMAIL\r\nUID:moved-alarm\r\nDESCRIPTION:moved\r\nSUMMARY:moved\r\n"
    "ATTENDEE:mailto:a@example.com\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:todo\r\nDTSTAMP:20240101T000000Z\r\nDUE:20240301T170000Z\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:due\r\nTRIGGER;RELATED=END:-PT30M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:no start\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n"
)


def at(day, hour, minute=0):
    return dt.datetime(2024, 3, day, hour, minute, tzinfo=UTC)


def rows(alarms):
    return [(a.trigger, a.action, a.repetition, a.component["UID"].value, a.occurrence.start_utc)
            for a in alarms]


MASTER_1, MASTER_3, MOVED = at(1, 9), at(3, 9), at(2, 11)


@pytest.mark.parametrize("window, expected", [
    # Every firing of three days, in order of the instant it fires: 15 minutes before each
    # master instance, 5 minutes after its end and twice more 10 minutes apart, the absolute
    # trigger once (with the holder's first instance), the override's own alarm in place of
    # the master's, and the to-do's DUE-related alarm (its START-related one cannot fire).
    ((dt.date(2024, 3, 1), dt.date(2024, 3, 4)), [
        (at(1, 8, 45), "DISPLAY", 0, "daily", MASTER_1),
        (at(1, 10, 5), "AUDIO", 0, "daily", MASTER_1),
        (at(1, 10, 15), "AUDIO", 1, "daily", MASTER_1),
        (at(1, 10, 25), "AUDIO", 2, "daily", MASTER_1),
        (at(1, 16, 30), "DISPLAY", 0, "todo", None),
        (at(2, 8), "DISPLAY", 0, "daily", MASTER_1),
        (at(2, 10), "EMAIL", 0, "daily", MOVED),
        (at(3, 8, 45), "DISPLAY", 0, "daily", MASTER_3),
        (at(3, 10, 5), "AUDIO", 0, "daily", MASTER_3),
        (at(3, 10, 15), "AUDIO", 1, "daily", MASTER_3),
        (at(3, 10, 25), "AUDIO", 2, "daily", MASTER_3),
    ]),
    # The window holds firings, not occurrences: a repetition of an alarm whose occurrence
    # ended before the window is in, one firing at the window's end is not.
    ((at(1, 10, 10), at(2, 10)), [
        (at(1, 10, 15), "AUDIO", 1, "daily", MASTER_1),
        (at(1, 10, 25), "AUDIO", 2, "daily", MASTER_1),
        (at(1, 16, 30), "DISPLAY", 0, "todo", None),
        (at(2, 8), "DISPLAY", 0, "daily", MASTER_1),
    ]),
])
def test_alarms_fire_in_order_of_their_instants(window, expected):
    assert rows(morvik.parse(CALENDAR).alarms(*window)) == expected


def test_a_firing_gives_its_alarm_occurrence_and_values_as_python_values():
    document = morvik.parse(CALENDAR)
    (moved,) = [a for a in document.alarms(at(2, 0), at(3, 0)) if a.action == "EMAIL"]
    assert moved.trigger == at(2, 10) and moved.trigger.tzinfo is UTC
    assert moved.alarm.name == "VALARM" and moved.alarm["DESCRIPTION"].decoded() == "moved"
    assert moved.uid == "moved-alarm" and moved.snoozes is None
    assert "RECURRENCE-ID" in moved.component and moved.component == moved.occurrence.component
    assert moved.occurrence.start == dt.datetime(2024, 3, 2, 12, tzinfo=OSLO)
    assert moved.occurrence.recurrence_id == dt.datetime(2024, 3, 2, 10, tzinfo=OSLO)
    assert repr(moved) == "<morvik.Alarm EMAIL 20240302T100000Z>"
