#!/usr/bin/env bash
# Morvik against libical on the same generated calendars, in one run.
#
#   bench/compare.sh [ROUNDS]
#
# Builds Morvik and the drivers in Release, generates calendars of 1, 16 and 64 MiB and a
# 1,000,000-deep nesting, runs Morvik, libical and the bare split-and-unfold reference on each
# file, interleaved and in a different order every round, and prints the medians over the rounds:
# parse and write throughput, peak resident memory per input byte, the time to free a parsed tree,
# and the ratios Morvik/libical; then the typed-value, time-zone, recurrence and occurrence cases
# beside their peers, and the occurrences of a month and a year of the 16 MiB calendar beside
# libical's (compare_occurrences.sh). Every driver process reads one file, then parses it, writes it
# back and frees the tree REPEATS times and reports its median times and its peak RSS
# (getrusage). ROUNDS defaults to 5; MORVIK_BENCH_BUILD names the build
# folder (default: build-bench beside the sources).
set -euo pipefail

rounds=${1:-5}
sizes=(1 16 64)
depth=1000000
nesting_timeout=120

source "$(dirname "${BASH_SOURCE[0]}")/configure_build.sh"
cmake --build "$build" -j "$(nproc)" --target morvik_generate morvik_driver bare_driver \
  libical_driver >/dev/null || {
  echo "compare: the build failed (libical_driver needs libical-dev and pkg-config)" >&2
  exit 1
}

bin=$build/bench
data=$build/bench/data
mkdir -p "$data"
for size in "${sizes[@]}"; do
  "$bin/morvik_generate" "$size" "$data/calendar-${size}MiB.ics"
done
"$bin/morvik_generate" --nested "$depth" "$data/nested-$depth.ics"

# The raw driver lines of this run, kept for a closer look.
results=$data/results.txt
: >"$results"

# Small files are parsed more often per process so that every measurement lasts long enough.
repeats_for() { local r=$((64 / $1)); ((r < 3)) && r=3; echo "$r"; }

