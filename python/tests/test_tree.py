"""Reading, the tree as Python objects, editing and writing back."""

import os
import stat

import pytest

import morvik

TEXT = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:1@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
    "SUMMARY:Lunch\\, with friends\r\nATTENDEE;CN=\"Doe, Jane\";ROLE=CHAIR:mailto:jane@example.com\r\n"
    "ATTENDEE;CN=Bob:mailto:bob@example.com\r\n"
    "X-UNKNOWN;X-P=1:kept as it is\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n"
)


def test_reading_and_writing_back_is_lossless_for_str_bytes_and_files(tmp_path):
    assert morvik.parse(TEXT).to_ical() == TEXT
    assert morvik.parse(TEXT.encode()).to_ical() == TEXT
    other = TEXT.replace("Lunch", "Frühstück")
    assert morvik.parse(other).to_ical() == other
    raw = TEXT.encode().replace(b"Lunch", b"L\xffunch")  # not UTF-8: a str holds it escaped
    escaped = raw.decode("utf-8", "surrogateescape")
    assert morvik.parse(escaped).to_ical() == escaped and morvik.parse(raw).to_ical() == escaped
    path = tmp_path / "a.ics"
    path.write_bytes(TEXT.encode())
    assert str(morvik.read(path)) == TEXT


def test_components_properties_and_parameters_by_name_and_in_order():
    calendar = morvik.parse(TEXT)[0]
    assert calendar.name == "VCALENDAR"
    (event,) = calendar.walk("VEVENT")
    assert event.keys() == ["UID", "DTSTAMP", "SUMMARY", "ATTENDEE", "ATTENDEE", "X-UNKNOWN"]
    assert event["SUMMARY"].value == "Lunch\\, with friends"
    assert event["SUMMARY"].decoded() == "Lunch, with friends"
    attendees = event.get_all("ATTENDEE")
    assert [a.params["CN"] for a in attendees] == ["Doe, Jane", "Bob"]
    assert attendees[0].params.raw("CN") == '"Doe, Jane"'
    assert dict(attendees[0].params.items()) == {"CN": "Doe, Jane", "ROLE": "CHAIR"}
    assert "LOCATION" not in event and event.get("LOCATION") is None
    with pytest.raises(KeyError):
        event["LOCATION"]
    assert [p.line for p in event.properties][:3] == [5, 6, 7]


def test_check_names_the_line_of_what_it_finds():
    text = TEXT.replace("DTSTAMP:20240101T000000Z", "DTSTAMP:20240101T000000Z\r\nDTSTART:soon")
    (finding,) = morvik.parse(text).check()
    assert (finding.line, finding.code, finding.content_line) == (7, "invalid-value", "DTSTART:soon")


def test_edits_are_written_back():
    document = morvik.parse(TEXT)
    (event,) = document[0].walk("VEVENT")
    event["SUMMARY"].set_value("Dinner; late")
    event.add("LOCATION", "Café, upstairs", params={"ALTREP": "http://example.com/a b"})
    del event["X-UNKNOWN"]
    event.get_all("ATTENDEE")[1].params["PARTSTAT"] = "ACCEPTED"
    text = document.to_ical()
    assert "SUMMARY:Dinner\\; late\r\n" in text
    assert 'LOCATION;ALTREP="http://example.com/a b":Café\\, upstairs\r\n' in text
    assert "X-UNKNOWN" not in text
    assert "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.com" in text
    assert morvik.parse(text).to_ical() == text


def test_building_a_calendar_from_nothing():
    document = morvik.Document()
    calendar = document.add_calendar()
    event = morvik.Component("VEVENT")
    event.add("UID", "x@example.com")
    event.add("CATEGORIES", ["a,b", "c"])
    calendar.components.append(event)
    assert len(calendar.components) == 1
    assert document.to_ical().splitlines()[1:3] == ["VERSION:2.0", "PRODID://Lexavo//Morvik//EN"]
    assert event["CATEGORIES"].value == "a\\,b,c"
    assert event["CATEGORIES"].decoded() == ["a,b", "c"]
    calendar.components.remove(event)
    assert len(calendar.components) == 0


def test_odd_text_is_read_without_raising_and_reported():
    document = morvik.parse("BEGIN:VCALENDAR\nno colon here\nEND:VEVENT\n\xff")
    messages = [finding.message for finding in document.findings]
    assert any("colon" in m for m in messages)
    assert all(isinstance(f.line, int) for f in document.findings)
    assert morvik.parse(b"\xff\xfe BEGIN").findings  # bytes that are not UTF-8


def test_write_is_atomic_and_keeps_the_mode_and_reports_why_it_failed(tmp_path):
    path = tmp_path / "a.ics"
    path.write_text("old")
    os.chmod(path, 0o640)
    morvik.parse(TEXT).write(path)
    assert path.read_bytes() == TEXT.encode()
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o640
    with pytest.raises(OSError) as failure:
        morvik.parse(TEXT).write(tmp_path / "no such folder" / "a.ics")
    assert "No such file" in str(failure.value)


def test_a_deep_copy_is_apart_from_the_tree():
    (event,) = morvik.parse(TEXT)[0].walk("VEVENT")
    copy = event.copy()
    copy["SUMMARY"].set_value("changed")
    assert event["SUMMARY"].decoded() == "Lunch, with friends"
    assert copy != event and copy.to_ical() != event.to_ical()


def test_conversions_to_and_from_python_icalendar_keep_the_calendar():
    icalendar = pytest.importorskip("icalendar")
    document = morvik.parse(TEXT)
    calendar = morvik.to_icalendar(document)
    assert isinstance(calendar, icalendar.Calendar)
    assert str(calendar.walk("VEVENT")[0]["SUMMARY"]) == "Lunch, with friends"
    back = morvik.from_icalendar(calendar)
    (event,) = back[0].walk("VEVENT")
    assert event["SUMMARY"].decoded() == "Lunch, with friends"
    assert [a.params["CN"] for a in event.get_all("ATTENDEE")] == ["Doe, Jane", "Bob"]
