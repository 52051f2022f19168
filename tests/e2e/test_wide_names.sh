#!/usr/bin/env bash
# Names in other scripts, as a player types them: a street name in Chinese, a
# save name in Russian (upper-cased by the program) and one in Chinese, then
# the load dialog lists both and loads the Chinese one. Every screen on the way
# stays aligned at 80x25: a wide character takes two cells, in the list, in the
# message boxes and in the terminal.
# Usage: test_wide_names.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# expect_border COL FIRST LAST: on rows FIRST to LAST the cell at COL is a
# vertical border, and no row is wider than 80 cells: nothing before it took
# more or fewer cells than it should.
expect_border() {
    local col=$1 first=$2 last=$3 row line
    for ((row = first; row <= last; row++)); do
        e2e_cells line "$(e2e_row "$row")"
        if [ "${#line}" -gt 80 ] || [[ ${line:col:1} != [│┌┐└┘] ]]; then
            e2e_show_screen
            e2e_fail "row $row is ${#line} cells wide, with '${line:col:1}' at column $col"
        fi
    done
}

# expect_box_aligned TITLE: the box with TITLE in its top border has its right
# border in one column from its top row to its bottom one.
expect_box_aligned() {
    local at top line right row
    at=$(e2e_find "$1")
    top=${at% *}
    e2e_cells line "$(e2e_row "$top")"
    line=${line%┐*}
    right=${#line}
    for ((row = top + 1; row < 25; row++)); do
        e2e_cells line "$(e2e_row "$row")"
        [ "${line:right:1}" = "┘" ] && break
    done
    expect_border "$right" "$top" "$row"
}

# expect_main_aligned: the main window's credit strip is in its place, at the
# right edge of every row below the menu bar.
expect_main_aligned() {
    expect_border 79 1 24
}

e2e_start
e2e_wait_for 'Use "Game -> New..." to start a new game!'

# ---- A new game under a Chinese street name -----------------------------------
e2e_menu g n
e2e_wait_for 'Please enter your "street" name:'
e2e_wait_for "Tux McPenguin"
e2e_send -l "张伟"
e2e_wait_for "张伟"
e2e_wait_gone "Tux McPenguin"
expect_box_aligned "New Game"
expect_main_aligned
e2e_send Enter
e2e_wait_for "Location: United States"
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "张伟"

# ---- Saved under a Russian name, then a Chinese one ---------------------------
# save_as TYPED SAVED: Game > Save... with TYPED, saved as SAVES/SAVED.
save_as() {
    e2e_menu g s
    e2e_wait_for "Save game as:"
    e2e_send -l "$1"
    e2e_send Enter
    e2e_wait_for "Game was saved"
    e2e_wait_for "You game was saved as SAVES\\$2"
    expect_box_aligned "Game was saved"
    expect_main_aligned
    e2e_send Enter
    e2e_wait_gone "Game was saved"
    e2e_expect_new_game "$E2E_GAME/SAVES/$2" "张伟"
    e2e_expect_bytes "$E2E_GAME/LASTSAV.TMP" '%s\r\n' "$2"
}
save_as "москва.sav" "МОСКВА.SAV"
save_as "张伟.sav" "张伟.SAV"

# ---- The load dialog lists both and loads the Chinese one ---------------------
e2e_menu g l
e2e_wait_for "Please choose a *.SAV file to load game."
# load_dialog_aligned: the file list's and the stats box's right borders.
load_dialog_aligned() {
    expect_border 15 2 22
    expect_border 77 3 22
}
e2e_expect_at 3 1 "│МОСКВА.SAV   │"
e2e_expect_at 4 1 "│张伟.SAV     │"
load_dialog_aligned
e2e_send Down Down
e2e_expect_at 4 1 "│张伟.SAV     │"
e2e_send Tab
e2e_wait_for "Load currently selected game."
e2e_send Enter
e2e_wait_for "Load game?"
e2e_wait_for "张伟.SAV?"
expect_box_aligned "Load game?"
expect_border 77 3 22
e2e_send y
e2e_wait_gone "Please choose a *.SAV file"
e2e_wait_for "Location: United States"
expect_main_aligned
cmp -s "$E2E_GAME/KORVANTE.TMP" "$E2E_GAME/SAVES/张伟.SAV" ||
    e2e_fail "KORVANTE.TMP is not a copy of the loaded SAVES/张伟.SAV"

e2e_quit
e2e_expect_terminal_restored
echo "PASS: wide names"