drivers=(morvik libical bare)
echo "Running $rounds rounds over ${sizes[*]} MiB (drivers interleaved)..." >&2
for ((round = 0; round < rounds; round++)); do
  for size in "${sizes[@]}"; do
    for ((k = 0; k < ${#drivers[@]}; k++)); do
      driver=${drivers[$(((k + round) % ${#drivers[@]}))]}
      line=$("$bin/${driver}_driver" "$data/calendar-${size}MiB.ics" "$(repeats_for "$size")")
      echo "$size $driver $line" >>"$results"
    done
  done
done

# Medians per file and driver over the rounds; MiB/s from the median times. "warm" is the median
# of a process's later repeats, "first" its first parse or write, made before the process had
# any memory to reuse (as in a program that reads one calendar and exits).
awk "$(<"$(dirname "${BASH_SOURCE[0]}")/medians.awk")"'
function field(name,   i, kv) {
  for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  return ""
}
function add(key, value) { values[key, ++count[key]] = value }
function rate(bytes, seconds) { return seconds > 0 ? bytes / 1048576 / seconds : 0 }
function shown(value) { return value > 0 ? sprintf("%.0f", value) : "-" }
function milliseconds(seconds) { return seconds > 0 ? sprintf("%.1f", seconds * 1000) : "-" }
{
  size = $1; driver = $2; sizes[size] = 1
  split("parse_seconds write_seconds first_parse_seconds first_write_seconds peak_kib " \
        "free_seconds first_free_seconds", names, " ")
  for (f in names) add(size SUBSEP driver SUBSEP names[f], field(names[f]))
  bytes[size] = field("input_bytes")
}
END {
  printf "\n%-7s %-8s %11s %11s %11s %11s %10s %9s %9s %9s\n", "", "", "parse MiB/s", "", "write MiB/s", "", \
    "peak RSS", "", "free ms", ""
  printf "%-7s %-8s %11s %11s %11s %11s %10s %9s %9s %9s\n", "file", "reader", "warm", "first", "warm", "first", \
    "MiB", "B/byte", "warm", "first"
  n = split("1 16 64", order, " ")
  split("morvik libical bare", readers, " ")
  for (s = 1; s <= n; s++) {
    size = order[s]
    if (!(size in sizes)) continue
    for (d = 1; d <= 3; d++) {
      k = size SUBSEP readers[d]
      parse[k] = rate(bytes[size], median(k SUBSEP "parse_seconds"))
      first[k] = rate(bytes[size], median(k SUBSEP "first_parse_seconds"))
      write[k] = rate(bytes[size], median(k SUBSEP "write_seconds"))
      firstWrite[k] = rate(bytes[size], median(k SUBSEP "first_write_seconds"))
      rss[k] = median(k SUBSEP "peak_kib") * 1024
      freeing[k] = median(k SUBSEP "free_seconds")
      firstFree[k] = median(k SUBSEP "first_free_seconds")
      printf "%-7s %-8s %11s %11s %11s %11s %10.1f %9.2f %9s %9s\n", size " MiB", readers[d], shown(parse[k]), \
        shown(first[k]), shown(write[k]), shown(firstWrite[k]), rss[k] / 1048576, rss[k] / bytes[size], \
        milliseconds(freeing[k]), milliseconds(firstFree[k])
    }
  }
  printf "\n%-7s %13s %13s %13s %13s %13s %13s\n", "", "parse", "parse first", "write", "write first", "peak RSS", \
    "free time"
  for (s = 1; s <= n; s++) {
    size = order[s]
    if (!(size in sizes)) continue
    m = size SUBSEP "morvik"; l = size SUBSEP "libical"
    printf "%-7s %12.1fx %12.1fx %12.1fx %12.1fx %12.2fx %12.2fx\n", size " MiB", parse[m] / parse[l], \
      first[m] / first[l], write[m] / write[l], firstWrite[m] / firstWrite[l], rss[m] / rss[l], \
      (freeing[l] > 0 ? freeing[m] / freeing[l] : 0)
  }
  printf "(Morvik / libical: throughput ratios, higher is better; peak and free time, lower is better)\n"
  printf "\nMorvik time per MiB at 64 MiB against 1 MiB: parse %.2fx (first %.2fx), write %.2fx (first %.2fx)\n", \
    parse[1, "morvik"] / parse[64, "morvik"], first[1, "morvik"] / first[64, "morvik"], \
    write[1, "morvik"] / write[64, "morvik"], firstWrite[1, "morvik"] / firstWrite[64, "morvik"]
}' "$results"

# ----- typed values, time zones, recurrence and occurrences -----
# Each of these binaries holds Morvik's cases and libical's beside them (dateutil's come from
# compare_recurrence.sh), so one short run of each gives the figures side by side; the machine's
# load matters less to the ratios than to the figures.
time_min_seconds=${MORVIK_TIME_MIN_SECONDS:-0.3}
if cmake --build "$build" -j "$(nproc)" --target time_zone_bench occurrences_bench \
  morvik_recurrence_bench >/dev/null 2>&1; then
  for bench in time_zone_bench occurrences_bench; do
    echo
    echo "$bench (Morvik and libical in one binary):"
    "$bin/$bench" --benchmark_min_time="$time_min_seconds" 2>/dev/null | grep -v '^-\|^Benchmark'
  done
  echo
  echo "Recurrence rules (Morvik, libical, dateutil):"
  MORVIK_BENCH_BUILD=$build "$root/bench/compare_recurrence.sh" "$time_min_seconds"
  echo
  echo "Occurrences of a month and a year of the 16 MiB calendar (Morvik, libical):"
  MORVIK_BENCH_BUILD=$build "$root/bench/compare_occurrences.sh" "$rounds"
else
  echo
  echo "compare: the time cases need Google Benchmark and libical; they are left out"
fi

# Deep nesting: Morvik must parse and write it; a peer may crash or run out of time, which is
# reported, not waited for.
nested=$data/nested-$depth.ics
echo
echo "Nesting $depth deep ($(($(stat -c %s "$nested") / 1048576)) MiB):"
describe_exit() {
  local status=$1
  if ((status == 124)); then
    echo "timed out after ${nesting_timeout}s"
  elif ((status > 128)); then
    echo "crashed ($(kill -l $((status - 128)) 2>/dev/null || echo "signal $((status - 128))"))"
  else
    echo "failed (exit status $status)"
  fi
}
run_nested() {
  local driver=$1 output status
  set +e
  output=$(ulimit -c 0; timeout "$nesting_timeout" "$bin/${driver}_driver" "$nested" 1 2>/dev/null)
  status=$?
  set -e
  if ((status == 0)); then
    echo "$output" | awk -v name="$driver" '{
      for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
      printf "  %-8s parsed in %.2f s, written in %.2f s (%s of %s bytes back), peak RSS %.0f MiB\n",
        name, f["parse_seconds"], f["write_seconds"], f["output_bytes"], f["input_bytes"],
        f["peak_kib"] / 1024 }'
  else
    printf "  %-8s %s\n" "$driver" "$(describe_exit "$status")"
  fi
}
run_nested morvik
run_nested libical
