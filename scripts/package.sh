#!/usr/bin/env bash
# `make package`: builds korvante_<version>_<arch>.deb in $BUILD (build-release
# unless told) from a Release build with the distribution's build flags for the
# prefix /usr, shows what is in it, checks it with lintian (no error, no warning)
# and desktop-file-validate, and plays its program and its launcher in tmux.
# With --deb-only it only builds the package.
#
# The package is reproducible: every time in it is SOURCE_DATE_EPOCH, the last
# commit's time unless it is set (the changelog's outside a git tree), and the
# compiler maps the source directory to ".", so two trees of one commit, wherever
# they are and whatever the umask, give the same bytes.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build-release}
check=true
case "${1:-}" in
    "") ;;
    --deb-only) check=false ;;
    *) echo "usage: $0 [--deb-only]" >&2; exit 2 ;;
esac

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null ||
        dpkg-parsechangelog -l packaging/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
# The .deb's members carry the modes of the files CPack writes: whatever the
# caller's umask, they are Debian's 644.
umask 022

warnings=$(groff -man -ww -z doc/korvante.6 2>&1)
[ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; echo "package: doc/korvante.6 is not clean" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    # The flags a Debian package is built with, all hardening on, and the
    # reproducible ones (the source directory mapped to "."). CMake takes them
    # from the environment when it first configures; it reads no CPPFLAGS, so
    # those join the compiler's flags.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKORVANTE_WERROR=ON \
        -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
fi
grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt" ||
    { echo "package: $build is configured for another prefix than /usr; remove it" >&2; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvante korvante_docs
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/korvante_${version}_$(dpkg --print-architecture).deb"
$check || { echo "package: $deb"; exit 0; }

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian $deb =="
lintian -EvIL +pedantic --fail-on error,warning "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
echo "== desktop-file-validate =="
desktop-file-validate "$unpacked/usr/share/applications/korvante.desktop"

# The packaged program, unpacked, starts from a game directory seeded from the
# packaged KEEP tree and shows its main window; the packaged launcher seeds a
# game directory of its own and starts the program there.
bash tests/e2e/test_main_window.sh "$unpacked/usr/games/korvante" "$unpacked/usr/share/korvante/KEEP"
bash tests/e2e/test_launcher.sh "$unpacked/usr/games/korvante-start" "$unpacked/usr/share/korvante/KEEP"
echo "package: $deb"
