#!/usr/bin/env bash
# The benchmarks build with warnings as errors, and one short case runs, so that they do not
# rot between comparisons. Their figures come from bench/compare.sh, run by hand (bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
# The build of .ci/run when it names one (MORVIK_CI_BUILD), else one of its own.
build=${MORVIK_CI_BUILD:-build-bench-ci}
if [ -z "${MORVIK_CI_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_DEVELOPER_MODE=ON \
    -DMORVIK_BUILD_BENCH=ON -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_EXAMPLES=OFF \
    -DMORVIK_INSTALL=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
"$build"/bench/morvik_bench --benchmark_filter='FoldPropertyLine|ParseString/1$' \
  --benchmark_min_time=0.05
"$build"/bench/morvik_recurrence_bench --benchmark_filter='Morvik/(yearly|window)' \
  --benchmark_min_time=0.05
