#!/usr/bin/env bash
# Every way out but Quit leaves the terminal as the program found it (same tty
# modes, cursor shown, mouse reporting off, normal screen) and the game files as
# they were: SIGTERM, SIGHUP and SIGINT with the main window, a message box, an
# input box, the Quit confirmation or a batch file's PAUSE in front; the crash
# signals and SIGQUIT; every other signal whose default action ends a process.
# Each ends the program by that same signal, so that a shell sees 128 + n.
# Ctrl+C and the like typed at the keyboard are ordinary keys, but in a command
# they stop the command. A write past the file-size limit is a failure like any
# other. Without a usable terminal the program says so on one line and ends at
# once; arguments are answered before the terminal is touched.
# Usage: test_ways_out.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

activity='Use "Game -> New..." to start a new game!'

# A game directory as an earlier session left it: a saved game, the name it was
# saved under.
prepare_with_save() {
    e2e_prepare "$@"
    mkdir "$E2E_GAME/SAVES"
    printf '%s\r\n' Bob Canada 2085 1 2 300 4 5000 7 90 10 80 >"$E2E_GAME/SAVES/BOB.SAV"
    printf 'BOB.SAV\r\n' >"$E2E_GAME/LASTSAV.TMP"
}

# reach STATE: brings the program to STATE, waiting until the screen shows it.
reach() {
    case "$1" in
        main-window) e2e_new_game ;;
        message-box)
            e2e_alt b
            e2e_wait_for "No active game detected."
            ;;
        input-box)
            e2e_menu g n
            e2e_wait_for 'Please enter your "street" name:'
            ;;
        save-prompt)
            e2e_new_game
            e2e_menu g s
            e2e_wait_for "Save game as:"
            ;;
        quit-box)
            e2e_new_game
            e2e_menu g q
            e2e_wait_for "Are you sure you want to quit?"
            ;;
        story-pause)
            e2e_menu g n
            e2e_wait_for "New Game"
            e2e_send Enter
            e2e_wait_for "Press any key to continue"
            ;;
        *) e2e_fail "unknown state $1" ;;
    esac
}

signal_number() {
    kill -l "$1"
}

# ---- Signals from outside: an end without Quit ----------------------------------
while read -r state signals; do
    for signal in $signals; do
        if [ "$state" = story-pause ]; then
            prepare_with_save --real-story
        else
            prepare_with_save
        fi
        e2e_launch
        e2e_wait_for "$activity"
        reach "$state"
        e2e_files "$E2E_GAME" >"$E2E_DIR/files-before"
        kill -s "$signal" "$(e2e_pid)"
        # The shell's $? says which signal it was: 143 for SIGTERM, 129 SIGHUP.
        e2e_expect_status $((128 + $(signal_number "$signal")))
        e2e_soft_check "SIG$signal with the $state open left the terminal as above" \
            e2e_expect_terminal_restored || true
        e2e_files "$E2E_GAME" >"$E2E_DIR/files-after"
        diff -u "$E2E_DIR/files-before" "$E2E_DIR/files-after" >&2 ||
            e2e_fail "SIG$signal with the $state open changed the game files (diff above)"
    done
done <<'EOF'
main-window TERM HUP INT USR1 USR2 ALRM PIPE XCPU VTALRM PROF IO PWR STKFLT RTMIN RTMAX
message-box TERM HUP INT
input-box TERM HUP INT USR1 ALRM
save-prompt TERM
quit-box TERM HUP INT
story-pause TERM HUP INT USR2 PIPE
EOF

# ---- Crashes, and SIGQUIT: the terminal is put back all the same ----------------
# SIGQUIT, like a crash, ends a program at once (with a core dump) unless it is
# caught.
while read -r state signal; do
    prepare_with_save
    e2e_launch
    e2e_wait_for "$activity"
    reach "$state"
    kill -s "$signal" "$(e2e_pid)"
    e2e_expect_status $((128 + $(signal_number "$signal")))
    e2e_soft_check "SIG$signal with the $state open left the terminal as above" \
        e2e_expect_terminal_restored || true
done <<'EOF'
main-window SEGV
input-box SEGV
main-window BUS
main-window ABRT
main-window ILL
main-window FPE
main-window SYS
main-window TRAP
main-window QUIT
input-box QUIT
EOF

# ---- Keys that a shell would take as signals are ordinary keys here -------------
prepare_with_save
e2e_launch
e2e_wait_for "$activity"
for key in C-c 'C-\' C-z; do
    e2e_send "$key"
    e2e_menu g o  # a round trip through the menu: the program still reads keys
    e2e_wait_gone "Enable sound"
    e2e_ended && e2e_fail "$key ended the program"
done
# Also inside the name prompt: Ctrl+C neither ends the program nor the prompt.
e2e_menu g n
e2e_wait_for "New Game"
e2e_send C-c
e2e_send -l "Carol"
e2e_wait_for "Carol"
e2e_send Enter
e2e_wait_gone "New Game"
e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Carol"
e2e_quit
e2e_expect_terminal_restored

