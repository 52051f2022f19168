#!/usr/bin/env bash
# `make bench`: builds build/, which the Makefile has configured (RelWithDebInfo,
# linked statically, the benchmarks on: the goals are set for it), runs the
# benchmarks briefly, then the probe once to warm up and three times for the
# record, and prints the medians next to each goal. BUILD=dir measures another
# build configured with KORVANTE_BENCH on.
set -eu
cd "$(dirname "$0")/.."

build=${BUILD:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "bench: $build is not configured; run make bench" >&2; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvante korvante_floor korvante_probe korvante_bench

echo "== Google Benchmark: the hot paths, headless =="
"$build/bench/korvante_bench" --benchmark_min_time=0.05

echo
echo "== The probe: $build/korvante in a pseudo-terminal of 80x25 =="
results=$(mktemp)
trap 'rm -f "$results"' EXIT
probe() {
    "$build/bench/korvante_probe" --json-only "$build/korvante" || echo "(this run reported errors)" >&2
}
echo "warm-up run..."
probe >/dev/null
for run in 1 2 3; do
    echo "run $run..."
    probe >>"$results"
done
"$build/bench/korvante_probe" --summarize "$results"
