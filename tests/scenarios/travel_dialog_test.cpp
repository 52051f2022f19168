// The travel dialog Fjet: opened by Jet! while a game is active, it offers 25
// destinations in a drop-down combo box; only Cancel does anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/scenarios/harness.h"
#include "tests/support/screen_picture.h"

namespace {

using platform::Key;
using platform::ScriptedTerminal;
using scenarios::Session;
using testing_support::pictureColours;
using testing_support::pictureText;

// The position counts: the n-th Down in the open list lands on Destinations[n - 1], and whole
// lists are compared in order. The order is not strictly alphabetical, as Czech Republic stands
// before Cuba, so sorting the names would break the tests.
const std::vector<std::string> Destinations = {
    "Bangladesh",     "Belarus",   "Brazil",         "Canada",        "China",
    "Czech Republic", "Cuba",      "Estonia",        "France",        "Germany",
    "India",          "Indonesia", "Italy",          "Japan",         "Korea",
    "Mexico",         "Moldova",   "Nepal",          "Norway",        "Poland",
    "Russia",         "Sri Lanka", "United Kingdom", "United States", "Zimbabwe",
};

// The labels of Fmain whose captions are compared before and after the dialog is used. A label
// left out here could change unnoticed.
const std::vector<std::string> StatusLabels = {
    "Label_Location", "Label_Date",  "Label_Credits", "Label_Malware", "Label_Debt",
    "Label_Hackers",  "Label_Space", "Label_Vault",   "Label_Health",  "Label_Activity",
};

// Game > New... with the offered street name: a game is active afterwards.
ScriptedTerminal& startNewGame(ScriptedTerminal& term) {
    return term.alt('g').type("n").key(Key::Enter);
}

// A game must be active first, or a notice comes up in place of the dialog.
ScriptedTerminal& pressJet(ScriptedTerminal& term) {
    return term.alt('j');
}

// Focus starts on the combo box; Go! is two Tabs away.
ScriptedTerminal& pressGoFromCombo(ScriptedTerminal& term) {
    // Holds only with the focus on the combo box. From another control the two Tabs end elsewhere:
    // started on Btn_Cancel, they lead back to the combo box.
    return term.key(Key::Tab).key(Key::Tab).key(Key::Enter);
}

std::map<std::string, std::string> statusCaptions(const Session& s) {
    std::map<std::string, std::string> captions;
    for (const std::string& label : StatusLabels)
        captions[label] = s.probe.caption("Fmain", label);
    return captions;
}

// Every file of the game directory with its bytes.
std::map<std::string, std::string> directorySnapshot(const Session& s) {
    // The generic form has forward slashes on each platform, so the keys do not depend on it.
    // Directories get a marker, so a newly made empty one shows up as a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.dir.path())) {
        const std::string relative =
            std::filesystem::relative(entry.path(), s.dir.path()).generic_string();
        files[relative] = entry.is_regular_file() ? s.dir.read(relative) : "<directory>";
    }
    return files;
}

// Plays the queued steps, so it has to come after the last of them; probe checks written behind it
// see the final state. StillRunning means the script ended with the program alive.
void expectRunningWithoutFailure(Session& s) {
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_TRUE(s.term.failureLines().empty());
}

// Gives a readable mismatch when no box is open, where reading the title directly would go through
// a null pointer.
std::string boxTitle(const Session& s) {
    return s.probe.topBox() ? s.probe.topBox()->title : "<no box>";
}

// Client cell (0, 0) of the dialog is screen cell (5, 10).
constexpr int ClientTop = 5;
// The window starts at (4, 9) and its frame is one cell thick, hence 5 and 10.
constexpr int ClientLeft = 10;

