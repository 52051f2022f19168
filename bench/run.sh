#!/usr/bin/env bash
# `make bench`: builds build/ (RelWithDebInfo), runs the benchmarks briefly, then
# the probe once to warm up and three times for the record, and prints the
# medians next to each goal. BUILD=dir builds and measures elsewhere.
set -eu
cd "$(dirname "$0")/.."

build=${BUILD:-build}
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTE_BENCH=ON >/dev/null
else
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    # Linked statically, as the Makefile's build/ is: the goals are set for it.
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTE_BENCH=ON \
        -DKORVANTE_TESTS=OFF -DKORVANTE_STATIC=ON -DKORVANTE_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvante korvante_probe korvante_bench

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
