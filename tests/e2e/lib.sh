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
# For a run that needs more, seed the directory first, then launch:
#
#     e2e_prepare --real-story                  # sets E2E_GAME
#     rm "$E2E_GAME/KEEP/INITIALS/SOUND.CFG"
#     e2e_launch --size 100x30 TERM=screen -u LANG
#
# Every wait is e2e_until SECONDS WHAT CMD...: a deadline, an early end of the
# program noticed, the screen shown on failure.
#
#     e2e_until 5 "SOUND.CFG to hold OFF" grep -q OFF "$E2E_GAME/KEEP/SOUND.CFG"
#
# Everything (the tmux sockets, the game directories, the exit statuses) lives
# in one temporary directory that is removed on exit, with the tmux server.

set -euo pipefail

# Counting characters of the captured screen needs a UTF-8 locale.
export LC_ALL=C.UTF-8
unset TMUX

E2E_SESSION=korvante
E2E_TIMEOUT=${E2E_TIMEOUT:-15}
E2E_RUNS=0
E2E_FAULTS=0

e2e_fail() {
    if [ -n "${E2E_SOFT:-}" ]; then echo "  $*" >&2; else echo "FAIL: $*" >&2; fi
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
    # Private servers: their sockets live in our temporary directory.
    export TMUX_TMPDIR="$E2E_DIR"
    E2E_SOCKET="korvante-e2e-$$-0"
    trap e2e_cleanup EXIT
}

e2e_tmux() {
    tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

e2e_cleanup() {
    e2e_stop
    rm -rf "$E2E_DIR"
}

# e2e_wrapper SCRIPT WORD...: writes SCRIPT, a shell script that runs the words
# (each quoted as it is), for E2E_BIN to name when the program should start
# under strace, screen or another user: e2e_wrapper "$E2E_DIR/traced" strace "$E2E_BIN".
e2e_wrapper() {
    local script=$1
    shift
    {
        printf '#!/bin/sh\nexec'
        printf ' %q' "$@"
        printf '\n'
    } >"$script"
    chmod 0755 "$script"
}

# ---- An X server, for the tests in xterm ----------------------------------------
# e2e_start_x WHAT: starts Xvfb on a display number of its own choosing and sets
# DISPLAY, after checking that Xvfb, xterm and xdotool are installed; where no X
# server can start, the test WHAT is skipped (status 77) rather than failed. The X server and whatever the test adds to
# E2E_X_PIDS (its xterms) are ended and waited for at exit, so that none
# outlives the test (autopkgtest counts one left behind as a leak).
E2E_X_PIDS=()
e2e_x_cleanup() {
    local pid
    for pid in "${E2E_X_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${E2E_X_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    e2e_cleanup
}
e2e_x_skip() {
    echo "SKIP: $1: $2"
    exit 77
}
e2e_start_x() {
    local what=$1 deadline tool
    for tool in Xvfb xterm xdotool; do
        command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
    done
    trap e2e_x_cleanup EXIT
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_DIR/display" 2>"$E2E_DIR/xvfb.log" &
    E2E_X_PIDS+=($!)
    deadline=$((SECONDS + 10))
    until [ -s "$E2E_DIR/display" ]; do
        kill -0 "${E2E_X_PIDS[0]}" 2>/dev/null || e2e_x_skip "$what" "Xvfb could not start: $(tail -1 "$E2E_DIR/xvfb.log")"
        [ $SECONDS -lt $deadline ] || e2e_x_skip "$what" "Xvfb did not start"
        sleep 0.05
    done
    export DISPLAY=":$(head -1 "$E2E_DIR/display")"
}

# e2e_stop: ends the run in progress, if any, with its tmux server and the
# wrapper waiting in it.
e2e_stop() {
    e2e_tmux kill-server >/dev/null 2>&1 || true
}

# e2e_prepare [--real-batch | --real-intro | --real-story]: a new game
# directory seeded from KEEP, for the next e2e_launch. Unless told otherwise the
# batch files only say "@ECHO OFF", so the main window comes up at once and a
# new game needs no key. Sets E2E_GAME (the game directory).
e2e_prepare() {
    local real_intro=false real_story=false
    case "${1:-}" in
        "") ;;
        --real-batch) real_intro=true real_story=true ;;
        --real-intro) real_intro=true ;;
        --real-story) real_story=true ;;
        *) e2e_fail "e2e_prepare: unknown option $1" ;;
    esac
    E2E_RUNS=$((E2E_RUNS + 1))
    E2E_RUN="$E2E_DIR/run$E2E_RUNS"
    E2E_GAME="$E2E_DIR/game$E2E_RUNS"
    E2E_STATUS="$E2E_RUN/status"
    E2E_PIDFILE="$E2E_RUN/pid"
    E2E_STDERR="$E2E_RUN/stderr"
    E2E_STDOUT="$E2E_RUN/stdout"
    E2E_LEFTOVER="$E2E_RUN/leftover"
    mkdir -p "$E2E_RUN" "$E2E_GAME"
    cp -R "$E2E_KEEP" "$E2E_GAME/KEEP"
    $real_intro || printf '@ECHO OFF\r\n' >"$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
    $real_story || printf '@ECHO OFF\r\n' >"$E2E_GAME/KEEP/BATFILES/STORY.BAT"
}

