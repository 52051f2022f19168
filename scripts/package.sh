#!/usr/bin/env bash
# `make package`: builds korvante_<version>_<arch>.deb the way the distribution
# builds its packages, with `dpkg-buildpackage -us -uc -b` (debian/: debhelper's
# CMake build with the distribution's build flags, its headless tests
# included), in a scratch copy of the tree so that the tree stays as it is, and
# puts it in $BUILD (build-release unless told). It then checks the source
# package and the .deb with lintian (no tag at all at -EvIL +pedantic), the
# desktop entry with desktop-file-validate and the AppStream metadata with
# appstreamcli, and plays the unpacked program and its launcher in tmux.
# With --deb-only it only builds the package.
#
# The package is reproducible: every time in it is SOURCE_DATE_EPOCH, the last
# commit's time unless it is set (the changelog's outside a git tree), and the
# compiler maps the build directory to "." (dpkg-buildflags' reproducible
# flags), so two trees of one commit, wherever they are and whatever the umask,
# give the same bytes.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build-release}
check=true
case "${1:-}" in
    "") ;;
    --deb-only) check=false ;;
    *) echo "usage: $0 [--deb-only]" >&2; exit 2 ;;
esac

in_git=false
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] && in_git=true
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if $in_git; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
    fi
fi
export SOURCE_DATE_EPOCH
umask 022

warnings=$(groff -man -ww -z doc/korvante.6 2>&1)
[ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; echo "package: doc/korvante.6 is not clean" >&2; exit 1; }

version=$(dpkg-parsechangelog -S Version)
deb_name=korvante_${version}_$(dpkg --print-architecture).deb
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvante-package.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
# The launcher's test plays the unpacked package as another user too (nobody,
# when run as root), who must reach it: mktemp's 0700 would keep them out.
chmod 0711 "$scratch"
source=$scratch/korvante-$version
mkdir "$source"

# The copy holds the sources as they stand: in a git tree its files (tracked or
# new, changes included, nothing ignored), else everything but the builds and
# the game directory of `make run`.
if $in_git; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
        done |
        tar -c --null --no-recursion -T - | tar -x -C "$source"
else
    tar -c --exclude=./build --exclude='./build-*' --exclude='./obj-*' --exclude=./play . | tar -x -C "$source"
fi

# dpkg-deb brings a newer file's time down to SOURCE_DATE_EPOCH but leaves an
# older one as it is: each source file gets that time, whenever it was checked
# out.
find "$source" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

jobs=$(nproc 2>/dev/null || echo 2)
# debhelper says what it runs, not every command of the build.
export DH_QUIET=1
# The source package first, from the clean copy, for lintian; then the binary one.
(cd "$scratch" && dpkg-source --build "korvante-$version" >/dev/null)
(cd "$source" && dpkg-buildpackage -us -uc -b -j"$jobs")
mkdir -p "$build"
deb=$build/$deb_name
cp "$scratch/$deb_name" "$deb"
$check || { echo "package: $deb"; exit 0; }

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# The .deb must give lintian nothing to say. The source package must give it
# nothing but experimental tags: the README's tables of the code have cells
# longer than its "very long line" guess.
echo "== lintian $deb =="
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic,experimental "$deb"
echo "== lintian korvante_$version.dsc =="
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic "$scratch/korvante_$version.dsc"

unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked"
echo "== desktop-file-validate =="
desktop=$unpacked/usr/share/applications/korvante.desktop
desktop-file-validate "$desktop"
# The icon the entry names is the package's own, drawn and rendered.
icon=$(sed -n 's/^Icon=//p' "$desktop")
for file in scalable/apps/$icon.svg {16x16,32x32,48x48,64x64,128x128,256x256}/apps/$icon.png; do
    [ -f "$unpacked/usr/share/icons/hicolor/$file" ] ||
        { echo "package: the desktop entry's icon $icon has no $file" >&2; exit 1; }
done
echo "== appstreamcli validate =="
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net --pedantic "$unpacked"

# The packaged program, unpacked, starts from a game directory seeded from the
# packaged KEEP tree and shows its main window; the packaged launcher seeds a
# game directory of its own and starts the program there.
bash tests/e2e/test_main_window.sh "$unpacked/usr/games/korvante" "$unpacked/usr/share/korvante/KEEP"
bash tests/e2e/test_launcher.sh "$unpacked/usr/games/korvante-start" "$unpacked/usr/share/korvante/KEEP"
echo "package: $deb"
