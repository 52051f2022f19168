#!/usr/bin/env bash
# The include check: no include runs back up the layers, and none goes round in
# a circle. platform/ knows nothing of the game, and only the program itself
# (app/) reaches the real terminal in platform/terminal/:
#
#   platform/            platform/
#   platform/terminal/   platform/, platform/terminal/
#   game/                platform/, game/
#   dialogs/             platform/, game/, dialogs/
#   app/                 all of these
#
# Tests beside the code may also include tests/support/, where the runtime's
# probe stands: the calls that name forms and controls by a text are the
# runtime's private ones, which only that probe reaches, so nothing in the
# program may include it or make a probe of its own.
#   includes.sh SOURCE_ROOT
set -u
root=$1
cd "$root" || exit 1

allowed() {
    case $1 in
        platform/terminal/*) echo "platform/ platform/terminal/" ;;
        platform/*) echo "platform/" ;;
        game/*) echo "platform/ game/" ;;
        dialogs/*) echo "platform/ game/ dialogs/" ;;
        app/*) echo "platform/ platform/terminal/ game/ dialogs/ app/" ;;
    esac
}

failed=0 edges=""
while IFS= read -r file; do
    while IFS= read -r included; do
        edges+="$file $included"$'\n'
        ok=false
        for prefix in $(allowed "$file"); do
            [[ $included == "$prefix"* ]] || continue
            # platform/ alone does not reach into platform/terminal/.
            [[ $prefix == platform/ && $included == platform/terminal/* &&
                $file != platform/terminal/* && $file != app/* ]] && continue
            ok=true
        done
        [[ $file == *_test.cpp && $included == tests/support/* ]] && ok=true
        if ! $ok; then
            echo "FAIL: $file includes $included, which its layer may not reach"
            failed=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find platform game dialogs app -name '*.h' -o -name '*.cpp' | sort)

if probes=$(grep -rlnE --include='*.h' --include='*.cpp' '(^|[;{}]) *(class|struct) RuntimeProbe' platform game dialogs app); then
    echo "FAIL: only tests/support/runtime_probe.h makes the runtime's probe, not:" $probes
    failed=1
fi

if ! loops=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null) || [ -n "$loops" ]; then
    echo "FAIL: includes go round in a circle:"
    echo "$loops"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok: $(printf '%s' "$edges" | grep -c .) includes, none up the layers, no circle"
exit "$failed"
