// The line being edited in the input box's field and the combo box's field.
#include "platform/forms/line_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/boxes.h"
#include "platform/forms/controls.h"
#include "platform/text/text.h"
#include "tests/support/key_presses.h"
#include "tests/support/repeated.h"

namespace platform {
namespace {

using testing_support::ch;
using testing_support::key;

// A line made from start, given the keys: the result of the last key, then the
// line as it stands.
struct EditCase {
    const char* name;
    std::u32string start;
    bool selected;
    // Includes one cell for the insertion point after the text, so a width of 10 has room for nine
    // narrow characters before it.
    int width;
    std::vector<KeyPress> keys;
    // With no keys this is NotAnEdit, the value check starts from; such cases test only what the
    // constructor made of start.
    EditResult lastResult;
    std::u32string text;
    // Counted in code points, not cells: after e and U+0301 it is 2, while cursorCell is 1.
    size_t cursor;
    bool selectedAfter;
    // Runs to the end of the text and is not cut at the width: at width 3 a case expects c with
    // its mark and then "def", although the last letters do not fit.
    std::u32string shown;  // from the first character shown
    int cursorCell;
};

// The constructor puts the insertion point at the end of start, so cases that work at the
// beginning send Home first. Only the last key's result is compared; what earlier keys did shows
// in the state of the line.
void check(const EditCase& t) {
    SCOPED_TRACE(t.name);
    LineEdit line(t.start, t.width, t.selected);
    EditResult last = EditResult::NotAnEdit;
    for (const KeyPress& key : t.keys)
        last = line.onKey(key);
    EXPECT_EQ(last, t.lastResult);
    // Compared as UTF-8 so that a mismatch is printed as readable text.
    EXPECT_EQ(encodeUtf8(line.text()), encodeUtf8(t.text));
    EXPECT_EQ(line.cursor(), t.cursor);
    EXPECT_EQ(line.selected(), t.selectedAfter);
    EXPECT_EQ(encodeUtf8(line.shownText()), encodeUtf8(t.shown));
    EXPECT_EQ(line.cursorCell(), t.cursorCell);
}

// Each key is tried on a selected text and at the ends of a plain one. Typing "a" over a selected
// "a" leaves the size at 1, so onKey can report the change only because it remembers that a
// selection was replaced; comparing sizes alone would give TextSame.
TEST(LineEdit, KeysOnTheSelectedDefaultAndOnPlainText) {
    // Exactly as long as the limit: one more character is dropped, and Backspace makes room for
    // one. At width 10 the line then shows nine characters and the insertion point in cell 9.
    const std::u32string full(LineEdit::Limit, U'x');
    // clang-format off
    const EditCase cases[] = {
        {"typing replaces the selected default",
         U"MYGAME", true, 10, {ch(U'a')}, EditResult::TextChanged,
         U"a", 1, false, U"a", 1},
        {"a character like the selection still replaces it",
         U"a", true, 10, {ch(U'a')}, EditResult::TextChanged,
         U"a", 1, false, U"a", 1},
        {"Backspace clears the selection",
         U"MYGAME", true, 10, {key(Key::Backspace)}, EditResult::TextChanged,
         U"", 0, false, U"", 0},
        {"Delete clears the selection",
         U"MYGAME", true, 10, {key(Key::Delete)}, EditResult::TextChanged,
         U"", 0, false, U"", 0},
        {"Left leaves the selection at its start",
         U"MYGAME", true, 10, {key(Key::Left)}, EditResult::TextSame,
         U"MYGAME", 0, false, U"MYGAME", 0},
        {"Right leaves the selection at its end",
         U"MYGAME", true, 10, {key(Key::Right)}, EditResult::TextSame,
         U"MYGAME", 6, false, U"MYGAME", 6},
        {"Home ends the selection",
         U"MYGAME", true, 10, {key(Key::Home)}, EditResult::TextSame,
         U"MYGAME", 0, false, U"MYGAME", 0},
        {"a key that is no edit keeps the selection",
         U"MYGAME", true, 10, {key(Key::Enter)}, EditResult::NotAnEdit,
         U"MYGAME", 6, true, U"MYGAME", 6},
        {"typing inserts at the insertion point",
         U"ac", false, 10, {key(Key::Left), ch(U'b')}, EditResult::TextChanged,
         U"abc", 2, false, U"abc", 2},
        {"Backspace at the start changes nothing",
         U"ab", false, 10, {key(Key::Home), key(Key::Backspace)}, EditResult::TextSame,
         U"ab", 0, false, U"ab", 0},
        {"Delete at the end changes nothing",
         U"ab", false, 10, {key(Key::Delete)}, EditResult::TextSame,
         U"ab", 2, false, U"ab", 2},
        {"Delete takes the character after the insertion point",
         U"abc", false, 10, {key(Key::Home), key(Key::Delete)}, EditResult::TextChanged,
         U"bc", 0, false, U"bc", 0},
        {"accented letters are one character each",
         U"\u00e9t\u00e9", false, 10, {key(Key::Backspace), key(Key::Left), ch(U'\u00e0')}, EditResult::TextChanged,
         U"\u00e9\u00e0t", 2, false, U"\u00e9\u00e0t", 2},
        {"a character beyond the limit is dropped",
         full, false, 10, {ch(U'y')}, EditResult::TextSame,
         full, LineEdit::Limit, false, U"xxxxxxxxx", 9},
        {"a full field still takes a character after Backspace",
         full, false, 10, {key(Key::Backspace), ch(U'y')}, EditResult::TextChanged,
         full.substr(1) + U"y", LineEdit::Limit, false, U"xxxxxxxxy", 9},
        {"a longer text is cut at the limit",
         full + U"yyy", true, 10, {}, EditResult::NotAnEdit,
         full, LineEdit::Limit, true, U"xxxxxxxxx", 9},
    };
    // clang-format on
    for (const EditCase& t : cases)
        check(t);
}

// The scroll depends on where the view stood before. After "abcdef" at width 5 it stands at 2;
// Backspace leaves "cde" in view although "b" would now fit too, because scrollToCursor walks back
// from the insertion point and stops at the old scroll. Moving left changes the scroll only once
// the insertion point passes it.
TEST(LineEdit, ScrollsOnlyAsFarAsTheInsertionPointNeeds) {
    // Five cells: four characters and the insertion point after them.
    // clang-format off
    const EditCase cases[] = {
        {"typing past the width scrolls",
         U"", false, 5, {ch(U'a'), ch(U'b'), ch(U'c'), ch(U'd'), ch(U'e'), ch(U'f')}, EditResult::TextChanged,
         U"abcdef", 6, false, U"cdef", 4},
        {"moving left inside the view does not scroll",
         U"abcdef", false, 5, {key(Key::Left), key(Key::Left), key(Key::Left)}, EditResult::TextSame,
         U"abcdef", 3, false, U"cdef", 1},
        {"moving left past the view scrolls back one",
         U"abcdef", false, 5, {key(Key::Left), key(Key::Left), key(Key::Left), key(Key::Left), key(Key::Left)}, EditResult::TextSame,
         U"abcdef", 1, false, U"bcdef", 0},
        {"Home shows the start, End the end",
         U"abcdefgh", false, 5, {key(Key::Home), key(Key::End)}, EditResult::TextSame,
         U"abcdefgh", 8, false, U"efgh", 4},
        {"Backspace at the end keeps the view",
         U"abcdef", false, 5, {key(Key::Backspace)}, EditResult::TextChanged,
         U"abcde", 5, false, U"cde", 3},
        {"a field of no width shows from the insertion point",
         U"abc", false, 0, {key(Key::Left)}, EditResult::TextSame,
         U"abc", 2, false, U"c", 0},
    };
    // clang-format on
    for (const EditCase& t : cases)
        check(t);
}

// Marks take no cell but do count as code points. In the left-edge case three Left keys put both
// insertion point and scroll at 3, before "d". The mark goes in at 3 and joins "c", so the scroll
// would start on a mark; scrollToCursor moves it back to 2, and the insertion point, now 4, stands
// in cell 1.
TEST(LineEdit, AWideCharacterOrOneWithMarksIsEditedWhole) {
    // clang-format off
    const EditCase cases[] = {
        {"a mark typed joins the character before it",
         U"MYGAME", true, 10, {ch(U'e'), ch(U'\u0301')}, EditResult::TextChanged,
         U"e\u0301", 2, false, U"e\u0301", 1},
        {"a mark at the start, with nothing to join, is a character of one cell",
         U"\u0301a", false, 10, {key(Key::Home), key(Key::Right)}, EditResult::TextSame,
         U"\u0301a", 1, false, U"\u0301a", 1},
        {"a character typed before that mark takes it",
         U"\u0301a", false, 10, {key(Key::Home), ch(U'e')}, EditResult::TextChanged,
         U"e\u0301a", 2, false, U"e\u0301a", 1},
        {"Delete erases a character with all its marks",
         U"e\u0301\u0302a", false, 10, {key(Key::Home), key(Key::Delete)}, EditResult::TextChanged,
         U"a", 0, false, U"a", 0},
        {"marks take no cell, so the line scrolls to the character they follow",
         U"ae\u0301b", false, 3, {}, EditResult::NotAnEdit,
         U"ae\u0301b", 4, false, U"e\u0301b", 2},
        {"a mark typed at the left edge brings its character into view",
         U"abcdef", false, 3, {key(Key::Left), key(Key::Left), key(Key::Left), ch(U'\u0301')}, EditResult::TextChanged,
         U"abc\u0301def", 4, false, U"c\u0301def", 1},
        {"a wide character that does not fit before the insertion point is not shown by its mark",
         U"a\u5f20\u0301", false, 2, {}, EditResult::NotAnEdit,
         U"a\u5f20\u0301", 3, false, U"", 0},
        {"a character beyond the limit leaves a full field as it was",
         std::u32string(LineEdit::Limit - 1, U'x') + U"\u5f20", false, 10, {ch(U'y')}, EditResult::TextSame,
         std::u32string(LineEdit::Limit - 1, U'x') + U"\u5f20", LineEdit::Limit, false, U"xxxxxxx\u5f20", 9},
    };
    // clang-format on
    for (const EditCase& t : cases)
        check(t);
}

// The input box's field, drawn: the cells it shows and where the terminal's
// cursor stands, both counted from the field's left edge.
struct FieldOrigin {
    // Both are screen coordinates; the tests add a cell offset to col to click, and subtract col
    // to compare cursor positions.
    int row;
    int col;
};

// The tests rely on the field standing in the same place whatever its text, since fieldOrigin
// measures it on an empty one. The default text starts out selected.
ModalBox inputBox(const std::string& field) {
    return ModalBox("Save game as:", "Save Game", {"OK", "Cancel"}, true, field);
}

// In an empty field the insertion point is in cell 0, so the cursor drawn there marks the field's
// left edge. The tests need no copy of the box's layout this way.
FieldOrigin fieldOrigin() {
    Screen screen;
    inputBox("").draw(screen);
    return {screen.cursorRow(), screen.cursorCol()};
}

// Pads an expected row to the field's 60 cells. The count must allow two cells for each wide
// character: "张伟" takes four, so 56 blanks follow.
std::string blanks(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}
std::string xs(int n) {
    return std::string(static_cast<size_t>(n), 'x');
}
using testing_support::repeated;

// Most cases begin with Home or End to drop the selection, as otherwise Backspace or a typed
// character would take the whole default. At the right edge, 59 x leave one cell, too few for 张,
// so it stays blank. After End the insertion point, y and 张 take four cells, which leaves room for
// 56 x.
TEST(InputBoxField, WideTextAndMarksOnTheScreen) {
    constexpr int FieldWidth = 60;
    const std::string wideAtTheEdge = xs(59) + "张y";  // 张 takes the field's cells 59 and 60
    struct Case {
        const char* name;
        std::string field;
        std::vector<KeyPress> keys;
        std::string shown;  // the field's 60 cells, a wide character once
        int cursorCol;
        // The whole text, including what is scrolled out of view or cut at the edge.
        std::string answer;
    };
    const Case cases[] = {
        {"a wide default: the cursor after its two cells",
         "张伟",
         {},
         "张伟" + blanks(56),
         4,
         "张伟"},
        {"Backspace erases the wide character whole",
         "张伟",
         {key(Key::End), key(Key::Backspace)},
         "张" + blanks(58),
         2,
         "张"},
        {"Left steps over a wide character",
         "a张b",
         {key(Key::End), key(Key::Left), key(Key::Left), ch(U'X')},
         "aX张b" + blanks(55),
         2,
         "aX张b"},
        {"Left and Right step over e with its mark",
         "ae\u0301b",
         {key(Key::End), key(Key::Left), key(Key::Left), key(Key::Right), ch(U'X')},
         "ae\u0301Xb" + blanks(56),
         3,
         "ae\u0301Xb"},
        {"Backspace erases e with its mark",
         "ae\u0301",
         {key(Key::End), key(Key::Backspace)},
         "a" + blanks(59),
         1,
         "a"},
        {"Delete erases e with its mark",
         "e\u0301a",
         {key(Key::Home), key(Key::Delete)},
         "a" + blanks(59),
         0,
         "a"},
        {"e and U+0301 typed are one cell",
         "MYGAME",
         {ch(U'e'), ch(U'\u0301')},
         "e\u0301" + blanks(59),
         1,
         "e\u0301"},
        {"a wide character across the right edge is cut whole",
         wideAtTheEdge,
         {key(Key::Home)},
         xs(59) + " ",
         0,
         wideAtTheEdge},
        {"the insertion point after wide text stays in view",
         wideAtTheEdge,
         {key(Key::End)},
         xs(56) + "张y ",
         59,
         wideAtTheEdge},
        {"wide text scrolls by whole characters",
         repeated("张", 30),
         {key(Key::End)},
         repeated("张", 29) + "  ",
         58,
         repeated("张", 30)},
    };
    // Measured once and used for every case's box.
    const FieldOrigin origin = fieldOrigin();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ModalBox box = inputBox(t.field);
        for (const KeyPress& key : t.keys)
            box.onKey(key);
        // A new screen for each case, so no cell drawn for the one before can remain.
        Screen screen;
        box.draw(screen);
        EXPECT_EQ(screen.rowText(origin.row, origin.col, FieldWidth), t.shown);
        // The cell just right of the field must stay blank; the second half of a wide character
        // drawn across the edge would land here.
        EXPECT_EQ(screen.at(origin.row, origin.col + FieldWidth).ch, U' ') << "beyond the field";
        EXPECT_EQ(screen.cursorRow(), origin.row);
        EXPECT_EQ(screen.cursorCol() - origin.col, t.cursorCol);
        EXPECT_EQ(box.view().field, t.answer);
    }
}

// clickAt adds up cells from the first character shown and stops at the one whose cells pass the
// click. In "a张b" a click on cell 2 passes "a" (1 cell) and stops at 张 (3 cells), so the insertion
// point goes to column 1, just as for cell 1.
TEST(InputBoxField, AClickOnEitherHalfOfAWideCharacterGoesBeforeIt) {
    struct Case {
        const char* name;
        std::string field;
        int cell;  // from the field's left edge
        int cursorCol;
        std::string answer;  // after typing X there
    };
    const Case cases[] = {
        {"its first half", "a张b", 1, 1, "aX张b"},
        {"its second half", "a张b", 2, 1, "aX张b"},
        {"the character after it", "a张b", 3, 3, "a张Xb"},
        {"beyond the text", "a张b", 10, 4, "a张bX"},
        {"e with its mark", "e\u0301b", 0, 0, "Xe\u0301b"},
        // Scrolled to the end, the field shows 56 x, then 张 in its cells 56 and 57.
        {"the second half in a scrolled field", xs(59) + "张y", 57, 56, xs(59) + "X张y"},
    };
    const FieldOrigin origin = fieldOrigin();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ModalBox box = inputBox(t.field);
        // The box takes a position on the screen, so the field's origin is added to the cell.
        box.onClick({origin.row, origin.col + t.cell});
        Screen screen;
        box.draw(screen);
        EXPECT_EQ(screen.cursorCol() - origin.col, t.cursorCol);
        // Typed only after the cursor column is checked, as it moves the cursor. It shows where
        // the insertion point is in the text, and that the click ended the selection: otherwise X
        // would replace the whole default.
        box.onKey(ch(U'X'));
        EXPECT_EQ(box.view().field, t.answer);
    }
}

