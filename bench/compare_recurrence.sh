#!/usr/bin/env bash
# The recurrence engine against libical (icalrecur_iterator) and python-dateutil (rrule) on the
# rules of bench/recurrence_rules.hpp, in one run: instances per second of each rule expanded from
# DTSTART to UNTIL, and the time of a one-week window of 2030 of a daily rule from 1990, with the
# ratio of Morvik to the faster peer.
#
#   bench/compare_recurrence.sh [MIN_TIME]
#
# MIN_TIME is Google Benchmark's minimum time per case in seconds (default 0.5);
# MORVIK_BENCH_BUILD names the build folder (default: build-bench beside the sources).
set -euo pipefail

min_time=${1:-0.5}
source "$(dirname "${BASH_SOURCE[0]}")/configure_build.sh"
cmake --build "$build" -j "$(nproc)" --target morvik_recurrence_bench >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build/bench/morvik_recurrence_bench" --benchmark_min_time="$min_time" \
  --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 {
    gsub(/"/, "", $1)
    if ($0 ~ /window/) printf "%s\t%.0f\tns\n", $1, $4
    else printf "%s\t%.0f\tinstances/s\n", $1, $7 }' >"$results"
/usr/bin/python3 -I "$root/bench/recurrence_dateutil.py" 3 | cut -f1-3 >>"$results"

/usr/bin/python3 -I - "$results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    name, value, unit = line.rstrip("\n").split("\t")
    peer, case = name.split("/", 1)
    case = case.replace("_set_start", "").replace("_walk", "")
    rows.setdefault(case, {}).setdefault(peer, []).append((float(value), unit))
print(f"{'case':28} {'Morvik':>14} {'libical':>14} {'dateutil':>14} {'vs faster':>10}")
for case, peers in rows.items():
    def best(peer):
        values = peers.get(peer)
        if not values:
            return None, ""
        unit = values[0][1]
        pick = min if unit == "ns" else max
        return pick(v for v, _ in values), unit
    morvik, unit = best("Morvik")
    libical, _ = best("libical")
    dateutil, _ = best("dateutil")
    peers_seen = [v for v in (libical, dateutil) if v is not None]
    if unit == "ns":
        ratio = min(peers_seen) / morvik if peers_seen else float("nan")
        cells = [f"{v:,.0f} ns" if v is not None else "-" for v in (morvik, libical, dateutil)]
    else:
        ratio = morvik / max(peers_seen) if peers_seen else float("nan")
        cells = [f"{v:,.0f}/s" if v is not None else "-" for v in (morvik, libical, dateutil)]
    print(f"{case:28} {cells[0]:>14} {cells[1]:>14} {cells[2]:>14} {ratio:>9.0f}x")
PY
