/*
 * Checks that drawing keeps the two cells of a wide character together, whichever operation cuts
 * through it: text, a single put, a fill or a frame. Each test or table row starts from a fresh
 * screen, draws old content in one attribute, draws over it in another, and compares the resulting
 * cells. In the strings compared through cells(), an underscore stands for a continuation cell.
 */
#include "platform/forms/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_cells.h"

namespace platform {
namespace {

// Both attributes differ from each other and from the screen's initial one, so a cell's attribute
// tells which drawing, if any, reached it.
constexpr std::uint8_t Before = attribute(1, 7);
constexpr std::uint8_t After = attribute(4, 15);

using testing_support::cells;

TEST(Screen, WideCharactersTakeTwoCellsAndMarksJoinTheCharacterBefore) {
    // For "cut whole", a takes one cell and 张 would need cells 1 and 2 of a width of 2, so cell 1
    // becomes a blank, z survives and 2 is returned. The last case splits its literal because a
    // hex escape takes in every hex digit after it, and b is one.
    const struct {
        const char* name;
        const char* before;  // drawn first from column 0
        int col;
        const char* text;  // then drawn from col
        int maxWidth;
        const char* expected;  // the first eight cells
        int written;
    } cases[] = {
        {"wide characters", "", 0, "张伟", -1, "张_伟_    ", 4},
        {"mixed text", "", 1, "a张b", -1, " a张_b   ", 4},
        {"over the left half", "张伟", 0, "x", -1, "x 伟_    ", 1},
        {"over the right half", "张伟", 1, "x", -1, " x伟_    ", 1},
        {"across two wide ones", "张伟", 1, "东", -1, " 东_     ", 2},
        {"a narrow one over both halves", "张", 0, "ab", -1, "ab      ", 2},
        {"cut whole at the width, leaving a blank", "xyz", 0, "a张", 2, "a z     ", 2},
        {"nothing of it past the width", "xyzw", 0, "张伟", 3, "张_ w    ", 3},
        {"a width of one", "xy", 0, "张", 1, " y      ", 1},
        {"a mark joins its letter", "", 0, "e\u0301x", -1, "e\u0301x      ", 2},
        {"two marks on one cell", "", 0, "e\u0323\u0302", -1, "e\u0323\u0302       ", 1},
        {"a third one is not kept", "", 0, "e\u0323\u0302\u0301", -1, "e\u0323\u0302       ", 1},
        {"a mark joins a wide character", "", 0, "张\u0301a", -1, "张\u0301_a     ", 3},
        {"zero-width joiners join too", "", 0, "a\u200Db", -1, "a\u200Db      ", 2},
        {"a mark first is shown over a blank", "", 0, "\u0301e", -1, " \u0301e      ", 2},
        {"a mark after the cut is not shown", "", 0, "ab\u0301", 1, "a       ", 1},
        {"bidirectional controls are dropped", "", 0, "a\u202Eb", -1, "ab      ", 2},
        {"control characters are ?", "", 0,
         "a\x1b"
         "b",
         -1, "a?b     ", 3},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.text(0, 0, c.before, Before);
        // The count includes a blank left by a cut, but not marks or dropped controls.
        EXPECT_EQ(screen.text(0, c.col, c.text, After, c.maxWidth), c.written) << c.name;
        EXPECT_EQ(cells(screen, 0, 0, 8), c.expected) << c.name;
    }
}

TEST(Screen, TheOtherHalfOfABrokenWideCharacterKeepsItsAttribute) {
    Screen screen;
    screen.text(3, 10, "张伟", Before);
    // Column 11 is the right half of 张, so column 10 must turn blank in the old attribute, while 伟
    // in columns 12 and 13 stays whole.
    screen.put(3, 11, U'x', After);
    EXPECT_EQ(screen.at(3, 10), (Cell{U' ', Before}));
    EXPECT_EQ(screen.at(3, 11), (Cell{U'x', After}));
    EXPECT_EQ(screen.at(3, 13), (Cell{Continuation, Before}));
}

TEST(Screen, AWideCharacterNeverStraddlesTheScreenEdges) {
    Screen screen;
    screen.text(0, 78, "xy", Before);
    // Only one cell is left up to the edge, so the character is replaced by a blank, which still
    // counts as written.
    EXPECT_EQ(screen.text(0, 79, "张", After), 1);
    EXPECT_EQ(cells(screen, 0, 78, 2), "x ");
    EXPECT_EQ(screen.at(0, 79).attr, After);

    // Column 0 is the only half on the screen, and it gets the blank in the new attribute.
    screen.put(1, -1, U'张', After);  // its left half off the screen
    EXPECT_EQ(screen.at(1, 0), (Cell{U' ', After}));

    screen.fill({5, 70, 1, 10}, U' ', Before);
    screen.text(5, 70, "一二三四五六", After);  // to the edge: five fit
    // Five characters fill all ten cells, so the sixth is dropped without a blank. rowText skips
    // continuation cells, which is why ten columns read as five characters.
    EXPECT_EQ(screen.rowText(5, 70, 10), "一二三四五");
}

TEST(Screen, SetAttrColoursBothHalvesAndKeepsTheMarks) {
    Screen screen;
    screen.text(0, 0, "a\u0301张", Before);
    screen.setAttr(0, 0, After);
    EXPECT_EQ(screen.at(0, 0), (Cell{U'a', After, {0x301, 0}}));
    // Painting steps back from the continuation cell to its lead, so columns 1 and 2 both change
    // and column 3 keeps the initial attribute.
    screen.setAttr(0, 2, After);  // the right half of 张
    EXPECT_EQ(screen.at(0, 1).attr, After);
    EXPECT_EQ(screen.at(0, 2).attr, After);
    EXPECT_EQ(screen.at(0, 3).attr, attribute(0, 7));
}

TEST(Screen, FillOverHalfAWideCharacterBlanksItsOtherHalf) {
    // 张伟东 takes cells 0 to 5; each fill covers cells from..to of it.
    const struct {
        // Both bounds are inclusive, hence the + 1 in the width below.
        int from, to;
        const char* cells;
    } cases[] = {
        {1, 3, " xxx东_"},   // the right half of 张 and the whole of 伟
        {1, 4, " xxxx "},    // and the left half of 东
        {2, 3, "张_xx东_"},  // exactly 伟
        {3, 3, "张_ x东_"},  // the right half of 伟 alone
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.text(0, 0, "张伟东", Before);
        // For 1 to 4, the left edge cuts 张 and blanks cell 0, the right edge cuts 东 and blanks
        // cell 5, and 伟 is overwritten whole.
        screen.fill({0, c.from, 1, c.to - c.from + 1}, U'x', After);
        EXPECT_EQ(cells(screen, 0, 0, 6), c.cells) << c.from << ".." << c.to;
    }
}

TEST(Screen, FrameOverAWideCharacterBlanksItsOtherHalf) {
    Screen screen;
    screen.text(2, 0, "ab张cd", Before);
    // The frame spans rows 0 to 4 and columns 3 to 6, so row 2 meets only its sides. The interior
    // is not filled, so c and d survive, and the blank in column 2 keeps the old attribute.
    screen.frame({0, 3, 5, 4}, After);  // its left border falls on the right half of 张
    EXPECT_EQ(cells(screen, 2, 0, 8), "ab │cd│ ");
    EXPECT_EQ(screen.at(2, 2).attr, Before);
}

}  // namespace
}  // namespace platform
