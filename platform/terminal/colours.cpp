/*
 * Decides how a cell's attribute byte is shown on a terminal, in two stages. The result of
 * announcedColours() reaches chooseColourMode() through ColourSupport, which settles on one mode.
 * cellColours() then translates each attribute under that mode. Nothing here keeps state between
 * calls.
 */
#include "platform/terminal/colours.h"

#include "platform/forms/screen.h"

namespace platform {

namespace {

bool isGnuScreen(std::string_view term) {
    return term == "screen" || term.starts_with("screen-") || term.starts_with("screen.");
}

}  // namespace

Announcement announcedColours(std::string_view term, const char* colourTerm, bool versionSet) {
    if (isSet(colourTerm)) {
        const std::string_view value(colourTerm);
        const bool direct = value == "truecolor" || value == "24bit";
        return direct && !isGnuScreen(term) ? Announcement::Direct : Announcement::Sixteen;
    }
    return versionSet ? Announcement::Sixteen : Announcement::Nothing;
}

// The first match wins, so the order matters. With 8 colours and 64 pairs, the announcement alone
// picks Direct, Sixteen or Eight.
ColourMode chooseColourMode(const ColourSupport& s) {
    if (s.noColour || !s.hasColours) return ColourMode::None;
    if (s.direct && s.colourPairs >= 256) return ColourMode::Direct;
    const bool eight = s.colours >= 8 && s.colourPairs >= 64;
    if (eight && s.announced == Announcement::Direct) return ColourMode::Direct;
    if (s.colours >= 16 && s.colourPairs >= 256) return ColourMode::Sixteen;
    if (eight && s.announced == Announcement::Sixteen) return ColourMode::Sixteen;
    if (eight) return ColourMode::Eight;
    return ColourMode::None;
}

std::uint32_t pcRgb(int pcColour) {
    static constexpr std::uint32_t palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[pcColour & 15];
}

int paletteColour(int pcColour) {
    // black, red, green, yellow, blue, magenta, cyan, white
    static constexpr int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The table reorders the low three bits and the brightness bit is added back: PC colour 9
    // gives base[1] + 8 = 12.
    return base[pcColour & 7] + (pcColour & 8);
}

CellColours cellColours(std::uint8_t attr, ColourMode mode, bool accessKey) {
    const int fg = foreground(attr);
    const int bg = background(attr);
    switch (mode) {
        case ColourMode::Direct:
            return {static_cast<int>(pcRgb(fg)), static_cast<int>(pcRgb(bg)), false, false};
        case ColourMode::Sixteen:
            return {paletteColour(fg), paletteColour(bg), false, false};
        case ColourMode::Eight:
            // Bold stands in for a bright foreground, while a bright background just loses its
            // brightness. Attribute 0x1E (14 on 1) gives foreground 3, bold, on background 4.
            return {paletteColour(fg & 7), paletteColour(bg & 7), fg >= 8, false};
        case ColourMode::None:
            break;
    }
    // Background 8, dark grey, counts as dark and is not reversed. Attribute 0x70 gives reverse
    // without bold.
    const bool lightBackground = bg == 7 || bg >= 9;
    return {NoColour, NoColour, fg >= 8, lightBackground, accessKey};
}

}  // namespace platform
