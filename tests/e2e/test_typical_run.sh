#!/usr/bin/env bash
# A whole game the way a player plays it, with the keyboard only: a new game
# with the shipped story, two saves, loading one of them, deleting it, the
# travel dialog, and Quit. The screen is checked after every step, and the
# files at the end.
# Usage: test_typical_run.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# expect_status_captions LOCATION YEAR MONTH DAY CREDITS MALWARE DEBT HACKERS
#                        SPACE VAULT HEALTH
# The ten status labels show a record, each at its place, the activity box empty.
expect_status_captions() {
    local blank
    blank=$(printf '%72s' '')
    while IFS='|' read -r row col text; do
        e2e_expect_at "$row" "$col" "$text"
    done <<EOF
2|2|Location: $1
2|32|$2/$3/$4
4|2|Credits: \$$5
6|2|Malware: $6
4|32|Debt: \$$7
6|32|Hackers: $8
2|58|Bag space: $9
4|58|Vault: \$${10}
6|58|Health: ${11}
9|2|$blank
10|2|$blank
11|2|$blank
EOF
}

new_game_captions() {
    expect_status_captions "United States" 2084 12 1 2000 0 5500 8 100 0 100
}

e2e_prepare --real-story
e2e_launch
e2e_wait_for 'Use "Game -> New..." to start a new game!'
e2e_expect_cursor hidden

# ---- Game > New...: the name, then the story and its PAUSE --------------------
# The cursor shows only in the prompt's field, at the insertion point.
e2e_menu g n
e2e_wait_for "New Game"
e2e_wait_for 'Please enter your "street" name:'
e2e_wait_for "Tux McPenguin"
read -r field_row field_col < <(e2e_find "Tux McPenguin")
e2e_expect_cursor "$field_row" $((field_col + 13))
# The default is selected: typing replaces it; the blanks around are dropped.
e2e_send -l "  Alice Smith  "
e2e_wait_for "Alice Smith"
e2e_wait_gone "Tux McPenguin"
e2e_expect_cursor "$field_row" $((field_col + 15))
e2e_send Enter
e2e_wait_for "Good luck, trader."
e2e_wait_for "Press any key to continue"
e2e_send Space
e2e_wait_for "Location: United States"
new_game_captions
e2e_expect_cursor hidden
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Alice Smith"
[ ! -e "$E2E_GAME/LASTSAV.TMP" ] || e2e_fail "a new game left LASTSAV.TMP"

# ---- Game > Save... twice: the default name, then another one -----------------
# save_game NAME_TYPED SAVED_NAME: Game > Save..., NAME_TYPED (empty: take the
# offered default, which must be OFFERED), then the success box.
save_game() {
    local typed=$1 saved=$2 offered=$3
    e2e_menu g s
    e2e_wait_for "Save game as:"
    e2e_wait_for "Save Game"
    e2e_wait_for "$offered"
    [ -z "$typed" ] || e2e_send -l "$typed"
    e2e_send Enter
    e2e_wait_for "Game was saved"
    e2e_wait_for "You game was saved as SAVES\\$saved"
    e2e_expect_cursor hidden
    # The clock goes on under the box.
    local clock
    clock=$(e2e_row 0)
    e2e_wait_gone "$clock" 3
    e2e_wait_for_regex 'Real Time: [0-9]{4}-[0-9]{2}-[0-9]{2} @ [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M'
    e2e_send Enter
    e2e_wait_gone "Game was saved"
    new_game_captions
    e2e_expect_new_game "$E2E_GAME/SAVES/$saved" "Alice Smith"
    e2e_expect_bytes "$E2E_GAME/LASTSAV.TMP" '%s\r\n' "$saved"
}
save_game "" MYGAME.SAV MYGAME.SAV
save_game agent.sav AGENT.SAV MYGAME.SAV

# A saved game from another session, so that loading it shows on screen.
printf '%s\r\n' "Alice Smith" Japan 2085 3 14 1234 7 4321 3 42 99 55 >"$E2E_GAME/SAVES/AGENT.SAV"