# e2e_launch [--size COLUMNSxROWS] [--stderr] [--stdout] [--leftover] [--job-control]
#            [-u NAME]... [NAME=VALUE]...
# Starts korvante in E2E_GAME in a new tmux server, by default at 80x25 with
# TERM=xterm-256color and a UTF-8 locale; NAME=VALUE and -u NAME change its
# environment. --stderr sends its standard error to E2E_STDERR instead of the
# pane, --stdout its standard output to E2E_STDOUT; --leftover keeps in
# E2E_LEFTOVER whatever input the program left unread. The wrapper around it
# writes, beside the exit status, the program's pid (E2E_PIDFILE), the times it
# started and ended (ms) and the terminal's modes before and after the run
# (stty -g, and stty -a after); then it waits, so that the pane and its state
# stay to be read until e2e_stop or the end of the test.
# --job-control runs korvante as a job of a shell with job control, which gets
# the terminal back when the job stops. Each time it stops, the shell keeps the
# tty modes (E2E_RUN/stty-stopped and stty-stopped-all, as
# e2e_expect_terminal_as_found reads them), then waits for e2e_continue;
# e2e_wait_stopped waits for the stop.
# shellcheck disable=SC2120  # the tests pass the arguments
e2e_launch() {
    local size=80x25 stderr=false stdout=false leftover=false job_control=false env_args=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --size) size=$2; shift 2 ;;
            --stderr) stderr=true; shift ;;
            --stdout) stdout=true; shift ;;
            --leftover) leftover=true; shift ;;
            --job-control) job_control=true; shift ;;
            -u) env_args=(-u "$2" "${env_args[@]}"); shift 2 ;;  # options first
            *=*) env_args+=("$1"); shift ;;
            *) e2e_fail "e2e_launch: unknown argument $1" ;;
        esac
    done
    e2e_stop
    local redirect=""
    $stderr && redirect="2>'$E2E_STDERR'"
    $stdout && redirect+=" >'$E2E_STDOUT'"
    # What the program left unread in the terminal's input would reach the
    # shell after it: collected for a tenth of a second, then the modes put back.
    local collect=""
    $leftover && collect="stty -icanon -echo min 0 time 1
dd bs=4096 count=1 of='$E2E_LEFTOVER' 2>/dev/null
stty \"\$(cat '$E2E_RUN/stty-after')\""
    local jobs="" stops=""
    $job_control && jobs="set -m" && stops="# 128 + SIGSTOP, SIGTSTP, SIGTTIN or SIGTTOU: the job stopped.
while [ \$status -ge 147 ] && [ \$status -le 150 ]; do
    stty -g >'$E2E_RUN/stty-stopped'
    stty -a >'$E2E_RUN/stty-stopped-all'
    touch '$E2E_RUN/stopped'
    until [ -f '$E2E_RUN/continue' ]; do sleep 0.05; done
    rm -f '$E2E_RUN/continue' '$E2E_RUN/stopped'
    fg  # its words go to the shell's screen; redirected, the job would stay in the background
    status=\$?
