#!/usr/bin/env bash
# `make install` and `make uninstall`:
#
#     DESTDIR=dir bash scripts/install.sh install BUILD
#     bash scripts/install.sh uninstall BUILD
#
# install puts what BUILD installs under $DESTDIR (none: the real prefix) and
# keeps in BUILD/installed.txt each file it wrote and each directory it made
# (a trial install into an empty directory shows which ones those are).
# uninstall removes those files, then those directories once they are empty:
# nothing of the install is left, and nothing that was there before goes.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 install|uninstall BUILD" >&2; exit 2; }
action=$1
build=$2
record=$build/installed.txt

install() {
    local root="" trial dir
    [ -z "${DESTDIR:-}" ] || root=$(realpath -m -- "$DESTDIR")
    trial=$(mktemp -d)
    trap 'rm -rf -- "$trial"' RETURN
    DESTDIR=$trial cmake --install "$build" >/dev/null
    {
        dir=$root
        while [ -n "$dir" ] && [ ! -e "$dir" ]; do
            echo "d $dir"
            dir=$(dirname -- "$dir")
        done
        (cd "$trial" && find . -mindepth 1 -type d) | while IFS= read -r dir; do
            [ -e "$root${dir#.}" ] || echo "d $root${dir#.}"
        done
    } >>"$record"
    DESTDIR=$root cmake --install "$build"
    # The manifest names the files as under the prefix, without DESTDIR, and
    # ends its last line without a line end.
    while IFS= read -r path || [ -n "$path" ]; do
        echo "f $root$path"
    done <"$build/install_manifest.txt" >>"$record"
}

uninstall() {
    [ -f "$record" ] || { echo "uninstall: nothing was installed from $build" >&2; exit 1; }
    local kind path
    sort -u "$record" | while read -r kind path; do
        if [ "$kind" = f ]; then
            rm -f -- "$path"
            echo "-- Removed: $path"
        fi
    done
    # Deepest first: a directory sorts after every one that holds it.
    sed -n 's/^d //p' "$record" | sort -ru | while IFS= read -r path; do
        [ -d "$path" ] || continue
        rmdir -- "$path" 2>/dev/null || echo "uninstall: $path holds other files and stays" >&2
    done
    rm -f -- "$record"
}

case "$action" in
    install) install ;;
    uninstall) uninstall ;;
    *) echo "usage: $0 install|uninstall BUILD" >&2; exit 2 ;;
esac
