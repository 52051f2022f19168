#!/usr/bin/env bash
# Installs the distribution packages one job needs, named by its set:
#
#     bash scripts/install-deps.sh [play] [test] [bench] [fuzz] [package]
#
#   play     building the game (`make run`); every other set includes it
#   test     the tests (`make test`): GoogleTest, tmux, libvterm and the terminal
#            descriptions, xterm, Xvfb, xdotool, GNU screen, the locale sources
#            for the terminal tests and strace
#   bench    the benchmarks and the probe (`make bench`): Google Benchmark, libvterm,
#            dpkg-dev for the package's build flags (the packaged start)
#   fuzz     the fuzz targets (`make fuzz`): clang and its libFuzzer runtime
#   package  the Debian package (`make package`): dpkg-dev and debhelper, the
#            package's Build-Depends (debian/control: the test libraries and
#            terminal descriptions, rsvg-convert for the icons), file, groff,
#            lintian, tmux, desktop-file-utils, appstream, and autopkgtest for
#            the installed package's test
#
# With no set, play. Costs nothing when everything is there; as root it runs
# apt-get, otherwise it prints the exact command to run and stops.
set -eu

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

packages_of() {
    case "$1" in
        play) echo g++ cmake ninja-build make pkg-config libncurses-dev ;;
        test) echo libgtest-dev tmux libvterm-dev ncurses-term xterm xvfb xdotool screen locales strace ;;
        bench) echo libbenchmark-dev libvterm-dev dpkg-dev ;;
        fuzz) echo clang libclang-rt-14-dev ;;
        package)
            echo dpkg-dev debhelper libgtest-dev libvterm-dev ncurses-term librsvg2-bin \
                file groff-base lintian tmux desktop-file-utils appstream autopkgtest
            ;;
        *)
            echo "install-deps: unknown set '$1' (play, test, bench, fuzz, package)" >&2
            exit 2
            ;;
    esac
}

[ $# -eq 0 ] && set -- play
need=()
for set_name in play "$@"; do
    packages=$(packages_of "$set_name") || exit 2
    for package in $packages; do
        have_pkg "$package" || need+=("$package")
    done
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Korvante needs these packages for $*. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${need[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
