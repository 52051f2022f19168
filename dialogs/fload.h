#pragma once
// The load dialog Fload: lists the saved games in SAVES, loads one into the main
// window or deletes one. A help line at the bottom tells what the focused control
// is for.

#include "platform/runtime.h"

namespace fload {

const platform::FormDefinition& form();

// Makes sure SAVES exists and points File_Saves at it.
void Form_Load(platform::Runtime& rt);

// The help line follows the focus.
void File_Saves_GotFocus(platform::Runtime& rt);
void Btn_Load_GotFocus(platform::Runtime& rt);
void Btn_Delete_GotFocus(platform::Runtime& rt);
void Btn_Cancel_GotFocus(platform::Runtime& rt);

void Btn_Cancel_Click(platform::Runtime& rt);
// Copies the selected saved game over the active-game file and shows it in the
// main window's status labels.
void Btn_Load_Click(platform::Runtime& rt);
// Deletes the selected saved game from SAVES.
void Btn_Delete_Click(platform::Runtime& rt);

}  // namespace fload
