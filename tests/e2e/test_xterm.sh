#!/usr/bin/env bash
# Alt keys in the reference terminal: a stock xterm (its own default resources,
# nothing of the user's) under Xvfb, typed at by xdotool. Alt+G, N, a name and
# Enter start a game, whose record must be written; Alt+G, Q, Y quit. Skipped
# (status 77) only when no X server can be started here.
# Usage: test_xterm.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_x "xterm"

e2e_prepare
# The main window's load writes it: its coming back says the game is up.
rm "$E2E_GAME/KEEP/INITIALS/SOUND.CFG"
cat >"$E2E_RUN/run.sh" <<WRAPPER
cd '$E2E_GAME' || exit 1
export LANG=C.UTF-8 LC_ALL=C.UTF-8
'$E2E_BIN'
echo \$? >'$E2E_STATUS.part' && mv '$E2E_STATUS.part' '$E2E_STATUS'
WRAPPER
# No resources but xterm's own: the settings a new user has.
XENVIRONMENT=/dev/null XUSERFILESEARCHPATH=/nonexistent \
    xterm -geometry 80x25 -e bash "$E2E_RUN/run.sh" 2>"$E2E_DIR/xterm.log" &
E2E_X_PIDS+=($!)
window=$(timeout 10 xdotool search --sync --onlyvisible --class xterm | head -1) ||
    e2e_fail "the xterm window did not appear"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# The game is up once the intro has run and its window has loaded; nothing of
# the xterm's screen can be read, so the keys wait for the files.
e2e_until 10 "korvante to start in xterm" test -f "$E2E_GAME/KEEP/INITIALS/SOUND.CFG"
sleep 0.5
xdotool key alt+g
sleep 0.3
xdotool key n
sleep 0.3
xdotool type --delay 30 "Xena"
xdotool key Return
e2e_until 10 "the record that Alt+G, N, a name and Enter in xterm write" \
    test -f "$E2E_GAME/KORVANTE.TMP"
sleep 0.2
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Xena"
xdotool key alt+g
sleep 0.3
xdotool key q
sleep 0.3
xdotool key y
e2e_expect_status 0

e2e_pass "xterm"
