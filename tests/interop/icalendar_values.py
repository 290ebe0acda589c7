"""Reads typed value texts with the icalendar package and prints what it makes of each.

    icalendar_values.py FILE

Each line of FILE is a type (DATE, DATE-TIME, DURATION, PERIOD, UTC-OFFSET, TEXT, TEXT-LIST), a
TAB and the value text in hexadecimal UTF-8. Each output line is "refused", or "ok", a TAB and
the value in hexadecimal UTF-8 in the shape value_oracle_test.cpp compares:

    DATE        YYYYMMDD
    DATE-TIME   YYYYMMDDTHHMMSS, with a final Z when the time is in UTC
    DURATION    the signed length in seconds (a day counted as 86400)
    PERIOD      the start as a DATE-TIME, "/", and the end as a DATE-TIME or the duration
    UTC-OFFSET  the signed offset in seconds
    TEXT        the decoded text
    TEXT-LIST   the decoded texts, each followed by a LF
"""
import datetime
import sys

from icalendar import prop


def date_text(moment):
    return f"{moment.year:04d}{moment.month:02d}{moment.day:02d}"


def date_time_text(moment):
    text = date_text(moment) + f"T{moment.hour:02d}{moment.minute:02d}{moment.second:02d}"
    return text + ("Z" if moment.tzinfo is not None else "")


def seconds(length):
    return str(length.days * 86400 + length.seconds)


def period_text(period):
    start, end = period
    later = seconds(end) if isinstance(end, datetime.timedelta) else date_time_text(end)
    return date_time_text(start) + "/" + later


READERS = {
    "DATE": lambda text: date_text(prop.vDate.from_ical(text)),
    "DATE-TIME": lambda text: date_time_text(prop.vDatetime.from_ical(text)),
    "DURATION": lambda text: seconds(prop.vDuration.from_ical(text)),
    "PERIOD": lambda text: period_text(prop.vPeriod.from_ical(text)),
    "UTC-OFFSET": lambda text: seconds(prop.vUTCOffset.from_ical(text)),
    "TEXT": lambda text: str(prop.vText.from_ical(text)),
    "TEXT-LIST": lambda text: "".join(str(item) + "\n" for item in prop.vCategory.from_ical(text)),
}


def main():
    with open(sys.argv[1], encoding="ascii") as cases:
        for line in cases:
            kind, hex_text = line.rstrip("\n").split("\t")
            text = bytes.fromhex(hex_text).decode("utf-8")
            try:
                result = READERS[kind](text)
            except Exception:  # any refusal, whatever the peer raises
                print("refused")
                continue
            print("ok\t" + result.encode("utf-8").hex())


main()
