#pragma once
// Game > New...: starts a new game with a street name of the player's choice.

#include "platform/runtime.h"

namespace game {

// Asks for confirmation while a game is active, forgets the last save name,
// asks for the street name, writes and shows the new record, then runs the
// story batch file.
void MenuGame_New_Click(platform::Runtime& rt);

}  // namespace game
