#!/usr/bin/env bash
# `morvik alarms` beside `morvik occurrences` over the same window, a year of the generated 1 and
# 16 MiB calendars (their times lie in 2023-2026; 60 % of the events carry a VALARM), in one run:
# each command as a process of its own, reading the file included, rounds interleaved. Prints the
# median time, the peak resident memory and the rows each printed.
#
#     bench/compare_alarms.sh [ROUNDS]      (5 by default)
#
# Builds the command and the generator in Release into build-bench/ (or MORVIK_BENCH_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MORVIK_BENCH_BUILD:-build-bench}
rounds=${1:-5}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_BENCH=ON \
  -DMORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 3 --target morvik_generate morvik_cli >/dev/null
data=$build/bench/data
mkdir -p "$data"
window=(--from 20240101T000000Z --to 20250101T000000Z)

# One run of a command: "SECONDS PEAK_KB ROWS".
run() {
  local measure start end
  measure=$(mktemp)
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$measure" "$build/tools/morvik" "$@" >"$measure.rows"
  end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(cat "$measure")" \
    "$(wc -l <"$measure.rows")"
  rm -f "$measure" "$measure.rows"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for size in 1 16; do
  file=$data/calendar-$size.ics
  [ -f "$file" ] || "$build/bench/morvik_generate" "$size" "$file" >/dev/null
  : >"$data/alarms-$size.txt"
  for ((round = 0; round < rounds; ++round)); do
    # Alternate which command goes first, so that neither always finds the file cached.
    for command in $( ((round % 2)) && echo "alarms occurrences" || echo "occurrences alarms"); do
      echo "$command $(run "$command" "${window[@]}" "$file")" >>"$data/alarms-$size.txt"
    done
  done
  echo "== $size MiB, the year 2024, median of $rounds"
  for command in occurrences alarms; do
    lines=$(grep "^$command " "$data/alarms-$size.txt")
    seconds=$(awk '{ print $2 }' <<<"$lines" | median)
    peak=$(awk '{ print $3 }' <<<"$lines" | sort -n | tail -1)
    rows=$(awk '{ print $4 }' <<<"$lines" | head -1)
    awk -v c="$command" -v s="$seconds" -v p="$peak" -v r="$rows" \
      'BEGIN { printf "%-12s %8.3f s  %7.1f MiB  %7d rows\n", c, s, p / 1024, r }'
  done
done
