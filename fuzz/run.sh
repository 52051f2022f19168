#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang's libFuzzer and runs each
# one: first over its saved crashers in fuzz/regressions/<target>/ (each must pass
# now), then fuzzing from a copy of fuzz/corpus/<target>/ for FUZZ_SECONDS
# seconds (60 unless told). Exits non-zero when any target fails, naming the
# input that made it fail.
#
# Usage: bash fuzz/run.sh [target...]   (from anywhere; all targets by default)
set -u

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
jobs="$(nproc 2>/dev/null || echo 2)"

# The longest input each target is given: room for what it reads, no more, so
# the time goes into inputs that mean something.
declare -A max_len=(
    [key_decoder_fuzz]=512
    [read_text_fuzz]=2048
    [batch_fuzz]=1024
    [caption_layout_fuzz]=600
    [load_path_fuzz]=1024
    [terminfo_fuzz]=4096
)

say() { printf 'fuzz: %s\n' "$*"; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$root"/fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

# ---- Build -------------------------------------------------------------------

# The libraries are instrumented as well as the targets: without coverage in
# them the fuzzer would be blind, and without the sanitizers in them it would
# miss the faults it is there to find.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
# Without clang and its libFuzzer runtime there is nothing to build: say so
# plainly (the install script could not add them) rather than fail the tests.
probe_dir="$(mktemp -d)"
if ! command -v clang++ >/dev/null 2>&1 ||
    ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -x c++ -fsanitize=fuzzer - -o "$probe_dir/probe" >/dev/null 2>&1; then
    rm -rf "$probe_dir"
    say "SKIPPED: clang++ with libFuzzer (packages clang, libclang-rt-14-dev) is not installed"
    exit 0
fi
rm -rf "$probe_dir"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
mkdir -p "$build"
CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTE_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$flags" </dev/null >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; say "configuring $build failed"; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}" </dev/null \
    || { say "building the fuzz targets failed"; exit 1; }

# ---- Run -----------------------------------------------------------------------

# Symbolized stacks even for a target that empties PATH for itself.
symbolizer="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/korvante-fuzz-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
    binary="$build/$target"
    len="${max_len[$target]:-1024}"
    artifacts="$build/crashes/$target"
    mkdir -p "$artifacts"
    log="$build/$target.log"
    # The targets' own scratch directories go here too, so that even a target
    # that crashed leaves nothing behind.
    export TMPDIR="$scratch/$target.tmp"
    mkdir -p "$TMPDIR"

    regressions=()
    if [ -d "$root/fuzz/regressions/$target" ]; then
        while IFS= read -r -d '' file; do regressions+=("$file"); done \
            < <(find "$root/fuzz/regressions/$target" -type f -print0 | sort -z)
    fi
    if [ ${#regressions[@]} -gt 0 ]; then
        say "$target: ${#regressions[@]} saved crashers"
        if ! "$binary" -timeout=10 "${regressions[@]}" </dev/null >"$log" 2>&1; then
            cat "$log"
            bad="$(grep -o "Running: .*" "$log" | tail -n 1 | sed 's/^Running: //')"
            say "$target FAILED on the saved crasher $bad"
            failed+=("$target")
            continue
        fi
    fi

    corpus="$scratch/$target"
    mkdir -p "$corpus"
    [ -d "$root/fuzz/corpus/$target" ] && cp -R "$root/fuzz/corpus/$target/." "$corpus/"
    say "$target: fuzzing for ${seconds}s (max_len $len)"
    "$binary" -max_total_time="$seconds" -max_len="$len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" </dev/null >"$log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        tail -n 80 "$log"
        crasher="$(grep -o "Test unit written to .*" "$log" | tail -n 1 | sed 's/^Test unit written to //')"
        say "$target FAILED (status $status); the input: ${crasher:-see $log}"
        failed+=("$target")
    else
        runs="$(grep -o "stat::number_of_executed_units: *[0-9]*" "$log" | grep -o "[0-9]*$")"
        say "$target: passed, ${runs:-?} runs"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    say "failed: ${failed[*]} (logs in $build, inputs in $build/crashes)"
    exit 1
fi
say "all ${#targets[@]} targets passed"
