#pragma once
// Game > Save...: copies the active game into SAVES under a name of the player's
// choice and remembers that name for the next save.

#include "platform/runtime.h"

namespace game {

void MenuGame_Save_Click(platform::Runtime& rt);

}  // namespace game
