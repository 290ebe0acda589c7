#!/usr/bin/env bash
# The unit test programs (tests/LAYER/*_test.cpp) under valgrind memcheck: any invalid read or write,
# use of uninitialised memory or definitely or indirectly lost block fails the step. The programs
# run in parallel, one per core, each bounded in time; MORVIK_VALGRIND_GTEST_FILTER may narrow
# the tests run (a gtest filter, for instance to leave out a slow sweep on a slow machine).
set -euo pipefail
cd "$(dirname "$0")/../.."

# The build of .ci/run when it names one (MORVIK_CI_BUILD), else one of its own.
build=${MORVIK_CI_BUILD:-build-valgrind}
jobs=$(nproc)
filter=${MORVIK_VALGRIND_GTEST_FILTER:-*}

programs=()
# The unit test programs: tests/LAYER/NAME_test.cpp, in the folders without a CMakeLists.txt of
# their own (those are suites: command, interop, packaging…).
for source in tests/*/*_test.cpp; do
  [ -e "$(dirname "$source")/CMakeLists.txt" ] && continue
  programs+=("$(basename "$source" .cpp)")
done

if [ -z "${MORVIK_CI_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DMORVIK_DEVELOPER_MODE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVIK_BUILD_TOOLS=OFF -DMORVIK_BUILD_EXAMPLES=OFF -DMORVIK_INSTALL=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${programs[@]}"

logs=$build/valgrind-logs
rm -rf "$logs"
mkdir -p "$logs"

run_program() {
  local program=$1
  local start=$SECONDS status=0
  timeout 600 valgrind --tool=memcheck --error-exitcode=97 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --quiet \
    "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1 \
    >"$logs/$program.log" 2>&1 || status=$?
  printf '%-30s %4d s  %s\n' "$program" $((SECONDS - start)) \
    "$([ "$status" -eq 0 ] && echo ok || echo "FAILED (exit $status)")"
  return "$status"
}
export -f run_program
export build logs filter

failed=0
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_program {}' || failed=1
if [ "$failed" -ne 0 ]; then
  for log in "$logs"/*.log; do
    if grep -q -E '==[0-9]+==|FAILED' "$log"; then
      printf '\n----- %s -----\n' "$(basename "$log" .log)"
      tail -n 80 "$log"
    fi
  done
  exit 1
fi
