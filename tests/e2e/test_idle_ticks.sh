#!/usr/bin/env bash
# Idle, the program only ticks: from its first wait after the first frame on,
# until a key comes, its system calls (seen by strace) are poll and write alone,
# at most three a clock tick, and none looks at a file; the time zone was read
# before that first wait.
# Usage: test_idle_ticks.sh <korvante binary> <data/KEEP>

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v strace >/dev/null || e2e_fail "strace is not installed"

activity='Use "Game -> New..." to start a new game!'
log=$E2E_DIR/strace.log
traced=$E2E_DIR/traced
e2e_wrapper "$traced" strace -o "$log" "$E2E_BIN"

e2e_prepare
real_bin=$E2E_BIN
E2E_BIN=$traced
e2e_launch
E2E_BIN=$real_bin
e2e_wait_for "$activity"
# From the first wait after the first frame's write (it enters the alternate
# screen) to the first read of a key; what start-up left until the first frame
# was out comes before that wait.
idle_calls() {
    awk '/^write\(1, "\\33\[\?1049h/ { frame = 1; next }
         frame && /^poll\(/ { on = 1 }
         on && /^read\(0,/ { exit } on' "$log"
}
ticks_seen() {
    [ "$(idle_calls | grep -c '^write(1,')" -ge "$1" ]
}
# The design caption gives way to the time at the first tick; three more follow.
e2e_wait_for "Real Time: "
e2e_until 10 "four clock ticks" ticks_seen 4
e2e_quit

# The heap may grow once, when the first tick lays out the time's caption: that
# is memory, not the file system, and is left out of the count.
idle=$(idle_calls | grep -vE '^brk\(' || true)
ticks=$(grep -c '^write(1,' <<<"$idle" || true)
# Each tick from the wait that ends in it to its write; the last wait is the key's.
calls=$(grep -n '^write(1,' <<<"$idle" | tail -1 | cut -d: -f1)
others=$(grep -vE '^(poll|write)\(' <<<"$idle" || true)
[ -z "$others" ] || e2e_fail "idle, the program made other calls than poll and write: $others"
[ "$ticks" -ge 3 ] || e2e_fail "only $ticks ticks seen in: $idle"
[ "$calls" -le $((3 * ticks)) ] ||
    e2e_fail "$calls system calls for $ticks ticks, more than 3 a tick: $idle"
zone_read=$(awk '/^write\(1, "\\33\[\?1049h/ { frame = 1; next }
                frame && /^poll\(/ { exit }
                /^openat\(.*"(\/etc\/localtime|\/usr\/share\/zoneinfo\/)/ { print "read" }' "$log")
[ -n "$zone_read" ] || e2e_fail "the time zone was not read before the first wait"
echo "  $calls system calls for $ticks ticks"

e2e_pass "idle ticks"
