#pragma once
// The window layer's own look: the colours and characters of everything a
// design leaves to it (a command button's border, caption and focus, a list's
// selection, the menu bar, the message and input boxes) in one place. A design
// row's own colours stay in its row. Changing one here is a one-line change,
// and look_test.cpp holds a picture of each in colours, so the change shows as
// the test of the thing it changed.
//
// The characters are the screen's box characters (screen.h), which every
// terminal can show, by line drawing or in ASCII where the locale cannot.

#include <cstdint>
#include <string_view>

#include "platform/forms/screen.h"

namespace platform::look {

// ---- Forms ---------------------------------------------------------------------
// The screen behind the forms.
inline constexpr std::uint8_t Desktop = attribute(0, 7);
// The control-menu box at the left of a bordered window's top border.
inline constexpr std::u32string_view ControlBoxText = U"[-]";

// A command button keeps its design background; the focus shows in its
// foregrounds: of its border, its caption and its access key.
inline constexpr int ButtonBorder = 7;
inline constexpr int ButtonText = 15;
inline constexpr int ButtonKey = 14;
inline constexpr int ButtonFocusBorder = 14;
inline constexpr int ButtonFocusText = 14;
inline constexpr int ButtonFocusKey = 15;

// A one-row command button, as the boxes have, is drawn as "[ caption ]" in its
// design background; while it has the focus its face is green.
inline constexpr std::u32string_view FlatButtonOpen = U"[ ";
inline constexpr std::u32string_view FlatButtonClose = U" ]";
inline constexpr int FlatButtonText = 0;
inline constexpr int FlatButtonKey = 4;
inline constexpr std::uint8_t FlatButtonFocus = attribute(2, 15);
inline constexpr std::uint8_t FlatButtonFocusKey = attribute(2, 14);

// A label's access key, in its own background: white, or yellow on white text.
inline constexpr std::uint8_t labelKey(int bg, int fg) {
    return attribute(bg, fg == 15 ? 14 : 15);
}

// A list keeps its design colours; its selected item is reversed while it has
// the focus and grey while it has not. Marks on its right border show items
// beyond the view.
inline constexpr std::uint8_t UnfocusedSelection = attribute(7, 0);
inline constexpr char32_t ScrollUpMark = box::ArrowUp;
inline constexpr char32_t ScrollDownMark = box::ArrowDown;

// The combo box's button, at the right of its field.
inline constexpr std::uint8_t DropButton = attribute(7, 0);
inline constexpr char32_t DropButtonMark = box::ArrowDown;

// An edit field keeps its design colours; its text while selected.
inline constexpr std::uint8_t FieldSelected = attribute(3, 0);

// ---- The menu bar --------------------------------------------------------------
inline constexpr std::uint8_t Menu = attribute(7, 0);
inline constexpr std::uint8_t MenuKey = attribute(7, 4);
inline constexpr std::uint8_t MenuSelected = attribute(0, 15);
inline constexpr std::uint8_t MenuSelectedKey = attribute(0, 14);
// Just before a checked item's caption.
inline constexpr char32_t CheckMark = box::Check;

// ---- Message and input boxes ---------------------------------------------------
// The colours of the boxes' windows, which are forms the window layer builds:
// the body and its text, the title in the top border, the input box's field.
inline constexpr int BoxBg = 7;
inline constexpr int BoxFg = 0;
inline constexpr int BoxTitleFg = 1;
inline constexpr int FieldBg = 1;
inline constexpr int FieldFg = 15;

}  // namespace platform::look
