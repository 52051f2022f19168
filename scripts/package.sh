#!/usr/bin/env bash
# `make package`: builds korvante_<version>_<arch>.deb in $BUILD (build-release
# unless told) from a Release build with the distribution's build flags, shows
# what is in it, checks it with lintian (which fails on errors only) and plays
# its program in tmux.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build-release}

warnings=$(groff -man -ww -z doc/korvante.6 2>&1)
[ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; echo "package: doc/korvante.6 is not clean" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    # The flags a Debian package is built with, all hardening on. CMake takes
    # them from the environment when it first configures; it reads no CPPFLAGS,
    # so those join the compiler's flags.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKORVANTE_WERROR=ON \
        -DKORVANTE_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvante korvante_docs
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/korvante_${version}_$(dpkg --print-architecture).deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian $deb =="
lintian --display-info "$deb"

# The packaged program, unpacked, starts from a game directory seeded from the
# packaged KEEP tree and shows its main window.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
bash tests/e2e/test_main_window.sh "$unpacked/usr/bin/korvante" "$unpacked/usr/share/korvante/KEEP"
echo "package: $deb"
