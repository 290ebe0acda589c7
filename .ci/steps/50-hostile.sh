#!/usr/bin/env bash
# Hostile inputs: each is generated in a scratch folder, read, written back and checked against
# its defined result by bench/hostile_inputs, one process per input, which prints the time taken
# and the peak resident memory per input byte. The 1 GB file of continuation lines takes about
# 3 bytes of memory and 2 bytes of disk per input byte; on a machine with less it is scaled down
# (MORVIK_HOSTILE_SCALE forces a scale for every input).
set -euo pipefail
cd "$(dirname "$0")/../.."

# The build of .ci/run when it names one (MORVIK_CI_BUILD), else the Release build of the
# benchmarks, which the bench step uses too.
build=${MORVIK_CI_BUILD:-build-bench-ci}
if [ -z "${MORVIK_CI_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_DEVELOPER_MODE=ON \
    -DMORVIK_BUILD_BENCH=ON -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_EXAMPLES=OFF \
    -DMORVIK_INSTALL=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target hostile_inputs

# In the build tree rather than /tmp, which may be held in memory.
scratch=$(mktemp -d "$(cd "$build" && pwd)/hostile.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
disk_mb=$(df -Pm "$scratch" | awk 'NR == 2 { print $4 }')
# The scale at which the 1 GB case fits: 3.5 MB of memory and 2.5 MB of disk per input MB.
large_scale=$(awk -v m="$available_mb" -v d="$disk_mb" 'BEGIN {
  s = m / 3500; if (d / 2500 < s) s = d / 2500; if (s > 1) s = 1; if (s < 0.01) s = 0.01
  printf "%.3f", s }')
# The others need up to about 2.5 GB at full size.
scale=$(awk -v m="$available_mb" 'BEGIN { s = m / 3000; if (s > 1) s = 1; if (s < 0.01) s = 0.01
  printf "%.3f", s }')
if [ -n "${MORVIK_HOSTILE_SCALE:-}" ]; then
  large_scale=$MORVIK_HOSTILE_SCALE
  scale=$MORVIK_HOSTILE_SCALE
fi
echo "memory available ${available_mb} MB, disk ${disk_mb} MB: 1 GB case at scale ${large_scale}," \
  "the others at ${scale}"

failed=0
for input in continuation-lines empty-lines-in-event empty-lines-between-blocks parameters \
  open-nesting end-flood changing-file special-paths typed-values vendor-tzid zones-1024 \
  zones-4097 exdates-late-zone thisandfuture-chain override-each-instance rdates-100000 \
  exdates-million secondly-zone bysetpos-every-second endless-secondly stray-ends unclosed-begins \
  closed-nesting; do
  this_scale=$scale
  if [ "$input" = continuation-lines ]; then this_scale=$large_scale; fi
  timeout 600 "$build/bench/hostile_inputs" "$input" "$scratch/$input" "$this_scale" || failed=1
  rm -rf "${scratch:?}/$input"
done
exit "$failed"