# ---- Game > Load...: both names sorted; Down, Tab to Load, Enter, y ----------
open_load_dialog() {
    e2e_menu g l
    e2e_wait_for "Please choose a *.SAV file to load game."
    e2e_wait_for "Save files are located within the SAVE directory."
}
open_load_dialog
e2e_expect_at 3 2 "AGENT.SAV "
e2e_expect_at 4 2 "MYGAME.SAV"
e2e_send Down Tab
e2e_wait_for "Load currently selected game."
e2e_send Enter
e2e_wait_for "Load game?"
e2e_wait_for "You currently already have a game running."
e2e_wait_for "AGENT.SAV?"
e2e_send y
e2e_wait_gone "Please choose a *.SAV file"
e2e_wait_for "Location: Japan"
expect_status_captions Japan 2085 3 14 1234 7 4321 3 42 99 55
cmp -s "$E2E_GAME/KORVANTE.TMP" "$E2E_GAME/SAVES/AGENT.SAV" ||
    e2e_fail "KORVANTE.TMP is not a copy of the loaded SAVES/AGENT.SAV"
e2e_expect_bytes "$E2E_GAME/LASTSAV.TMP" '%s\r\n' AGENT.SAV

# ---- Game > Load... again: Delete the selected save, then Cancel --------------
open_load_dialog
e2e_send Down Tab Tab
e2e_wait_for "Delete currently selected save file."
e2e_send Enter
e2e_wait_for "Are you sure?"
e2e_wait_for "Are you sure that you want to permanently delete AGENT.SAV?"
e2e_send y
e2e_wait_for "File Deleted"
e2e_wait_for "AGENT.SAV was deleted."
e2e_send Enter
e2e_wait_gone "File Deleted"
e2e_expect_at 3 2 "MYGAME.SAV"
e2e_wait_gone "AGENT.SAV"
[ ! -e "$E2E_GAME/SAVES/AGENT.SAV" ] || e2e_fail "SAVES/AGENT.SAV is still there"
e2e_send Tab
e2e_wait_for "Cancel loading of game."
e2e_send Enter
e2e_wait_gone "Please choose a *.SAV file"
expect_status_captions Japan 2085 3 14 1234 7 4321 3 42 99 55

# ---- Jet!: the travel dialog, its destinations, Cancel ------------------------
e2e_alt j
e2e_wait_for "Let's get out of here!"
e2e_wait_for "Where would you like to go?"
e2e_wait_for "Choose Country"
e2e_expect_cursor 8 12 38  # in the combo box's field
e2e_send F4
e2e_wait_for "Bangladesh"
row=10
for country in Bangladesh Belarus Brazil Canada China "Czech Republic" Cuba Estonia; do
    e2e_expect_at $row 13 "$country"
    row=$((row + 1))
done
e2e_send Escape
e2e_wait_gone "Bangladesh"
e2e_wait_for "Choose Country"
e2e_alt c
e2e_wait_gone "Let's get out of here!"
e2e_expect_cursor hidden
expect_status_captions Japan 2085 3 14 1234 7 4321 3 42 99 55

# ---- Quit: the game files go, the remaining save stays as it was saved --------
e2e_quit
e2e_expect_terminal_restored
[ ! -e "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "Quit left KORVANTE.TMP behind"
[ ! -e "$E2E_GAME/LASTSAV.TMP" ] || e2e_fail "Quit left LASTSAV.TMP behind"
[ "$(ls -A "$E2E_GAME/SAVES")" = MYGAME.SAV ] ||
    e2e_fail "SAVES holds: $(ls -A "$E2E_GAME/SAVES" | tr '\n' ' ')"
e2e_expect_bytes "$E2E_GAME/SAVES/MYGAME.SAV" '%s\r\n' "Alice Smith" "United States" \
    2084 12 1 2000 0 5500 8 100 0 100

echo "PASS: typical run"
