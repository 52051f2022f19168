// The window layer's look (look.h), a picture of each thing it draws: its
// characters and, a letter a cell, its colours, written here as literal colours
// so that a colour changed in look.h fails the test of what it changed.
#include "platform/forms/look.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/forms/boxes.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/menu_bar.h"
#include "tests/support/screen_picture.h"

namespace platform {
namespace {

using testing_support::pictureColours;
using testing_support::pictureText;

std::string colours(const Screen& screen, const Rect& region) {
    return pictureColours(screen, region,
                          {
                              {'.', attribute(0, 7)},   // the screen
                              {'g', attribute(8, 7)},   // a button's border
                              {'w', attribute(8, 15)},  // a button's caption
                              {'y', attribute(8, 14)},  // its access key; the focus
                              {'n', attribute(0, 9)},   // a list's items
                              {'h', attribute(9, 0)},   // its selection, focused
                              {'s', attribute(7, 0)},   // grey: menus, boxes, selection
                              {'k', attribute(7, 4)},   // access keys on grey
                              {'H', attribute(0, 15)},  // a menu's highlight
                              {'K', attribute(0, 14)},  // and its access key
                              {'t', attribute(7, 1)},   // a box's title
                              {'f', attribute(2, 15)},  // a box's focused button
                              {'F', attribute(2, 14)},  // and its access key
                              {'i', attribute(1, 15)},  // the input box's field
                              {'I', attribute(3, 0)},   // its text, selected
                          });
}

constexpr ControlDesign Button{1, "Btn_Go", ControlKind::CommandButton, 0, 0, 3, 12, 8, LayerColour,
                               0, "&Go!",   {.tabStop = true}};
constexpr ControlDesign List{1, "List_Fruit", ControlKind::ListBox, 0, 0, 4, 10, 0, 9,
                             0, "",           {.tabStop = true}};
constexpr MenuDesign Menus[] = {
    {1, "MenuGame", MenuLevel::Title, "&Game"},
    {2, "MenuGame_New", MenuLevel::Item, "&New..."},
    {3, "MenuGame_Sound", MenuLevel::Item, "&Sound", true},
    {4, "MenuHelp", MenuLevel::Title, "&Help"},
};

void drawButton(Screen& screen, bool focused) {
    ButtonControl button(Button, Rect{0, 0, 3, 12});
    button.draw(screen, {focused, true, true});
}

// Two of three items shown, the second selected: the list scrolled down by one.
void drawList(Screen& screen, bool focused) {
    ListControl list(List, Rect{0, 0, 4, 10});
    for (const char* fruit : {"apple", "fig", "kiwi"})
        list.itemList()->add(fruit);
    list.itemList()->select(2);
    list.itemList()->select(1);
    list.draw(screen, {focused, true, true});
}

struct Case {
    const char* name;
    std::function<void(Screen&)> draw;
    Rect region;
    const char* text;
    const char* colours;
};

TEST(Look, EachThingTheWindowLayerDrawsInItsColours) {
    const Case cases[] = {
        {"a button",
         [](Screen& s) { drawButton(s, false); },
         {0, 0, 3, 12},
         "┌──────────┐\n"
         "│   Go!    │\n"
         "└──────────┘\n",
         "gggggggggggg\n"
         "gwwwywwwwwwg\n"
         "gggggggggggg\n"},
        {"a button with the focus",
         [](Screen& s) { drawButton(s, true); },
         {0, 0, 3, 12},
         "┌──────────┐\n"
         "│   Go!    │\n"
         "└──────────┘\n",
         "yyyyyyyyyyyy\n"
         "ywwwwyywwwwy\n"
         "yyyyyyyyyyyy\n"},
        {"a list with the focus",
         [](Screen& s) { drawList(s, true); },
         {0, 0, 4, 10},
         "┌────────┐\n"
         "│fig     ↑\n"
         "│kiwi    │\n"
         "└────────┘\n",
         "nnnnnnnnnn\n"
         "nhhhhhhhhn\n"
         "nnnnnnnnnn\n"
         "nnnnnnnnnn\n"},
        {"a list without it",
         [](Screen& s) { drawList(s, false); },
         {0, 0, 4, 10},
         "┌────────┐\n"
         "│fig     ↑\n"
         "│kiwi    │\n"
         "└────────┘\n",
         "nnnnnnnnnn\n"
         "nssssssssn\n"
         "nnnnnnnnnn\n"
         "nnnnnnnnnn\n"},
        {"an open menu",
         [](Screen& s) {
             MenuBar bar(Menus, 0);
             bar.open(0);
             bar.drawBar(s);
             bar.drawOpenMenu(s);
         },
         {0, 0, 5, 16},
         " Game  Help     \n"
         "┌─────────┐     \n"
         "│  New... │     \n"
         "│ √Sound  │     \n"
         "└─────────┘     \n",
         "HKHHHHskssssssss\n"
         "sssssssssss.....\n"
         "sHHKHHHHHHs.....\n"
         "sssksssssss.....\n"
         "sssssssssss.....\n"},
        {"a message box",
         [](Screen& s) { ModalBox("Go on?", "Ask", Buttons::YesNo).draw(s); },
         {9, 26, 7, 28},
         "┌────────── Ask ───────────┐\n"
         "│                          │\n"
         "│ Go on?                   │\n"
         "│                          │\n"
         "│     [ Yes ]  [ No ]      │\n"
         "│                          │\n"
         "└──────────────────────────┘\n",
         "ssssssssssstttttssssssssssss\n"
         "ssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssss\n"
         "ssssssffFffffsssskssssssssss\n"
         "ssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssss\n"},
        {"an input box",
         [](Screen& s) {
             ModalBox("Name:", "Save", {"OK", "Cancel"}, true, "Tux").draw(s);
         },
         {8, 8, 9, 64},
         "┌──────────────────────────── Save ────────────────────────────┐\n"
         "│                                                              │\n"
         "│ Name:                                                        │\n"
         "│                                                              │\n"
         "│ Tux                                                          │\n"
         "│                                                              │\n"
         "│                      [ OK ]  [ Cancel ]                      │\n"
         "│                                                              │\n"
         "└──────────────────────────────────────────────────────────────┘\n",
         "sssssssssssssssssssssssssssssttttttsssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssIIIiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"
         "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        c.draw(screen);
        EXPECT_EQ(pictureText(screen, c.region), c.text);
        EXPECT_EQ(colours(screen, c.region), c.colours);
    }
}

// A box's buttons are a form's command buttons, one row high: a form with the
// same two buttons where the Yes/No box has them shows them cell for cell as
// the box does, with and without the focus, rests the cursor on the same cell,
// and Tab moves the focus in both alike.
constexpr ControlDesign AskButtons[] = {
    {1,
     "Btn_Yes",
     ControlKind::CommandButton,
     13,
     32,
     1,
     7,
     7,
     LayerColour,
     1,
     "&Yes",
     {.tabStop = true}},
    {2,
     "Btn_No",
     ControlKind::CommandButton,
     13,
     41,
     1,
     6,
     7,
     LayerColour,
     2,
     "&No",
     {.tabStop = true}},
};
constexpr FormDefinition AskForm{
    WindowDesign{.name = "Fask", .bg = 7, .fg = 0}, AskButtons, {}, {}};

TEST(Look, ABoxsButtonsAreAFormsCommandButtons) {
    const Rect row{13, 32, 1, 15};
    ModalBox box("Go on?", "Ask", Buttons::YesNo);
    Form form(AskForm, 0);
    form.focusTo(*form.tabNeighbour(1));
    for (const char* step : {"the first button focused", "after Tab"}) {
        SCOPED_TRACE(step);
        Screen boxScreen;
        box.draw(boxScreen);
        Screen formScreen;
        form.draw(formScreen, true, true);
        EXPECT_EQ(pictureText(formScreen, row), pictureText(boxScreen, row));
        EXPECT_EQ(colours(formScreen, row), colours(boxScreen, row));
        EXPECT_EQ(form.focusCell(), box.focusCell());
        EXPECT_TRUE(box.onKey(KeyPress{.key = Key::Tab}));
        const FormAction tab = form.onKey(KeyPress{.key = Key::Tab});
        ASSERT_EQ(tab.kind, FormAction::Kind::Focus);
        form.focusTo(*tab.control);
    }
}

}  // namespace
}  // namespace platform
