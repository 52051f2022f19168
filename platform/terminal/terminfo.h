#pragma once
// The terminal's description in the terminfo database, read once before the
// terminal is touched, and the expansion of its parameterised strings.

#include <string>
#include <string_view>

namespace platform {

// What the program takes from the terminal's entry, padding removed. An empty
// string is a capability the terminal does not have; the parameterised ones
// (cursorAddress, setForeground...) are kept as written, for expandParameters().
struct Capabilities {
    // Cursor movement
    std::string cursorAddress;       // cup
    std::string cursorHome;          // home
    std::string cursorLeft;          // cub1
    std::string cursorDown;          // cud1
    std::string cursorLeftBy;        // cub
    std::string cursorRightBy;       // cuf
    std::string columnAddress;       // hpa
    bool moveInStandout = false;     // msgr: moving keeps attributes harmlessly
    bool lastColumnScrolls = false;  // am without xenl: the last cell wraps at once
    // Inserting a character: what puts the last cell of a terminal that
    // scrolls when it is written
    std::string insertCharacter;   // ich1
    std::string insertCharacters;  // ich
    std::string enterInsertMode;   // smir
    std::string exitInsertMode;    // rmir
    // Attributes
    std::string resetAttributes;  // sgr0
    std::string bold;
    std::string reverse;           // rev
    std::string underline;         // smul
    std::string setForeground;     // setaf
    std::string setBackground;     // setab
    std::string setForegroundPc;   // setf (colours in the PC palette's order)
    std::string setBackgroundPc;   // setb
    int colours = -1;              // colors
    int colourPairs = -1;          // pairs
    bool directColour = false;     // RGB: setaf takes 0xRRGGBB
    bool canChangeColour = false;  // ccc and initc: the palette can be redefined
    // Line drawing
    std::string enterLineDrawing;   // smacs
    std::string exitLineDrawing;    // rmacs
    std::string enableLineDrawing;  // enacs
    std::string lineDrawingMap;     // acsc
    // Cursor and screens
    std::string hideCursor;            // civis
    std::string showCursor;            // cnorm
    std::string enterAlternateScreen;  // smcup
    std::string leaveAlternateScreen;  // rmcup
    std::string clearScreen;           // clear
    int readError = 0;                 // errno, for CannotRead
};

// CannotRead: the database could not be read at all (too many open files).
enum class Probe { Usable, NoDatabase, Unknown, CannotPlaceCursor, CannotRead };

// Looks the terminal up without letting the library print or exit.
Probe probeTerminfo(const char* term, Capabilities& caps);

// A terminfo string without its padding ("$<5>"), which only a delay-aware
// writer understands.
std::string withoutPadding(std::string_view capability);

// Appends a parameterised string with its parameters (%p1, %p2) put in, as the
// terminfo library's tparm() does it: the stack language of %?, %t, %e, %;,
// arithmetic, comparisons, variables, and printf-like %d, %x, %o, %c, %s.
// Not by tiparm() itself, which would take the number given for a %s in a
// crafted entry for a pointer and read whatever it points at.
void expandParameters(std::string_view capability, int p1, int p2, std::string& out);
inline std::string expandParameters(std::string_view capability, int p1, int p2 = 0) {
    std::string out;
    expandParameters(capability, p1, p2, out);
    return out;
}

}  // namespace platform
