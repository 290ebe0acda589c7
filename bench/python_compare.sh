#!/usr/bin/env bash
# Builds the calendar generator and the Python package in Release (build-bench/, or
# MORVIK_BENCH_BUILD), generates the 1 and 16 MiB calendars and runs bench/python_compare.py on
# each: reading beside python icalendar, a month of occurrences beside recurring-ical-events.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MORVIK_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_BENCH=ON \
  -DMORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target morvik_generate morvik_python
data=$build/bench/data
mkdir -p "$data"
for size in 1 16; do
  [ -f "$data/calendar-$size.ics" ] || "$build/bench/morvik_generate" "$size" "$data/calendar-$size.ics"
  echo "== $size MiB"
  PYTHONPATH="$build/python" /usr/bin/python3 bench/python_compare.py "$data/calendar-$size.ics" "${1:-3}"
done