done"
    local wrapper="$E2E_RUN/run.sh"
    # The inner bash writes its pid and becomes korvante, so that the pid is the
    # program's own and signals reach it directly.
    cat >"$wrapper" <<EOF
$jobs
cd '$E2E_GAME' || exit 1
ulimit -c 0
export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
stty -g >'$E2E_RUN/stty-before'
date +%s%3N >'$E2E_RUN/started'
env ${env_args[*]@Q} bash -c 'echo \$\$ >"\$1.part" && mv "\$1.part" "\$1" && exec "\$2"' - \\
    '$E2E_PIDFILE' '$E2E_BIN' $redirect
status=\$?
$stops
date +%s%3N >'$E2E_RUN/ended'
stty -g >'$E2E_RUN/stty-after'
stty -a >'$E2E_RUN/stty-after-all'
$collect
echo \$status >'$E2E_STATUS.part' && mv '$E2E_STATUS.part' '$E2E_STATUS'
exec sleep infinity
EOF
    # Each run has a server of its own: a new one on the old socket could meet
    # the old one still shutting down.
    E2E_SOCKET="korvante-e2e-$$-$E2E_RUNS"
    e2e_tmux new-session -d -s "$E2E_SESSION" -x "${size%x*}" -y "${size#*x}" "bash '$wrapper'"
}

# e2e_start [--real-batch]: e2e_prepare and e2e_launch with the defaults.
e2e_start() {
    e2e_prepare "$@"
    e2e_launch
}

# e2e_second_start: korvante started again in E2E_GAME while the run goes on, in
# a new window of its tmux server (a terminal of its own); waits for its end,
# which must be status 255, and leaves its standard error in E2E_SECOND_STDERR.
e2e_second_start() {
    local second="$E2E_RUN/second"
    mkdir -p "$second"
    E2E_SECOND_STDERR="$second/stderr"
    e2e_tmux new-window -d -t "$E2E_SESSION" "cd '$E2E_GAME' && TERM=xterm-256color \
'$E2E_BIN' 2>'$second/stderr'; echo \$? >'$second/status.part' && \
mv '$second/status.part' '$second/status'; exec sleep infinity"
    e2e_until "$E2E_TIMEOUT" "the second start's end" test -f "$second/status"
    [ "$(cat "$second/status")" = 255 ] ||
        e2e_fail "the second start ended with status $(cat "$second/status"), expected 255"
}

