#!/usr/bin/env bash
# The paths without SSE2: a build with MORVIK_SCALAR_ONLY leaves out every sixteen-byte path, so
# that the eight-byte and byte-at-a-time paths beside them do all the work, as on a machine
# without SSE2, and runs the unit tests over them. (An x86-64 compiler cannot be told to leave
# SSE2 out itself: the ABI passes floating point in its registers.)
# It builds with clang and -Werror, so that this one build also checks that the library, the
# tests, the command and the examples compile cleanly under clang (MORVIK_SCALAR_CXX names another
# compiler); the sixteen-byte paths it leaves out are built with clang and -Werror by the fuzz
# and ThreadSanitizer steps. Unoptimised and without debug information, it builds in about half
# the time: clang's warnings do not depend on the optimisation, and the paths' results must not.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

CXX=${MORVIK_SCALAR_CXX:-clang++} cmake -S . -B build-scalar -G Ninja -DMORVIK_DEVELOPER_MODE=ON \
  -DMORVIK_SCALAR_ONLY=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0
cmake --build build-scalar -j "$jobs"
ctest --test-dir build-scalar --output-on-failure -j "$jobs" -L unit
