# Sourced by the comparison scripts: sets root (the sources) and build (MORVIK_BENCH_BUILD, by
# default build-bench beside the sources) and configures that folder as a Release build of the
# benchmarks, the first time from scratch and later in place.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MORVIK_BENCH_BUILD:-$root/build-bench}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DMORVIK_BUILD_BENCH=ON -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_TOOLS=OFF \
    -DMORVIK_BUILD_EXAMPLES=OFF -DMORVIK_INSTALL=OFF >/dev/null
else
  cmake "$build" -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_BENCH=ON >/dev/null
fi
