import os
import pathlib

import pytest

SOURCE = pathlib.Path(os.environ.get("MORVIK_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
CORPUS = os.environ.get("MORVIK_CORPUS", "")


@pytest.fixture
def team():
    """The README's example calendar."""
    return SOURCE / "examples" / "team.ics"


def corpus_files():
    """The shared corpus's calendars; none when the folder is absent (the tests then skip)."""
    if not CORPUS or not pathlib.Path(CORPUS).is_dir():
        return []
    return sorted(pathlib.Path(CORPUS).rglob("*.ics"))
