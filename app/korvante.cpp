#include "app/korvante.h"

#include "app/fmain.h"
#include "dialogs/fjet.h"
#include "dialogs/fload.h"
#include "game/names.h"
#include "game/record.h"

namespace app {

void registerForms(platform::Runtime& rt) {
    rt.registerForm(fmain::form());
    rt.registerForm(fjet::form());
    rt.registerForm(fload::form());
    rt.setHelp(&Keys_Show);
}

// Lines of at most the box's 60 cells, so that the box wraps none of them but
// the path.
std::string keysText(std::string_view savesPath) {
    return "Menus: F10, or Alt+G (Game), Alt+E (Errands), Alt+H (Help);\n"
           "in a menu Up/Down, Left/Right, Enter, its letter, Esc.\n"
           "Tab, Shift+Tab: the focus. Enter, Space: press a button.\n"
           "Alt+letter: the button with that letter. F6: next window.\n"
           "Lists: Up/Down, PgUp/PgDn, Home/End, or an item's letter.\n"
           "Combo box: F4 or Alt+Down opens its list.\n"
           "Boxes: Enter, Y, N, Esc. Ctrl+Z stops the game; fg resumes.\n"
           "The terminal's own selection and paste: Shift+click and\n"
           "Shift+middle-click.\n"
           "\n"
           "Saved games are kept in\n" +
           std::string(savesPath);
}

void Keys_Show(platform::Runtime& rt) {
    rt.messageBox(keysText(rt.files().fullPath(game::SavesDirectory)), "Keys",
                  platform::Buttons::Ok);
}

namespace {

// A write killed half-way leaves its hidden temporary file beside the file it was
// to replace; these are the places of the files this program writes. No name of
// the game's or its commands' leads to a hidden file, so they go once the first
// frame is out, before anything the player does. SAVES is not read before
// the first frame, whatever its size: its left-overs go when it is first listed,
// before the load dialog could show anything.
void removeLeftOverTemporaries(platform::Runtime& rt) {
    const platform::Files& files = rt.files();
    files.removeLeftOverTemporaries("");
    files.removeLeftOverTemporaries("KEEP");
    files.removeLeftOverTemporaries("KEEP\\INITIALS");
}

}  // namespace

// The intro batch file runs before any window exists; whatever it does, start-up
// goes on.
void Intro_Main(platform::Runtime& rt) {
    rt.afterFirstFrame(&removeLeftOverTemporaries);
    rt.runCommand({"KEEP\\BATFILES\\INTRO.BAT"});
    rt.showForm(names::Fmain);
}

int runKorvante(platform::Runtime& rt) {
    registerForms(rt);
    return rt.run(StartModule, &Intro_Main);
}

}  // namespace app
