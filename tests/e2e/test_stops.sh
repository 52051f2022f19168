#!/usr/bin/env bash
# A stop hands the terminal back to the shell as the program found it (tty
# modes, cursor shown, mouse reporting off, normal screen), and fg brings back
# what was shown: the forms whole, or the console of a command still running.
# Usage: test_stops.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# The cursor as the player sees it: hidden, or shown at a cell. A hidden cursor
# stays wherever the last cell drawn left it, which a clock tick moves.
shown_cursor() {
    local flag x y
    read -r flag x y < <(e2e_pane '#{cursor_flag} #{cursor_x} #{cursor_y}')
    if [ "$flag" = 1 ]; then echo "shown at $x $y"; else echo hidden; fi
}

# ---- Stopped with the forms on the screen -----------------------------------------
# SIGTSTP stops the program as it stops a shell's job, and so does Ctrl+Z typed
# in the forms. SIGSTOP cannot be caught, so nothing puts the terminal back, but
# fg brings the forms back whole.
while read -r state signal; do
    e2e_prepare
    e2e_launch --job-control
    e2e_wait_for "$activity"
    case "$state" in
        main-window) ;;
        input-box)
            e2e_menu g n
            e2e_wait_for 'Please enter your "street" name:'
            ;;
    esac
    e2e_settled_screen | e2e_screen_at >"$E2E_DIR/shown"
    cursor=$(shown_cursor)
    e2e_files "$E2E_GAME" >"$E2E_DIR/files-before"
    if [ "$signal" = Ctrl+Z ]; then
        how=Ctrl+Z
        e2e_send C-z
    else
        how=SIG$signal
        kill -s "$signal" "$(e2e_pid)"
    fi
    e2e_wait_stopped
    if [ "$signal" != STOP ]; then
        e2e_soft_check "$how with the $state shown: while stopped the terminal was not as above" \
            e2e_expect_terminal_as_found stopped || true
    fi
    e2e_continue
    E2E_REFERENCE="$E2E_DIR/shown"
    e2e_expect_screen "$how with the $state shown, then fg"
    cursor_back() { [ "$(shown_cursor)" = "$cursor" ]; }
    e2e_until 5 "$how with the $state shown: the cursor back at $cursor" cursor_back
    [ "$state" = input-box ] && e2e_send Escape && e2e_wait_gone "street"
    e2e_quit
    # A shell keeps the tty modes it finds at a stop as its own and puts them
    # back after the job: after SIGSTOP those are the forms' raw modes.
    [ "$signal" = STOP ] || e2e_expect_terminal_restored
    rm -f "$E2E_GAME/KORVANTE.TMP"  # the one file that a start removes
    e2e_files "$E2E_GAME" >"$E2E_DIR/files-after"
    diff -u "$E2E_DIR/files-before" "$E2E_DIR/files-after" >&2 ||
        e2e_fail "$how with the $state shown changed the game files (diff above)"
done <<'EOF'
main-window TSTP
input-box TSTP
main-window STOP
main-window Ctrl+Z
input-box Ctrl+Z
EOF

# ---- Stopped while a command has the terminal -------------------------------------
# Ctrl+Z while the story's program runs stops the program and the game; after fg
# the console stays the console until the command has ended.
e2e_prepare
printf '%s\r\n' "@ECHO OFF" "ECHO sleeping" "sleep 2" "ECHO woken" "PAUSE" \
    >"$E2E_GAME/KEEP/BATFILES/STORY.BAT"
e2e_launch --job-control
e2e_wait_for "$activity"
e2e_menu g n
e2e_wait_for "New Game"
e2e_send -l "Dave"
e2e_send Enter
e2e_wait_for "sleeping"
e2e_wait_child sleep
e2e_send C-z
e2e_wait_stopped
e2e_soft_check "Ctrl+Z in a command: while stopped the terminal was not as above" \
    e2e_expect_terminal_as_found stopped || true
e2e_continue
e2e_wait_for "Press any key to continue"
[ "$(e2e_pane '#{alternate_on}')" = 0 ] && ! e2e_screen | grep -q "Location:" || {
    e2e_show_screen
    e2e_fail "Ctrl+Z in a command, then fg: the forms came back before the command ended"
}
e2e_send Space
e2e_wait_for "Credits: \$2000"
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Dave"
e2e_quit
e2e_expect_terminal_restored

e2e_pass "stops"
