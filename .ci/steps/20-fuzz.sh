#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang and runs each for a bounded time, seeded from
# the committed seeds, the test data, a few files of the shared corpus and every kept regression.
# Any finding (a crash, a broken round trip, a leak, a hang or running out of memory) fails the
# step; its input is left in build-fuzz/findings, to be kept in tests/data/regressions under a
# name that says what it showed. Prints the executions per second and the total executions of
# each target at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="build-fuzz"
jobs=$(nproc)
targets=(document content_line values time_zones checks recurrence occurrences fast_paths)
# The fuzzing has a budget on the clock (MORVIK_FUZZ_BUDGET, 180 s), which the targets share: as
# many run at once as there are cores, each for budget x cores / targets seconds (45 s on two
# cores, 90 s on four), at least 20 s. MORVIK_FUZZ_SECONDS gives each target that many instead.
budget=${MORVIK_FUZZ_BUDGET:-180}
seconds=${MORVIK_FUZZ_SECONDS:-$((budget * jobs / ${#targets[@]}))}
if [ "$seconds" -lt 20 ]; then seconds=20; fi
echo "each target fuzzed for $seconds s, $jobs at a time"

CXX=clang++ cmake -S . -B "$build" -G Ninja -DMORVIK_DEVELOPER_MODE=ON -DMORVIK_BUILD_FUZZ=ON \
  -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_TOOLS=OFF -DMORVIK_BUILD_EXAMPLES=OFF \
  -DMORVIK_INSTALL=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs"

corpus=$build/corpus
findings=$build/findings
logs=$build/fuzz-logs
rm -rf "$corpus" "$findings" "$logs"
mkdir -p "$findings" "$logs"
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  cp fuzz/seeds/"$target"/* "$corpus/$target/"
  if [ -d tests/data/regressions ]; then
    find tests/data/regressions -type f -exec cp {} "$corpus/$target/" \;
  fi
done

# Whole calendars for the document target: the test data and a few real-world files.
shared=../shared/corpus
calendars=()
while IFS= read -r -d '' file; do calendars+=("$file"); done \
  < <(find tests/data -maxdepth 1 -name '*.ics' -print0 2>/dev/null)
for name in ical.js/samples_minimal.ics ical.js/test_parser_quoted_params.ics \
  ical.js/test_parser_unfold_properties.ics ical.js/test_parser_newline_junk.ics \
  ical.js/test_parser_property_params.ics ical.js/test_parser_multiple_root_components.ics \
  kcalendarcore/autotests_data_Compat_AppleICal_1.5.ics \
  kcalendarcore/autotests_data_test_relations.ics; do
  if [ -f "$shared/$name" ]; then calendars+=("$shared/$name"); fi
done
for file in "${calendars[@]}"; do
  cp "$file" "$corpus/document/$(basename "$file")"
  cp "$file" "$corpus/checks/$(basename "$file")"
  cp "$file" "$corpus/occurrences/$(basename "$file")"
done
# Their lines for the content line target, and for the value readers the values of their date,
# number and other typed properties, and the typed property lines themselves.
if [ ${#calendars[@]} -gt 0 ]; then
  cat "${calendars[@]}" | tr -d '\r' | LC_ALL=C sort -u | awk -v lines="$corpus/content_line" \
    -v values="$corpus/values" '
      length($0) > 0 { printf "%s", $0 > (lines "/line-" NR); close(lines "/line-" NR) }
      /^(DTSTART|DTEND|DUE|DTSTAMP|CREATED|LAST-MODIFIED|COMPLETED|PRIORITY|SEQUENCE)[;:]/ {
        value = substr($0, index($0, ":") + 1)
        printf "%s", value > (values "/value-" NR); close(values "/value-" NR)
      }
      /^(DTSTART|DTEND|DUE|RECURRENCE-ID|EXDATE|RDATE|DURATION|TRIGGER|FREEBUSY|TZOFFSETFROM|TZOFFSETTO|CATEGORIES|RESOURCES|SUMMARY)[;:]/ {
        printf "%s", $0 > (values "/typed-" NR); close(values "/typed-" NR)
      }'
  # The same lines for the fast paths, which take any text.
  find "$corpus/content_line" -name 'line-*' -exec cp {} "$corpus/fast_paths/" \;
fi

max_len_of() {
  case "$1" in
    document) echo 8192 ;;
    content_line) echo 4096 ;;
    values) echo 256 ;;
    time_zones) echo 8192 ;;
    checks) echo 8192 ;;
    recurrence) echo 512 ;;
    occurrences) echo 4096 ;;
    fast_paths) echo 4096 ;;
  esac
}

run_target() {
  local target=$1
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$target" -dict=fuzz/morvik.dict -max_total_time="$seconds" \
    -max_len="$(max_len_of "$target")" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$corpus/$target" >"$logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$logs/$target.status"
}

# At most one target per core at a time.
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
printf '\n%-18s %12s %14s  %s\n' target execs/s "total execs" result
for target in "${targets[@]}"; do
  log=$logs/$target.log
  status=$(cat "$logs/$target.status")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  total=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -name "$target-*" | wc -l)
  result=ok
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FAILED (exit $status, $found finding(s))"
    failed=1
  fi
  printf '%-18s %12s %14s  %s\n' "fuzz_$target" "${rate:-?}" "${total:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    if [ "$(cat "$logs/$target.status")" -ne 0 ]; then
      printf '\n----- fuzz_%s -----\n' "$target"
      grep -v -E '^#[0-9]+' "$logs/$target.log" | tail -n 60
    fi
  done
  printf '\nFindings (keep each in tests/data/regressions, named after what it shows):\n'
  find "$findings" -type f -print
  exit 1
fi
