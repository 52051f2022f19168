#!/usr/bin/env bash
# Installs the distribution packages that building and testing Korvante needs.
# Costs nothing when everything is there; as root it runs apt-get, otherwise it
# prints the exact command to run and stops.
set -eu

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd ninja || need+=(ninja-build)
have_cmd make || need+=(make)
have_cmd tmux || need+=(tmux)
have_pkg libncurses-dev || need+=(libncurses-dev)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libbenchmark-dev || need+=(libbenchmark-dev)
# clang's libFuzzer and sanitizer runtimes, for `make fuzz` only: without them
# the rest still builds and tests, and `make fuzz` says what is missing.
fuzz=()
have_pkg clang || fuzz+=(clang)
have_pkg libclang-rt-14-dev || fuzz+=(libclang-rt-14-dev)

[ ${#need[@]} -eq 0 ] && [ ${#fuzz[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    if [ ${#need[@]} -gt 0 ]; then
        apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
    fi
    if [ ${#fuzz[@]} -gt 0 ]; then
        apt-get install -y -qq --no-install-recommends "${fuzz[@]}" </dev/null ||
            echo "install-deps: could not install ${fuzz[*]}; make fuzz will not run" >&2
    fi
elif [ ${#need[@]} -gt 0 ]; then
    echo "Korvante needs these packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${need[*]} ${fuzz[*]}" >&2
    exit 1
else
    echo "install-deps: for make fuzz, also run: sudo apt-get install -y ${fuzz[*]}" >&2
fi
