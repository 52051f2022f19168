#pragma once
// The names that code of more than one window must agree on: the three windows,
// and the main window's status labels, which the game record fills from the main
// window and the load dialog fills from its own. Each window's design is checked
// while compiling to hold the names given here.

#include <array>

#include "platform/forms/design.h"

namespace names {

inline constexpr platform::WindowName Fmain{"Fmain"};
inline constexpr platform::WindowName Fjet{"Fjet"};
inline constexpr platform::WindowName Fload{"Fload"};

inline constexpr platform::ControlName Label_Malware{"Label_Malware"};
inline constexpr platform::ControlName Label_Location{"Label_Location"};
inline constexpr platform::ControlName Label_Date{"Label_Date"};
inline constexpr platform::ControlName Label_Credits{"Label_Credits"};
inline constexpr platform::ControlName Label_Debt{"Label_Debt"};
inline constexpr platform::ControlName Label_Hackers{"Label_Hackers"};
inline constexpr platform::ControlName Label_Space{"Label_Space"};
inline constexpr platform::ControlName Label_Vault{"Label_Vault"};
inline constexpr platform::ControlName Label_Health{"Label_Health"};
inline constexpr platform::ControlName Label_Activity{"Label_Activity"};

inline constexpr std::array StatusLabels = {
    Label_Malware, Label_Location, Label_Date,  Label_Credits, Label_Debt,
    Label_Hackers, Label_Space,    Label_Vault, Label_Health,  Label_Activity,
};

}  // namespace names
