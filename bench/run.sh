#!/usr/bin/env bash
# `make bench`: builds build/, which the Makefile has configured (RelWithDebInfo,
# linked statically, the benchmarks on: the goals are set for it), runs the
# benchmarks briefly, then the probe once to warm up and three times for the
# record, and prints the medians next to each goal. BUILD=dir measures another
# build configured with KORVANTE_BENCH on.
#
# The probe also starts the program as the package builds it, against a
# dynamically linked C++ floor built with the same flags: PACKAGED_BUILD
# (build-packaged unless told), configured here the first time as debian/rules
# configures the package (debhelper's CMake build, Release, the distribution's
# flags with every hardening option; debhelper adds CPPFLAGS to CXXFLAGS, as
# CMake reads no CPPFLAGS), its C++ floor built in it too.
set -eu
cd "$(dirname "$0")/.."

build=${BUILD:-build}
packaged=${PACKAGED_BUILD:-build-packaged}
jobs=$(nproc 2>/dev/null || echo 2)
[ -f "$build/CMakeCache.txt" ] || { echo "bench: $build is not configured; run make bench" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target korvante korvante_floor korvante_probe korvante_bench

if [ ! -f "$packaged/CMakeCache.txt" ]; then
    (
        eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
        export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
        generator=()
        command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
        cmake -S . -B "$packaged" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX=/usr -DKORVANTE_WERROR=ON -DBUILD_TESTING=OFF -DKORVANTE_BENCH=ON
    )
fi
cmake --build "$packaged" -j "$jobs" --target korvante korvante_cxx_floor

echo "== Google Benchmark: the hot paths, headless =="
"$build/bench/korvante_bench" --benchmark_min_time=0.05

echo
echo "== The probe: $build/korvante in a pseudo-terminal of 80x25 =="
echo "   (and $packaged/korvante for the packaged start)"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
probe() {
    "$build/bench/korvante_probe" --json-only \
        --packaged "$packaged/korvante" "$packaged/bench/korvante_cxx_floor" \
        "$build/korvante" || echo "(this run reported errors)" >&2
}
echo "warm-up run..."
probe >/dev/null
for run in 1 2 3; do
    echo "run $run..."
    probe >>"$results"
done
"$build/bench/korvante_probe" --summarize "$results"
