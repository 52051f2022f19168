#pragma once
// The travel dialog Fjet: the player picks a destination country. Only Cancel
// does anything; travelling itself is not part of the game.

#include "platform/runtime.h"

namespace fjet {

const platform::FormDefinition& form();

// Fills Combo_Location with the 25 destinations, in their fixed order.
void Form_Load(platform::Runtime& rt);
void Btn_Cancel_Click(platform::Runtime& rt);

}  // namespace fjet
