# Helpers for end-to-end tests: the built korvante runs in a private tmux server
# at 80x25, in a fresh game directory; the tests send keys and read the screen
# back with capture-pane. Source it from a test:
#
#     source "$(dirname "$0")/lib.sh"
#     e2e_init "$@"              # $1 the korvante binary, $2 the KEEP tree
#     e2e_start                  # INTRO.BAT and STORY.BAT made silent
#     e2e_wait_for "Location:"
#     e2e_send Escape g          # Alt+G
#     e2e_expect_status 0
#
# Everything (the tmux socket, the game directories, the exit status) lives in
# one temporary directory that is removed on exit, with the tmux server.

set -euo pipefail

# Counting characters of the captured screen needs a UTF-8 locale.
export LC_ALL=C.UTF-8
unset TMUX

E2E_SESSION=korvante
E2E_TIMEOUT=${E2E_TIMEOUT:-15}
E2E_RUNS=0

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# e2e_init BINARY KEEP
e2e_init() {
    [ $# -eq 2 ] || e2e_fail "usage: $0 <korvante binary> <KEEP directory>"
    [ -x "$1" ] || e2e_fail "not an executable: $1"
    [ -d "$2" ] || e2e_fail "not a directory: $2"
    command -v tmux >/dev/null || e2e_fail "tmux is not installed"
    E2E_BIN=$(realpath "$1")
    E2E_KEEP=$(realpath "$2")
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvante-e2e.XXXXXX")
    # A private server: its socket lives in our temporary directory.
    export TMUX_TMPDIR="$E2E_DIR"
    E2E_SOCKET="korvante-e2e-$$"
    trap e2e_cleanup EXIT
}

e2e_tmux() {
    tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -rf "$E2E_DIR"
}

# e2e_start [--real-batch]: starts korvante in a new game directory seeded from
# KEEP. Unless --real-batch, the batch files only say "@ECHO OFF", so the main
# window comes up at once. Sets E2E_GAME (the game directory).
e2e_start() {
    local real_batch=false
    [ "${1:-}" = "--real-batch" ] && real_batch=true
    E2E_RUNS=$((E2E_RUNS + 1))
    E2E_GAME="$E2E_DIR/game$E2E_RUNS"
    E2E_STATUS="$E2E_DIR/status$E2E_RUNS"
    mkdir -p "$E2E_GAME"
    cp -R "$E2E_KEEP" "$E2E_GAME/KEEP"
    if ! $real_batch; then
        printf '@ECHO OFF\r\n' >"$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
        printf '@ECHO OFF\r\n' >"$E2E_GAME/KEEP/BATFILES/STORY.BAT"
    fi
    local wrapper="$E2E_DIR/run$E2E_RUNS.sh"
    cat >"$wrapper" <<EOF
cd '$E2E_GAME' || exit 1
export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
'$E2E_BIN'
echo \$? >'$E2E_STATUS.part' && mv '$E2E_STATUS.part' '$E2E_STATUS'
EOF
    e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "bash '$wrapper'"
}

# e2e_send KEY...: tmux key names (Escape, Enter, Tab, Space) or literal text.
e2e_send() {
    e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

e2e_screen() {
    e2e_tmux capture-pane -p -t "$E2E_SESSION" 2>/dev/null || true
}

e2e_ended() {
    [ -f "$E2E_STATUS" ]
}

e2e_show_screen() {
    echo "---- screen ----" >&2
    e2e_screen >&2
    echo "----------------" >&2
}

# e2e_wait_for TEXT [SECONDS]: until the screen shows TEXT (a fixed string).
e2e_wait_for() {
    local text=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ $SECONDS -lt $deadline ]; do
        e2e_screen | grep -qF -- "$text" && return 0
        e2e_ended && e2e_fail "korvante ended (status $(cat "$E2E_STATUS")) before showing: $text"
        sleep 0.05
    done
    e2e_show_screen
    e2e_fail "timed out waiting for: $text"
}

# e2e_wait_for_regex REGEX [SECONDS]: as e2e_wait_for, an extended regex.
e2e_wait_for_regex() {
    local regex=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ $SECONDS -lt $deadline ]; do
        e2e_screen | grep -qE -- "$regex" && return 0
        e2e_ended && e2e_fail "korvante ended before showing /$regex/"
        sleep 0.05
    done
    e2e_show_screen
    e2e_fail "timed out waiting for /$regex/"
}

# e2e_expect_at ROW COL TEXT: the screen shows TEXT from cell (ROW, COL), both
# counted from 0.
e2e_expect_at() {
    local row=$1 col=$2 text=$3 line
    line=$(e2e_screen | sed -n "$((row + 1))p")
    local actual=${line:col:${#text}}
    if [ "$actual" != "$text" ]; then
        e2e_show_screen
        e2e_fail "at row $row, column $col: expected '$text', found '$actual'"
    fi
}

# e2e_expect_status STATUS [SECONDS]: korvante ends with STATUS.
e2e_expect_status() {
    local expected=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ $SECONDS -lt $deadline ]; do
        if e2e_ended; then
            local status
            status=$(cat "$E2E_STATUS")
            [ "$status" = "$expected" ] || e2e_fail "exit status $status, expected $expected"
            return 0
        fi
        sleep 0.05
    done
    e2e_show_screen
    e2e_fail "korvante did not end within the time"
}
