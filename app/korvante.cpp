#include "app/korvante.h"

#include "app/fmain.h"
#include "dialogs/fjet.h"
#include "dialogs/fload.h"
#include "game/names.h"

namespace app {

void registerForms(platform::Runtime& rt) {
    rt.registerForm(fmain::form());
    rt.registerForm(fjet::form());
    rt.registerForm(fload::form());
}

namespace {

// A write killed half-way leaves its hidden temporary file beside the file it was
// to replace; these are the places of the files this program writes. SAVES is
// not read before the first frame, whatever its size: its left-overs go when it
// is first listed, before the load dialog could show anything.
void removeLeftOverTemporaries(const platform::Files& files) {
    files.removeLeftOverTemporaries("");
    files.removeLeftOverTemporaries("KEEP");
    files.removeLeftOverTemporaries("KEEP\\INITIALS");
}

}  // namespace

// The intro batch file runs before any window exists; whatever it does, start-up
// goes on.
void Intro_Main(platform::Runtime& rt) {
    removeLeftOverTemporaries(rt.files());
    rt.runCommand({"KEEP\\BATFILES\\INTRO.BAT"});
    rt.showForm(names::Fmain);
}

int runKorvante(platform::Runtime& rt) {
    registerForms(rt);
    return rt.run(StartModule, &Intro_Main);
}

}  // namespace app
