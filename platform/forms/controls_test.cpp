// The edit field control: the line editor (line_edit.h) as a control with the
// focus, a selection that typing replaces, and a sideways scroll, drawn as a
// picture of its cells and colours.
#include "platform/forms/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/key_presses.h"
#include "tests/support/repeated.h"
#include "tests/support/screen_picture.h"

namespace platform {
namespace {

using testing_support::ch;
using testing_support::key;
using testing_support::pictureColours;
using testing_support::pictureText;
using testing_support::repeated;

// In row 2, column 5, one row high and ten cells wide. Since the left edge is not 0, a field
// column and a screen column differ by 5, so mixing them up makes the cursor checks fail.
constexpr Rect FieldRect{2, 5, 1, 10};

// The design keeps a view of the text, not a copy, so the string passed in must outlive both the
// design and the control made from it.
ControlDesign fieldDesign(std::string_view text, bool selected) {
    return {1,
            "Field_Name",
            ControlKind::EditField,
            FieldRect.top,
            FieldRect.left,
            1,
            10,
            1,
            15,
            0,
            text,
            {.tabStop = true, .selected = selected}};
}

// The field's cells in its colours (n) or selected (s).
std::string colours(const Screen& screen) {
    // Background comes first, then foreground: 1 and 15 are what fieldDesign sets, while 3 and 0
    // mark the selection and are not in the design.
    return pictureColours(screen, FieldRect, {{'n', attribute(1, 15)}, {'s', attribute(3, 0)}});
}

using Input = std::function<Reaction(EditFieldControl&)>;

Input keys(std::vector<KeyPress> presses) {
    // The presses are captured by value because the returned function runs after the argument is
    // gone.
    return [presses](EditFieldControl& field) {
        // An empty list of presses leaves this as the answer, which is what the cases that look at
        // the starting state expect.
        Reaction last = Reaction::Ignored;
        for (const KeyPress& k : presses)
            last = field.onKey(k);
        return last;
    };
}

TEST(EditField, EditsScrollsAndShowsItsText) {
    const std::string long300 = std::string(290, 'x') + "0123456789";
    // Nine narrow characters and a wide one take 11 cells, one more than the field has.
    const std::string wideAtTheEdge = std::string(9, 'x') + "张";
    KeyPress altC = ch(U'c');
    altC.alt = true;
    struct Case {
        const char* name;
        std::string text;
        bool selected;
        Input input;
        Reaction reaction;  // of the last input
        std::string shown;  // the field's ten cells, "_" the second half of a wide one
        std::string colours;
        int cursorCol;  // from the field's left edge
        std::string caption;
    };
    // The insertion point needs a cell in view too, so at the end of a long text nine cells are
    // left for characters. With 300 characters those are "123456789" and the cursor is in column
    // 9. Eight wide characters take 16 cells: five would fill all ten and leave the cursor no
    // room, so four are shown, in eight cells, with the cursor in column 8 and column 9 blank.
    const Case cases[] = {
        {"the text given, selected", "Tux", true, keys({}), Reaction::Ignored, "Tux       \n",
         "sssnnnnnnn\n", 3, "Tux"},
        {"typing replaces the selection", "Tux", true, keys({ch(U'Z')}), Reaction::Handled,
         "Z         \n", "nnnnnnnnnn\n", 1, "Z"},
        {"Backspace erases the selection", "Tux", true, keys({key(Key::Backspace)}),
         Reaction::Handled, "          \n", "nnnnnnnnnn\n", 0, ""},
        {"Left leaves the selection at its start", "Tux", true, keys({key(Key::Left)}),
         Reaction::Handled, "Tux       \n", "nnnnnnnnnn\n", 0, "Tux"},
        {"300 characters: the end in view", long300, false, keys({}), Reaction::Ignored,
         "123456789 \n", "nnnnnnnnnn\n", 9, long300},
        {"Home scrolls back to the start", long300, false, keys({key(Key::Home)}),
         Reaction::Handled, "xxxxxxxxxx\n", "nnnnnnnnnn\n", 0, long300},
        {"typing beyond 255 characters", std::string(255, 'x'), false, keys({ch(U'y')}),
         Reaction::Handled, "xxxxxxxxy \n", "nnnnnnnnnn\n", 9, std::string(255, 'x') + "y"},
        {"a wide character across the right edge is cut whole", wideAtTheEdge, false,
         keys({key(Key::Home)}), Reaction::Handled, "xxxxxxxxx \n", "nnnnnnnnnn\n", 0,
         wideAtTheEdge},
        {"End shows the wide character whole", wideAtTheEdge, false, keys({key(Key::End)}),
         Reaction::Handled, "xxxxxxx张_ \n", "nnnnnnnnnn\n", 9, wideAtTheEdge},
        {"wide text scrolls by whole characters", repeated("张", 8), false, keys({}),
         Reaction::Ignored, repeated("张_", 4) + "  \n", "nnnnnnnnnn\n", 8, repeated("张", 8)},
        {"Alt with a letter is the form's", "ab", false, keys({altC}), Reaction::Ignored,
         "ab        \n", "nnnnnnnnnn\n", 2, "ab"},
        {"Enter, Esc and Tab are the form's", "ab", true,
         keys({key(Key::Enter), key(Key::Esc), key(Key::Tab)}), Reaction::Ignored, "ab        \n",
         "ssnnnnnnnn\n", 2, "ab"},
        {"a paste goes in up to its first line end", "Tux", true,
         [](EditFieldControl& f) { return f.onPaste({U"ab\r\ncd"}); }, Reaction::Handled,
         "ab        \n", "nnnnnnnnnn\n", 2, "ab"},
        {"a click places the insertion point and ends the selection", "abcdef", true,
         [](EditFieldControl& f) {
             // Clicks come in screen cells: column 7 of the screen is column 2 of the field,
             // between "b" and "c".
             return f.onClick({FieldRect.top, FieldRect.left + 2});
         },
         Reaction::Handled, "abcdef    \n", "nnnnnnnnnn\n", 2, "abcdef"},
        {"the wheel is not the field's", "abcdef", true,
         [](EditFieldControl& f) {
             // The same cell as in the case above with another button; the selection and the
             // insertion point at 6 must both survive.
             return f.onClick({FieldRect.top, FieldRect.left + 2, MouseButton::WheelUp});
         },
         Reaction::Ignored, "abcdef    \n", "ssssssnnnn\n", 6, "abcdef"},
        {"a caption set from outside is the new text", "abcdef", true,
         [](EditFieldControl& f) {
             // setCaption gives no reaction, so the case supplies one itself; the proof is in the
             // colours and the cursor, which show the selection gone and the insertion point at
             // the new end.
             f.setCaption("xy");
             return Reaction::Ignored;
         },
         Reaction::Ignored, "xy        \n", "nnnnnnnnnn\n", 2, "xy"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The control refers to its design rather than copying it, so the design is a named local
        // declared before the field.
        const ControlDesign design = fieldDesign(t.text, t.selected);
        EditFieldControl field(design, FieldRect);
        EXPECT_EQ(t.input(field), t.reaction);
        Screen screen;
        field.draw(screen, {true, true, true});
        EXPECT_EQ(pictureText(screen, FieldRect), t.shown);
        EXPECT_EQ(colours(screen), t.colours);
        // An assertion, because a cursor position means nothing while the cursor is hidden; a
        // failure here also ends the cases that follow.
        ASSERT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.cursorRow(), FieldRect.top);
        EXPECT_EQ(screen.cursorCol() - FieldRect.left, t.cursorCol);
        // The runtime can ask for this cell without drawing, so it has to agree with where draw
        // put the cursor.
        EXPECT_EQ(field.focusCell(), (CellPos{screen.cursorRow(), screen.cursorCol()}));
        EXPECT_EQ(field.caption(), t.caption);
    }
}

// The cursor shows in the field only while it has the focus and nothing lies
// over its form; it rests at the insertion point all the same.
TEST(EditField, ShowsTheCursorOnlyWithTheFocus) {
    struct Case {
        const char* name;
        DrawState state;
        bool shown;
    };
    const Case cases[] = {
        {"focused, taking input", {true, true, true}, true},
        {"focused under a box or a menu", {true, true, false}, false},
        {"not focused", {false, true, false}, false},
    };
    const ControlDesign design = fieldDesign("abc", false);
    // Being const, the field cannot be changed by a case through its drawing, so one serves all
    // three.
    const EditFieldControl field(design, FieldRect);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A new screen for each case, so that a cursor shown by an earlier one cannot count here.
        Screen screen;
        field.draw(screen, t.state);
        EXPECT_EQ(screen.cursorVisible(), t.shown);
        // Three characters from column 5 put the insertion point in column 8, whether or not the
        // cursor shows.
        EXPECT_EQ(field.focusCell(), (CellPos{FieldRect.top, FieldRect.left + 3}));
    }
}

}  // namespace
}  // namespace platform