# e2e_send KEY...: tmux key names (Escape, Enter, Tab, Space, M-g) or literal text.
e2e_send() {
    e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# e2e_alt LETTER: Alt+LETTER, its ESC and letter in one write, so that the pair
# cannot be taken for Esc and a letter.
e2e_alt() {
    e2e_send "M-$1"
}

# e2e_send_bytes TEXT: TEXT as it stands (printf escapes such as \e allowed),
# straight into the program's input.
e2e_send_bytes() {
    local bytes
    bytes=$(printf '%b' "$1")
    e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$bytes"
}

# e2e_click ROW COL (or one argument "ROW COL"): a left click on a terminal
# cell, counted from 0, as an SGR mouse report (press, then release).
e2e_click() {
    local row col
    read -r row col <<<"$*"
    local x=$((col + 1)) y=$((row + 1))
    e2e_send_bytes "\e[<0;$x;${y}M"
    e2e_send_bytes "\e[<0;$x;${y}m"
}

# e2e_find TEXT: "ROW COL" of the first place where the screen shows TEXT, for
# things whose place is the runtime's choice (boxes and their buttons).
e2e_find() {
    local text=$1 row=0 line prefix
    while IFS= read -r line; do
        if [[ $line == *"$text"* ]]; then
            prefix=${line%%"$text"*}
            echo "$row ${#prefix}"
            return 0
        fi
        row=$((row + 1))
    done < <(e2e_screen)
    e2e_show_screen
    e2e_fail "the screen does not show $text"
}

# e2e_click_on TEXT: a click on the middle of the first place where the screen
# shows TEXT.
e2e_click_on() {
    local at
    at=$(e2e_find "$1")
    e2e_click "${at% *}" $((${at#* } + ${#1} / 2))
}

e2e_screen() {
    e2e_tmux capture-pane -p -t "$E2E_SESSION" 2>/dev/null || true
}

# e2e_row ROW: one row of the screen, counted from 0.
e2e_row() {
    e2e_screen | sed -n "$(($1 + 1))p"
}

# e2e_pane FORMAT: a tmux format of the pane, e.g. '#{cursor_flag}'.
e2e_pane() {
    e2e_tmux display-message -p -t "$E2E_SESSION" "$1"
}

e2e_ended() {
    [ -f "$E2E_STATUS" ]
}

# e2e_until SECONDS WHAT CMD...: runs CMD every 50 ms until it succeeds. Fails,
# showing the screen, when SECONDS pass first ("timed out waiting for WHAT"),
# or when korvante has ended and CMD still fails a moment later, its last
# output given time to reach the pane ("korvante ended (status N) without
# WHAT"). A CMD that passes after the end counts, so waiting for the end, or for
# what it leaves on the screen, is a wait like any other; a CMD for something
# only a running program shows checks e2e_running itself. A CMD may set
# E2E_SEEN to what it found, which a failure shows too.
e2e_until() {
    local seconds=$1 what=$2 deadline ended=false
    shift 2
    deadline=$((SECONDS + seconds))
    E2E_SEEN=""
    until "$@"; do
        if ! $ended && [ -n "${E2E_STATUS:-}" ] && e2e_ended; then
            ended=true
            [ $((SECONDS + 2)) -ge $deadline ] || deadline=$((SECONDS + 2))
        fi
        if [ $SECONDS -ge $deadline ]; then
            e2e_show_screen
            [ -z "$E2E_SEEN" ] || printf '%s\n' "$E2E_SEEN" >&2
            $ended && e2e_fail "korvante ended (status $(cat "$E2E_STATUS")) without $what"
            e2e_fail "timed out waiting for $what"
        fi
        sleep 0.05
    done
}

# e2e_running: korvante has been started and has not ended.
e2e_running() {
    [ -n "${E2E_STATUS:-}" ] && ! e2e_ended
}

# e2e_shows TEXT / e2e_shows_regex REGEX: the screen shows a fixed string, or a
# match of an extended regex.
e2e_shows() {
    e2e_screen | grep -qF -- "$1"
}
e2e_shows_regex() {
    e2e_screen | grep -qE -- "$1"
}

e2e_show_screen() {
    echo "---- screen ----" >&2
    e2e_screen >&2
    echo "----------------" >&2
}

# e2e_wait_for TEXT [SECONDS]: until the screen shows TEXT (a fixed string).
e2e_wait_for() {
    e2e_until "${2:-$E2E_TIMEOUT}" "showing: $1" e2e_shows "$1"
}

# e2e_wait_for_regex REGEX [SECONDS]: as e2e_wait_for, an extended regex.
e2e_wait_for_regex() {
    e2e_until "${2:-$E2E_TIMEOUT}" "showing /$1/" e2e_shows_regex "$1"
}

# e2e_wait_gone TEXT [SECONDS]: until the running program no longer shows TEXT
# (a program that ended does not pass for one that took it away).
e2e_wait_gone() {
    e2e_until "${2:-$E2E_TIMEOUT}" "this to go: $1" e2e_gone "$1"
}
e2e_gone() {
    e2e_running && ! e2e_shows "$1"
}

# e2e_cells VAR TEXT: sets VAR to TEXT with a "¦" after each character that the
# terminal shows two cells wide (as the C library counts it), so that
# ${VAR:col:n} counts cells. Each character's width is asked once a test.
declare -A E2E_WIDTH_OF
e2e_cells() {
    # Locals of unlikely names: VAR is the caller's, whatever it is called.
    local -n e2e_cells_var=$1
    local e2e_cells_text=$2 e2e_cells_out="" e2e_cells_ch e2e_cells_i
    for ((e2e_cells_i = 0; e2e_cells_i < ${#e2e_cells_text}; e2e_cells_i++)); do
        e2e_cells_ch=${e2e_cells_text:e2e_cells_i:1}
        e2e_cells_out+=$e2e_cells_ch
        [[ $e2e_cells_ch == [[:ascii:]] ]] && continue
        [ -n "${E2E_WIDTH_OF[$e2e_cells_ch]:-}" ] ||
            E2E_WIDTH_OF[$e2e_cells_ch]=$(printf '%s' "$e2e_cells_ch" | wc -L)
        [ "${E2E_WIDTH_OF[$e2e_cells_ch]}" != 2 ] || e2e_cells_out+="¦"
    done
    e2e_cells_var=$e2e_cells_out
}

# e2e_expect_at ROW COL TEXT [SECONDS]: the screen shows TEXT from cell (ROW,
# COL), both counted from 0 as the terminal counts cells, within a few seconds:
# a frame may reach the pane in more than one piece.
e2e_expect_at() {
    e2e_until "${4:-5}" "'$3' at row $1, column $2" e2e_shows_at "$1" "$2" "$3"
}
e2e_shows_at() {
    local row=$1 col=$2 text line actual
    e2e_cells text "$3"
    e2e_cells line "$(e2e_row "$row")"
    actual=${line:col:${#text}}
    E2E_SEEN="found at row $row, column $col: '${actual//¦/}'"
    [ "$actual" = "$text" ]
}

# e2e_expect_status STATUS [SECONDS]: korvante ends with STATUS.
e2e_expect_status() {
    e2e_wait_ended "${2:-$E2E_TIMEOUT}"
    local status
    status=$(cat "$E2E_STATUS")
    [ "$status" = "$1" ] || e2e_fail "exit status $status, expected $1"
}

# e2e_wait_ended [SECONDS]: until korvante has ended, whatever its status.
e2e_wait_ended() {
    e2e_until "${1:-$E2E_TIMEOUT}" "korvante's end" e2e_ended
}

# e2e_run_ms: how long the program ran, in milliseconds (after its end).
e2e_run_ms() {
    echo $(($(cat "$E2E_RUN/ended") - $(cat "$E2E_RUN/started")))
}

# e2e_expect_cursor hidden | ROW COL [LAST_COL]: within a few seconds the
# terminal's cursor is hidden, or shown at that cell (or anywhere from COL to
# LAST_COL of the row).
e2e_expect_cursor() {
    local expected=hidden
    [ "$1" = hidden ] || expected="at row $1, column $2-${3:-$2}"
    e2e_until 5 "the cursor $expected" e2e_cursor_is "$@"
}
e2e_cursor_is() {
    local row=$1 first=${2:-} last=${3:-${2:-}} shown x y
    read -r shown x y < <(e2e_pane '#{cursor_flag} #{cursor_x} #{cursor_y}')
    E2E_SEEN="the cursor is $([ "$shown" = 1 ] && echo "at row $y, column $x" || echo hidden)"
    if [ "$row" = hidden ]; then
        [ "$shown" = 0 ]
    else
        [ "$shown" = 1 ] && [ "$y" = "$row" ] && [ "$x" -ge "$first" ] && [ "$x" -le "$last" ]
    fi
}

# e2e_pid: the running program's pid.
e2e_pid() {
    e2e_until "$E2E_TIMEOUT" "korvante's pid" test -f "$E2E_PIDFILE"
    cat "$E2E_PIDFILE"
}

# e2e_expect_terminal_restored: after the program's end, the pane's terminal is
# as it found it: the same tty modes (cooked, with echo), the cursor shown,
# mouse reporting off and the normal screen.
e2e_expect_terminal_restored() {
    e2e_ended || e2e_fail "e2e_expect_terminal_restored: korvante is still running"
    e2e_expect_terminal_as_found after
}

# e2e_expect_terminal_as_found WHEN: the pane's terminal is as the program found
# it, with the tty modes that the wrapper kept in E2E_RUN/stty-WHEN (stty -g)
# and E2E_RUN/stty-WHEN-all (stty -a).
e2e_expect_terminal_as_found() {
    local problems=() modes mode flags when=$1
    modes=$(cat "$E2E_RUN/stty-$when-all")
    for mode in icanon echo isig; do
        grep -qE "(^|[[:space:]])$mode([[:space:]]|\$)" <<<"$modes" || problems+=("-$mode")
    done
    [ "$(cat "$E2E_RUN/stty-before")" = "$(cat "$E2E_RUN/stty-$when")" ] ||
        problems+=("tty modes changed (stty -g $(cat "$E2E_RUN/stty-$when"))")
    flags=$(e2e_pane '#{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} #{alternate_on}')
    read -r -a flags <<<"$flags"
    [ "${flags[0]}" = 1 ] || problems+=("cursor hidden")
    [ "${flags[1]}" = 0 ] || problems+=("mouse reporting on")
    [ "${flags[2]}" = 0 ] || problems+=("SGR mouse mode on")
    [ "${flags[3]}" = 0 ] || problems+=("alternate screen")
    [ ${#problems[@]} -eq 0 ] && return 0
    e2e_fail "the terminal was left: $(printf '%s; ' "${problems[@]}")"
}

# e2e_files DIR: every file under DIR with its checksum, one a line, sorted; two
# listings are equal exactly when the files and their bytes are. The program's
# empty lock file, which stays once made, is left out.
e2e_files() {
    (cd "$1" && find . -type f ! -path ./.korvante.lock -exec md5sum {} + | sort -k 2)
}

# e2e_expect_bytes FILE FORMAT [ARG...]: FILE holds exactly the bytes that
# printf FORMAT ARG... gives.
e2e_expect_bytes() {
    local file=$1
    shift
    [ -f "$file" ] || e2e_fail "missing file: $file"
    # shellcheck disable=SC2059
    if ! cmp -s "$file" <(printf "$@"); then
        echo "---- $file ----" >&2
        od -c "$file" >&2
        e2e_fail "$file does not hold the expected bytes"
    fi
}

# e2e_expect_new_game FILE NAME: FILE holds the record of a new game for the
# street name NAME, twelve CR LF ended lines.
e2e_expect_new_game() {
    e2e_expect_bytes "$1" '%s\r\n' "$2" "United States" 2084 12 1 2000 0 5500 8 100 0 100
}

# e2e_menu TITLE_LETTER ITEM_LETTER: chooses a menu item with the keyboard
# (Alt+letter, then the item's letter), waiting for the menu to open.
e2e_menu() {
    e2e_alt "$1"
    case "$1" in
        g) e2e_wait_for "Enable sound" ;;
        e) e2e_wait_for "Get spy reports..." ;;
        h) e2e_wait_for "About..." ;;
    esac
    e2e_send "$2"
}

# e2e_new_game: Game > New... with the offered street name, then waits for the
# new game's status.
e2e_new_game() {
    e2e_menu g n
    e2e_wait_for "New Game"
    e2e_send Enter
    e2e_wait_for "Location: United States"
}

# e2e_quit: Game > Quit... answered Yes; the program ends with status 0.
e2e_quit() {
    e2e_menu g q
    e2e_wait_for "Are you sure you want to quit?"
    e2e_send y
    e2e_expect_status 0
}

# e2e_screen_drawn: the screen as it looks, line drawing included: cells that
# the terminal's alternate character set draws (a capture shows their letters,
# "lqqk") are given as the box characters they stand for.
e2e_screen_drawn() {
    e2e_tmux capture-pane -p -e -t "$E2E_SESSION" 2>/dev/null |
        sed -E 's/\x1b\[[0-9;:?]*[@-~]//g' |
        awk '
            BEGIN {
                acs["l"] = "┌"; acs["k"] = "┐"; acs["m"] = "└"; acs["j"] = "┘"
                acs["q"] = "─"; acs["x"] = "│"; acs["-"] = "↑"; acs["."] = "↓"
                shifted = 0
            }
            {
                out = ""
                for (i = 1; i <= length($0); i++) {
                    c = substr($0, i, 1)
                    if (c == "\016") { shifted = 1; continue }
                    if (c == "\017") { shifted = 0; continue }
                    if (shifted && (c in acs)) c = acs[c]
                    out = out c
                }
                print out
            }'
}

# The 80x25 screen, without the clock, from a capture on standard input in which
# it starts at "ROW COL" (default "0 0"): the clock ticks, the rest stays put.
e2e_screen_at() {
    local at=${1:-0 0}
    local top=${at%% *} left=${at##* } line
    sed -n "$((top + 1)),$((top + 25))p" | while IFS= read -r line; do
        printf '%s\n' "${line:left:80}"
    done | sed '1s/^\(.\{31\}\).*/\1/'
}

# e2e_save_reference: keeps the main window as it is on screen now, drawn
# whole, as the reference (E2E_REFERENCE) for e2e_expect_screen.
e2e_save_reference() {
    E2E_REFERENCE="$E2E_DIR/reference"
    e2e_expect_at 24 76 "└──┘"
    e2e_screen | e2e_screen_at >"$E2E_REFERENCE"
}

# e2e_expect_screen NAME ["ROW COL" [CAPTURE_COMMAND]]: within a few seconds the
# screen placed at (ROW, COL) of the terminal is the reference one.
e2e_expect_screen() {
    e2e_until 5 "$1: the reference screen (diff above)" e2e_shows_reference "${2:-0 0}" \
        "${3:-e2e_screen}"
}
e2e_shows_reference() {
    $2 | e2e_screen_at "$1" >"$E2E_DIR/screen"
    diff -u "$E2E_REFERENCE" "$E2E_DIR/screen" >"$E2E_DIR/diff" && return 0
    E2E_SEEN=$(cat "$E2E_DIR/diff")
    return 1
}

# A check that reports a fault and lets the test go on, for cases that leave
# the next ones meaningful: e2e_soft_check DESCRIPTION CHECK... runs CHECK (a
# helper that fails the test, such as e2e_expect_status) and, should it fail,
# reports DESCRIPTION as a fault and returns 1. e2e_pass NAME ends the test: it
# fails when any soft check did.
e2e_soft_check() {
    local description=$1
    shift
    (E2E_SOFT=1 && "$@") && return 0
    echo "FAULT: $description" >&2
    E2E_FAULTS=$((E2E_FAULTS + 1))
    return 1
}

e2e_pass() {
    [ "$E2E_FAULTS" -eq 0 ] || e2e_fail "$1: $E2E_FAULTS fault(s), see FAULT above"
    echo "PASS: $1"
}

e2e_wait_stopped() {
    e2e_until "$E2E_TIMEOUT" "stopping" test -f "$E2E_RUN/stopped"
}

# e2e_continue: the stopped job goes on in the foreground (fg).
e2e_continue() {
    touch "$E2E_RUN/continue"
}

# e2e_wait_child NAME: until korvante has a child process called NAME.
e2e_wait_child() {
    e2e_until 5 "korvante's child $1" e2e_has_child "$1" "$(e2e_pid)"
}
e2e_has_child() {
    { cat /proc/[0-9]*/status 2>/dev/null || true; } | awk -v name="$1" -v parent="$2" '
        /^Name:/ { found_name = $2 }
        /^PPid:/ && found_name == name && $2 == parent { found = 1 }
        END { exit !found }'
}

# e2e_settled_screen: the screen once two captures a tenth of a second apart
# agree (a frame may reach the pane in more than one piece), within E2E_TIMEOUT.
e2e_settled_screen() {
    E2E_CAPTURE=$(e2e_screen)
    e2e_until "$E2E_TIMEOUT" "the screen to settle" e2e_screen_settled
    printf '%s\n' "$E2E_CAPTURE"
}
e2e_screen_settled() {
    local previous=$E2E_CAPTURE
    sleep 0.1
    E2E_CAPTURE=$(e2e_screen)
    [ "$previous" = "$E2E_CAPTURE" ]
}
