#!/usr/bin/env python3
"""Runs a table generator and compares what it writes with the committed table.

Usage: same_as_generated.py GENERATOR TABLE
Exit status 0 when they are equal, 1 with a diff when not, 77 (skipped) when the installed CLDR
is missing.
"""
import difflib
import os
import subprocess
import sys

CLDR = "/usr/share/unicode/cldr/common"


def main():
    generator, table = sys.argv[1], sys.argv[2]
    if not os.path.isdir(CLDR):
        print(f"skipped: no CLDR at {CLDR} (Debian's unicode-cldr-core)")
        return 77
    fresh = subprocess.run([sys.executable, generator], check=True, capture_output=True,
                           text=True).stdout
    with open(table, encoding="utf-8") as f:
        committed = f.read()
    if fresh == committed:
        return 0
    sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), fresh.splitlines(True),
                                               table, "fresh generation"))
    print(f"\n{table} differs from a fresh generation: run {generator} > {table}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
