#!/usr/bin/env bash
# Nothing is shown done before it is on the disk: the built program, under
# strace, syncs each file it writes, renames it into place and syncs its
# directory (or, in a directory the player may write but not read, its file
# system) before the frame that shows the new game or the box that says it was
# saved. Skipped without strace.
# Usage: test_durable.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

if ! command -v strace >/dev/null; then
    echo "SKIP: needs strace"
    exit 0
fi
program=$E2E_BIN

# run_traced [setpriv's words...]: starts the program in E2E_GAME under strace,
# as that user when given; the calls go to E2E_RUN/calls.
run_traced() {
    local traced="$E2E_DIR/traced-$E2E_RUNS"
    e2e_wrapper "$traced" strace -f -y -qq -s 65536 -e signal=none -o "$E2E_RUN/calls" \
        -e trace=fsync,fdatasync,syncfs,rename,renameat,renameat2,mkdir,mkdirat,write \
        "$@" "$program"
    E2E_BIN=$traced
    e2e_launch
}

# The calls that decide what reaches the disk, and the two frames that say a
# step is done (the terminal is sent only the cells that change), in their order: paths relative to the game directory, the random
# tag of a temporary file as "*".
calls() {
    local game
    game=$(realpath "$E2E_GAME")
    sed -nE \
        -e 's/^[0-9]+ +f(data)?sync\([0-9]+<([^>]*)>\).*/sync \2/p' \
        -e 's/^[0-9]+ +syncfs\(.*/sync its file system/p' \
        -e 's/^[0-9]+ +renameat2?\([0-9]+<([^>]*)>, "([^"]*)", [0-9]+<([^>]*)>, "([^"]*)".*/rename \1\/\2 \3\/\4/p' \
        -e 's/^[0-9]+ +mkdirat\([0-9]+<([^>]*)>, "([^"]*)".*/mkdir \1\/\2/p' \
        -e '/^[0-9]+ +write\([0-9]+<\/dev\/pts[^>]*>.*United States/{s/.*/shown: the new game/p}' \
        -e '/^[0-9]+ +write\([0-9]+<\/dev\/pts[^>]*>.*Game was saved/{s/.*/shown: Game was saved/p}' \
        "$E2E_RUN/calls" |
        sed -E -e "s#$game/##g" -e "s#$game#.#g" -e 's/\.korvante-[0-9A-Za-z]{6}/.korvante-*/g' |
        uniq
}

expect_calls() {
    local expected seen
    expected=$(cat)
    seen=$(calls)
    [ "$seen" = "$expected" ] || e2e_fail "$1: the calls were
$seen
expected
$expected"
}

# ---- A new game and its first save ------------------------------------------------
e2e_prepare
run_traced
e2e_wait_for 'Use "Game -> New..." to start a new game!'
e2e_new_game
e2e_menu g s
e2e_wait_for "Save game as:"
e2e_send Enter
e2e_wait_for "You game was saved as SAVES"
e2e_send Enter
e2e_quit
expect_calls "a new game and its first save" <<'EOF'
sync .KORVANTE.TMP.korvante-*
rename .KORVANTE.TMP.korvante-* KORVANTE.TMP
sync .
shown: the new game
mkdir SAVES
sync .
sync SAVES/.MYGAME.SAV.korvante-*
rename SAVES/.MYGAME.SAV.korvante-* SAVES/MYGAME.SAV
sync SAVES
sync .LASTSAV.TMP.korvante-*
rename .LASTSAV.TMP.korvante-* LASTSAV.TMP
sync .
shown: Game was saved
EOF

# ---- A directory the player may write but not read ---------------------------------
# It cannot be opened to be synced: its file system is, before the game goes on.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    chmod 0711 "$E2E_DIR"
    e2e_prepare
    chown -R nobody "$E2E_GAME"
    chmod 0300 "$E2E_GAME"
    run_traced setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
    e2e_wait_for 'Use "Game -> New..." to start a new game!'
    e2e_new_game
    e2e_quit
    expect_calls "a directory that cannot be read" <<'EOF'
sync .KORVANTE.TMP.korvante-*
rename .KORVANTE.TMP.korvante-* KORVANTE.TMP
sync its file system
shown: the new game
EOF
else
    echo "SKIP: a directory that cannot be read (needs root and setpriv to be another player)"
fi

e2e_pass "each write is on the disk before it is shown done"
