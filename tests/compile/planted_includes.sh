#!/usr/bin/env bash
# The include check rejects what it is there to reject: for each case, a copy of
# the sources with one include planted in one file must fail it, naming that
# file and that include (or, for a folder that is no layer, the file). The copy
# as it stands must pass, so that each failure is the planted line's.
#
#   planted_includes.sh SOURCE_ROOT
set -u
root=$1
check="$root/tests/compile/includes.sh"

# file to plant in | include planted | what the check must say
cases=(
    'platform/text/text.cpp|platform/files/files.h|FAIL: platform/text/text.cpp includes platform/files/files.h'
    'platform/files/files.cpp|platform/forms/screen.h|FAIL: platform/files/files.cpp includes platform/forms/screen.h'
    'platform/forms/form.cpp|platform/batch/interpreter.h|FAIL: platform/forms/form.cpp includes platform/batch/interpreter.h'
    'platform/batch/interpreter.cpp|platform/forms/screen.h|FAIL: platform/batch/interpreter.cpp includes platform/forms/screen.h'
    'platform/forms/controls.h|platform/runtime.h|FAIL: platform/forms/controls.h includes platform/runtime.h'
    'platform/runtime.cpp|platform/terminal/tty_terminal.h|FAIL: platform/runtime.cpp includes platform/terminal/tty_terminal.h'
    'platform/terminal/colours.cpp|game/record.h|FAIL: platform/terminal/colours.cpp includes game/record.h'
    'game/record.cpp|platform/terminal/tty_terminal.h|FAIL: game/record.cpp includes platform/terminal/tty_terminal.h'
    'dialogs/fjet.cpp|app/fmain.h|FAIL: dialogs/fjet.cpp includes app/fmain.h'
    'platform/forms/menu_bar.cpp|tests/support/runtime_probe.h|FAIL: platform/forms/menu_bar.cpp includes tests/support/runtime_probe.h'
    'platform/sound/beep.h|platform/text/text.h|FAIL: platform/sound/beep.h stands in a folder that is no layer'
    'platform/text/flat_buffer.h|platform/text/text_list.h|FAIL: includes go round in a circle'
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/tree"
cp -R "$root/platform" "$root/game" "$root/dialogs" "$root/app" "$work/tree/"
if ! bash "$check" "$work/tree" >"$work/out" 2>&1; then
    echo "FAIL: the copy fails the include check before anything is planted:"
    cat "$work/out"
    exit 1
fi

failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r file included expected <<<"$c"
    planted="$work/tree/$file"
    new=false
    [ -e "$planted" ] || new=true
    mkdir -p "$(dirname "$planted")" && touch "$planted" && cp "$planted" "$work/saved"
    echo "#include \"$included\"" >>"$planted"
    if bash "$check" "$work/tree" >"$work/out" 2>&1; then
        echo "FAIL: the include check passes with $included planted in $file"
        failed=1
    elif ! grep -qF -- "$expected" "$work/out"; then
        echo "FAIL: with $included planted in $file the include check does not say \"$expected\":"
        cat "$work/out"
        failed=1
    fi
    if $new; then rm "$planted"; else cp "$work/saved" "$planted"; fi
done
[ "$failed" -eq 0 ] && echo "ok: the include check rejects each of ${#cases[@]} planted includes"
exit "$failed"