TEST(TravelDialog, WindowFrameTitleAndControlsStandAtTheirCells) {
    Session s;
    pressJet(startNewGame(s.term)).then([&] {
        ASSERT_EQ(s.probe.activeForm(), "Fjet");
        // Outside the dialog the main window still shows.
        EXPECT_EQ(s.probe.screen().rowText(0, 0, 6), " Game ");
    });
    expectRunningWithoutFailure(s);

    // The window over rows 4 to 20, columns 9 to 71, its client area from
    // (5, 10): the labels, the combo box with the focus (its drop-down button
    // grey), Label_LocationInfo's box, and the two buttons, three rows by
    // twelve columns, each caption centred with its access key highlighted.
    const platform::Screen& screen = s.term.lastFrame();
    // Top, left, height and width: rows 4 to 20 are 17, columns 9 to 71 are 63. Both pictures
    // below have this size, so a cell of one has its colour at the same place in the other.
    const platform::Rect window{4, 9, 17, 63};
    EXPECT_EQ(pictureText(screen, window),
              "┌[-]─────────────── Let's get out of here! ───────────────────┐\n"
              "│                                                             │\n"
              "│  Where would you like to go?   ┌──────────┐  ┌──────────┐   │\n"
              "│                                │  Cancel  │  │   Go!    │   │\n"
              "│  Choose Country            ↓   └──────────┘  └──────────┘   │\n"
              "│                                                             │\n"
              "│  Information...                                             │\n"
              "│  ┌───────────────────────────────────────────────────────┐  │\n"
              "│  │                                                       │  │\n"
              "│  │                                                       │  │\n"
              "│  │                                                       │  │\n"
              "│  │                                                       │  │\n"
              "│  │                                                       │  │\n"
              "│  │                                                       │  │\n"
              "│  └───────────────────────────────────────────────────────┘  │\n"
              "│                                                             │\n"
              "└─────────────────────────────────────────────────────────────┘\n");
    // The window's colours (.), white on black (w), the buttons' borders (g),
    // captions (f) and access keys (y), the drop-down button (d).
    using platform::attribute;
    // The y cells fall on the C of Cancel and the G of Go!. In the combo box's row 26 cells are
    // the field and the 27th is the button, together the width the drop-down test reads.
    EXPECT_EQ(pictureColours(screen, window,
                             {{'.', attribute(8, 13)},
                              {'w', attribute(0, 15)},
                              {'g', attribute(8, 7)},
                              {'f', attribute(8, 15)},
                              {'y', attribute(8, 14)},
                              {'d', attribute(7, 0)}}),
              "...............................................................\n"
              "...............................................................\n"
              ".................................gggggggggggg..gggggggggggg....\n"
              ".................................gffyfffffffg..gfffyffffffg....\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwd...gggggggggggg..gggggggggggg....\n"
              "...............................................................\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...\n"
              "...............................................................\n"
              "...............................................................\n");
}

// Choose Country is text in the edit field and not one of the items, which is why the selection is
// -1 although the field is not empty.
TEST(TravelDialog, ListsTheTwentyFiveDestinationsInTheirOrderWithNothingChosen) {
    Session s;
    pressJet(startNewGame(s.term));
    expectRunningWithoutFailure(s);
    EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);
    EXPECT_EQ(s.probe.listSelection("Fjet", "Combo_Location"), -1);
    EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), "Choose Country");
}

TEST(TravelDialog, TheDropDownPutsTheChosenDestinationInTheEditField) {
    struct Case {
        bool altDown;  // Alt+Down instead of F4 opens the list
        int downs;
        std::string chosen;
    };
    // With nothing chosen, the first Down goes to the first item: 6 reach Czech Republic and 7
    // Cuba. 25 reach the last item and 30 stay on it, so the list neither wraps nor runs past its
    // end.
    const Case cases[] = {
        {false, 1, "Bangladesh"}, {true, 2, "Belarus"},    {false, 6, "Czech Republic"},
        {true, 7, "Cuba"},        {false, 25, "Zimbabwe"}, {false, 30, "Zimbabwe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.downs) + " x Down");
        Session s;
        pressJet(startNewGame(s.term));
        if (c.altDown) {
            s.term.key(Key::Down, /*alt=*/true);
        } else {
            s.term.key(Key::F4);
        }
        s.term.then([&] {
            bool shown = false;
            // The field is in screen row 8, so the search covers the ten rows 9 to 18 below it,
            // over the 27 cells of the combo box from column 12.
            for (int row = ClientTop + 4; row <= ClientTop + 13; ++row) {
                shown =
                    shown || s.probe.screen().rowText(row, ClientLeft + 2, 27).find("Bangladesh") !=
                                 std::string::npos;
            }
            EXPECT_TRUE(shown) << "the open list shows the first destination under the field";
        });
        for (int i = 0; i < c.downs; ++i)
            s.term.key(Key::Down);
        // Checked while the list is still open: the field follows the highlight, and Enter keeps
        // the text it already shows.
        s.term.then([&] { EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), c.chosen); })
            .key(Key::Enter);
        expectRunningWithoutFailure(s);
        EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), c.chosen);
        EXPECT_TRUE(s.probe.isLoaded("Fjet"));
        EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);
    }
}

