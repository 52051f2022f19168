// The pure pieces of the ncurses backend: colours, characters, placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/ncurses_terminal.h"

namespace platform {
namespace {

// Every attribute gets a pair of its own whose colours are the attribute's.
void expectAPairForEachAttribute(ColourMode mode) {
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its next mode.
    const auto pairs = colourPairs(mode);
    ASSERT_EQ(pairs.size(), 256u);
    // Indexed by pair number, as the order of colourPairs() is not assumed. 256 pairs with
    // distinct numbers from 0 to 255 fill every slot, which the look-up by style.pair below relies
    // on.
    std::vector<const PairColours*> byNumber(256, nullptr);
    for (const PairColours& p : pairs) {
        // Fatal, unlike the check for duplicates, because the number is used as an index right
        // after.
        ASSERT_GE(p.pair, 0);
        ASSERT_LT(p.pair, 256);
        EXPECT_EQ(byNumber[static_cast<size_t>(p.pair)], nullptr) << "pair " << p.pair << " twice";
        byNumber[static_cast<size_t>(p.pair)] = &p;
    }
    // The counter is an int: a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<std::uint8_t>(a);
        const CellStyle style = cellStyle(attr, mode);
        EXPECT_FALSE(style.bold) << a;  // bright colours are colours, never bold or blink
        const PairColours& p = *byNumber[static_cast<size_t>(style.pair)];
        const CellColours colours = cellColours(attr, mode);
        EXPECT_EQ(p.foreground, colours.foreground) << "attribute " << a;
        EXPECT_EQ(p.background, colours.background) << "attribute " << a;
    }
    EXPECT_EQ(cellStyle(PairZeroAttribute, mode).pair, 0);
}

TEST(NcursesColours, SixteenAndDirectColoursGiveEachAttributeItsOwnPair) {
    for (const ColourMode mode : {ColourMode::Sixteen, ColourMode::Direct}) {
        // Both modes fail on the same lines of the helper, so the trace tells which one it was.
        SCOPED_TRACE(mode == ColourMode::Direct ? "direct" : "sixteen");
        expectAPairForEachAttribute(mode);
    }
}

// Folding keeps the low three bits of each colour, giving 8 x 8 = 64 pairs. Foreground 14 on
// background 8 becomes 6 on 0 with bold. Bold alone keeps a bright foreground apart; a bright
// background looks like its dark counterpart.
TEST(NcursesColours, EightColoursFoldBrightColoursAndBoldTheForeground) {
    const auto pairs = colourPairs(ColourMode::Eight);
    ASSERT_EQ(pairs.size(), 64u);
    // The set drops duplicates, so a size of 64 shows that no number repeats; with 63 as the
    // greatest, the numbers run from 0 without a gap, provided none is negative.
    std::set<int> numbers;
    for (const PairColours& p : pairs)
        numbers.insert(p.pair);
    EXPECT_EQ(numbers.size(), 64u);
    EXPECT_EQ(*numbers.rbegin(), 63);
    EXPECT_EQ(cellStyle(PairZeroAttribute, ColourMode::Eight).pair, 0);
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<std::uint8_t>(a);
        const CellStyle style = cellStyle(attr, ColourMode::Eight);
        const auto it = std::find_if(pairs.begin(), pairs.end(),
                                     [&](const PairColours& p) { return p.pair == style.pair; });
        // Must be fatal: the iterator is dereferenced next.
        ASSERT_NE(it, pairs.end()) << a;
        EXPECT_EQ(it->foreground, paletteColour(foreground(attr) & 7)) << "attribute " << a;
        EXPECT_EQ(it->background, paletteColour(background(attr) & 7)) << "attribute " << a;
        EXPECT_EQ(style.bold, foreground(attr) >= 8) << "attribute " << a;
        EXPECT_FALSE(style.reverse) << a;
    }
}

