#!/usr/bin/env bash
# The lock that keeps one game to a directory is a file of the game's own: no
# other user who can read the directory can take it, and it works for a player
# who may write to the directory but not read it (mode 0300). Whatever else is
# planted in its place is replaced by the game's own lock file, or the game
# refuses to start and touches nothing. Runs as root, with the user nobody as
# the other user and as that player; skipped otherwise.
# Usage: test_lock.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! command -v flock >/dev/null; then
    echo "SKIP: needs root, setpriv and flock to act as another user"
    exit 0
fi
nobody=65534
as_nobody() {
    setpriv --reuid=$nobody --regid=$nobody --clear-groups "$@"
}
# The other user must reach the game directories.
chmod 0711 "$E2E_DIR"

activity='Use "Game -> New..." to start a new game!'

# expect_refused WHAT MESSAGE: the game, started now, refuses with status 255 and
# exactly MESSAGE on standard error, and the game directory is as it was.
expect_refused() {
    local what=$1 expected=$2 listing_before
    listing_before=$(ls -lAR --time-style=+ "$E2E_GAME")
    e2e_launch --stderr
    e2e_expect_status 255
    [ "$(cat "$E2E_STDERR")" = "$expected" ] ||
        e2e_fail "$what: standard error holds '$(cat "$E2E_STDERR")'"
    [ "$(ls -lAR --time-style=+ "$E2E_GAME")" = "$listing_before" ] ||
        e2e_fail "$what: the refused start changed the game directory"
}

# ---- Another user holds a lock on the directory itself ---------------------------
e2e_prepare
chmod 0755 "$E2E_GAME"
# The job is the shell that runs the helper; its one child, flock become sleep
# (-F), holds the lock. Stopped at once, and at the test's end whatever happens.
as_nobody flock -F -s "$E2E_GAME" sleep 60 &
holder=$!
stop_holder() {
    [ -n "$holder" ] || return 0
    pkill -P "$holder" 2>/dev/null || kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=""
}
trap 'stop_holder; e2e_cleanup' EXIT
lock_held() { ! flock -n -x "$E2E_GAME" true; }
e2e_until "$E2E_TIMEOUT" "the other user's lock" lock_held
e2e_launch --stderr
e2e_wait_for "$activity"
lock="$E2E_GAME/.korvante.lock"
[ "$(stat -c %a "$lock")" = 600 ] || e2e_fail "the lock file has mode $(stat -c %a "$lock")"
# Nor can that user take the game's own lock while the game runs.
if as_nobody flock -n "$lock" true 2>/dev/null; then
    e2e_fail "another user could hold the game's lock file"
fi
stop_holder
e2e_quit
[ -f "$lock" ] || e2e_fail "the lock file went with the game"

# ---- A player who may write to the game directory but not read it ---------------
e2e_prepare
chown -R $nobody:$nobody "$E2E_GAME"
chmod 0300 "$E2E_GAME"
player="$E2E_DIR/as-nobody"
e2e_wrapper "$player" setpriv --reuid=$nobody --regid=$nobody --clear-groups "$E2E_BIN"
as_root=$E2E_BIN
E2E_BIN=$player
e2e_launch
e2e_wait_for "$activity"
e2e_new_game

# A second start of the same player there says so and leaves the first game's file.
e2e_second_start
grep -qx 'Korvante is already running in this directory.' "$E2E_SECOND_STDERR" ||
    e2e_fail "the second start said: $(cat "$E2E_SECOND_STDERR")"
[ -f "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "the second start removed the first game's file"
e2e_expect_at 2 2 "Location: United States"
e2e_quit

# ---- Something planted in the lock file's place ---------------------------------
# Replaced by the game's own lock file, which then keeps a second start out while
# the first game's files and a file outside stay whole; a directory with
# something in it cannot be replaced, so the game says why and touches nothing.
E2E_BIN=$as_root
while read -r form; do
    e2e_prepare
    lock="$E2E_GAME/.korvante.lock"
    outside="$E2E_DIR/outside$E2E_RUNS"
    mkdir "$outside"
    printf 'outside\r\n' >"$outside/KORVANTE.TMP"
    case "$form" in
        other-0666 | other-0600)
            printf 'theirs' >"$lock"
            chown $nobody:$nobody "$lock"
            chmod "${form#other-}" "$lock"
            ;;
        empty-directory) mkdir "$lock" ;;
        full-directory) mkdir "$lock" && printf 'x' >"$lock/x" ;;
        fifo) mkfifo "$lock" ;;
        dangling-link) ln -s nowhere "$lock" ;;
        link-outside) ln -s "$outside/KORVANTE.TMP" "$lock" ;;
    esac
    outside_before=$(e2e_files "$outside"; stat -c '%a %h' "$outside/KORVANTE.TMP")
    if [ "$form" = full-directory ]; then
        expect_refused "$form" "korvante: .korvante.lock is a directory that is not empty, not the game's own lock file, and the game does not remove it; the game does not start."
    else
        e2e_launch --stderr
        e2e_wait_for "$activity"
        e2e_new_game
        [ "$(stat -c '%F %u %a %h' "$lock")" = "regular empty file 0 600 1" ] ||
            e2e_fail "$form: the lock is now $(stat -c '%F %u %a %h' "$lock")"
        files_before=$(e2e_files "$E2E_GAME")
        e2e_second_start
        grep -qx 'Korvante is already running in this directory.' "$E2E_SECOND_STDERR" ||
            e2e_fail "$form: the second start said: $(cat "$E2E_SECOND_STDERR")"
        [ "$(e2e_files "$E2E_GAME")" = "$files_before" ] ||
            e2e_fail "$form: the second start changed the first game's files"
        e2e_expect_at 2 2 "Location: United States"
        e2e_quit
        [ ! -s "$E2E_STDERR" ] || e2e_fail "$form: the game said: $(cat "$E2E_STDERR")"
    fi
    [ "$(e2e_files "$outside"; stat -c '%a %h' "$outside/KORVANTE.TMP")" = "$outside_before" ] ||
        e2e_fail "$form: the file outside changed"
done <<'FORMS'
other-0666
other-0600
empty-directory
full-directory
fifo
dangling-link
link-outside
FORMS

# ---- A planted file that the directory does not let the player replace ----------
# A shared directory (sticky, writable by all) where root planted the lock file:
# the player nobody may not rename it, so the game refuses and leaves it.
e2e_prepare
chown -R $nobody:$nobody "$E2E_GAME/KEEP"
chmod 1777 "$E2E_GAME"
printf 'root' >"$E2E_GAME/.korvante.lock"
E2E_BIN=$player
expect_refused "sticky directory" "korvante: .korvante.lock is another user's file, not the game's own lock file, and it cannot be replaced here (Operation not permitted); the game does not start."

e2e_pass "the lock is the game's own"