TEST(LineEdit, ClicksAndANewTextPlaceTheInsertionPoint) {
    LineEdit line(U"abcdefgh", 5, true);  // shows "efgh"
    // The scroll is 4, so "e" is in cell 0 and "f" in cell 1; the insertion point goes before "f",
    // at 5.
    line.clickAt(1);
    EXPECT_EQ(line.cursor(), 5u);
    EXPECT_FALSE(line.selected());
    line.clickAt(4);  // beyond the text: its end
    EXPECT_EQ(line.cursor(), 8u);
    EXPECT_EQ(encodeUtf8(line.shownText()), "efgh");

    line.setText(U"abc");  // shorter: the insertion point at its end, scrolled back
    EXPECT_EQ(line.cursor(), 3u);
    // The scroll stood at 4, beyond the three characters of the new text. It comes back only to
    // the insertion point at 3, so nothing is shown; left at 4 it would make shownText's substr
    // throw.
    EXPECT_EQ(encodeUtf8(line.shownText()), "");
    line.onKey(key(Key::Home));
    // As long as the old text, so the insertion point that Home put at 0 is kept.
    line.setText(U"xyz");  // the insertion point stays
    EXPECT_EQ(line.cursor(), 0u);
    line.moveToEnd();
    EXPECT_EQ(line.cursor(), 3u);
}

