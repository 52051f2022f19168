#!/usr/bin/env bash
# F1 on a real terminal: the Keys box, with the full path of the game's SAVES,
# over the main window and over the travel dialog, by each sequence terminals
# send for F1; closed, it leaves the window as it was. In an open menu F1 does
# nothing.
# Usage: test_keys_help.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'
keys_title="─ Keys ─"
keys_line="Tab, Shift+Tab: the focus. Enter, Space: press a button."

e2e_start
e2e_wait_for "$activity"
saves="$(realpath "$E2E_GAME")/SAVES"
e2e_save_reference

# As tmux sends F1 (ESC O P), and as xterm-mono, rxvt and PuTTY (ESC [ 1 1 ~)
# and the Linux console (ESC [ [ A) do.
while read -r how f1; do
    if [ "$how" = key ]; then e2e_send "$f1"; else e2e_send_bytes "$f1"; fi
    e2e_wait_for "$keys_title"
    e2e_wait_for "$keys_line"
    e2e_wait_for "$saves"
    e2e_send Enter
    e2e_wait_gone "$keys_title"
    e2e_expect_screen "the main window after the Keys box ($how $f1)"
done <<'EOF'
key F1
bytes \e[11~
bytes \e[[A
EOF

# In an open menu F1 does nothing: the menu stays, and no box comes.
e2e_alt g
e2e_wait_for "Enable sound"
e2e_send F1
e2e_send_bytes "\e[11~"
e2e_menu_still_open() {
    sleep 0.3
    e2e_shows "Enable sound" && ! e2e_shows "$keys_title"
}
e2e_until 5 "the Game menu open and no Keys box" e2e_menu_still_open
e2e_send Escape
e2e_wait_gone "Enable sound"

# Over the travel dialog, which stays in front once the box is closed.
e2e_new_game
e2e_alt j
e2e_wait_for "Choose Country"
e2e_send F1
e2e_wait_for "$keys_title"
e2e_wait_for "$saves"
e2e_send Escape
e2e_wait_gone "$keys_title"
e2e_wait_for "Choose Country"
e2e_ended && e2e_fail "the program ended"

e2e_pass "keys help"
