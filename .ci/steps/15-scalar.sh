#!/usr/bin/env bash
# The paths without SSE2: a build with MORVIK_SCALAR_ONLY leaves out every sixteen-byte path, so
# that the eight-byte and byte-at-a-time paths beside them do all the work, as on a machine
# without SSE2, and runs the unit tests over them. (An x86-64 compiler cannot be told to leave
# SSE2 out itself: the ABI passes floating point in its registers.)
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

cmake -S . -B build-scalar -G Ninja -DMORVIK_DEVELOPER_MODE=ON -DMORVIK_SCALAR_ONLY=ON
cmake --build build-scalar -j "$jobs"
ctest --test-dir build-scalar --output-on-failure -j "$jobs" -L unit
