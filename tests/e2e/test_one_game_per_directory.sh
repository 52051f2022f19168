#!/usr/bin/env bash
# A game directory holds one running game. A second start in it prints one line
# on standard error and ends with status 255 before it runs or removes anything,
# and the first game goes on; once the first one is killed (SIGKILL, so nothing of
# its own ending runs), the next start comes up and clears what it left.
# Usage: test_one_game_per_directory.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# ---- The first game, with a game going ------------------------------------------
e2e_prepare
e2e_launch
e2e_wait_for "$activity"
e2e_new_game
first=$(e2e_pid)

# An intro that leaves a mark when it runs, and a temporary file as a killed
# write leaves it: a second start must touch neither.
printf '@ECHO OFF\r\nCOPY KEEP\\INITIALS\\SOUND.CFG INTRO.RAN\r\n' \
    >"$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
printf 'cut short' >"$E2E_GAME/.KORVANTE.TMP.korvante-0a1b2c"
files_before=$(e2e_files "$E2E_GAME")

# ---- A second start in the same directory, in a terminal of its own -------------
e2e_second_start
cmp -s "$E2E_SECOND_STDERR" <(printf 'Korvante is already running in this directory.\n') || {
    od -c "$E2E_SECOND_STDERR" >&2
    e2e_fail "the second start did not print exactly its one line on standard error"
}
[ "$(e2e_files "$E2E_GAME")" = "$files_before" ] ||
    e2e_fail "the second start changed the game directory"
[ ! -e "$E2E_GAME/INTRO.RAN" ] || e2e_fail "the second start ran the intro"

# The first game is untouched and goes on: its game file is still there to save.
e2e_expect_at 2 2 "Location: United States"
e2e_menu g s
e2e_wait_for "Save game as:"
e2e_send Enter
e2e_wait_for 'You game was saved as SAVES\MYGAME.SAV'
e2e_send Enter
e2e_wait_gone "Game was saved"
e2e_expect_new_game "$E2E_GAME/SAVES/MYGAME.SAV" "Tux McPenguin"

# ---- Killed, the first game holds the directory no more --------------------------
kill -KILL "$first"
e2e_wait_ended
[ -f "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "the killed game left no game file"
# The same game directory again, in a new tmux server on a socket of its own.
rm -f "$E2E_STATUS" "$E2E_PIDFILE"
E2E_RUNS=$((E2E_RUNS + 1))
e2e_launch
e2e_wait_for "$activity"
[ -f "$E2E_GAME/INTRO.RAN" ] || e2e_fail "the start after the kill did not run the intro"
[ ! -e "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "the start after the kill kept the left-over game"
[ ! -e "$E2E_GAME/.KORVANTE.TMP.korvante-0a1b2c" ] ||
    e2e_fail "the start after the kill kept the left-over temporary file"
e2e_expect_new_game "$E2E_GAME/SAVES/MYGAME.SAV" "Tux McPenguin"
e2e_quit
e2e_expect_terminal_restored

e2e_pass "one game per directory"
