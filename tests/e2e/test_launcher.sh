#!/usr/bin/env bash
# korvante-start as installed: it seeds the player's game directory from the
# installed KEEP tree the first time, never touches a KEEP that is there, and
# starts the program beside it in that directory.
# Usage: test_launcher.sh <installed korvante-start> <the installed KEEP tree>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
launcher=$E2E_BIN

activity='Use "Game -> New..." to start a new game!'

# e2e_launch runs the launcher from a directory of its own, which is not the game's.
expect_game_directory() {
    local cwd
    cwd=$(readlink "/proc/$(e2e_pid)/cwd")
    [ "$cwd" = "$1" ] || e2e_fail "the game runs in $cwd, not in $1"
}

# ---- An empty data directory: seeded from the installed tree, then played --------
xdg="$E2E_DIR/xdg-empty"
mkdir -p "$xdg"
e2e_prepare
e2e_launch HOME="$E2E_DIR/unused-home" XDG_DATA_HOME="$xdg"
e2e_wait_for "The street trader of Linux distros"
expect_game_directory "$xdg/korvante"
diff -r "$E2E_KEEP" "$xdg/korvante/KEEP" >&2 || e2e_fail "the seeded KEEP differs from the installed one"
# The seeded KEEP gets the mode of a directory the player makes, as a copy by hand would.
mkdir "$E2E_DIR/made-by-hand"
[ "$(stat -c %a "$xdg/korvante/KEEP")" = "$(stat -c %a "$E2E_DIR/made-by-hand")" ] ||
    e2e_fail "the seeded KEEP has mode $(stat -c %a "$xdg/korvante/KEEP")"
e2e_send Space
e2e_wait_for "$activity"
e2e_quit
leftover=$(find "$xdg/korvante" -maxdepth 1 -name '.KEEP.*')
[ -z "$leftover" ] || e2e_fail "the seeding left $leftover behind"

# ---- A KEEP of the player's own: left as it is, and the game plays with it ------
xdg="$E2E_DIR/xdg-own"
mine="$xdg/korvante/KEEP"
mkdir -p "$mine/BATFILES" "$mine/INITIALS"
printf '@ECHO OFF\r\nECHO My own intro\r\nPAUSE\r\n' >"$mine/BATFILES/INTRO.BAT"
printf 'OFF\r\n' >"$mine/INITIALS/SOUND.CFG"
saved="$E2E_DIR/own-before"
cp -R "$mine" "$saved"
e2e_prepare
e2e_launch HOME="$E2E_DIR/unused-home" XDG_DATA_HOME="$xdg"
e2e_wait_for "My own intro"
expect_game_directory "$xdg/korvante"
e2e_send Space
e2e_wait_for "$activity"
e2e_quit
diff -r "$saved" "$mine" >&2 || e2e_fail "the launcher changed a KEEP that was there"

