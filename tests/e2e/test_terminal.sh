#!/usr/bin/env bash
# The main window on different terminals: too small (the notice, then the
# window again once there is room), larger (centred), other TERM types and the
# C locale (line drawing instead of box characters), and a quick first frame.
# Usage: test_terminal.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# expect_blank_outside ROWS COLUMNS TOP LEFT: every terminal cell around the
# screen placed at (TOP, LEFT) is blank.
expect_blank_outside() {
    local rows=$1 cols=$2 top=$3 left=$4 r=0 line
    while IFS= read -r line; do
        if [ $r -lt "$top" ] || [ $r -ge $((top + 25)) ]; then
            [[ $line =~ ^\ *$ ]] || e2e_fail "row $r outside the screen is not blank: '$line'"
        else
            [[ ${line:0:left} =~ ^\ *$ ]] || e2e_fail "row $r, left of the screen, is not blank"
            [[ ${line:left+80} =~ ^\ *$ ]] || e2e_fail "row $r, right of the screen, is not blank"
        fi
        r=$((r + 1))
    done < <(e2e_screen)
    [ $r -eq "$rows" ] || e2e_fail "the capture has $r rows, expected $rows"
}

# notice_reads MESSAGE: the screen's lines, trimmed and joined, are MESSAGE.
notice_reads() {
    local joined
    joined=$(e2e_screen | sed -E 's/^ +//; s/ +$//; /^$/d' | paste -sd ' ')
    # shellcheck disable=SC2034  # e2e_until shows it
    E2E_SEEN="the notice reads '$joined'"
    [ "$joined" = "$1" ]
}

# expect_notice COLUMNS ROWS: the too-small notice, wrapped at blanks, each line
# centred, the lines centred top to bottom, nothing else on the terminal.
expect_notice() {
    local cols=$1 rows=$2 message
    message="Korvante needs a terminal of at least 80 x 25 (this one is $cols x $rows). \
To make room, drag the window's corner, maximise it or make its font smaller."
    e2e_until 5 "${cols}x$rows: the notice" notice_reads "$message"
    local r=0 first=-1 last=-1 line text indent
    while IFS= read -r line; do
        text=$(sed -E 's/^ +//; s/ +$//' <<<"$line")
        if [ -n "$text" ]; then
            [ $first -ge 0 ] || first=$r
            last=$r
            indent=${line%%[! ]*}
            [ ${#indent} -eq $(((cols - ${#text}) / 2)) ] ||
                e2e_fail "${cols}x$rows: notice row $r starts at column ${#indent}, not centred"
        fi
        r=$((r + 1))
    done < <(e2e_screen)
    local lines=$((last - first + 1))
    [ $first -eq $(((rows - lines) / 2)) ] ||
        e2e_fail "${cols}x$rows: the notice's $lines lines start at row $first, not centred"
}

# ---- The reference: 80x25, and a first frame that does not keep one waiting ---
e2e_start
e2e_wait_for "$activity" 5
seen=$(date +%s%3N)
first_frame_ms=$((seen - $(cat "$E2E_RUN/started")))
[ $first_frame_ms -lt 1000 ] || e2e_fail "the first frame took $first_frame_ms ms"
e2e_save_reference
# Nothing a terminal should have taken as a control sequence shows as text.
if grep -nE '\?|\[[0-9;?]*[A-Za-z]|\(B|\)0' "$E2E_REFERENCE"; then
    e2e_fail "the main window shows stray characters (above)"
fi

# ---- Too small: the notice; back at 80x25 the whole window again --------------
while read -r cols rows; do
    e2e_tmux resize-window -t "$E2E_SESSION" -x "$cols" -y "$rows"
    expect_notice "$cols" "$rows"
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
    e2e_expect_screen "back from ${cols}x$rows" "0 0"
done <<'EOF'
70 20
79 25
80 24
40 10
EOF

# ---- Larger: the screen centred on blank cells ----------------------------------
while read -r cols rows top left; do
    e2e_tmux resize-window -t "$E2E_SESSION" -x "$cols" -y "$rows"
    e2e_expect_screen "${cols}x$rows" "$top $left"
    expect_blank_outside "$rows" "$cols" "$top" "$left"
done <<'EOF'
100 30 2 10
81 26 0 0
120 41 8 20
EOF
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_expect_at 0 1 "Game"
e2e_quit
e2e_expect_terminal_restored

# ---- A resize under a box, and while a command has the terminal -----------------
# The name prompt's cursor moves with the screen and hides under the notice.
e2e_start --real-story
e2e_wait_for "$activity"
e2e_menu g n
e2e_wait_for "Tux McPenguin"
read -r field_row field_col < <(e2e_find "Tux McPenguin")
e2e_expect_cursor "$field_row" $((field_col + 13))
e2e_tmux resize-window -t "$E2E_SESSION" -x 100 -y 30
e2e_expect_at $((field_row + 2)) $((field_col + 10)) "Tux McPenguin"
e2e_expect_cursor $((field_row + 2)) $((field_col + 23))
e2e_tmux resize-window -t "$E2E_SESSION" -x 70 -y 20
expect_notice 70 20
e2e_expect_cursor hidden
# Keys typed while the screen cannot be seen are dropped: nothing is answered blind.
e2e_send -l "Dan"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_expect_at "$field_row" "$field_col" "Tux McPenguin"
e2e_send -l "Dan"
e2e_expect_at "$field_row" "$field_col" "Dan "
e2e_expect_cursor "$field_row" $((field_col + 3))
# The story's PAUSE has the terminal when it grows; the window comes back at
# the new size, centred.
e2e_send Enter
e2e_wait_for "Press any key to continue"
e2e_tmux resize-window -t "$E2E_SESSION" -x 100 -y 30
e2e_send Space
e2e_expect_at 4 12 "Location: United States"
e2e_expect_at 26 11 "https://..."
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_expect_at 2 2 "Location: United States"
e2e_quit
e2e_expect_terminal_restored

# ---- Other terminals and the C locale: the same window, then a clean end -------
# In the C locale the borders are the terminal's line drawing: a capture shows
# their letters, which e2e_screen_drawn turns back into box characters.
while read -r term locale; do
    e2e_prepare
    if [ "$locale" = unset ]; then
        e2e_launch "TERM=$term" -u LANG -u LC_ALL
    else
        e2e_launch "TERM=$term" "LANG=$locale" "LC_ALL=$locale"
    fi
    e2e_wait_for "$activity"
    e2e_expect_screen "TERM=$term, locale $locale" "0 0" e2e_screen_drawn
    e2e_quit
    e2e_expect_terminal_restored
done <<'EOF'
xterm C.UTF-8
screen C.UTF-8
linux C.UTF-8
tmux-256color C.UTF-8
vt100 C.UTF-8
xterm-256color C
xterm C
screen C
linux C
xterm-256color unset
EOF

echo "PASS: terminal (first frame after $first_frame_ms ms)"
