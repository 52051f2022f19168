#!/usr/bin/env bash
# `make package`: builds korvante_<version>_<arch>.deb in $BUILD (build-release
# unless told) from a Release build with the distribution's build flags, shows
# what is in it and checks it with lintian, which fails on errors only.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build-release}

if [ ! -f "$build/CMakeCache.txt" ]; then
    # The flags a Debian package is built with, all hardening on. CMake takes
    # them from the environment when it first configures; it reads no CPPFLAGS,
    # so those join the compiler's flags.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
    generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKORVANTE_WERROR=ON \
        -DKORVANTE_TESTS=OFF -DKORVANTE_BENCH=OFF -DKORVANTE_STATIC=OFF
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvante korvante_docs
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/korvante_${version}_$(dpkg --print-architecture).deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian $deb =="
lintian --display-info "$deb"
echo "package: $deb"
