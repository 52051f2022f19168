// The colour decision: which mode a terminal gets, and what a cell sends in it.
#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

#include "platform/forms/screen.h"

namespace platform {
namespace {

// The edges of each mode are checked from both sides: 16 colours need 256 pairs, 16 times 16, so
// 255 drops to Eight; 8 colours need 64 pairs, so 63 gives None. The number of pairs alone is not
// enough, as 2 colours with 256 pairs still give None.
TEST(Colours, ModeFollowsWhatTheTerminalHasAndWhatThePlayerAsked) {
    struct Case {
        ColourSupport support;
        ColourMode expected;
    };
    // Values go by position: has colours, colours, pairs, direct, no colour, announced. A row that
    // stops after five leaves the announcement at its default, so reordering the members of
    // ColourSupport changes what these rows mean.
    const Case cases[] = {
        {{true, 0x1000000, 0x10000, true, false}, ColourMode::Direct},
        {{true, 0x1000000, 0x10000, true, true}, ColourMode::None},  // NO_COLOR
        {{true, 256, 65536, false, false}, ColourMode::Sixteen},
        {{true, 256, 65536, false, true}, ColourMode::None},
        {{true, 16, 256, false, false}, ColourMode::Sixteen},
        {{true, 16, 255, false, false}, ColourMode::Eight},
        {{true, 8, 64, false, false}, ColourMode::Eight},
        {{true, 8, 64, false, true}, ColourMode::None},
        {{true, 8, 63, false, false}, ColourMode::None},
        {{true, 2, 256, false, false}, ColourMode::None},
        {{false, 256, 65536, false, false}, ColourMode::None},
        {{false, 0x1000000, 0x10000, true, false}, ColourMode::None},
        // What the terminal announces wins over an entry of 8 or more colours
        // that offers fewer; NO_COLOR over both; an entry without colours stays.
        {{true, 8, 64, false, false, Announcement::Sixteen}, ColourMode::Sixteen},
        {{true, 8, 64, false, false, Announcement::Direct}, ColourMode::Direct},
        {{true, 256, 65536, false, false, Announcement::Direct}, ColourMode::Direct},
        {{true, 256, 65536, false, false, Announcement::Sixteen}, ColourMode::Sixteen},
        {{true, 0x1000000, 0x10000, true, false, Announcement::Sixteen}, ColourMode::Direct},
        {{true, 8, 64, false, true, Announcement::Direct}, ColourMode::None},
        {{true, 8, 63, false, false, Announcement::Direct}, ColourMode::None},
        {{true, 2, 256, false, false, Announcement::Sixteen}, ColourMode::None},
        {{false, 0, 0, false, false, Announcement::Direct}, ColourMode::None},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ carries on after a failure, so one run reports each row that differs, and the
        // message tells the rows apart.
        EXPECT_EQ(chooseColourMode(c.support), c.expected)
            << c.support.colours << " colours, " << c.support.colourPairs << " pairs, direct "
            << c.support.direct << ", no colour " << c.support.noColour << ", announced "
            << static_cast<int>(c.support.announced);
    }
}

// COLORTERM must match exactly to announce RGB: "TRUECOLOR" counts only as some non-empty value
// and gives Sixteen, while an empty one counts as unset. The limit for screen applies to the bare
// name or one continued by "-" or ".", which is why "screenish" still gets Direct.
TEST(Colours, WhatTheEnvironmentAnnounces) {
    struct Case {
        const char* term;
        const char* colourTerm;  // nullptr: unset
        bool versionSet;         // XTERM_VERSION, VTE_VERSION or KONSOLE_VERSION
        Announcement expected;
    };
    const Case cases[] = {
        {"xterm", nullptr, false, Announcement::Nothing},
        {"xterm", "", false, Announcement::Nothing},
        {"xterm", nullptr, true, Announcement::Sixteen},
        {"xterm", "truecolor", false, Announcement::Direct},
        {"xterm", "24bit", true, Announcement::Direct},
        {"xterm", "yes", false, Announcement::Sixteen},
        {"xterm", "TRUECOLOR", false, Announcement::Sixteen},
        {"xterm", "", true, Announcement::Sixteen},
        // GNU screen, whose entries these are, takes 16 colours but not RGB.
        {"screen", "truecolor", false, Announcement::Sixteen},
        {"screen-256color", "24bit", false, Announcement::Sixteen},
        {"screen.xterm-256color", "truecolor", true, Announcement::Sixteen},
        {"screenish", "truecolor", false, Announcement::Direct},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed, so an unset COLORTERM is printed as a word.
        EXPECT_EQ(announcedColours(c.term, c.colourTerm, c.versionSet), c.expected)
            << "TERM=" << c.term << " COLORTERM=" << (c.colourTerm ? c.colourTerm : "(unset)")
            << " version " << c.versionSet;
    }
}

// PC numbers hold blue in bit 0 and red in bit 2, the palette the other way round, so those two
// bits swap while green and brightness stay: 3 (011) becomes 6 (110), and 9 becomes 12.
TEST(Colours, EachPcColourHasItsPaletteNumberAndItsRgbValue) {
    // Indexed by PC colour. Entry 6 breaks the RGB pattern: it is 0xAA5500, with green halved, not
    // 0xAAAA00.
    const struct {
        int palette;
        std::uint32_t rgb;
    } expected[16] = {
        {0, 0x000000}, {4, 0x0000AA},  {2, 0x00AA00},  {6, 0x00AAAA},
        {1, 0xAA0000}, {5, 0xAA00AA},  {3, 0xAA5500},  {7, 0xAAAAAA},
        {8, 0x555555}, {12, 0x5555FF}, {10, 0x55FF55}, {14, 0x55FFFF},
        {9, 0xFF5555}, {13, 0xFF55FF}, {11, 0xFFFF55}, {15, 0xFFFFFF},
    };
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(paletteColour(pc), expected[pc].palette) << "PC colour " << pc;
        EXPECT_EQ(pcRgb(pc), expected[pc].rgb) << "PC colour " << pc;
    }
}

TEST(Colours, ACellIsSentAsItsModeAllows) {
    struct Case {
        // Background comes first here, but CellColours starts with the foreground, so {7, 0} is
        // expected as {0, 7}.
        int bg, fg;
        ColourMode mode;
        CellColours expected;
    };
    // With eight colours, a bright foreground becomes its dark palette number plus bold, and a
    // bright background just loses its brightness: 14 on 9 is 11 on 12 in Sixteen, but bold 3 on 4
    // in Eight. Without colours, backgrounds 7 and 15 turn into reverse, and NoColour makes the
    // frame writer send no colour string.
    const Case cases[] = {
        // The menu bar, a bright caption on blue, yellow on light grey.
        {7, 0, ColourMode::Direct, {0x000000, 0xAAAAAA, false, false}},
        {1, 15, ColourMode::Direct, {0xFFFFFF, 0x0000AA, false, false}},
        {7, 14, ColourMode::Direct, {0xFFFF55, 0xAAAAAA, false, false}},
        {7, 0, ColourMode::Sixteen, {0, 7, false, false}},
        {1, 15, ColourMode::Sixteen, {15, 4, false, false}},
        {9, 14, ColourMode::Sixteen, {11, 12, false, false}},
        {1, 15, ColourMode::Eight, {7, 4, true, false}},
        {9, 14, ColourMode::Eight, {3, 4, true, false}},
        {7, 0, ColourMode::Eight, {0, 7, false, false}},
        {7, 0, ColourMode::None, {NoColour, NoColour, false, true}},
        {1, 15, ColourMode::None, {NoColour, NoColour, true, false}},
        {15, 8, ColourMode::None, {NoColour, NoColour, true, true}},
        {8, 7, ColourMode::None, {NoColour, NoColour, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellColours(attribute(c.bg, c.fg), c.mode), c.expected)
            << "bg " << c.bg << " fg " << c.fg << " mode " << static_cast<int>(c.mode);
    }
}

// An access key is underlined where there are no colours to show it; with
// colours it is its colours alone.
TEST(Colours, AnAccessKeyIsUnderlinedOnlyWithoutColours) {
    const std::uint8_t barKey = attribute(7, 4);
    // The parentheses keep the macro from splitting the braced list at its commas. Reverse comes
    // from the light grey background, underline from the access key flag.
    EXPECT_EQ(cellColours(barKey, ColourMode::None, true),
              (CellColours{NoColour, NoColour, false, true, true}));
    // Comparing with the same cell without the flag keeps this check independent of the colour
    // numbers of each mode.
    for (const ColourMode mode : {ColourMode::Direct, ColourMode::Sixteen, ColourMode::Eight})
        EXPECT_EQ(cellColours(barKey, mode, true), cellColours(barKey, mode, false))
            << static_cast<int>(mode);
}

}  // namespace
}  // namespace platform
