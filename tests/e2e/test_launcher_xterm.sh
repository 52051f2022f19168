#!/usr/bin/env bash
# korvante-start as installed, in a stock xterm under Xvfb that opens at 80x24,
# as desktop terminals do: the launcher asks the terminal for 80x25. An xterm
# that allows window operations grows, and the main window comes up at 80x25;
# one with xterm's default refuses, and the game shows the too-small notice and
# goes on running, waiting for a larger terminal. xterm's screen is read back
# with its own print-immediate action, bound to a key for this test. Skipped
# (status 77) only when no X server can be started here.
# Usage: test_launcher_xterm.sh <installed korvante-start> <the installed KEEP tree>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
launcher=$E2E_BIN

e2e_start_x "launcher in xterm"

# xterm_screen: the text xterm shows now, one line a row, printed by xterm
# itself (Ctrl+Shift+F12, bound below) into a new file.
xterm_screen() {
    rm -f "$E2E_RUN"/screen*
    xdotool key ctrl+shift+F12
    local deadline=$((SECONDS + 5)) file
    while :; do
        file=$(find "$E2E_RUN" -maxdepth 1 -name 'screen*' | head -1)
        # Written whole before the next print is asked for.
        [ -n "$file" ] && sleep 0.1 && cat "$file" && return 0
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# xterm_shows ROWS TEXT...: xterm has ROWS rows and shows every TEXT.
xterm_shows() {
    local rows=$1 screen text
    shift
    screen=$(xterm_screen) || return 1
    E2E_SEEN="---- xterm's screen ($(wc -l <<<"$screen") rows) ----
$screen"
    [ "$(wc -l <<<"$screen")" = "$rows" ] || return 1
    for text in "$@"; do grep -qF -- "$text" <<<"$screen" || return 1; done
}

notice="Korvante needs a terminal of at least 80 x 25 (this one is 80 x 24)."
hint="To make room, drag the window's corner, maximise it or make its font smaller."
activity='Use "Game -> New..." to start a new game!'

for settings in "allowWindowOps: true" default; do
    E2E_RUNS=$((E2E_RUNS + 1))
    E2E_RUN="$E2E_DIR/run$E2E_RUNS"
    E2E_STATUS="$E2E_RUN/status"
    xdg="$E2E_RUN/xdg"
    # The player's game directory, with a silent intro; the main window's load
    # writes the missing SOUND.CFG, so its coming says the game is up.
    mkdir -p "$xdg/korvante"
    cp -R "$E2E_KEEP" "$xdg/korvante/KEEP"
    printf '@ECHO OFF\r\n' >"$xdg/korvante/KEEP/BATFILES/INTRO.BAT"
    rm "$xdg/korvante/KEEP/INITIALS/SOUND.CFG"
    cat >"$E2E_RUN/run.sh" <<WRAPPER
export LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_DATA_HOME='$xdg'
'$launcher'
echo \$? >'$E2E_STATUS.part' && mv '$E2E_STATUS.part' '$E2E_STATUS'
WRAPPER
    resources=(-xrm "XTerm*printFileImmediate: $E2E_RUN/screen"
        -xrm 'XTerm*VT100.translations: #override Ctrl Shift <Key>F12: print-immediate()')
    [ "$settings" = default ] || resources+=(-xrm "XTerm*$settings")
    # No resources but xterm's own and the ones above: the settings a new user has.
    XENVIRONMENT=/dev/null XUSERFILESEARCHPATH=/nonexistent \
        xterm -geometry 80x24 "${resources[@]}" -e bash "$E2E_RUN/run.sh" \
        2>"$E2E_RUN/xterm.log" &
    E2E_X_PIDS+=($!)
    window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$!" | head -1) ||
        e2e_fail "$settings: the xterm window did not appear"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    e2e_until 10 "korvante to start in xterm ($settings)" \
        test -f "$xdg/korvante/KEEP/INITIALS/SOUND.CFG"
    game=""
    for proc in /proc/[0-9]*; do
        [ "$(cat "$proc/comm" 2>/dev/null)" = korvante ] &&
            [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$xdg/korvante" ] && game=${proc#/proc/}
    done
    [ -n "$game" ] || e2e_fail "$settings: the game's process is not there"
    case $settings in
        default)
            # Refused: the notice, and the game goes on, waiting for room.
            e2e_until 10 "xterm to show the notice" xterm_shows 24 "$notice" "$hint"
            sleep 1
            e2e_running || e2e_fail "the game ended at the notice"
            kill -s TERM "$game"
            e2e_until 10 "the game's end" test -f "$E2E_STATUS"
            [ "$(cat "$E2E_STATUS")" = 143 ] || e2e_fail "ended with status $(cat "$E2E_STATUS")"
            ;;
        *)
            e2e_until 10 "the main window at 80x25" xterm_shows 25 "$activity" "Location:"
            xdotool key alt+g
            sleep 0.3
            xdotool key q
            sleep 0.3
            xdotool key y
            e2e_until 10 "the game's end" test -f "$E2E_STATUS"
            [ "$(cat "$E2E_STATUS")" = 0 ] || e2e_fail "ended with status $(cat "$E2E_STATUS")"
            ;;
    esac
done

echo "PASS: launcher in xterm"
