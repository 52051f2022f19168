#pragma once
// The terminal's description in the terminfo database, looked up before the
// terminal is touched.

#include <string>
#include <string_view>

namespace platform {

// The few strings the program needs beside what ncurses sends itself.
struct Capabilities {
    std::string leaveAlternateScreen;
    std::string resetAttributes;
    std::string showCursor;
    std::string clearScreen;
    int readError = 0;  // errno, for CannotRead
};

// CannotRead: the database could not be read at all (too many open files).
enum class Probe { Usable, NoDatabase, Unknown, CannotPlaceCursor, CannotRead };

// Looks the terminal up without letting ncurses print or exit.
Probe probeTerminfo(const char* term, Capabilities& caps);

// A terminfo string without its padding ("$<5>"), which only a delay-aware
// writer understands.
std::string withoutPadding(std::string_view capability);

}  // namespace platform
