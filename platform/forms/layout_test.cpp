/*
 * Checks how text is fitted into cells, from the splitting of a string to the cells on the screen.
 * The first tests call the layout, alignment and access key functions directly; the next ones draw
 * captions, a list box and buttons and read the screen back, so they cover those steps working
 * together. The last ones check the wrapping of box text, which has its own rule for words that
 * are too long.
 */
#include "platform/forms/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/text/text.h"
#include "tests/support/screen_cells.h"

namespace platform {
namespace {

// Gives only the text of each line, as UTF-8. The start index of a line is dropped here; the
// drawing tests below depend on it to place the access key.
std::vector<std::string> lines(std::string_view text, int width, int height = 25) {
    std::vector<std::string> out;
    for (const auto& line : layoutCaption(decodeUtf8(text), width, height))
        out.push_back(encodeUtf8(line.text));
    return out;
}

struct LayoutCase {
    const char* name;
    const char* text;
    int width;
    int height;
    std::vector<std::string> expected;
};

TEST(CaptionLayout, LineEndsWrappingCuttingAndClipping) {
    // In "ab abcdefgh x" at width 5 the c does not fit, so the line falls back to its blank and
    // gives "ab ". The next line fills with "abcde", has no blank to fall back to and skips "fgh"
    // and the blank, so x follows. A combining mark adds no cell and still joins a full line, but
    // at the start of a line it has nothing to join and counts as one cell.
    const LayoutCase cases[] = {
        {"fits", "abc", 10, 1, {"abc"}},
        {"empty caption", "", 10, 1, {""}},
        {"CR ends a line", "a\rb", 10, 5, {"a", "b"}},
        {"LF ends a line", "a\nb", 10, 5, {"a", "b"}},
        {"CR LF is one line end", "a\r\nb", 10, 5, {"a", "b"}},
        {"LF CR is one line end", "a\n\rb", 10, 5, {"a", "b"}},
        {"two CR LF make an empty line", "a\r\n\r\nb", 10, 5, {"a", "", "b"}},
        {"a final line end adds no line", "a\r\n", 10, 5, {"a"}},
        {"break after the last blank, which stays", "abc def", 5, 5, {"abc ", "def"}},
        {"break after the last of several", "a b cd e", 5, 5, {"a b ", "cd e"}},
        {"a tab breaks like a blank", "ab\tcdef", 4, 5, {"ab ", "cdef"}},
        {"a blank that overflows is the break", "abcde fg", 5, 5, {"abcde", "fg"}},
        {"a word wider than the area is cut, its rest not shown",
         "abcdefgh ij",
         5,
         5,
         {"abcde", "ij"}},
        {"a cut word at the end", "abcdefgh", 5, 5, {"abcde"}},
        {"a cut word after a wrapped line", "ab abcdefgh x", 5, 5, {"ab ", "abcde", "x"}},
        {"lines below the area are not shown", "a\nb\nc", 10, 2, {"a", "b"}},
        {"wrapped lines below the area are not shown", "aaa bbb ccc", 4, 2, {"aaa ", "bbb "}},
        {"accented letters are one cell each",
         "\xC3\xA9t\xC3\xA9 \xC3\xA0",
         4,
         5,
         {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA0"}},
        // Display width: a wide character takes two cells, a mark none.
        {"wide characters fill the width", "张伟东", 6, 5, {"张伟东"}},
        {"a wide word is cut whole, leaving a blank", "张伟东 ab", 5, 5, {"张伟", "ab"}},
        {"a wide character that straddles the edge starts the next line",
         "ab 张伟",
         5,
         5,
         {"ab ", "张伟"}},
        {"mixed text breaks after its last blank", "a张 b东西", 5, 5, {"a张 ", "b东西"}},
        {"an area one cell wide shows no wide character", "张 a", 1, 5, {"", "a"}},
        {"combining marks take no cell",
         "e\u0301e\u0301e\u0301 x",
         3,
         5,
         {"e\u0301e\u0301e\u0301", "x"}},
        {"a mark stays with its letter at the edge", "abc\u0301d", 3, 5, {"abc\u0301"}},
        {"a mark that begins a line takes a cell", "\u0301abc", 3, 5, {"\u0301ab"}},
        {"the activity hint fits its box",
         "Use \"Game -> New...\" to start a new game!",
         72,
         3,
         {"Use \"Game -> New...\" to start a new game!"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.text, c.width, c.height), c.expected) << c.name;
}

// An odd free cell goes to the right of a centred line: 16 in 29 leaves 13, and 13 / 2 gives
// column 6.
TEST(CaptionLayout, Alignment) {
    struct Case {
        int n, width;
        Align align;
        int column;
    } const cases[] = {
        {3, 10, Align::Left, 0},    {3, 10, Align::Right, 7},   {3, 10, Align::Center, 3},
        {4, 9, Align::Center, 2},   {13, 30, Align::Center, 8}, {16, 29, Align::Center, 6},
        {80, 80, Align::Center, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignedColumn(c.n, c.width, c.align), c.column) << c.n << " in " << c.width;
}

TEST(CaptionLayout, AccessKeys) {
    // keyIndex counts in the shown text. In "&&&x" the first two markers put one "&" there, so x,
    // marked by the third, lands at index 1. In "&a &b" the second marker is taken out too, but
    // only the first sets the key.
    struct Case {
        const char* caption;
        const char* shown;
        int keyIndex;
        char32_t key;
    } const cases[] = {
        {"&Distros here", "Distros here", 0, U'D'},
        {"More &Info", "More Info", 5, U'I'},
        {"&Jet!", "Jet!", 0, U'J'},
        {"A&&B", "A&B", -1, 0},
        {"&&&x", "&x", 1, U'X'},
        {"end&", "end&", -1, 0},
        {"no key", "no key", -1, 0},
        {"&a &b", "a b", 0, U'A'},
    };
    for (const auto& c : cases) {
        const AccessCaption parsed = parseAccessKey(c.caption);
        EXPECT_EQ(encodeUtf8(parsed.text), c.shown) << c.caption;
        EXPECT_EQ(parsed.keyIndex, c.keyIndex) << c.caption;
        EXPECT_EQ(parsed.key, c.key) << c.caption;
    }
}

TEST(CaptionLayout, DrawCaptionFillsAlignedLinesAndHighlightsTheKeyWhereItLands) {
    Screen screen;
    const std::uint8_t text = attribute(8, 11), key = attribute(8, 15);
    drawCaption(screen, {2, 10, 2, 8}, "ab &cdef gh", Align::Center, text, key);
    // "ab cdef " wraps before "gh": 8 cells, then "gh" centred at 3.
    EXPECT_EQ(screen.rowText(2, 10, 8), "ab cdef ");
    EXPECT_EQ(screen.rowText(3, 10, 8), "   gh   ");
    // The key is character 3 of the shown text, so it lands in column 10 + 3. The g below it is in
    // the same column but belongs to the line that starts at index 8, so it keeps the plain
    // attribute.
    EXPECT_EQ(screen.at(2, 13).attr, key);
    EXPECT_EQ(screen.at(2, 12).attr, text);
    EXPECT_EQ(screen.at(3, 13).attr, text);
}

using testing_support::cells;

TEST(CaptionLayout, DrawCaptionAlignsAndHighlightsByDisplayWidth) {
    const std::uint8_t text = attribute(8, 11), key = attribute(8, 15);
    // In the rows "_" is the second cell of a wide character. In the last case four wide
    // characters are cut away, but line starts count them: "ok" starts at index 9, the key's own
    // index, and is centred at (8 - 2) / 2 = 3. In the case before it, c would need a third row,
    // so nothing is highlighted.
    const struct {
        const char* caption;
        Align align;
        std::vector<std::string> rows;  // the 8 cells of each of the two rows
        int keyCol;                     // where the key is highlighted, -1: nowhere
    } cases[] = {
        {"张&伟", Align::Left, {"张_伟_    ", "        "}, 2},
        {"张&伟", Align::Center, {"  张_伟_  ", "        "}, 4},
        {"张&伟", Align::Right, {"    张_伟_", "        "}, 6},
        {"e\u0301&x", Align::Right, {"      e\u0301x", "        "}, 7},
        {"&e\u0301张", Align::Left, {"e\u0301张_     ", "        "}, 0},
        {"ab a张伟东西 &c", Align::Left, {"ab      ", "a张_伟_东_ "}, -1},
        {"一二三四五六七八 &ok", Align::Center, {"一_二_三_四_", "   ok   "}, 3},
    };
    for (const auto& c : cases) {
        Screen screen;
        drawCaption(screen, {2, 10, 2, 8}, c.caption, c.align, text, key);
        EXPECT_EQ(cells(screen, 2, 10, 8), c.rows[0]) << c.caption;
        EXPECT_EQ(cells(screen, 3, 10, 8), c.rows[1]) << c.caption;
        int highlighted = -1;
        for (int row = 2; row <= 3; ++row)
            for (int col = 0; col < 8; ++col)
                if (screen.at(row, 10 + col).attr == key && highlighted < 0) highlighted = col;
        EXPECT_EQ(highlighted, c.keyCol) << c.caption;
    }
}

TEST(ListItems, AreCutWholeAtTheRightBorder) {
    const ControlDesign design{
        .name = "List_Names", .kind = ControlKind::ListBox, .width = 8, .bg = 0, .fg = 9};
    ListControl list(design, Rect{0, 0, 6, 8});
    // Four items fill the four rows inside the box, so no mark replaces the right border. Each has
    // six cells: the first item loses its fourth character, the second fits exactly.
    list.itemList()->setItems({"张伟东西", "ab张伟", "e\u0301t\u0301e\u0301", "МОСКВА.SAV"});
    Screen screen;
    list.draw(screen, DrawState{});
    EXPECT_EQ(cells(screen, 1, 0, 8), "│张_伟_东_│");
    EXPECT_EQ(cells(screen, 2, 0, 8), "│ab张_伟_│");
    EXPECT_EQ(cells(screen, 3, 0, 8), "│e\u0301t\u0301e\u0301   │");
    EXPECT_EQ(cells(screen, 4, 0, 8), "│МОСКВА│");
    // A wide character one cell too wide for the rest of the row: a blank.
    list.itemList()->setItems({"abcde张"});
    // The last cell inside the border held the second half of 东 in the earlier drawing, so the
    // blank has to be written over it.
    list.draw(screen, DrawState{});
    EXPECT_EQ(cells(screen, 1, 0, 8), "│abcde │");
}

TEST(Buttons, CentreTheirCaptionByDisplayWidthAndCutItWhole) {
    // The caption is centred by the width that is shown: 4 cells of 6 start at 1, and the key
    // follows at 1 + 2 = 3. "a一二三" needs 7 cells, so 三 is left out whole and one blank remains.
    const struct {
        const char* caption;
        const char* middle;  // the six cells inside the border
        int keyCol;          // of the highlighted key among them, -1: none
    } cases[] = {
        {"张&伟", " 张_伟_ ", 3},
        {"&e\u0301张", " e\u0301张_  ", 1},
        {"一二&三四", "一_二_三_", 4},
        {"a一二&三", "a一_二_ ", -1},  // its key cut away with the rest
    };
    for (const auto& c : cases) {
        const ControlDesign design{.name = "Btn_Go", .kind = ControlKind::CommandButton, .bg = 8};
        ButtonControl button(design, Rect{0, 0, 3, 8});
        button.setCaption(c.caption);
        Screen screen;
        button.draw(screen, DrawState{});
        EXPECT_EQ(cells(screen, 1, 1, 6), c.middle) << c.caption;
        int keyCol = -1;
        for (int col = 5; col >= 0; --col)
            if (foreground(screen.at(1, 1 + col).attr) == 14) keyCol = col;
        EXPECT_EQ(keyCol, c.keyCol) << c.caption;
    }
}

TEST(BoxText, WrapsByDisplayWidth) {
    // Unlike layoutCaption, wrapText carries the rest of a long word on to the next line. It takes
    // at least one character for a line; without that, 张 at width 1 would never be passed.
    const struct {
        std::u32string text;
        int width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {U"张伟 москва", 6, {U"张伟", U"москва"}},
        {U"张伟东西", 5, {U"张伟", U"东西"}},
        {U"e\u0301e\u0301 ab", 2, {U"e\u0301e\u0301", U"ab"}},
        {U"张", 1, {U"张"}},  // alone wider than the width: shown, not lost
        {U"a张b", 2, {U"a", U"张", U"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapText(c.text, c.width), c.lines) << encodeUtf8(c.text);
}

TEST(BoxText, WrapsAtBlanksAndBreaksLongWords) {
    EXPECT_EQ(wrapText(U"one two three", 7), (std::vector<std::u32string>{U"one two", U"three"}));
    EXPECT_EQ(wrapText(U"abcdefghij", 4), (std::vector<std::u32string>{U"abcd", U"efgh", U"ij"}));
    EXPECT_EQ(wrapText(U"a\r\nb", 10), (std::vector<std::u32string>{U"a", U"b"}));
    EXPECT_EQ(wrapText(U"", 10), (std::vector<std::u32string>{U""}));
    // An empty line is one empty line; blanks where a line breaks add none.
    EXPECT_EQ(wrapText(U"a\r\n\r\nb", 10), (std::vector<std::u32string>{U"a", U"", U"b"}));
    EXPECT_EQ(wrapText(U"aaaa     ", 4), (std::vector<std::u32string>{U"aaaa"}));
    // The blank at index 3 does not fit. The cut goes back over the run of blanks to 2, and the
    // next line starts after the run, at c.
    EXPECT_EQ(wrapText(U"ab   cd", 3), (std::vector<std::u32string>{U"ab", U"cd"}));
}

}  // namespace
}  // namespace platform
