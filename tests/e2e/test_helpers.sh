#!/usr/bin/env bash
# The helpers' own waits: each has a deadline, and a program that has ended does
# not pass for one that showed, or took away, what a test waits for.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# expect_failure WHAT MESSAGE SECONDS CMD...: CMD fails within SECONDS, and
# what it says holds MESSAGE.
expect_failure() {
    local what=$1 message=$2 seconds=$3 start=$SECONDS said
    shift 3
    if said=$( ("$@") 2>&1); then
        e2e_fail "$what: passed"
    fi
    [[ $said == *"$message"* ]] || e2e_fail "$what: said '$said', expected '$message'"
    [ $((SECONDS - start)) -le "$seconds" ] || e2e_fail "$what: took $((SECONDS - start)) s"
}

# A program that never stops changing the screen, and a wait that never passes.
# shellcheck disable=SC2317  # e2e_screen is called by the helpers
changing_screen() {
    e2e_screen() { echo "$RANDOM"; }
    E2E_TIMEOUT=1 e2e_settled_screen
}
expect_failure "a screen that never settles" "timed out waiting for the screen to settle" 3 \
    changing_screen
expect_failure "a wait past its deadline" "timed out waiting for nothing" 3 e2e_until 1 nothing false

# A program that ends at once: without a terminal that can place the cursor it
# says so and ends with 255.
e2e_prepare
e2e_launch TERM=dumb
e2e_wait_ended
expect_failure "waiting for text after the end" "korvante ended (status 255) without showing: Location:" \
    4 e2e_wait_for "Location:" 60
expect_failure "waiting for text to go after the end" "korvante ended (status 255) without this to go" \
    4 e2e_wait_gone "Location:" 60
e2e_expect_status 255
e2e_pass "the helpers' waits"
