#!/usr/bin/env bash
# A paste in a real terminal (tmux brackets it once the program asks): typed
# into the focused field as text, its line end pressing nothing; outside a
# field it does nothing.
# Usage: test_paste.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# paste_text TEXT: TEXT pasted as the terminal pastes it.
paste_text() {
    e2e_tmux set-buffer -- "$1"
    e2e_tmux paste-buffer -p -t "$E2E_SESSION"
}

e2e_start
e2e_wait_for "$activity"
e2e_save_reference
paste_text $'g\rq\ty'
sleep 0.3
e2e_expect_screen "a paste outside a field"

e2e_menu g n
e2e_wait_for "Tux McPenguin"
paste_text $'Dan\nGame > Quit\ty'
e2e_wait_for "Dan"
e2e_wait_for 'Please enter your "street" name:'
[ ! -f "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "the paste's line end pressed OK"
e2e_send Enter
e2e_wait_for "Credits: \$2000"
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Dan"
e2e_quit
e2e_expect_terminal_restored

e2e_pass "paste"
