#pragma once
// The main window, Fmain: the game's one permanent screen. Its design (controls
// and menus) and its handlers: start-up housekeeping, the sound toggle, the
// clock in the menu bar, Quit, and the buttons that only check for a game.

#include "platform/runtime.h"

namespace fmain {

const platform::FormDefinition& form();

// Load of Fmain: no game is active when the window opens, and the stored sound
// setting is applied before the window is first drawn.
void Form_Load(platform::Runtime& rt);
void MenuGame_EnableSound_Click(platform::Runtime& rt);
void Timer_DateAndTime_Timer(platform::Runtime& rt);
void MenuGame_Quit_Click(platform::Runtime& rt);
void MenuGame_Load_Click(platform::Runtime& rt);
void Btn_Buy_Click(platform::Runtime& rt);
void Btn_Sell_Click(platform::Runtime& rt);
void Btn_MoreInfo_Click(platform::Runtime& rt);
void Btn_Jet_Click(platform::Runtime& rt);

// The message box that Buy, Sell, More Info and Jet! show when no game is active.
void showNoActiveGameNotice(platform::Runtime& rt);

}  // namespace fmain
