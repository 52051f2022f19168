#!/usr/bin/env bash
# A paste in a real terminal (tmux brackets it once the program asks): typed
# into the focused field as text, its line end pressing nothing; outside a
# field it does nothing. A paste whose end mark never comes ends once no byte
# has come for a second: the keys after it are keys again.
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

# ---- A paste without its end mark, in the main window and in the save prompt ------
# Past the quiet time (a second) Alt+G opens the menu and Esc closes the box;
# nothing pasted is saved.
quiet_time() { sleep 1.5; }
files_before=$(e2e_files "$E2E_GAME")
e2e_send_bytes '\e[200~xyz'
quiet_time
e2e_alt g
e2e_wait_for "Enable sound"
e2e_send Escape
e2e_wait_gone "Enable sound"
e2e_menu g s
e2e_wait_for "Save game as:"
e2e_send_bytes '\e[200~QQQ'
e2e_wait_for "QQQ"
quiet_time
e2e_send Escape
e2e_wait_gone "Save game as:"
e2e_alt g
e2e_wait_for "Enable sound"
e2e_send Escape
e2e_wait_gone "Enable sound"
[ "$(e2e_files "$E2E_GAME")" = "$files_before" ] ||
    e2e_fail "a paste without its end mark changed the game directory"
e2e_quit
e2e_expect_terminal_restored

e2e_pass "paste"
