#pragma once
// What the terminal backend writes to the terminal beside the terminfo strings.

#include <string_view>

namespace platform::tty {

// SGR mouse reporting of presses and releases.
inline constexpr std::string_view MouseOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1000l";

// All of bytes to standard output; gives up when the terminal has gone.
void writeAll(std::string_view bytes);

}  // namespace platform::tty
