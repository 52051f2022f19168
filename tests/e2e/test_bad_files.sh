#!/usr/bin/env bash
# Bad game files on a real terminal: a failure ends the program with its
# message on the normal screen, waits for a key and leaves the terminal as it
# was; a missing intro is reported by the command interpreter and the game goes
# on; an intro full of bytes and escape sequences cannot reach the terminal.
# Usage: test_bad_files.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# ---- A failure: the message, a key, status 255 ----------------------------------
# The key that answers may be one that sends a sequence; none of it may be left
# over for the shell. The failure comes at start-up (no KEEP\INITIALS) or in the
# middle of the game, from a box with the cursor shown (New... cannot write
# KORVANTE.TMP, a directory of that name being in the way). With no KEEP tree at
# all, the first thing a player meets after installing, one more line on
# standard error says where to get one.
while read -r fault key message; do
    e2e_prepare
    case "$fault" in
        no-initials) rm -r "$E2E_GAME/KEEP/INITIALS" ;;
        no-keep) rm -r "$E2E_GAME/KEEP" && mkdir "$E2E_DIR/beside$E2E_RUNS" ;;
        game-file-is-directory) mkdir "$E2E_GAME/KORVANTE.TMP" ;;
    esac
    listing_before=$(ls -lAR --time-style=+ "$E2E_GAME" "$E2E_DIR/beside$E2E_RUNS" 2>&1 || true)
    e2e_launch --leftover --stderr
    if [ "$fault" = game-file-is-directory ]; then
        e2e_wait_for "$activity"
        e2e_menu g n
        e2e_wait_for "New Game"
        e2e_send Enter
    fi
    e2e_wait_for "Press any key to return to system"
    # Without KEEP the intro is missing too: the interpreter says so first.
    row=0
    if [ "$fault" = no-keep ]; then
        e2e_expect_at 0 0 "Bad command or file name"
        row=1
    fi
    e2e_expect_at $row 0 "$message in module FMAIN"
    e2e_expect_at $((row + 1)) 0 "Press any key to return to system"
    e2e_wait_gone "$activity"
    # The message is on the normal screen, the windows gone.
    [ "$(e2e_pane '#{alternate_on} #{mouse_any_flag}')" = "0 0" ] ||
        e2e_fail "$fault: the message is not on the normal screen, or the mouse is still on"
    # It waits for the key (a moment is enough to tell).
    sleep 0.3
    e2e_ended && e2e_fail "$fault: the program ended without waiting for a key"
    e2e_send "$key"
    e2e_wait_ended
    e2e_soft_check "$fault, answered with $key: the exit status as above" \
        e2e_expect_status 255 || true
    e2e_soft_check "$fault, answered with $key: the terminal as above" \
        e2e_expect_terminal_restored || true
    if [ -s "$E2E_LEFTOVER" ]; then
        e2e_fail "$fault: the key $key left input for the shell: $(od -c "$E2E_LEFTOVER")"
    fi
    expected=""
    if [ "$fault" = no-keep ]; then
        installed=$("$E2E_BIN" --help | grep -o 'cp -R [^ ]*' | cut -d' ' -f3)
        expected="korvante: this directory has no KEEP tree; to play here, copy the installed one: cp -R $installed ."
    fi
    [ "$(cat "$E2E_STDERR")" = "$expected" ] ||
        e2e_fail "$fault: standard error holds '$(cat "$E2E_STDERR")', expected '$expected'"
    # A directory that is no game directory is left as it was, lock file and all.
    if [ "$fault" = no-keep ]; then
        [ "$(ls -lAR --time-style=+ "$E2E_GAME" "$E2E_DIR/beside$E2E_RUNS")" = "$listing_before" ] ||
            e2e_fail "$fault: the failed start left $(ls -A "$E2E_GAME")"
    fi
done <<'EOF'
no-keep x Path not found
no-initials x Path not found
no-initials Enter Path not found
no-initials F5 Path not found
no-initials Up Path not found
no-initials C-c Path not found
no-initials C-\ Path not found
game-file-is-directory Escape Path/File access error
EOF

# ---- No intro: the interpreter's message, then the main window -------------------
e2e_start
e2e_wait_for "$activity"
e2e_save_reference
title_before=$(e2e_pane '#{pane_title}')

