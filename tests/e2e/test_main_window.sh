#!/usr/bin/env bash
# The main window on a real terminal: its captions at their cells, the clock,
# Game > Quit... answered Yes, and the shipped intro before it all.
# Usage: test_main_window.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# ---- The main window, then Quit ---------------------------------------------
e2e_start
e2e_wait_for "$activity"

while read -r row col text; do
    e2e_expect_at "$row" "$col" "$text"
done <<'EOF'
0 1 Game
0 7 Errands
0 16 Help
0 32 Real
2 2 Location:
2 32 YYYY-MM-DD
2 58 Bag space:
4 2 Credits:
4 32 Debt:
4 58 Vault:
6 2 Malware:
6 32 Hackers:
6 58 Health:
14 10 Distros here
14 53 Distros carried
14 37 Buy
17 36 Sell
20 34 More Info
23 36 Jet!
22 1 Selected:
23 1 Price:
24 1 https://...
23 46 Copies owned:
EOF
e2e_expect_at 9 2 "$activity"
e2e_expect_at 8 1 "┌"
e2e_expect_at 12 74 "┘"

# The clock shows the system's time once it has ticked.
e2e_wait_for_regex 'Real Time: [0-9]{4}-[0-9]{2}-[0-9]{2} @ (0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] (AM|PM)' 5

printf 'OLD\r\n' >"$E2E_GAME/LASTSAV.TMP"
e2e_send Escape g
e2e_wait_for "Quit..."
e2e_send q
e2e_wait_for "Are you sure you want to quit?"
e2e_send y
e2e_expect_status 0
[ ! -e "$E2E_GAME/LASTSAV.TMP" ] || e2e_fail "Quit left LASTSAV.TMP behind"
[ "$(cat "$E2E_GAME/KEEP/INITIALS/SOUND.CFG")" = $'ON\r' ] || e2e_fail "SOUND.CFG changed"

# ---- The shipped intro comes first and waits for a key ------------------------
e2e_start --real-batch
e2e_wait_for "The street trader of Linux distros"
e2e_wait_for "Press any key to continue"
e2e_send Space
e2e_wait_for "$activity"
e2e_send Escape g
e2e_wait_for "Quit..."
e2e_send q
e2e_wait_for "Are you sure you want to quit?"
e2e_send y
e2e_expect_status 0

echo "PASS: main window"
