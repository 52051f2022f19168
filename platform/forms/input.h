#pragma once
// Input events as the runtime sees them, whatever terminal they came from.

#include <string>
#include <variant>

namespace platform {

enum class Key {
    Char,  // a printable character, in KeyPress::ch
    Ctrl,  // Ctrl+letter, the letter (lower case) in KeyPress::ch; ignored by forms
    Enter,
    Esc,
    Tab,
    BackTab,
    Backspace,
    Delete,
    Insert,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct KeyPress {
    Key key = Key::Char;
    char32_t ch = 0;   // for Key::Char and Key::Ctrl
    bool alt = false;  // ESC before the key
    bool shift = false;
    bool ctrl = false;
    bool operator==(const KeyPress&) const = default;
};

enum class MouseButton { Left, Middle, Right, WheelUp, WheelDown };

// Screen cells, counted from 0 at the top-left of the 80x25 screen.
struct MouseClick {
    int row = 0;
    int col = 0;
    MouseButton button = MouseButton::Left;
    bool operator==(const MouseClick&) const = default;
};

// The terminal changed size (the backend redraws; the screen model stays 80x25).
struct Resized {
    int columns = 0;
    int rows = 0;
    bool operator==(const Resized&) const = default;
};

// A signal that ends the program without Quit (SIGTERM, SIGHUP, SIGINT...),
// or SIGHUP when the terminal has gone.
struct Interrupted {
    int signal = 0;
    bool operator==(const Interrupted&) const = default;
};

// Text that the terminal marked as pasted (bracketed paste), each character as
// it came, line ends, tabs and other controls included: it is typed into the
// field that has the focus and never acts as keys. A long paste comes in
// pieces; each piece after the first is continued.
struct Paste {
    std::u32string text;
    bool continued = false;
    bool operator==(const Paste&) const = default;
};

using InputEvent = std::variant<KeyPress, MouseClick, Resized, Interrupted, Paste>;

}  // namespace platform
