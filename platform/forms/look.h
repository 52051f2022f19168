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

// ---- The menu bar --------------------------------------------------------------
inline constexpr std::uint8_t Menu = attribute(7, 0);
inline constexpr std::uint8_t MenuKey = attribute(7, 4);
inline constexpr std::uint8_t MenuSelected = attribute(0, 15);
inline constexpr std::uint8_t MenuSelectedKey = attribute(0, 14);
// Just before a checked item's caption.
inline constexpr char32_t CheckMark = box::Check;

// ---- Message and input boxes ---------------------------------------------------
inline constexpr std::uint8_t BoxBody = attribute(7, 0);
inline constexpr std::uint8_t BoxTitle = attribute(7, 1);
inline constexpr std::uint8_t BoxButton = attribute(7, 0);
inline constexpr std::uint8_t BoxButtonKey = attribute(7, 4);
inline constexpr std::uint8_t BoxButtonFocus = attribute(2, 15);
inline constexpr std::uint8_t BoxButtonKeyFocus = attribute(2, 14);
// A box's button is drawn as "[ caption ]".
inline constexpr std::u32string_view BoxButtonOpen = U"[ ";
inline constexpr std::u32string_view BoxButtonClose = U" ]";
// The input box's field, and its text while selected.
inline constexpr std::uint8_t Field = attribute(1, 15);
inline constexpr std::uint8_t FieldSelected = attribute(3, 0);

}  // namespace platform::look
