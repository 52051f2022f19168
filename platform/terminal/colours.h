#pragma once
// How a cell's attribute byte (background * 16 + foreground, PC palette) is
// shown on a terminal: the colour numbers to send, or bold and reverse video
// where colours are few or none. Pure, so that any writer of frames can use it.

#include <cstdint>
#include <string_view>

namespace platform {

enum class ColourMode {
    Direct,   // colours are RGB values: the PC palette's own
    Sixteen,  // the terminal's 16 palette colours
    Eight,    // colours 8..15 shown as 0..7, a bright foreground bold
    None,     // reverse video for a light background, bold for a bright foreground
};

// A variable of the environment (its value, nullptr when absent) that is set:
// an empty value counts as not set.
inline bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// What a terminal says of itself in the environment, beyond its terminfo entry.
enum class Announcement {
    Nothing,
    Sixteen,  // 16 colours, bright ones by SGR 90-97 and 100-107
    Direct,   // RGB colours by SGR 38;2 and 48;2
};
// COLORTERM truecolor or 24bit announces RGB colours; any other COLORTERM, or
// one of XTERM_VERSION, VTE_VERSION and KONSOLE_VERSION (versionSet), 16
// colours. GNU screen's entries (TERM screen, screen-*, screen.*) get 16 at
// most: screen 4 takes the RGB form for other attributes (dim text, no
// background), and what it runs in announced it, not screen. nullptr or an
// empty value is a variable not set.
Announcement announcedColours(std::string_view term, const char* colourTerm, bool versionSet);

// What the terminal says of its colours (terminfo colors, pairs and RGB, and
// what it announces), and whether the player asked for none (NO_COLOR set and
// not empty).
struct ColourSupport {
    bool hasColours = false;
    int colours = 0;
    int colourPairs = 0;
    bool direct = false;  // the RGB flag, or more than 256 colours and no palette
    bool noColour = false;
    Announcement announced = Announcement::Nothing;
};
// Where an entry of 8 colours or more offers fewer than the terminal
// announces, the announcement wins; NO_COLOR wins over both.
ColourMode chooseColourMode(const ColourSupport& support);

// The PC palette colour (0..15) as 0xRRGGBB.
std::uint32_t pcRgb(int pcColour);
// The terminal palette's number (setaf/setab) of a PC colour (0..15): the PC
// palette is blue-green-red, a terminal's red-green-blue.
int paletteColour(int pcColour);

// What to send for one attribute: colour numbers as setaf and setab take them
// (a palette number, or an RGB value in Direct mode; NoColour for the terminal's
// own), and the bold, reverse and underline attributes. Without colours an
// access key is underlined (accessKey); with them its colours show it.
inline constexpr int NoColour = -1;
struct CellColours {
    int foreground = NoColour;
    int background = NoColour;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const CellColours&) const = default;
};
CellColours cellColours(std::uint8_t attr, ColourMode mode, bool accessKey = false);

}  // namespace platform