TEST(NcursesColours, WithoutColoursALightBackgroundIsReversed) {
    struct Case {
        int bg, fg;
        CellStyle expected;
    };
    // Backgrounds 7 and 15 are reversed, while 3 and 8 are not, so brightness alone does not
    // decide it. Bold follows a foreground of 8 or more, as with 14 and 15. The pair stays 0
    // throughout, since this mode defines none.
    const Case cases[] = {
        {0, 7, {0, false, false}}, {7, 0, {0, false, true}},  {8, 14, {0, true, false}},
        {1, 15, {0, true, false}}, {15, 0, {0, false, true}}, {3, 0, {0, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellStyle(attribute(c.bg, c.fg), ColourMode::None), c.expected)
            << "bg " << c.bg << " fg " << c.fg;
    }
    EXPECT_TRUE(colourPairs(ColourMode::None).empty());
}

TEST(NcursesGlyphs, NarrowLocaleUsesLineDrawingAndAscii) {
    struct Case {
        char32_t ch;
        NarrowGlyph expected;
    };
    // Line-drawing characters carry an ASCII form as well. The check mark and the down arrow share
    // 'v', but only the arrow has a line-drawing form. Control characters become '?' like unknown
    // letters, so an escape byte in a cell is not passed through.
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
        // The unary plus turns the char32_t into a plain integer, which the stream can print in
        // hex.
        EXPECT_EQ(narrowGlyph(c.ch), c.expected) << "U+" << std::hex << +c.ch;
    }
}

TEST(NcursesPlacement, ScreenIsCentredOrDoesNotFit) {
    struct Case {
        int columns, rows;
        Placement expected;
    };
    // Half the spare cells go above and to the left, rounded down: 100 x 30 gives (30 - 25) / 2 =
    // 2 and (100 - 80) / 2 = 10, and the single spare cell of 81 x 26 gives 0. One dimension too
    // short is enough not to fit.
    const Case cases[] = {
        {80, 25, {true, 0, 0}},    {81, 26, {true, 0, 0}},  {100, 30, {true, 2, 10}},
        {200, 60, {true, 17, 60}}, {79, 25, {false, 0, 0}}, {80, 24, {false, 0, 0}},
        {0, 0, {false, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeScreen(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    }
}

TEST(NcursesPlacement, AHugeTerminalIsTakenAsTheLargestDrawnOn) {
    struct Case {
        int columns, rows;
        TerminalSize expected;
    };
    // Columns and rows are limited separately, so an excess in one leaves the other as it was.
    const Case cases[] = {
        {80, 25, {80, 25}},
        {MaxColumns, MaxRows, {MaxColumns, MaxRows}},
        {32768, 25, {MaxColumns, 25}},
        {80, 32768, {80, MaxRows}},
        {65535, 65535, {MaxColumns, MaxRows}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampedSize(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    // The screen is centred in what is drawn on.
    EXPECT_EQ(placeScreen(MaxColumns, MaxRows),
              (Placement{true, (MaxRows - 25) / 2, (MaxColumns - 80) / 2}));
}

// Undoes the wrapping with one blank per line break, so a comparison with the full sentence shows
// that no word was lost or split.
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
    // The text has 68 characters, so it starts at column (79 - 68) / 2 = 5; the row is (24 - 1) /
    // 2 = 11.
    EXPECT_EQ(lines[0], (NoticeLine{11, (79 - static_cast<int>(text.size())) / 2, text}));
}

TEST(NcursesPlacement, TooSmallNoticeWrapsAtBlanksOnANarrowTerminal) {
    // Breaking as late as 30 columns allow gives lines of 28, 29 and 9 characters, at columns 1, 0
    // and 10. Three lines in ten rows start at row (10 - 3) / 2 = 3.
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
    // The rest of "Korvante" takes the second row, and the words after it are dropped for want of
    // rows. A terminal without columns or rows gets no lines at all.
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
    // Only a complete "$<...>" is taken out, wherever it stands and with its flags; a lone "$" or
    // an unclosed "$<" is ordinary text and stays.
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
