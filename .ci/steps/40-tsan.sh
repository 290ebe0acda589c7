#!/usr/bin/env bash
# ThreadSanitizer: the thread-safety test, built with -fsanitize=thread in a build of its own.
# Any data race fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="build-tsan"
compiler=clang++
command -v "$compiler" >/dev/null || compiler=g++

CXX=$compiler cmake -S . -B "$build" -G Ninja -DMORVIK_DEVELOPER_MODE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVIK_SANITIZE=thread -DMORVIK_BUILD_TOOLS=OFF \
  -DMORVIK_BUILD_EXAMPLES=OFF -DMORVIK_INSTALL=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target thread_safety_test

# ThreadSanitizer cannot map its shadow memory under the widest address randomisation of recent
# kernels; the run then goes without randomisation.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${run[@]}" \
  "$build/tests/thread_safety_test" --gtest_repeat=3