# Ctrl+C and Ctrl+\ while a batch file's program runs stop the program and the
# whole command, as they stop a batch job, never the game: after the intro the
# main window comes, after the story the new game stands.
while read -r batch key; do
    e2e_prepare
    printf '%s\r\n' "@ECHO OFF" "ECHO sleeping" "sleep 30" "ECHO woken" \
        >"$E2E_GAME/KEEP/BATFILES/$batch.BAT"
    e2e_files "$E2E_GAME" >"$E2E_DIR/files-before"
    e2e_launch
    if [ "$batch" = STORY ]; then
        e2e_wait_for "$activity"
        e2e_menu g n
        e2e_wait_for "New Game"
        e2e_send -l "Erin"
        e2e_send Enter
    fi
    e2e_wait_for "sleeping"
    e2e_wait_child sleep  # or there is nothing to stop
    e2e_send "$key"
    if [ "$batch" = STORY ]; then
        e2e_wait_for "Credits: \$2000" 5
        e2e_expect_new_game "$E2E_GAME/KORVANTE.TMP" "Erin"
    else
        e2e_wait_for "$activity" 5
    fi
    if e2e_tmux capture-pane -p -S - -t "$E2E_SESSION" | grep -q "woken"; then
        e2e_fail "$key in $batch.BAT: the rest of the batch file ran"
    fi
    e2e_quit
    e2e_expect_terminal_restored
    e2e_files "$E2E_GAME" >"$E2E_DIR/files-after"
    diff -u "$E2E_DIR/files-before" "$E2E_DIR/files-after" >&2 ||
        e2e_fail "$key in $batch.BAT changed the game files (diff above)"
done <<'EOF'
INTRO C-c
INTRO C-\
STORY C-c
STORY C-\
EOF

# TYPE shows a file block by block, so a stop takes effect within a block: a file
# of 320 MB (a hole, which costs no disk) is not read whole first.
e2e_prepare
printf '%s\r\n' "@ECHO OFF" "TYPE BIG.TXT" "ECHO typed" \
    >"$E2E_GAME/KEEP/BATFILES/INTRO.BAT"
truncate -s 320M "$E2E_GAME/BIG.TXT"
e2e_files "$E2E_GAME" >"$E2E_DIR/files-before"
e2e_launch
e2e_wait_for '????????'
e2e_send C-c
e2e_wait_for "$activity" 5
if e2e_tmux capture-pane -p -S - -t "$E2E_SESSION" | grep -q "typed"; then
    e2e_fail "C-c in TYPE: the rest of the batch file ran"
fi
e2e_quit
e2e_expect_terminal_restored
e2e_files "$E2E_GAME" >"$E2E_DIR/files-after"
diff -u "$E2E_DIR/files-before" "$E2E_DIR/files-after" >&2 ||
    e2e_fail "C-c in TYPE changed the game files (diff above)"

# ---- A write past the file-size limit fails as a write --------------------------
# SIGXFSZ would end the program at once; the write fails instead and the program
# ends as after any failure, with no temporary file left behind.
e2e_prepare
limited=$E2E_DIR/limited
printf '#!/bin/sh\nulimit -f 0\nexec "%s"\n' "$E2E_BIN" >"$limited"
chmod +x "$limited"
real_bin=$E2E_BIN
E2E_BIN=$limited
e2e_launch
E2E_BIN=$real_bin
e2e_wait_for "$activity"
e2e_files "$E2E_GAME" >"$E2E_DIR/files-before"
e2e_menu g n
e2e_wait_for "New Game"
e2e_send Enter
e2e_wait_for "Disk full in module FMAIN"
e2e_wait_for "Press any key to return to system"
e2e_send Space
e2e_expect_status 255
e2e_expect_terminal_restored
e2e_files "$E2E_GAME" >"$E2E_DIR/files-after"
diff -u "$E2E_DIR/files-before" "$E2E_DIR/files-after" >&2 ||
    e2e_fail "a write past the file-size limit left files behind (diff above)"

# At a batch file's PAUSE these keys are keys like any other: they answer it.
while read -r key; do
    e2e_prepare --real-intro
    e2e_launch
    e2e_wait_for "Press any key to continue"
    e2e_send "$key"
    if e2e_soft_check "$key at the intro's PAUSE did not answer it: the program ended" \
        e2e_wait_for "$activity"; then
        e2e_quit
    else
        e2e_wait_ended
    fi
    e2e_soft_check "$key at the intro's PAUSE left the terminal as above" \
        e2e_expect_terminal_restored || true
done <<'EOF'
Space
C-c
C-\
EOF

