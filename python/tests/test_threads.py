"""Python threads reading one calendar at once, as C++ threads may: the long calls let go of
the GIL, and every thread sees the same answers."""

import concurrent.futures
import datetime as dt

import morvik

from conftest import SOURCE


def test_threads_read_one_document_at_once_and_agree():
    document = morvik.read(SOURCE / "examples" / "team.ics")
    window = (dt.date(2024, 1, 1), dt.date(2025, 1, 1))
    expected = [(o.start_utc, o.component["UID"].value) for o in document.occurrences(*window)]
    text = document.to_ical()

    def work(_):
        rows = [(o.start_utc, o.component["UID"].value) for o in document.occurrences(*window)]
        return rows, document.to_ical(), morvik.parse(text).to_ical()

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for rows, written, reparsed in pool.map(work, range(32)):
            assert rows == expected and written == text and reparsed == text
