#!/usr/bin/env bash
# A huge last-save file costs the program about its own size in memory while
# Save offers the name it holds, which the field then cuts.
# Usage: test_large_files.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

e2e_start
e2e_wait_for "$activity"
e2e_new_game

# One name of 64 MB (New has just deleted the last-save file).
size_kb=$((64 * 1024))
head -c $((size_kb * 1024)) /dev/zero | tr '\0' N >"$E2E_GAME/LASTSAV.TMP"
e2e_menu g s
e2e_wait_for "Save game as:"
e2e_wait_for "NNNNNNNNNN"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$(e2e_pid)/status")
# The file once, a little room to spare and the program itself.
limit_kb=$((size_kb * 5 / 4 + 8 * 1024))
[ "$peak_kb" -le "$limit_kb" ] ||
    e2e_fail "reading a last-save file of $size_kb kB took $peak_kb kB at the peak (limit $limit_kb kB)"
e2e_send Escape
e2e_wait_gone "Save game as:"
e2e_quit

e2e_pass "large files"
