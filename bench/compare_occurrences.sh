#!/usr/bin/env bash
# The occurrences of a window of the generated 16 MiB calendar, Morvik against libical, in one
# run: a month (March 2024) and a year (2024) of every VEVENT and VTODO, Morvik's
# occurrencesOfDocument beside libical's icalcomponent_foreach_recurrence over the same
# components, each from the parsed tree to the list of the window's instances. The drivers run
# interleaved, in a different order every round; the medians over the rounds are printed with
# the ratio libical / Morvik (higher is better for Morvik).
#
#   bench/compare_occurrences.sh [ROUNDS]
#
# ROUNDS defaults to 5; MORVIK_BENCH_BUILD names the build folder (default: build-bench beside
# the sources).
set -euo pipefail

rounds=${1:-5}
repeats=5
source "$(dirname "${BASH_SOURCE[0]}")/configure_build.sh"
cmake --build "$build" -j "$(nproc)" --target morvik_generate morvik_driver libical_driver \
  >/dev/null

bin=$build/bench
calendar=$build/bench/data/calendar-16MiB.ics
mkdir -p "$(dirname "$calendar")"
[ -f "$calendar" ] || "$bin/morvik_generate" 16 "$calendar"

results=$(mktemp)
trap 'rm -f "$results"' EXIT
drivers=(morvik libical)
for ((round = 0; round < rounds; round++)); do
  for ((k = 0; k < ${#drivers[@]}; k++)); do
    driver=${drivers[$(((k + round) % ${#drivers[@]}))]}
    echo "$driver $("$bin/${driver}_driver" --occurrences "$calendar" "$repeats")" >>"$results"
  done
done

awk "$(<"$(dirname "${BASH_SOURCE[0]}")/medians.awk")"'
function field(name,   i, kv) {
  for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  return ""
}
{
  for (w = 1; w <= 2; w++) {
    window = w == 1 ? "month" : "year"
    key = $1 SUBSEP window
    values[key, ++count[key]] = field(window "_seconds")
    found[key] = field(window "_occurrences")
  }
  components[$1] = field("components")
}
END {
  printf "%-8s %-8s %12s %12s %12s\n", "window", "driver", "ms", "occurrences", "components"
  for (w = 1; w <= 2; w++) {
    window = w == 1 ? "month" : "year"
    for (d = 1; d <= 2; d++) {
      driver = d == 1 ? "morvik" : "libical"
      ms[driver] = median(driver SUBSEP window) * 1000
      printf "%-8s %-8s %12.1f %12d %12d\n", window, driver, ms[driver], found[driver SUBSEP window], \
        components[driver]
    }
    printf "%-8s %-8s %11.2fx\n", window, "ratio", ms["libical"] / ms["morvik"]
  }
  printf "(ratio: libical time / Morvik time, higher is better)\n"
}' "$results"