// The combo box's field is such a line, and its caption is the field's text.
constexpr ControlDesign ComboDesign{1, "Combo_Test", ControlKind::ComboBox, 0, 0, 1, 11, 0, 15,
                                    0, "Choose",     {.tabStop = true}};

TEST(ComboField, FollowsACaptionSetFromOutsideAndStopsAtTheLimit) {
    ComboControl combo(ComboDesign, {0, 0, 1, 11});
    // A handler sets the caption: the field shows it, and the next key edits it.
    combo.setCaption("abc");
    Screen screen;
    combo.draw(screen, {true, true, true});
    // Ten of the control's eleven cells are read: the last one holds the drop button.
    EXPECT_EQ(screen.rowText(0, 0, 10), "abc       ");
    EXPECT_EQ(screen.cursorCol(), 3);
    combo.onKey(key(Key::Backspace));
    // One letter gone, not all three: a caption set from outside is not selected.
    EXPECT_EQ(combo.caption(), "ab");

    // Goes past the limit on purpose: "ab" leaves room for 1022 characters, and the last 12 of
    // these 1034 are dropped.
    for (size_t i = 0; i < LineEdit::Limit + 10; ++i)
        combo.onKey(ch(U'\u00e9'));
    // Decoded first because the limit counts code points, while é takes two bytes in the UTF-8
    // caption.
    EXPECT_EQ(decodeUtf8(combo.caption()).size(), LineEdit::Limit);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Pieces of pastes, one after the other, into a line: the text it then holds.
TEST(LineEdit, APasteIsTypedUpToItsFirstLineEndWithoutControls) {
    struct Case {
        const char* name;
        std::u32string start;
        bool selected;
        // The flag in each piece says whether it continues the paste before it. "two" after
        // "one\n" is dropped when continued, since the stop at the line end still holds; a piece
        // that starts a new paste clears the stop and is typed.
        std::vector<Paste> pieces;
        std::u32string text;
    };
    const std::u32string limit(LineEdit::Limit, U'x');
    const Case cases[] = {
        {"replaces the selected default", U"Tux", true, {{U"Dan", false}}, U"Dan"},
        {"inserts at the insertion point", U"ab", false, {{U"cd", false}}, U"abcd"},
        {"stops at a line end", U"", false, {{U"one\r\ntwo", false}}, U"one"},
        {"and the rest of that paste", U"", false, {{U"one\n", false}, {U"two", true}}, U"one"},
        {"a new paste types again", U"", false, {{U"a\nb", false}, {U"c", false}}, U"ac"},
        {"tab and escape are dropped", U"", false, {{U"a\tb\x1B[Ac\x7F", false}}, U"ab[Ac"},
        {"accents join their letter", U"", false, {{U"e\u0301t\u00E9", false}}, U"e\u0301t\u00E9"},
        {"no more than the limit",
         U"",
         false,
         {{std::u32string(60000, U'x'), false}, {std::u32string(40000, U'y'), true}},
         limit},
    };
    for (const Case& c : cases) {
        // One line takes all the pieces of a case, because the stop at a line end is kept in the
        // line between calls. The width does not matter here, as the scroll is not checked.
        LineEdit line(c.start, 20, c.selected);
        for (const Paste& piece : c.pieces)
            line.paste(piece);
        EXPECT_EQ(encodeUtf8(line.text()), encodeUtf8(c.text)) << c.name;
        // Each line starts with its insertion point at the end, and pasted characters are typed
        // there, so it must still be at the end, even when the limit dropped the rest.
        EXPECT_EQ(line.cursor(), line.text().size()) << c.name;
    }
}

}  // namespace
}  // namespace platform
