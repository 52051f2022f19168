// The pure pieces of the terminal backend: colours, characters, placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/screen.h"
#include "platform/terminal/tty_terminal.h"

namespace platform {
namespace {

TEST(TtyGlyphs, NarrowLocaleUsesLineDrawingAndAscii) {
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
        // The unary plus promotes the char32_t to an integer, so a failure prints the code point
        // in hex.
        EXPECT_EQ(narrowGlyph(c.ch), c.expected) << "U+" << std::hex << +c.ch;
    }
}

TEST(TtyPlacement, ScreenIsCentredOrDoesNotFit) {
    struct Case {
        int columns, rows;
        Placement expected;
    };
    // Expected values read fits, row, column. The spare space is halved rounding down: 200 x 60
    // gives (60 - 25) / 2 = 17 and (200 - 80) / 2 = 60, while 81 x 26 has one cell to spare each
    // way and stays at 0, 0. One row or column short is enough not to fit, and the offsets are
    // then zero.
    const Case cases[] = {
        {80, 25, {true, 0, 0}},    {81, 26, {true, 0, 0}},  {100, 30, {true, 2, 10}},
        {200, 60, {true, 17, 60}}, {79, 25, {false, 0, 0}}, {80, 24, {false, 0, 0}},
        {0, 0, {false, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeScreen(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    }
}

TEST(TtyPlacement, AHugeTerminalIsTakenAsTheLargestDrawnOn) {
    struct Case {
        int columns, rows;
        TerminalSize expected;
    };
    // Each dimension is limited separately, so an oversized width leaves a height of 25 alone. A
    // size exactly at the maximum passes unchanged.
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

// Undoes the wrapping by putting one blank between lines, so a test can check that no word was
// lost without spelling out every break.
std::string joined(const std::vector<NoticeLine>& lines) {
    std::string text;
    for (const NoticeLine& line : lines)
        text += (text.empty() ? "" : " ") + line.text;
    return text;
}

TEST(TtyPlacement, TooSmallNoticeSaysWhatIsNeededThenHowToMakeRoomEachLineCentred) {
    const std::string need = "Korvante needs a terminal of at least 80 x 25 (this one is 79 x 24).";
    const std::string hint(TooSmallHint);
    const auto lines = tooSmallNotice("Korvante", 79, 24);
    ASSERT_EQ(lines.size(), 2u);
    // The two lines are centred as a block in 24 rows, (24 - 2) / 2 = 11, and each by its own
    // length: this one has 68 characters, so it starts at column (79 - 68) / 2 = 5.
    EXPECT_EQ(lines[0], (NoticeLine{11, (79 - static_cast<int>(need.size())) / 2, need}));
    EXPECT_EQ(lines[1], (NoticeLine{12, (79 - static_cast<int>(hint.size())) / 2, hint}));
}

TEST(TtyPlacement, TooSmallNoticeWrapsAtBlanksOnANarrowTerminal) {
    const auto lines = tooSmallNotice("Korvante", 30, 10);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(joined(lines),
              "Korvante needs a terminal of at least 80 x 25 (this one is 30 x 10). " +
                  std::string(TooSmallHint));
    // The hint on lines of its own.
    EXPECT_EQ(lines[2].text, "30 x 10).");
    // rfind with position 0 can only match at the start, which makes this a prefix test. "To"
    // would still have fitted after the 9 characters of the line above, so the break here is
    // deliberate, not a wrap.
    EXPECT_EQ(lines[3].text.rfind("To make room,", 0), 0u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(lines[i].text.size());
        EXPECT_LE(width, 30);
        EXPECT_EQ(lines[i].col, (30 - width) / 2) << "line " << i;
        // Six lines in 10 rows start at row (10 - 6) / 2 = 2.
        EXPECT_EQ(lines[i].row, 2 + static_cast<int>(i)) << "line " << i;
    }
}

TEST(TtyPlacement, TooSmallNoticeIsCutToTheTerminal) {
    // "te" stands alone because "te needs" takes 8 columns of 6. Lines beyond the second row are
    // dropped, and the first stays at row 0.
    const auto tiny = tooSmallNotice("Korvante", 6, 2);
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[0].text, "Korvan");  // a word wider than the terminal is cut
    EXPECT_EQ(tiny[1].text, "te");
    EXPECT_EQ(tiny[0].row, 0);
    EXPECT_TRUE(tooSmallNotice("Korvante", 0, 10).empty());
    EXPECT_TRUE(tooSmallNotice("Korvante", 10, 0).empty());
}

// A screen reader follows the cursor: with no screen to show, it rests, hidden,
// at the start of the notice, whatever the screen's cursor and the frame
// before it (a field's visible cursor included).
TEST(TtyPlacement, TheCursorRestsOnTheNotice) {
    for (const bool shown : {false, true}) {
        // A fresh screen and frame on each pass, so neither cursor state carries over into the
        // other.
        Screen screen;
        if (shown) {
            screen.setCursor(12, 30);
        } else {
            screen.restCursor(15, 2);
        }
        TerminalFrame frame;
        // 80 x 24 is one row short of fitting, so the frame holds the notice. That starts at row
        // 11, column 6, which matches neither cursor position set above.
        composeFrame(screen, 80, 24, "Korvante", frame);
        const auto notice = tooSmallNotice("Korvante", 80, 24);
        ASSERT_FALSE(notice.empty());
        EXPECT_FALSE(frame.cursorShown) << shown;
        EXPECT_TRUE(frame.cursorPlaced) << shown;
        EXPECT_EQ(frame.cursorRow, notice[0].row) << shown;
        EXPECT_EQ(frame.cursorCol, notice[0].col) << shown;
    }
}

TEST(TtyTerminfo, PaddingIsRemoved) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A complete $<...> marker goes wherever it stands, with its * and / flags. A lone dollar
    // sign, or a marker that is never closed, is ordinary text and stays.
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
