#!/usr/bin/env bash
# The include check: no include runs back up the layers, and none goes round in
# a circle. platform/ knows nothing of the game, and its folders are layers, each
# reaching only those below it:
#
#   platform/text/       text
#   platform/files/      text, files
#   platform/forms/      text, files, forms
#   platform/batch/      text, files, batch
#   platform/ (runtime)  text, files, forms, batch, runtime
#   platform/terminal/   all of platform/
#   game/                platform/ but its terminal/, game/
#   dialogs/             platform/ but its terminal/, game/, dialogs/
#   app/                 all of these
#
# Forms and batch stand side by side and reach neither each other nor the
# runtime above them; only the program itself (app/) reaches the real terminal.
# A folder under platform/ that is none of these fails the check until it is
# given its place here.
#
# Tests beside the code may also include tests/support/, where the runtime's
# probe stands: the calls that name forms and controls by a text are the
# runtime's private ones, which only that probe reaches, so nothing in the
# program may include it or make a probe of its own.
#   includes.sh SOURCE_ROOT
set -u
root=$1
cd "$root" || exit 1

# The layer a file stands in, by its path.
layer() {
    case $1 in
        platform/text/*) echo text ;;
        platform/files/*) echo files ;;
        platform/forms/*) echo forms ;;
        platform/batch/*) echo batch ;;
        platform/terminal/*) echo terminal ;;
        platform/*/*) echo unknown ;;
        platform/*) echo runtime ;;
        game/*) echo game ;;
        dialogs/*) echo dialogs ;;
        app/*) echo app ;;
        tests/support/*) echo support ;;
        *) echo unknown ;;
    esac
}

# The layers a layer's files may include.
reaches() {
    local platform="text files forms batch runtime"
    case $1 in
        text) echo "text" ;;
        files) echo "text files" ;;
        forms) echo "text files forms" ;;
        batch) echo "text files batch" ;;
        runtime) echo "$platform" ;;
        terminal) echo "$platform terminal" ;;
        game) echo "$platform game" ;;
        dialogs) echo "$platform game dialogs" ;;
        app) echo "$platform terminal game dialogs app" ;;
    esac
}

failed=0 edges=""
while IFS= read -r file; do
    from=$(layer "$file")
    if [ "$from" = unknown ]; then
        echo "FAIL: $file stands in a folder that is no layer of the include check"
        failed=1
        continue
    fi
    while IFS= read -r included; do
        edges+="$file $included"$'\n'
        to=$(layer "$included")
        ok=false
        [[ " $(reaches "$from") " == *" $to "* ]] && ok=true
        [[ $file == *_test.cpp && $to == support ]] && ok=true
        if ! $ok; then
            echo "FAIL: $file includes $included, which its layer ($from) may not reach"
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
