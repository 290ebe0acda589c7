"""Typed values as Python's datetime values, zones against Python's own zoneinfo, and the errors
of typed reads."""

import datetime as dt
import zoneinfo

import pytest

import morvik

UTC = dt.timezone.utc

# A VTIMEZONE of New York's rules since 2007, under a TZID the system's database does not know.
VTIMEZONE = (
    "BEGIN:VTIMEZONE\r\nTZID:My New York\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
)


def event_with(*lines):
    text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + VTIMEZONE + "BEGIN:VEVENT\r\n"
    text += "".join(line + "\r\n" for line in lines) + "END:VEVENT\r\nEND:VCALENDAR\r\n"
    return morvik.parse(text)[0].walk("VEVENT")[0]


@pytest.mark.parametrize(
    "line, expected",
    [
        ("DTSTART;VALUE=DATE:20240301", dt.date(2024, 3, 1)),
        ("DTSTART:20240301T093000", dt.datetime(2024, 3, 1, 9, 30)),
        ("DTSTART:20240301T093000Z", dt.datetime(2024, 3, 1, 9, 30, tzinfo=UTC)),
        ("DTSTART;TZID=Europe/Berlin:20240301T093000",
         dt.datetime(2024, 3, 1, 9, 30, tzinfo=zoneinfo.ZoneInfo("Europe/Berlin"))),
        ("DURATION:-P1DT2H", -dt.timedelta(days=1, hours=2)),
        ("TZOFFSETFROM:+0530", dt.timedelta(hours=5, minutes=30)),
        ("SEQUENCE:7", 7),
        ("CATEGORIES:a\\,b,c", ["a,b", "c"]),
        ("EXDATE:20240301T093000Z,20240302T093000Z",
         [dt.datetime(2024, 3, 1, 9, 30, tzinfo=UTC), dt.datetime(2024, 3, 2, 9, 30, tzinfo=UTC)]),
        ("RDATE;VALUE=PERIOD:20240301T090000Z/PT1H",
         [morvik.Period(dt.datetime(2024, 3, 1, 9, tzinfo=UTC), duration=dt.timedelta(hours=1))]),
        ("RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=-1SU",
         morvik.Recur("MONTHLY", count=3, by_day=[(-1, "SU")])),
    ],
)
def test_values_read_as_python_values(line, expected):
    name = line.split(":")[0].split(";")[0]
    value = event_with(line)[name].decoded()
    assert value == expected
    if isinstance(expected, dt.datetime):
        assert value.tzinfo == expected.tzinfo or value.utcoffset() == expected.utcoffset()


def test_a_vtimezone_zone_gives_zoneinfo_offsets_around_its_changes():
    start = event_with("DTSTART;TZID=My New York:20240310T013000")["DTSTART"].decoded()
    assert isinstance(start.tzinfo, morvik.VTimeZone) and start.tzinfo.tzid == "My New York"
    new_york = zoneinfo.ZoneInfo("America/New_York")
    # Every half hour over both changes of 2024, both folds of each wall-clock time.
    for day in (dt.datetime(2024, 3, 10), dt.datetime(2024, 11, 3)):
        for half_hours in range(0, 12):
            for fold in (0, 1):
                local = (day + dt.timedelta(minutes=30 * half_hours)).replace(fold=fold)
                ours, theirs = local.replace(tzinfo=start.tzinfo), local.replace(tzinfo=new_york)
                assert ours.utcoffset() == theirs.utcoffset(), local
                assert ours.tzname() == theirs.tzname(), local
    # And from UTC back to the wall clock, with the fold of the repeated hour.
    for minutes in range(0, 240, 15):
        instant = dt.datetime(2024, 11, 3, 4, tzinfo=UTC) + dt.timedelta(minutes=minutes)
        ours, theirs = instant.astimezone(start.tzinfo), instant.astimezone(new_york)
        assert (ours.replace(tzinfo=None), ours.fold) == (theirs.replace(tzinfo=None), theirs.fold)


def test_an_unknown_tzid_keeps_its_name_and_has_no_offset():
    start = event_with("DTSTART;TZID=Nowhere/Special:20240301T093000")["DTSTART"].decoded()
    assert start.tzinfo == morvik.UnresolvedZone("Nowhere/Special")
    assert start.utcoffset() is None


def test_a_value_that_does_not_read_raises_morvik_error_with_why_and_where():
    event = event_with("UID:x", "DTSTART:20240231T093000")
    with pytest.raises(morvik.Error) as failure:
        event["DTSTART"].decoded()
    assert isinstance(failure.value, ValueError)
    assert failure.value.line == 22 and "DTSTART does not read as DATE-TIME" in str(failure.value)
    with pytest.raises(morvik.Error):
        morvik.Recur.parse("FREQ=SOMETIMES")


@pytest.mark.parametrize(
    "value, text",
    [
        (dt.date(2024, 3, 1), "DTSTART;VALUE=DATE:20240301"),
        (dt.datetime(2024, 3, 1, 9, 30), "DTSTART:20240301T093000"),
        (dt.datetime(2024, 3, 1, 9, 30, tzinfo=UTC), "DTSTART:20240301T093000Z"),
        (dt.datetime(2024, 3, 1, 9, 30, tzinfo=zoneinfo.ZoneInfo("Europe/Oslo")),
         "DTSTART;TZID=Europe/Oslo:20240301T093000"),
        (dt.datetime(2024, 3, 1, 9, 30, tzinfo=dt.timezone(dt.timedelta(hours=2))),
         "DTSTART:20240301T073000Z"),
    ],
)
def test_python_values_are_written_with_their_parameters(value, text):
    event = morvik.Component("VEVENT")
    event.add("DTSTART", value)
    assert event["DTSTART"].to_ical() == text + "\r\n"
    assert event["DTSTART"].decoded() == value


def test_durations_periods_and_rules_are_written_back():
    event = morvik.Component("VEVENT")
    event.add("DURATION", dt.timedelta(days=2, hours=3))
    event.add("RRULE", morvik.Recur("WEEKLY", until=dt.date(2024, 12, 31), by_day=[(0, "MO")]))
    event.add("FREEBUSY", [morvik.Period(dt.datetime(2024, 3, 1, 9, tzinfo=UTC),
                                         end=dt.datetime(2024, 3, 1, 10, tzinfo=UTC))])
    assert [p.value for p in event.properties] == [
        "P2DT3H", "FREQ=WEEKLY;UNTIL=20241231;BYDAY=MO", "20240301T090000Z/20240301T100000Z"]
    assert morvik.Recur.parse(event["RRULE"].value) == event["RRULE"].decoded()
