#pragma once
// What the terminal backend writes to the terminal beside the terminfo strings.

#include <cstring>
#include <string>
#include <string_view>

namespace platform::tty {

// The modes the forms ask for, and take back at every way out (the end, a
// stop, a command, a crash): SGR mouse reporting of presses and releases; Alt
// keys sent as ESC and the key (xterm's metaSendsEscape, its own setting saved
// first and put back after); bracketed paste, so that a paste arrives as text.
// The terminal is never put into 8-bit meta mode, in which Alt+g would arrive
// as a letter of its own.
inline constexpr std::string_view ModesOn =
    "\x1b[?1000h\x1b[?1006h"
    "\x1b[?1036s\x1b[?1036h"
    "\x1b[?2004h";
inline constexpr std::string_view ModesOff =
    "\x1b[?2004l"
    "\x1b[?1036r"
    "\x1b[?1006l\x1b[?1000l";

// All of bytes to standard output; gives up when the terminal has gone.
void writeAll(std::string_view bytes);

// Console text of at least this many bytes is worth sending with line ends made
// here rather than by the terminal driver (the mode change costs a few calls).
inline constexpr std::size_t LongText = 16 * 1024;
// The size of the pieces long console text is written in.
inline constexpr std::size_t ConsolePiece = 256;

// text with every LF sent as CR LF, as the terminal driver sends it under
// ONLCR; everything else as it is.
inline void appendWithCarriageReturns(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    while (!text.empty()) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        const std::size_t line =
            found == nullptr ? text.size() : static_cast<const char*>(found) - text.data();
        out.append(text.data(), line);
        if (found == nullptr) break;
        out.append("\r\n");
        text.remove_prefix(line + 1);
    }
}

}  // namespace platform::tty
