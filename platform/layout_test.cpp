/*
 * Checks caption layout, alignment, access keys, drawing and box text wrapping by comparing
 * results with literal expected values. Tables of cases drive the first three tests, and the
 * case's name or input is streamed into the failure message. The drawing test runs the whole path
 * from caption to Screen cells. Box text is tested apart, because wrapText drops the blanks at a
 * break where layoutCaption keeps them.
 */
#include "platform/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// Returns only the text of each laid-out line, as UTF-8 so that cases can be plain literals.
// CaptionLine::start is dropped here; the drawing test depends on it instead.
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

// Width counts decoded characters, not bytes. In "a b cd e" at width 5 the line fills up as "a b
// c"; the last blank is at index 3, so the line is cut to "a b " and the next one starts at index
// 4 with "cd e".
TEST(CaptionLayout, LineEndsWrappingCuttingAndClipping) {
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
        {"the activity hint fits its box",
         "Use \"Game -> New...\" to start a new game!",
         72,
         3,
         {"Use \"Game -> New...\" to start a new game!"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.text, c.width, c.height), c.expected) << c.name;
}

// An odd remainder leaves the extra cell on the right, since the division rounds down: 4 in 9
// gives 5 / 2 = 2.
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

// Only the first marked character becomes the key, but later markers are removed as well. In
// "&&&x" the first pair yields a literal ampersand at index 0, so the key X lands at index 1. An
// ampersand at the very end has nothing to mark and stays in the text.
TEST(CaptionLayout, AccessKeys) {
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
    // The rectangle is given as top, left, height, width. The key has index 3 in the text without
    // its marker, so it lands at column 10 + 3 = 13 of the first row.
    drawCaption(screen, {2, 10, 2, 8}, "ab &cdef gh", Align::Center, text, key);
    // "ab cdef " wraps before "gh": 8 cells, then "gh" centred at 3.
    EXPECT_EQ(screen.rowText(2, 10, 8), "ab cdef ");
    EXPECT_EQ(screen.rowText(3, 10, 8), "   gh   ");
    EXPECT_EQ(screen.at(2, 13).attr, key);
    EXPECT_EQ(screen.at(2, 12).attr, text);
    // Column 13 again, one row down: the second line starts at text index 8, past the key, so its
    // "g" must keep the plain attribute.
    EXPECT_EQ(screen.at(3, 13).attr, text);
}

TEST(BoxText, WrapsAtBlanksAndBreaksLongWords) {
    // The blank at index 7, just past the full width, still counts as a break, so "one two" fits
    // whole.
    EXPECT_EQ(wrapText(U"one two three", 7), (std::vector<std::u32string>{U"one two", U"three"}));
    EXPECT_EQ(wrapText(U"abcdefghij", 4), (std::vector<std::u32string>{U"abcd", U"efgh", U"ij"}));
    EXPECT_EQ(wrapText(U"a\r\nb", 10), (std::vector<std::u32string>{U"a", U"b"}));
    EXPECT_EQ(wrapText(U"", 10), (std::vector<std::u32string>{U""}));
    // An empty line is one empty line; blanks where a line breaks add none.
    EXPECT_EQ(wrapText(U"a\r\n\r\nb", 10), (std::vector<std::u32string>{U"a", U"", U"b"}));
    EXPECT_EQ(wrapText(U"aaaa     ", 4), (std::vector<std::u32string>{U"aaaa"}));
    // The break is found at index 3, then moves back over the run of blanks to 2, and the next
    // line starts at index 5.
    EXPECT_EQ(wrapText(U"ab   cd", 3), (std::vector<std::u32string>{U"ab", U"cd"}));
}

}  // namespace
}  // namespace platform