// Fjet must not be loaded even behind the notice, so this is checked while the box is open and
// again once Enter has closed it.
TEST(TravelDialog, JetWithoutAGameShowsTheNoticeAndNoDialog) {
    Session s;
    pressJet(s.term).then([&] {
        ASSERT_NE(s.probe.topBox(), nullptr);
        EXPECT_EQ(s.probe.topBox()->title, "No active game");
        EXPECT_EQ(s.probe.topBox()->text,
                  "No active game detected. Please use Game --> New... in the top menu bar.");
        EXPECT_EQ(s.probe.topBox()->buttons.size(), 1u);
        EXPECT_FALSE(s.probe.isLoaded("Fjet"));
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_EQ(s.probe.topBox(), nullptr);
    EXPECT_FALSE(s.probe.isLoaded("Fjet"));
    EXPECT_EQ(s.probe.activeForm(), "Fmain");
}

// Bangladesh is chosen first so that a reloaded dialog would give itself away by showing Choose
// Country. F6 passes the front to Fmain while Fjet stays loaded; the second Jet then has to find
// it and not fill the list again.
TEST(TravelDialog, JetAgainOnlyBringsTheOpenDialogToTheFront) {
    Session s;
    pressJet(startNewGame(s.term)).key(Key::F4).key(Key::Down).key(Key::Enter);
    s.term.key(Key::F6).then([&] { EXPECT_EQ(s.probe.activeForm(), "Fmain"); });
    pressJet(s.term);
    expectRunningWithoutFailure(s);
    EXPECT_EQ(s.probe.activeForm(), "Fjet");
    EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);  // 25, not 50
    EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), "Bangladesh");
}

// Two Downs choose Belarus, so a dialog that was merely hidden would come back with that text. The
// fresh one shows Choose Country and no selection.
TEST(TravelDialog, CancelUnloadsAndTheNextJetOpensAFreshDialog) {
    Session s;
    std::map<std::string, std::string> before;
    startNewGame(s.term).then([&] { before = statusCaptions(s); });
    pressJet(s.term).key(Key::F4).key(Key::Down).key(Key::Down).key(Key::Enter);
    s.term.key(Key::Tab).key(Key::Enter).then([&] {  // Cancel
        EXPECT_FALSE(s.probe.isLoaded("Fjet"));
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
        EXPECT_EQ(statusCaptions(s), before);
    });
    pressJet(s.term);
    expectRunningWithoutFailure(s);
    ASSERT_TRUE(s.probe.isLoaded("Fjet"));
    EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), "Choose Country");
    EXPECT_EQ(s.probe.listSelection("Fjet", "Combo_Location"), -1);
    EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);
}

