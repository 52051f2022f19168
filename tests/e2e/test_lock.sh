#!/usr/bin/env bash
# The lock that keeps one game to a directory is a file of the game's own: no
# other user who can read the directory can take it, and it works for a player
# who may write to the directory but not read it (mode 0300). Runs as root, with
# the user nobody as the other user and as that player; skipped otherwise.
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
printf '#!/bin/sh\nexec setpriv --reuid=%s --regid=%s --clear-groups %q\n' \
    $nobody $nobody "$E2E_BIN" >"$player"
chmod 0755 "$player"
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

e2e_pass "the lock is the game's own"
