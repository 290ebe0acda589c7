#!/usr/bin/env bash
# Rows per second of `morvik occurrences`: a daily rule from 1990 over YEARS years (100 unless
# given: 36,525 rows) written to /dev/null, the fastest of REPEATS runs (9 unless given), beside
# the same command asked for one day, whose time (starting the program, reading the file) is taken
# off. MORVIK names the
# program (build-bench/tools/morvik, built in Release, unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-9}
years=${2:-100}
to=$((1990 + years))0101T000000Z
program=${MORVIK:-build-bench/tools/morvik}
if [ -z "${MORVIK:-}" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_TOOLS=ON \
    -DMORVIK_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench --target morvik_cli >/dev/null
fi
calendar=$(mktemp --suffix=.ics)
trap 'rm -f "$calendar"' EXIT
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:19900101T000000Z\r\nDTSTART:19900101T090000Z\r\nDURATION:PT30M\r\nSUMMARY:Daily\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' >"$calendar"

# The fastest of the runs, in nanoseconds.
fastest() {
  local best=
  for _ in $(seq "$repeats"); do
    local start end
    start=$(date +%s%N)
    "$program" occurrences --from 19900101T000000Z --to "$1" --limit 0 "$calendar" >/dev/null
    end=$(date +%s%N)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  echo "$best"
}

rows=$("$program" occurrences --from 19900101T000000Z --to "$to" --limit 0 "$calendar" | wc -l)
span=$(fastest "$to")
day=$(fastest 19900102T000000Z)
echo "rows: $rows; $years years: $((span / 1000)) us; one day: $((day / 1000)) us"
echo "rows per second: $((rows * 1000000000 / (span - day))) (the one day taken off)," \
  "$((rows * 1000000000 / span)) (all of it)"