# ---- Without a terminal: where it plays, what it leaves alone, what it says ------
# The program itself cannot start without a terminal; the launcher's part is done
# by then. Each case: a setup, the environment (env's words), the arguments, the
# KEEP that must be there afterwards (seeded: a copy of the installed tree; link:
# the link that was there; empty: a directory that must stay empty) and the
# launcher's own message, if it refuses. A case whose setup makes a directory
# another user's (needs_root, then owned_by_another) is left out when not root.
home="$E2E_DIR/home"
needs_root() {
    [ "$(id -u)" = 0 ] || skip=1
}
owned_by_another() {
    [ -n "$skip" ] || chown nobody "$@"
}
while IFS='|' read -r name setup env args expect message; do
    out="$E2E_DIR/case-$name.out"
    rm -rf "$home" && mkdir -p "$home/cwd"
    skip=
    eval "$setup"
    if [ -n "$skip" ]; then
        echo "SKIP: $name (needs root for a directory of another user)"
        continue
    fi
    # shellcheck disable=SC2086  # the case's words
    (cd "$home/cwd" && env $env "$launcher" $args </dev/null >"$out" 2>&1) || true
    case "$expect" in
        seeded:*) diff -r "$E2E_KEEP" "${expect#seeded:}" >&2 || e2e_fail "$name: not seeded at ${expect#seeded:}" ;;
        link:*) [ -L "${expect#link:}" ] || e2e_fail "$name: the link ${expect#link:} is gone" ;;
        empty:*) [ -z "$(ls -A "${expect#empty:}")" ] || e2e_fail "$name: ${expect#empty:} was written in" ;;
    esac
    if [ -n "$message" ]; then
        grep -qF -- "korvante-start: $message" "$out" || e2e_fail "$name: expected '$message', got: $(cat "$out")"
        [ -z "$(ls -A "$home/cwd")" ] || e2e_fail "$name: the refused start left files behind"
    fi
done <<EOF
home|:|-u XDG_DATA_HOME HOME=$home||seeded:$home/.local/share/korvante/KEEP|
relative-xdg|:|HOME=$home XDG_DATA_HOME=relative||seeded:$home/.local/share/korvante/KEEP|
dangling-link|mkdir -p $home/g/korvante; ln -s nowhere $home/g/korvante/KEEP|HOME=$home XDG_DATA_HOME=$home/g||link:$home/g/korvante/KEEP|
no-home|:|-u HOME -u XDG_DATA_HOME|||HOME is not set
relative-home|:|-u XDG_DATA_HOME HOME=relative|||HOME (relative) is not an absolute path, so there is no place
relative-home-relative-xdg|:|HOME=relative XDG_DATA_HOME=also-relative|||HOME (relative) is not an absolute path
link-to-another-users|needs_root; mkdir -p $home/.local/share $home/theirs; owned_by_another $home/theirs; ln -s ../../theirs $home/.local/share/korvante|-u XDG_DATA_HOME HOME=$home||empty:$home/theirs|the game directory $home/theirs (where $home/.local/share/korvante leads) belongs to another user
another-users-in-shared-data|needs_root; mkdir -p $home/shared/korvante; chmod 1777 $home/shared; owned_by_another $home/shared/korvante|HOME=$home XDG_DATA_HOME=$home/shared||empty:$home/shared/korvante|the game directory $home/shared/korvante belongs to another user
shared-0777|mkdir -p $home/g/korvante; chmod 0777 $home/g/korvante|HOME=$home XDG_DATA_HOME=$home/g||empty:$home/g/korvante|the game directory $home/g/korvante can be written by others (mode 777)
group-writable|mkdir -p $home/g/korvante; chmod 0770 $home/g/korvante|HOME=$home XDG_DATA_HOME=$home/g||empty:$home/g/korvante|the game directory $home/g/korvante can be written by others (mode 770)
link-to-a-shared|mkdir -p $home/g $home/open; chmod 1777 $home/open; ln -s ../open $home/g/korvante|HOME=$home XDG_DATA_HOME=$home/g||empty:$home/open|the game directory $home/open (where $home/g/korvante leads) can be written by others (mode 1777)
arguments|:|HOME=$home XDG_DATA_HOME=$home/g|extra||takes no arguments
EOF
[ ! -e "$home/g" ] || e2e_fail "arguments: the refused start made a game directory"

# ---- The directories it makes are the player's alone, whatever the umask ----------
rm -rf "$home" && mkdir -p "$home/cwd"
(cd "$home/cwd" && umask 000 && env -u XDG_DATA_HOME HOME="$home/new" "$launcher" </dev/null >/dev/null 2>&1) || true
for made in "$home/new" "$home/new/.local" "$home/new/.local/share" "$home/new/.local/share/korvante"; do
    [ "$(stat -c %a "$made")" = 700 ] || e2e_fail "umask 000: $made was made with mode $(stat -c %a "$made")"
done
diff -r "$E2E_KEEP" "$home/new/.local/share/korvante/KEEP" >&2 || e2e_fail "umask 000: not seeded"

# ---- A player who is not root: their own directory, and root's refused -------------
# Run as nobody, whose home is a directory of theirs that they can reach.
# The launcher and its KEEP tree must be where nobody can reach them (not so in a
# package unpacked into a private scratch directory).
reachable_by_nobody() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        sh -c 'test -x "$1" && test -r "$2/BATFILES/INTRO.BAT"' sh "$launcher" "$E2E_KEEP" 2>/dev/null
}
if [ "$(id -u)" = 0 ] && ! reachable_by_nobody; then
    echo "SKIP: a player who is not root (nobody cannot reach $launcher or its KEEP tree)"
elif [ "$(id -u)" = 0 ]; then
    rm -rf "$home" && mkdir -p "$home/theirs/cwd" "$home/roots/korvante"
    chmod 0711 "$E2E_DIR" "$home"
    chown -R nobody "$home/theirs"
    as_nobody() {
        (cd "$home/theirs/cwd" && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
            env -u XDG_DATA_HOME "$@" "$launcher" </dev/null 2>&1) || true
    }
    as_nobody HOME="$home/theirs" >/dev/null
    diff -r "$E2E_KEEP" "$home/theirs/.local/share/korvante/KEEP" >&2 ||
        e2e_fail "as nobody: their own game directory was not seeded"
    said=$(as_nobody HOME="$home/theirs" XDG_DATA_HOME="$home/roots")
    case "$said" in
        *"korvante-start: the game directory $home/roots/korvante belongs to another user"*) ;;
        *) e2e_fail "as nobody: root's game directory was not refused: $said" ;;
    esac
    [ -z "$(ls -A "$home/roots/korvante")" ] || e2e_fail "as nobody: root's game directory was written in"
else
    echo "SKIP: a player who is not root (needs root to become nobody)"
fi

echo "PASS: launcher"
