#pragma once
// The program as a whole: its windows, and the start module INTRO.

#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace app {

// The name failures give while the start-up code runs.
inline constexpr const char* StartModule = "INTRO";

// Registers the three windows, Fmain, Fjet and Fload, and F1's box.
void registerForms(platform::Runtime& rt);

// F1, in any window: the "Keys" box, the keys in short and where the saved
// games are (savesPath, the full path of SAVES).
std::string keysText(std::string_view savesPath);
void Keys_Show(platform::Runtime& rt);

// The start module's code: runs "KEEP\BATFILES\INTRO.BAT", then shows Fmain.
void Intro_Main(platform::Runtime& rt);

// Registers the windows and runs the program; returns its exit status.
int runKorvante(platform::Runtime& rt);

}  // namespace app
