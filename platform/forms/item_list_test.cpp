// The items of a list box and of a combo box's drop-down list.
#include "platform/forms/item_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_presses.h"

namespace platform {
namespace {

using testing_support::ch;
using testing_support::key;

// Four rows shown; PageUp and PageDown move three.
ItemList tenItems() {
    ItemList list(4, false);
    list.setItems(
        {"apple", "Banana", "berry", "cherry", "\u00e9clair", "fig", "grape", "kiwi", "", "lemon"});
    return list;
}

// A moved of -1 means the key selects nothing. A key that can go no further gives the item it
// stays on instead, such as 9 for Down from the last.
struct MoveCase {
    const char* name;
    int selected;  // before the key; -1 for none
    KeyPress key;
    int moved;
};

TEST(ItemList, KeysAndLettersSelect) {
    // A page is 4 - 1 = 3 rows: PageDown from 1 gives 4, from 8 it would give 11 and is held to 9,
    // and PageUp from 2 would give -1 and is held to 0. From berry at 2 the letter b runs past
    // lemon and round to Banana at 1.
    const MoveCase cases[] = {
        {"Down with none selected takes the first", -1, key(Key::Down), 0},
        {"Up with none selected takes the first", -1, key(Key::Up), 0},
        {"PageDown with none selected takes the first", -1, key(Key::PageDown), 0},
        {"Down moves one", 2, key(Key::Down), 3},
        {"Down stops at the last", 9, key(Key::Down), 9},
        {"Up stops at the first", 0, key(Key::Up), 0},
        {"PageDown moves a page less one row", 1, key(Key::PageDown), 4},
        {"PageDown stops at the last", 8, key(Key::PageDown), 9},
        {"PageUp stops at the first", 2, key(Key::PageUp), 0},
        {"Home", 5, key(Key::Home), 0},
        {"End", 5, key(Key::End), 9},
        {"a letter with none selected finds the first item with it", -1, ch(U'b'), 1},
        {"a letter finds the next item after the selection, any case", 1, ch(U'B'), 2},
        {"a letter goes round to the first", 2, ch(U'b'), 1},
        {"the only item with the letter stays selected", 3, ch(U'c'), 3},
        {"an accented letter matches its upper case", -1, ch(U'\u00c9'), 4},
        {"a letter that starts no item selects nothing", 3, ch(U'z'), -1},
        {"an empty item starts with no letter", 0, ch(U' '), -1},
        {"a letter with Alt is no move", 0, {Key::Char, U'b', true}, -1},
        {"Enter is no move", 0, key(Key::Enter), -1},
    };
    for (const MoveCase& t : cases) {
        SCOPED_TRACE(t.name);
        ItemList list = tenItems();
        if (t.selected >= 0) list.select(t.selected);
        EXPECT_EQ(list.movedSelection(t.key), t.moved);
    }
    // Without items there is nothing to take: Down gives -1, not the 0 it gives when items exist
    // and none is selected.
    ItemList empty(4, false);
    EXPECT_EQ(empty.movedSelection(key(Key::Down)), -1);
}

// Items out of the order of their upper case (a list that is not sorted).
TEST(ItemList, LettersFindItemsOutOfOrder) {
    // The runs here are K (0), A (1), K (2) and B (3 and 4). K has two runs, so its search has to
    // go from one to the other and back, while b from 3 finds 4 inside the same run.
    const struct {
        int selected;
        char32_t letter;
        int moved;
    } cases[] = {
        {-1, U'k', 0}, {0, U'k', 2}, {2, U'K', 0},  {-1, U'a', 1},
        {1, U'b', 3},  {3, U'b', 4}, {4, U'b', 3}, {3, U'z', -1},
    };
    for (const auto& c : cases) {
        ItemList list(4, false);
        list.setItems({"kiwi", "apple", "Kale", "banana", "Berry"});
        if (c.selected >= 0) list.select(c.selected);
        EXPECT_EQ(list.movedSelection(ch(c.letter)), c.moved)
            << "from " << c.selected << ", " << static_cast<char>(c.letter);
    }
}

TEST(ItemList, LettersFollowItemsAddedAfterALetter) {
    ItemList list(4, false);
    list.add("one");
    // This letter builds the runs from "one" alone. If add or setItems left them marked as
    // current, the letters below would still be looked up in the old runs.
    EXPECT_EQ(list.movedSelection(ch(U't')), -1);
    list.add("two");
    EXPECT_EQ(list.movedSelection(ch(U't')), 1);
    list.setItems({"three"});
    EXPECT_EQ(list.movedSelection(ch(U't')), 0);
}

TEST(ItemList, SortedAddKeepsTheSelectedItemSelected) {
    ItemList list(4, true);
    for (const char* item : {"pear", "apple", "Cherry"})
        list.add(item);
    EXPECT_EQ(list.items(), (std::vector<std::string>{"apple", "Cherry", "pear"}));
    list.select(1);
    // banana goes in at 1 and pushes Cherry to 2, so the selected index has to move with it; zebra
    // goes in after Cherry and leaves the index alone.
    list.add("banana");
    EXPECT_EQ(list.selected(), 2);
    EXPECT_EQ(list.items()[2], "Cherry");
    list.add("zebra");
    EXPECT_EQ(list.selected(), 2);
}

TEST(ItemList, TheViewFollowsTheSelectionTheWheelAndClicks) {
    ItemList list = tenItems();
    list.select(6);  // scrolled just far enough: rows 3 to 6
    EXPECT_EQ(list.top(), 3);
    EXPECT_EQ(list.indexAtRow(0), 3);
    list.select(4);  // already in view
    EXPECT_EQ(list.top(), 3);
    list.scrollByWheel(MouseButton::WheelDown);  // stops where the last item is on the last row
    EXPECT_EQ(list.top(), 6);
    EXPECT_EQ(list.selected(), 4);
    EXPECT_EQ(list.indexAtRow(3), 9);
    EXPECT_EQ(list.indexAtRow(4), -1);
    // Item 4 is above the view, which starts at 6, so the view moves up just until 4 is its first
    // row. Two notches up then give 1 and, held at the start, 0.
    list.showSelection();
    EXPECT_EQ(list.top(), 4);
    list.scrollByWheel(MouseButton::WheelUp);
    list.scrollByWheel(MouseButton::WheelUp);
    EXPECT_EQ(list.top(), 0);

    ItemList two(4, false);
    two.setItems({"a", "b"});
    EXPECT_EQ(two.indexAtRow(2), -1);  // below the last item
    two.scrollByWheel(MouseButton::WheelDown);
    EXPECT_EQ(two.top(), 0);
}

TEST(ItemList, DrawsTheItemsInABoxWithMarksForItemsOutOfView) {
    ItemList list = tenItems();
    // Selecting 5 scrolls the top to 2, so rows 1 to 4 of the box hold items 2 to 5, with more
    // items both above and below.
    list.select(5);
    Screen screen;
    const std::uint8_t normal = attribute(1, 15);
    const std::uint8_t highlight = attribute(15, 1);
    list.draw(screen, {0, 0, 6, 8}, normal, highlight);
    EXPECT_EQ(screen.rowText(0, 0, 8), "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2510");
    EXPECT_EQ(screen.rowText(1, 0, 8), "\u2502berry \u2191");
    EXPECT_EQ(screen.rowText(4, 0, 8), "\u2502fig   \u2193");
    // The text of fig ends at column 3, so column 6 shows that the highlight fills the whole width
    // inside the border.
    EXPECT_EQ(screen.at(4, 1).attr, highlight);
    EXPECT_EQ(screen.at(4, 6).attr, highlight);
    EXPECT_EQ(screen.at(3, 1).attr, normal);
}

}  // namespace
}  // namespace platform