// Enter and Esc are sent while the combo box has the focus and must press neither button. Narnia
// is typed before the list is used, so Belarus at the end shows that the choice replaces typed
// text. The second Enter presses Go! again because the focus stays on it.
TEST(TravelDialog, GoTypingEnterAndEscChangeNothingOutsideTheComboBox) {
    Session s;
    std::map<std::string, std::string> captions;
    std::map<std::string, std::string> files;
    int commands = 0;
    // Taken after the game has started, since that writes files of its own, and before Jet, so the
    // comparisons at the end cover the dialog from its opening on.
    startNewGame(s.term).then([&] {
        captions = statusCaptions(s);
        files = directorySnapshot(s);
        commands = s.term.commandsRun();
    });
    pressJet(s.term).key(Key::Enter).key(Key::Esc).type("Narnia");
    s.term.key(Key::F4).key(Key::Down).key(Key::Down).key(Key::Enter);
    pressGoFromCombo(s.term).key(Key::Enter);  // Go! twice
    expectRunningWithoutFailure(s);

    EXPECT_TRUE(s.probe.isLoaded("Fjet"));
    EXPECT_EQ(s.probe.topBox(), nullptr);
    EXPECT_EQ(s.probe.focusedControl(), "Btn_Go");
    EXPECT_EQ(s.probe.editText("Fjet", "Combo_Location"), "Belarus");
    EXPECT_EQ(s.probe.caption("Fjet", "Label_LocationInfo"), "");
    EXPECT_EQ(s.probe.caption("Fjet", "Label_Information"), "Information...");
    EXPECT_EQ(s.probe.caption("Fjet", "Label_Where"), "Where would you like to go?");
    EXPECT_EQ(statusCaptions(s), captions);
    EXPECT_EQ(directorySnapshot(s), files);
    EXPECT_EQ(s.term.commandsRun(), commands);
}

TEST(TravelDialog, TypingEditsTheFieldOnly) {
    Session s;
    pressJet(startNewGame(s.term)).type("Narnia");
    expectRunningWithoutFailure(s);
    // A search and not an exact match, because text that was in the field before may remain around
    // the typed word. Typing selects no item, so the selection stays -1.
    EXPECT_NE(s.probe.editText("Fjet", "Combo_Location").find("Narnia"), std::string::npos);
    EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);
    EXPECT_EQ(s.probe.listSelection("Fjet", "Combo_Location"), -1);
}

TEST(TravelDialog, TheMainWindowKeepsWorkingWhileTheDialogIsOpen) {
    Session s;
    pressJet(startNewGame(s.term)).key(Key::F6).then([&] {
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
        EXPECT_TRUE(s.probe.isLoaded("Fjet"));
    });
    // Its menu: Game > Enable sound turns the sound off.
    s.term.alt('g').then([&] { EXPECT_TRUE(s.probe.menuOpen()); }).type("e").then([&] {
        EXPECT_FALSE(s.probe.menuChecked("MenuGame_EnableSound"));
        // The menu's tick and the stored setting have to change together; OFF and its line end are
        // the whole file.
        EXPECT_EQ(s.dir.read("KEEP/SOUND.CFG"), "OFF\r\n");
    });
    // Its buttons: Buy answers with the notice once the game is gone.
    s.term.then([&] { std::filesystem::remove(s.dir / "KORVANTE.TMP"); }).alt('b').then([&] {
        // Removing KORVANTE.TMP in the step before is enough: Buy then finds no active game,
        // although the program has run on without a restart.
        EXPECT_EQ(boxTitle(s), "No active game");
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fjet"));
    EXPECT_EQ(s.probe.listItems("Fjet", "Combo_Location"), Destinations);
}

TEST(TravelDialog, FocusStartsOnTheComboBoxAndTabGoesCancelGoAndBack) {
    Session s;
    pressJet(startNewGame(s.term));
    // Five entries for three controls: the fourth shows Tab wrapping from Btn_Go to the combo box,
    // and the fifth that the round starts again.
    const std::vector<std::string> order = {"Combo_Location", "Btn_Cancel", "Btn_Go",
                                            "Combo_Location", "Btn_Cancel"};
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) s.term.key(Key::Tab);
        // The index is captured by value because the step runs in s.run(), after the loop has
        // ended; by reference it would no longer name its own step. The order vector may be
        // captured by reference, as it lives until the end of the test.
        s.term.then([&, i] { EXPECT_EQ(s.probe.focusedControl(), order[i]) << "step " << i; });
    }
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fjet"));
}

}  // namespace
