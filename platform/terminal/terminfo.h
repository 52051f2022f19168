#pragma once
// The terminal's description in the terminfo database, read once before the
// terminal is touched, and the expansion of its parameterised strings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Looks the terminal's compiled entry up in the places terminfoDirectories()
// gives for the environment (TERMINFO, HOME, TERMINFO_DIRS) and reads it.
Probe probeTerminfo(const char* term, Capabilities& caps);
// The same in the directories given, in their order.
Probe probeTerminfo(const char* term, const std::vector<std::string>& directories,
                    Capabilities& caps);

// Where entries are looked for: TERMINFO, then ~/.terminfo, then each of
// TERMINFO_DIRS (separated by colons, an empty one the system's place), then the
// system's places. Unset or empty values are left out.
std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);

// A compiled terminfo entry (the format of term(5)): the standard capabilities
// by their place in the database's order, the extended booleans by name.
struct TerminfoEntry {
    std::string names;  // "xterm|xterm terminal emulator"
    std::vector<signed char> booleans;
    std::vector<int> numbers;  // -1 absent
    std::vector<std::optional<std::string>> strings;
    std::vector<std::string> extendedBooleans;  // those set

    bool flag(int index) const;
    int number(int index) const;          // -1 when absent
    std::string string(int index) const;  // empty when absent
    bool extendedFlag(std::string_view name) const;
};

// Reads an entry from the file's bytes, whatever they are: false when they are
// no entry (its sections do not fit). A string whose offset lies outside the
// table, or that does not end inside it, is absent; a broken extended part
// leaves the extended capabilities out.
bool parseTerminfoEntry(std::string_view bytes, TerminfoEntry& entry);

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