e2e_prepare
rm "$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
e2e_launch
e2e_wait_for "$activity"
e2e_expect_screen "no intro"
# What commands print stays on the normal screen, behind the windows.
e2e_tmux capture-pane -p -a -t "$E2E_SESSION" | grep -qx "Bad command or file name" ||
    e2e_fail "no intro: 'Bad command or file name' was not printed"
e2e_quit
e2e_expect_terminal_restored
e2e_expect_at 0 0 "Bad command or file name"

# ---- An intro full of bytes and escape sequences ----------------------------------
# Each sequence would show if it reached the terminal: a pane title, a paste
# buffer, the normal screen, a reset, a hidden cursor, a dead mouse.
evil=$'\e]0;PWNED\a\e]2;PWNED\e\\\e]52;c;UFdORUQ=\a\e[?1049l\e[?1000l\e[?25l\ec\e[8m\e[2J\x9b?1049l'
all_bytes() {
    local i
    for ((i = 0; i < 256; i++)); do
        # shellcheck disable=SC2059
        printf "\\x$(printf %02x $i)"
    done
}
while read -r intro; do
    e2e_prepare
    bat="$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
    case "$intro" in
        all-bytes) { all_bytes; printf '\r\n%s\r\n' "$evil"; all_bytes; } >"$bat" ;;
        echo-off) printf '@ECHO OFF\r\nECHO PWNED %s end\r\n' "$evil" >"$bat" ;;
        echo-on) printf 'REM PWNED %s\r\nECHO.\r\n' "$evil" >"$bat" ;;
        type)
            printf '@ECHO OFF\r\nTYPE KEEP\\BATFILES\\EVIL.TXT\r\n' >"$bat"
            { printf 'PWNED %s\r\n' "$evil"; all_bytes; } >"$E2E_GAME/KEEP/BATFILES/EVIL.TXT"
            ;;
    esac
    e2e_launch
    e2e_wait_for "$activity"
    e2e_expect_screen "intro $intro"
    [ "$(e2e_pane '#{pane_title}')" = "$title_before" ] ||
        e2e_fail "intro $intro: the pane title became $(e2e_pane '#{pane_title}')"
    [ -z "$(e2e_tmux list-buffers)" ] || e2e_fail "intro $intro: it set a paste buffer"
    [ "$(e2e_pane '#{mouse_sgr_flag} #{alternate_on}')" = "1 1" ] ||
        e2e_fail "intro $intro: the mouse or the alternate screen was switched off"
    # The text around the sequences was shown as text.
    if [ "$intro" != all-bytes ]; then
        e2e_tmux capture-pane -p -a -t "$E2E_SESSION" | grep -q "PWNED" ||
            e2e_fail "intro $intro: its text was not shown"
    fi
    e2e_quit
    e2e_expect_terminal_restored
done <<'EOF'
all-bytes
echo-off
echo-on
type
EOF

# ---- An intro whose programs change the terminal and leave it so ----------------
# Each command gets the terminal as the game left it, and the game takes it back.
e2e_prepare
printf '%s\r\n' "@ECHO OFF" "stty raw -echo" "tput civis" "tput rmcup" "stty -g" \
    >"$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
e2e_launch
e2e_wait_for "$activity"
e2e_expect_screen "after an intro that changes the terminal"
[ "$(e2e_pane '#{mouse_sgr_flag} #{alternate_on}')" = "1 1" ] ||
    e2e_fail "after an intro that changes the terminal: no mouse or no alternate screen"
# Its last command saw the modes the game started with.
e2e_tmux capture-pane -p -a -J -t "$E2E_SESSION" | grep -qxF "$(cat "$E2E_RUN/stty-before")" ||
    e2e_fail "the intro's next command got the terminal as the one before left it"
e2e_click 14 38
e2e_wait_for "No active game detected."
e2e_send Enter
e2e_wait_gone "No active game"
e2e_menu g n
e2e_wait_for "New Game"
[ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "no cursor in the name prompt"
e2e_send Enter
e2e_wait_gone "New Game"
e2e_quit
e2e_expect_terminal_restored

e2e_pass "bad files"
