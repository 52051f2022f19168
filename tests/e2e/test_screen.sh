#!/usr/bin/env bash
# Inside GNU screen (itself in tmux): Alt keys reach the game, so Alt+G, N and
# Enter start a game and Alt+G, Q, Y quit. (A lone Esc is held by screen until
# the next key while the game asks for mouse reports; the README says so.)
# Usage: test_screen.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v screen >/dev/null || e2e_fail "GNU screen is not installed"

activity='Use "Game -> New..." to start a new game!'

# The program as screen's only window, without the player's screenrc.
real_bin=$E2E_BIN
E2E_BIN=$E2E_DIR/in-screen
e2e_wrapper "$E2E_BIN" screen -q -c /dev/null "$real_bin"

e2e_start
e2e_wait_for "$activity"
e2e_new_game
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Tux McPenguin"
e2e_menu g q
e2e_wait_for "Are you sure you want to quit?"
e2e_send y
e2e_wait_ended
[ ! -f "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "Quit in screen left the game file"

e2e_pass "screen"
