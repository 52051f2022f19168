#!/usr/bin/env bash
# The game played with the mouse: SGR mouse reports, as a terminal sends them
# for a left click, on menu titles and items, buttons, the combo box, the file
# list and the buttons of message and input boxes; also on a larger terminal,
# where the screen is centred.
# Usage: test_mouse.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Screen cells of the fixed layout (row, column), counted from 0.
GAME_TITLE="0 2"
ITEM_NEW="2 5" ITEM_LOAD="3 5" ITEM_SAVE="4 5" ITEM_SOUND="6 5" ITEM_QUIT="7 5"
JET_BUTTON="23 38"
COMBO_ARROW="8 38" FJET_CANCEL="7 47"
FLOAD_LOAD="4 23" FLOAD_DELETE="7 23"

# click_menu ITEM: the Game title, then one of its items.
click_menu() {
    e2e_click "$GAME_TITLE"
    e2e_wait_for "Enable sound"
    e2e_click "$1"
}

# click_save TYPED SAVED: Game > Save... by mouse, the name typed (or the offered
# one taken), OK clicked, and the success box closed with its OK.
click_save() {
    click_menu "$ITEM_SAVE"
    e2e_wait_for "Save game as:"
    [ -z "$1" ] || e2e_send -l "$1"
    e2e_click_on "[ OK ]"
    e2e_wait_for "You game was saved as SAVES\\$2"
    e2e_click_on "[ OK ]"
    e2e_wait_gone "Game was saved"
}

e2e_start
e2e_wait_for 'Use "Game -> New..." to start a new game!'

# ---- Each button without a game: the notice, closed by a click on its OK ------
# The click lands on the button's middle row, away from its caption.
while read -r row col caption_col caption; do
    e2e_expect_at "$row" "$caption_col" "$caption"
    e2e_click "$row" "$col"
    e2e_wait_for "No active game detected. Please use Game --> New... in the"
    e2e_wait_for "top menu bar."
    e2e_click_on "[ OK ]"
    e2e_wait_gone "No active game"
    e2e_wait_gone "Let's get out of here!"
done <<'EOF'
14 42 37 Buy
17 42 36 Sell
20 42 34 More Info
23 42 36 Jet!
EOF

# ---- The menu: the sound toggle, then New... with the offered name ------------
click_menu "$ITEM_SOUND"
e2e_wait_gone "Enable sound"
sound_off() { [ "$(cat "$E2E_GAME/KEEP/SOUND.CFG" 2>/dev/null)" = $'OFF\r' ]; }
e2e_until 5 "Enable sound clicked: KEEP/SOUND.CFG to hold OFF" sound_off
e2e_click "$GAME_TITLE"
e2e_wait_for "Enable sound"
e2e_expect_at 6 2 " Enable sound"
e2e_click "$ITEM_NEW"
e2e_wait_for 'Please enter your "street" name:'
e2e_click_on "[ OK ]"
e2e_wait_for "Location: United States"
e2e_expect_at 4 2 "Credits: \$2000"
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Tux McPenguin"

# ---- Jet!: a destination chosen from the drop-down, then Cancel ---------------
e2e_click "$JET_BUTTON"
e2e_wait_for "Let's get out of here!"
e2e_wait_for "Choose Country"
e2e_click "$COMBO_ARROW"
e2e_wait_for "Bangladesh"
e2e_click 13 15  # the fourth destination
e2e_wait_gone "Bangladesh"
e2e_expect_at 8 12 "Canada "
e2e_click "$FJET_CANCEL"
e2e_wait_gone "Let's get out of here!"
e2e_expect_at 4 2 "Credits: \$2000"

# ---- Two saves; the second one changed behind the game's back -----------------
click_save "" MYGAME.SAV
click_save zulu.sav ZULU.SAV
printf '%s\r\n' "Tux McPenguin" Cuba 2086 7 4 777 1 2 3 4 5 6 >"$E2E_GAME/SAVES/ZULU.SAV"

# ---- The load dialog: Delete with nothing selected, then a click on a name -----
click_menu "$ITEM_LOAD"
e2e_wait_for "Please choose a *.SAV file to load game."
e2e_expect_at 3 2 "MYGAME.SAV"
e2e_expect_at 4 2 "ZULU.SAV"
e2e_click "$FLOAD_DELETE"
e2e_wait_for "Delete currently selected save file."
e2e_wait_for "You must select a save file (*.SAV) in order to delete a"
e2e_wait_for "saved game."
e2e_click_on "[ OK ]"
e2e_wait_gone "No file selected"
e2e_click 4 5  # ZULU.SAV
e2e_wait_for "Save files are located within the SAVE directory."
e2e_click "$FLOAD_LOAD"
e2e_wait_for "Load currently selected game."
e2e_wait_for "Load game?"
e2e_wait_for "ZULU.SAV?"
e2e_click_on "[ Yes ]"
e2e_wait_gone "Please choose a *.SAV file"
e2e_wait_for "Location: Cuba"
e2e_expect_at 4 2 "Credits: \$777"
e2e_expect_at 2 32 "2086/7/4"
cmp -s "$E2E_GAME/KORVANTE.TMP" "$E2E_GAME/SAVES/ZULU.SAV" ||
    e2e_fail "KORVANTE.TMP is not a copy of SAVES/ZULU.SAV"

# ---- Quit by mouse ---------------------------------------------------------------
click_menu "$ITEM_QUIT"
e2e_wait_for "Are you sure you want to quit?"
e2e_click_on "[ Yes ]"
e2e_expect_status 0
e2e_expect_terminal_restored
[ ! -e "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "Quit left KORVANTE.TMP behind"

# ---- A larger terminal: clicks land on the centred screen ----------------------
# At 100x30 the screen's cell (r, c) is the terminal's (r + 2, c + 10).
e2e_prepare
e2e_launch --size 100x30
e2e_wait_for 'Use "Game -> New..." to start a new game!'
e2e_expect_at 16 47 "Buy"
e2e_click 0 0  # beside the screen: nothing there
e2e_click 16 48
e2e_wait_for "No active game detected."
e2e_click_on "[ OK ]"
e2e_wait_gone "No active game"
e2e_click 2 12
e2e_wait_for "Enable sound"
e2e_click 9 15
e2e_wait_for "Are you sure you want to quit?"
e2e_click_on "[ Yes ]"
e2e_expect_status 0
e2e_expect_terminal_restored

echo "PASS: mouse"
