#include "app/korvante.h"

#include "app/fmain.h"
#include "dialogs/fjet.h"
#include "dialogs/fload.h"

namespace app {

void registerForms(platform::Runtime& rt) {
    rt.registerForm(fmain::form());
    rt.registerForm(fjet::form());
    rt.registerForm(fload::form());
}

// The intro batch file runs before any window exists; whatever it does, start-up
// goes on.
void Intro_Main(platform::Runtime& rt) {
    rt.runCommand({"KEEP\\BATFILES\\INTRO.BAT"});
    rt.showForm(fmain::FormName);
}

int runKorvante(platform::Runtime& rt) {
    registerForms(rt);
    return rt.run(StartModule, &Intro_Main);
}

}  // namespace app