# ---- No usable terminal: one line on standard error, status 255, at once --------
# expect_refusal WHAT STDERR_FILE STATUS MILLISECONDS
expect_refusal() {
    local what=$1 err=$2 status=$3 ms=$4
    [ "$status" = 255 ] || e2e_fail "$what: exit status $status, expected 255"
    [ "$(wc -l <"$err")" -eq 1 ] ||
        e2e_fail "$what: expected one line on stderr, got: $(cat "$err")"
    grep -q '^korvante: .*[a-z]' "$err" || e2e_fail "$what: unclear message: $(cat "$err")"
    [ "$ms" -lt 500 ] || e2e_fail "$what: took $ms ms to refuse"
    echo "  $what: $(cat "$err") (${ms} ms)"
}

# Outside tmux, standard input not a terminal.
game=$E2E_DIR/no-terminal
mkdir -p "$game"
cp -R "$E2E_KEEP" "$game/KEEP"
printf 'left over\r\n' >"$game/KORVANTE.TMP"
run_in_game() {
    (cd "$game" && timeout 5 "$E2E_BIN" >"$E2E_DIR/out" 2>"$E2E_DIR/err")
}
while read -r how; do
    start=$(date +%s%3N)
    status=0
    case "$how" in
        devnull) run_in_game </dev/null || status=$? ;;
        pipe) echo x | run_in_game || status=$? ;;
    esac
    expect_refusal "standard input from $how" "$E2E_DIR/err" "$status" $(($(date +%s%3N) - start))
    [ ! -s "$E2E_DIR/out" ] || e2e_fail "$how: wrote to standard output: $(cat "$E2E_DIR/out")"
done <<'EOF'
devnull
pipe
EOF
# Nothing ran: no intro, and the left-over game file is still there.
[ -f "$game/KORVANTE.TMP" ] || e2e_fail "without a terminal the program still started up"

# Arguments are answered before anything else, without a terminal: -h/--help
# and -V/--version on standard output with 0, anything else the usage on
# standard error with 2; nothing starts up.
while read -r status stream args; do
    out=0
    # shellcheck disable=SC2086  # the arguments are words
    (cd "$game" && timeout 5 "$E2E_BIN" $args </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
        out=$?
    [ "$out" = "$status" ] || e2e_fail "korvante $args: exit status $out, expected $status"
    other=err
    [ "$stream" = out ] || other=out
    [ ! -s "$E2E_DIR/$other" ] || e2e_fail "korvante $args: wrote to std$other: $(cat "$E2E_DIR/$other")"
    if [ "$args" = --version ] || [ "$args" = -V ]; then
        [ "$(cat "$E2E_DIR/out")" = "korvante 1.0.0" ] || e2e_fail "--version: $(cat "$E2E_DIR/out")"
    else
        grep -q '^Usage: korvante' "$E2E_DIR/$stream" || e2e_fail "korvante $args: no usage on std$stream"
        grep -q 'cp -R /.*/KEEP' "$E2E_DIR/$stream" || e2e_fail "korvante $args: no word of the installed KEEP"
    fi
done <<'EOF'
0 out --help
0 out -h
0 out --version
0 out -V
2 err foo
2 err -v
2 err --help --version
EOF
[ -f "$game/KORVANTE.TMP" ] || e2e_fail "with arguments the program still started up"

# An answer that cannot be written is no success: the reason on standard error,
# status 1.
while read -r args redirect reason; do
    out=0
    (cd "$game" && eval "timeout 5 '$E2E_BIN' $args </dev/null $redirect 2>'$E2E_DIR/err'") ||
        out=$?
    [ "$out" = 1 ] || e2e_fail "korvante $args $redirect: exit status $out, expected 1"
    [ "$(cat "$E2E_DIR/err")" = "korvante: write error: $reason" ] ||
        e2e_fail "korvante $args $redirect: said '$(cat "$E2E_DIR/err")'"
done <<'EOF'
--help >/dev/full No space left on device
-V >/dev/full No space left on device
--version >&- Bad file descriptor
-h >&- Bad file descriptor
EOF

# In the pane, a terminal that cannot be used.
while read -r case_name; do
    e2e_prepare --real-intro
    printf 'left over\r\n' >"$E2E_GAME/KORVANTE.TMP"
    case "$case_name" in
        dumb) e2e_launch --stderr TERM=dumb ;;
        unknown) e2e_launch --stderr TERM=no-such-terminal ;;
        unset) e2e_launch --stderr -u TERM ;;
        stdout-file) e2e_launch --stderr --stdout ;;
    esac
    e2e_expect_status 255 5
    expect_refusal "$case_name" "$E2E_STDERR" "$(cat "$E2E_STATUS")" "$(e2e_run_ms)"
    e2e_expect_terminal_restored
    [ -f "$E2E_GAME/KORVANTE.TMP" ] || e2e_fail "$case_name: the program still started up"
    [ "$case_name" != stdout-file ] || [ ! -s "$E2E_STDOUT" ] ||
        e2e_fail "stdout-file: wrote $(wc -c <"$E2E_STDOUT") bytes to its standard output"
    if e2e_screen | grep -q "Linux distros"; then e2e_fail "$case_name: the intro ran"; fi
done <<'EOF'
dumb
unknown
unset
stdout-file
EOF

e2e_pass "ways out"
