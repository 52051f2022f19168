#!/usr/bin/env bash
# A misspelt name of a window's control or menu entry stops the build, and the
# compiler's message names it: in a write, in a read, and in a read that names
# the control by a text (the calls that take one are the tests' alone). For each case of the window asked for, compiles a
# copy of the window's source with one text replaced (its first match): the copy
# as it stands must compile, and the changed copy must not, with the misspelt
# name in the message.
#
#   misspelt_name.sh COMPILER SOURCE_ROOT WINDOW
set -u
compiler=$1 root=$2 window=$3

# window | file | text | changed text | the name the message must give
cases=(
    'Fmain|app/fmain.cpp|rt.setMenuChecked(MenuGame_EnableSound, !wasOn)|rt.setMenuChecked(MenuGame_EnableSond, !wasOn)|MenuGame_EnableSond'
    'Fmain|app/fmain.cpp|Design.menu("RealTime")|Design.menu("RealTme")|RealTme'
    'Fmain|app/fmain.cpp|{Btn_Jet, EventKind::Click|{Btn_Jte, EventKind::Click|Btn_Jte'
    'Fmain|game/record.cpp|{names::Label_Credits,|{names::Label_Credts,|Label_Credts'
    'Fmain|app/fmain.cpp|rt.menuChecked(MenuGame_EnableSound)|rt.menuChecked(MenuGame_EnableSond)|MenuGame_EnableSond'
    'Fmain|app/fmain.cpp|rt.menuChecked(MenuGame_EnableSound)|rt.menuChecked("MenuGame_EnableSond")|MenuGame_EnableSond'
    'Fjet|dialogs/fjet.cpp|rt.addListItem(Combo_Location,|rt.addListItem(Combo_Locaton,|Combo_Locaton'
    'Fjet|dialogs/fjet.cpp|rt.addListItem(Combo_Location,|rt.addListItem("Combo_Locaton",|Combo_Locaton'
    'Fjet|dialogs/fjet.cpp|Design.control("Btn_Cancel")|Design.control("Btn_Cancle")|Btn_Cancle'
    'Fload|dialogs/fload.cpp|rt.setCaption(Label_ToolTip, SavesHelp)|rt.setCaption(Label_Tooltip, SavesHelp)|Label_Tooltip'
    'Fload|dialogs/fload.cpp|Design.control("File_Saves")|Design.control("File_Sves")|File_Sves'
    'Fload|dialogs/fload.cpp|rt.fileListSelection(File_Saves)|rt.fileListSelection(File_Sves)|File_Sves'
    'Fload|dialogs/fload.cpp|rt.fileListSelection(File_Saves)|rt.fileListSelection("File_Sves")|File_Sves'
    'Fload|dialogs/fload.cpp|rt.fileListSelection(File_Saves)|rt.caption("Fload", "File_Sves")|File_Sves'
    'reads|platform/runtime_test.cpp|r.caption(Label_Note)|r.caption(Label_Nte)|Label_Nte'
    'reads|platform/runtime_test.cpp|r.caption(Label_Note)|r.caption("Label_Nte")|Label_Nte'
    'reads|platform/runtime_test.cpp|r.text(Combo_Edit)|r.text("Combo_Edt")|Combo_Edt'
    'reads|platform/runtime_test.cpp|r.listItems(List_Items)|r.listItems("Fread", "List_Itms")|List_Itms'
    'reads|platform/runtime_test.cpp|r.listSelection(List_Items)|r.listSelection("List_Itms")|List_Itms'
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile() { "$compiler" -std=c++20 -fsyntax-only -I "$root" "$1" >"$work/out" 2>&1; }

failed=0 ran=0
for c in "${cases[@]}"; do
    IFS='|' read -r of file text changed misspelt <<<"$c"
    [ "$of" = "$window" ] || continue
    ran=$((ran + 1))
    copy="$work/$(basename "$file")"
    cp "$root/$file" "$copy"
    if ! grep -qF -- "$text" "$copy"; then
        echo "FAIL: $file no longer holds: $text"
        failed=1
        continue
    fi
    if ! compile "$copy"; then
        echo "FAIL: $file does not compile as it stands:"
        cat "$work/out"
        failed=1
        continue
    fi
    TEXT=$text CHANGED=$changed perl -0pi -e 's/\Q$ENV{TEXT}\E/$ENV{CHANGED}/' "$copy"
    if compile "$copy"; then
        echo "FAIL: $file compiles with \"$changed\" in place of \"$text\""
        failed=1
    elif ! grep -qF -- "$misspelt" "$work/out"; then
        echo "FAIL: with \"$changed\" in $file the compiler's message does not name $misspelt:"
        cat "$work/out"
        failed=1
    else
        echo "ok: \"$changed\" in $file stops the build naming $misspelt"
    fi
done
if [ "$ran" -eq 0 ]; then
    echo "FAIL: no case for the window $window"
    exit 1
fi
exit "$failed"
