// The pure pieces of the terminal backend: colours, characters, placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/ncurses_terminal.h"

namespace platform {
namespace {

TEST(NcursesColours, ModeFollowsWhatTheTerminalHas) {
    struct Case {
        bool hasColours;
        int colours;
        int pairs;
        ColourMode expected;
    };
    const Case cases[] = {
        {true, 256, 65536, ColourMode::Sixteen}, {true, 16, 256, ColourMode::Sixteen},
        {true, 16, 255, ColourMode::Eight},      {true, 8, 64, ColourMode::Eight},
        {true, 8, 63, ColourMode::None},         {true, 2, 256, ColourMode::None},
        {false, 256, 65536, ColourMode::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseColourMode(c.hasColours, c.colours, c.pairs), c.expected)
            << c.colours << " colours, " << c.pairs << " pairs";
    }
}

TEST(NcursesColours, PcPaletteMapsToAnsiNumbers) {
    // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white;
    // 8..15 the bright versions.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(ansiColour(pc), expected[pc]) << "PC colour " << pc;
}

// Bright colours are colours with 16 of them, never bold or blink; with 8 they
// fold onto the dark ones and a bright foreground is bold; without colours a
// light background is reversed.
TEST(NcursesColours, EachAttributeHasTheLookOfItsMode) {
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<std::uint8_t>(a);
        const int fg = foreground(attr);
        const int bg = background(attr);
        EXPECT_EQ(cellLook(attr, ColourMode::Sixteen), (CellLook{fg, bg, false, false})) << a;
        EXPECT_EQ(cellLook(attr, ColourMode::Eight), (CellLook{fg % 8, bg % 8, fg >= 8, false}))
            << a;
    }
    struct Case {
        int bg, fg;
        CellLook expected;
    };
    const Case cases[] = {
        {0, 7, {-1, -1, false, false}}, {7, 0, {-1, -1, false, true}},
        {8, 14, {-1, -1, true, false}}, {1, 15, {-1, -1, true, false}},
        {15, 0, {-1, -1, false, true}}, {3, 0, {-1, -1, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellLook(attribute(c.bg, c.fg), ColourMode::None), c.expected)
            << "bg " << c.bg << " fg " << c.fg;
    }
}

TEST(NcursesGlyphs, NarrowLocaleUsesLineDrawingAndAscii) {
    struct Case {
        char32_t ch;
        NarrowGlyph expected;
    };
    const Case cases[] = {
        {U'A', {'A', LineDrawing::None}},
        {U' ', {' ', LineDrawing::None}},
        {U'~', {'~', LineDrawing::None}},
        {box::TopLeft, {'+', LineDrawing::TopLeft}},
        {box::TopRight, {'+', LineDrawing::TopRight}},
        {box::BottomLeft, {'+', LineDrawing::BottomLeft}},
        {box::BottomRight, {'+', LineDrawing::BottomRight}},
        {box::Horizontal, {'-', LineDrawing::Horizontal}},
        {box::Vertical, {'|', LineDrawing::Vertical}},
        {box::ArrowUp, {'^', LineDrawing::ArrowUp}},
        {box::ArrowDown, {'v', LineDrawing::ArrowDown}},
        {box::Check, {'v', LineDrawing::None}},
        {U'é', {'?', LineDrawing::None}},
        {U'\u4E2D', {'?', LineDrawing::None}},
        {U'\x1B', {'?', LineDrawing::None}},
        {U'\x7F', {'?', LineDrawing::None}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(narrowGlyph(c.ch), c.expected) << "U+" << std::hex << +c.ch;
    }
}

TEST(NcursesPlacement, ScreenIsCentredOrDoesNotFit) {
    struct Case {
        int columns, rows;
        Placement expected;
    };
    const Case cases[] = {
        {80, 25, {true, 0, 0}},    {81, 26, {true, 0, 0}},  {100, 30, {true, 2, 10}},
        {200, 60, {true, 17, 60}}, {79, 25, {false, 0, 0}}, {80, 24, {false, 0, 0}},
        {0, 0, {false, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeScreen(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    }
}

std::string joined(const std::vector<NoticeLine>& lines) {
    std::string text;
    for (const NoticeLine& line : lines)
        text += (text.empty() ? "" : " ") + line.text;
    return text;
}

TEST(NcursesPlacement, TooSmallNoticeOnOneCentredLine) {
    const std::string text = "Korvante needs a terminal of at least 80 x 25 (this one is 79 x 24).";
    const auto lines = tooSmallNotice("Korvante", 79, 24);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (NoticeLine{11, (79 - static_cast<int>(text.size())) / 2, text}));
}

TEST(NcursesPlacement, TooSmallNoticeWrapsAtBlanksOnANarrowTerminal) {
    const auto lines = tooSmallNotice("Korvante", 30, 10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(joined(lines),
              "Korvante needs a terminal of at least 80 x 25 (this one is 30 x 10).");
    for (size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(lines[i].text.size());
        EXPECT_LE(width, 30);
        EXPECT_EQ(lines[i].col, (30 - width) / 2) << "line " << i;
        EXPECT_EQ(lines[i].row, 3 + static_cast<int>(i)) << "line " << i;
    }
}

TEST(NcursesPlacement, TooSmallNoticeIsCutToTheTerminal) {
    const auto tiny = tooSmallNotice("Korvante", 6, 2);
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[0].text, "Korvan");  // a word wider than the terminal is cut
    EXPECT_EQ(tiny[1].text, "te");
    EXPECT_EQ(tiny[0].row, 0);
    EXPECT_TRUE(tooSmallNotice("Korvante", 0, 10).empty());
    EXPECT_TRUE(tooSmallNotice("Korvante", 10, 0).empty());
}

TEST(NcursesTerminfo, PaddingIsRemoved) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        {"$<5*/>\x1b[?1049l", "\x1b[?1049l"},
        {"a$b", "a$b"},
        {"\x1b[H$<unterminated", "\x1b[H$<unterminated"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutPadding(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platform
