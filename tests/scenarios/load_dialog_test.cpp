// The load dialog Fload: lists SAVES, loads a saved game into the main window or
// deletes one, with a help line that follows the focus.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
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

// The labels of Fmain that statusCaptions reads. The two caption maps below must have exactly
// these ten keys, because whole maps are compared and a missing or extra key is a difference.
const std::vector<std::string> StatusLabels = {
    "Label_Location", "Label_Date",  "Label_Credits", "Label_Malware", "Label_Debt",
    "Label_Hackers",  "Label_Space", "Label_Vault",   "Label_Health",  "Label_Activity",
};

// The help text while the file list has the focus, and so also the one the dialog opens with.
const std::string SavesHelp = "Save files are located within the SAVE directory.";

// ---- Fixtures ---------------------------------------------------------------

std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd,
                      bool finalLineEnd = true) {
    // The line end goes between the lines, and after the last one only when finalLineEnd is set.
    // {"a", "b"} with CR LF gives "a\r\nb\r\n", or "a\r\nb" without the final one.
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        if (i + 1 < lines.size() || finalLineEnd) bytes += lineEnd;
    }
    return bytes;
}

// A record of a game somewhere else than a new game, so that a load shows.
std::vector<std::string> parisLines() {
    return {"Bob", "France", "2085", "3", "14", "1234", "2", "4321", "5", "80", "77", "60"};
}

const std::map<std::string, std::string> ParisCaptions = {
    {"Label_Location", "Location: France"}, {"Label_Date", "2085/3/14"},
    {"Label_Credits", "Credits: $1234"},    {"Label_Malware", "Malware: 2"},
    {"Label_Debt", "Debt: $4321"},          {"Label_Hackers", "Hackers: 5"},
    {"Label_Space", "Bag space: 80"},       {"Label_Vault", "Vault: $77"},
    {"Label_Health", "Health: 60"},         {"Label_Activity", ""},
};

// The captions right after a game is started or its untouched record is loaded. Each value differs
// from its counterpart in ParisCaptions except the empty activity text, so a load that took no
// effect cannot pass for one that did.
const std::map<std::string, std::string> NewGameCaptions = {
    {"Label_Location", "Location: United States"},
    {"Label_Date", "2084/12/1"},
    {"Label_Credits", "Credits: $2000"},
    {"Label_Malware", "Malware: 0"},
    {"Label_Debt", "Debt: $5500"},
    {"Label_Hackers", "Hackers: 8"},
    {"Label_Space", "Bag space: 100"},
    {"Label_Vault", "Vault: $0"},
    {"Label_Health", "Health: 100"},
    {"Label_Activity", ""},
};

std::string parisBytes() {
    return joinLines(parisLines(), "\r\n");
}

// Reads the captions at the moment of the call. To keep a state from the middle of a script it has
// to be called inside a then() step; called after run() it gives the final state.
std::map<std::string, std::string> statusCaptions(const Session& s) {
    std::map<std::string, std::string> captions;
    for (const std::string& label : StatusLabels)
        captions[label] = s.probe.caption("Fmain", label);
    return captions;
}

// ---- Keys ---------------------------------------------------------------------

// Game > New... with the offered street name: a game is active afterwards.
ScriptedTerminal& startNewGame(ScriptedTerminal& term) {
    // Enter accepts the name the prompt offers, which is why tests can compare KORVANTE.TMP with
    // newGameBytes() and its default name. Like the helpers below, this only queues keys and
    // returns the terminal, so that calls can be nested or chained.
    return term.alt('g').type("n").key(Key::Enter);
}

// Needs the main window to be active when the keys are played, since they go through its Game
// menu.
ScriptedTerminal& openLoadDialog(ScriptedTerminal& term) {
    return term.alt('g').type("l");
}

// The list has the focus when the dialog opens; Down selects the first file.
ScriptedTerminal& selectFirstFile(ScriptedTerminal& term) {
    return term.key(Key::Down);
}

// The access key works while the list keeps the focus, so the selection made before is still
// there. What follows is a question when a file is selected, and a notice when none is.
ScriptedTerminal& pressLoad(ScriptedTerminal& term) {
    return term.alt('l');
}
ScriptedTerminal& pressDelete(ScriptedTerminal& term) {
    return term.alt('d');
}
ScriptedTerminal& pressCancel(ScriptedTerminal& term) {
    return term.alt('c');
}
// Presses the access key of Yes instead of Enter, so the answer does not depend on which button
// has the focus.
ScriptedTerminal& answerYes(ScriptedTerminal& term) {
    return term.type("y");
}

// ---- Checks ---------------------------------------------------------------------

void expectRunningWithoutFailure(Session& s) {
    // This is where the queued script is played, together with the checks in its then() steps.
    // Whatever a test wants to happen must be queued before this call; checks written after it see
    // the state the script ended in.
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_TRUE(s.term.failureLines().empty())
        << (s.term.failureLines().empty() ? "" : s.term.failureLines().front());
}

// The placeholder turns a missing box into a readable mismatch instead of a null pointer being
// followed.
std::string boxTitle(const Session& s) {
    return s.probe.topBox() ? s.probe.topBox()->title : "<no box>";
}

std::string boxText(const Session& s) {
    return s.probe.topBox() ? s.probe.topBox()->text : "<no box>";
}

std::vector<std::string> savedFiles(const Session& s) {
    return s.probe.listItems("Fload", "File_Saves");
}

// =============================================================================
// Layout and help line
// =============================================================================

TEST(LoadDialog, ControlsStandAtTheirCellsOverTheWholeScreen) {
    Session s;
    s.dir.write("SAVES/MYGAME.SAV", parisBytes());
    openLoadDialog(s.term);
    // The script ends with the dialog still open, so the last frame is the dialog as it was first
    // drawn: no selection, the focus on the list.
    expectRunningWithoutFailure(s);
    ASSERT_EQ(s.probe.activeForm(), "Fload");
    const platform::Screen& screen = s.term.lastFrame();

    // No border, no title: the window's own colours from the very first cell.
    // Label_Save with its access key P; File_Saves, a box over rows 2 to 22,
    // columns 1 to 15, its files inside; the three buttons, three rows each
    // from rows 3, 6 and 9 at columns 18 to 29, each caption centred with its
    // access key highlighted; Label_Stats, a box over rows 3 to 22, columns 31
    // to 77, with its title on the top line from column 32; the help line
    // along the bottom row, centred.
    EXPECT_EQ(pictureText(screen, {0, 0, 25, 80}),
              "                                                                                \n"
              " Please choose a *.SAV file to load game.                                       \n"
              " ┌─────────────┐                                                                \n"
              " │MYGAME.SAV   │  ┌──────────┐ ┌Stats for currently selected file...─────────┐  \n"
              " │             │  │   Load   │ │                                             │  \n"
              " │             │  └──────────┘ │                                             │  \n"
              " │             │  ┌──────────┐ │                                             │  \n"
              " │             │  │  Delete  │ │                                             │  \n"
              " │             │  └──────────┘ │                                             │  \n"
              " │             │  ┌──────────┐ │                                             │  \n"
              " │             │  │  Cancel  │ │                                             │  \n"
              " │             │  └──────────┘ │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " │             │               │                                             │  \n"
              " └─────────────┘               └─────────────────────────────────────────────┘  \n"
              "                                                                                \n"
              "               Save files are located within the SAVE directory.                \n");
    // The window's colours (.), white (w) and yellow (y) on its grey, the
    // buttons' borders (g), the help line's light blue (h).
    using platform::attribute;
    // Compares colours cell by cell, each letter standing for one attribute. The y inside a button
    // must fall on its access key: column 22 for the L of Load, column 21 for the D of Delete and
    // the C of Cancel, as in the picture above.
    EXPECT_EQ(pictureColours(screen, {0, 0, 25, 80},
                             {{'.', attribute(8, 13)},
                              {'w', attribute(8, 15)},
                              {'y', attribute(8, 14)},
                              {'g', attribute(8, 7)},
                              {'h', attribute(9, 15)}}),
              "................................................................................\n"
              ".ywwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.....................\n"
              ".wwwwwwwwwwwwwww................................................................\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gwwwywwwwwwg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gwwywwwwwwwg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gwwywwwwwwwg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww..gggggggggggg.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              ".wwwwwwwwwwwwwww...............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..\n"
              "................................................................................\n"
              "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh\n");
}

TEST(LoadDialog, TheHelpLineFollowsTheFocusAlongTheTabOrder) {
    struct Step {
        std::string focused;
        std::string help;
    };
    // Four Tabs go once round the dialog and come back to the list; the fifth shows that the round
    // starts again in the same order.
    const Step steps[] = {
        {"File_Saves", SavesHelp},
        {"Btn_Load", "Load currently selected game."},
        {"Btn_Delete", "Delete currently selected save file."},
        {"Btn_Cancel", "Cancel loading of game."},
        {"File_Saves", SavesHelp},
        {"Btn_Load", "Load currently selected game."},
    };
    Session s;
    openLoadDialog(s.term);
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Step 0 presses nothing, so it checks the focus and the help line as the dialog opens.
        if (i > 0) s.term.key(Key::Tab);
        // The index is captured by value because the lambda runs inside run(), after this loop has
        // ended. The session and the table are captured by reference and outlive that call.
        s.term.then([&, i] {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(s.probe.focusedControl(), steps[i].focused);
            EXPECT_EQ(s.probe.caption("Fload", "Label_ToolTip"), steps[i].help);
            const std::string& help = steps[i].help;
            // The help line is centred, an odd blank going to the right. The list's help has 49
            // characters, so it starts at (80 - 49) / 2 = 15; "Load currently selected game." has
            // 29 and starts at 25.
            const int col = (80 - static_cast<int>(help.size())) / 2;
            EXPECT_EQ(s.probe.screen().rowText(24, col, static_cast<int>(help.size())), help);
        });
    }
    expectRunningWithoutFailure(s);
}

// =============================================================================
// Opening: SAVES and the listing
// =============================================================================

TEST(LoadDialog, OpeningCreatesSavesOnlyWhenItIsMissing) {
    // Creating SAVES shows as one command run through the terminal. With the directory already
    // there the count must not move at all.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "SAVES present" : "SAVES missing");
        Session s;
        if (present) std::filesystem::create_directory(s.dir / "SAVES");
        int before = 0;
        // Taken once the main window is up, so that commands run during the start are not counted.
        s.term.then([&] { before = s.term.commandsRun(); });
        openLoadDialog(s.term).then([&] {
            EXPECT_EQ(s.term.commandsRun() - before, present ? 0 : 1);
            EXPECT_TRUE(std::filesystem::is_directory(s.dir / "SAVES"));
            EXPECT_TRUE(savedFiles(s).empty());
            EXPECT_EQ(s.probe.caption("Fload", "Label_ToolTip"), SavesHelp);
        });
        expectRunningWithoutFailure(s);
        EXPECT_TRUE(s.probe.isLoaded("Fload"));
    }
}

TEST(LoadDialog, OpeningWorksWithoutAnActiveGame) {
    Session s;
    openLoadDialog(s.term);
    expectRunningWithoutFailure(s);
    EXPECT_EQ(s.probe.activeForm(), "Fload");
    EXPECT_EQ(s.probe.focusedControl(), "File_Saves");
    // Looking into the dialog must not leave an active game file behind.
    EXPECT_FALSE(s.dir.exists("KORVANTE.TMP"));
}

TEST(LoadDialog, ListsOnlyVisibleSavFilesSortedAndStartsWithoutSelection) {
    Session s;
    // Written out of order to show the sorting. The extension counts in any mix of case, but
    // GAME.SAVE, SAV without a dot and OLD.SAV.BAK do not end in it, and .HIDDEN.SAV is left out
    // for its leading dot.
    for (const char* name : {"CHARLIE.Sav", "ALPHA.SAV", "BRAVO.sav", "RO.SAV", "NOTES.TXT",
                             "GAME.SAVE", "SAV", ".HIDDEN.SAV", "OLD.SAV.BAK"}) {
        s.dir.write(std::string("SAVES/") + name, parisBytes());
    }
    // A read-only save can still be loaded, so it has to be listed.
    s.dir.makeReadOnly("SAVES/RO.SAV");
    // Has a matching name but is a directory, and must not appear among the files.
    std::filesystem::create_directories(s.dir / "SAVES/FOLDER.SAV");
    openLoadDialog(s.term);
    expectRunningWithoutFailure(s);
    EXPECT_EQ(savedFiles(s),
              (std::vector<std::string>{"ALPHA.SAV", "BRAVO.sav", "CHARLIE.Sav", "RO.SAV"}));
    // An index of -1 means that nothing is selected.
    EXPECT_EQ(s.probe.listSelection("Fload", "File_Saves"), -1);
}

TEST(LoadDialog, AFileNamedSavesGivesAnEmptyListAndEveryButtonStillAnswers) {
    Session s;
    // A plain file stands where the directory should be, so SAVES can be neither listed nor
    // created.
    s.dir.write("SAVES", "not a directory");
    openLoadDialog(s.term).then([&] { EXPECT_TRUE(savedFiles(s).empty()); });
    // Down has nothing to select in an empty list, so both buttons below must answer with the
    // notice of no selection.
    selectFirstFile(s.term);
    pressLoad(s.term).then([&] { EXPECT_EQ(boxTitle(s), "No file selected"); });
    // Closes the notice; the next access key would otherwise go to the box and not to the dialog.
    s.term.key(Key::Enter);
    pressDelete(s.term).then([&] { EXPECT_EQ(boxTitle(s), "No file selected"); });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    // The file in the way must be neither replaced nor changed.
    EXPECT_EQ(s.dir.read("SAVES"), "not a directory");
}

TEST(LoadDialog, CancelLeavesTheMainWindowAndReopeningRereadsSaves) {
    Session s;
    s.dir.write("SAVES/FIRST.SAV", parisBytes());
    std::map<std::string, std::string> before;
    // Captions are noted with a game running, so that Cancel can be shown to leave them alone.
    startNewGame(s.term).then([&] { before = statusCaptions(s); });
    openLoadDialog(s.term).then(
        [&] { EXPECT_EQ(savedFiles(s), std::vector<std::string>{"FIRST.SAV"}); });
    pressCancel(s.term).then([&] {
        EXPECT_FALSE(s.probe.isLoaded("Fload"));
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
        EXPECT_EQ(statusCaptions(s), before);
        // Written after the dialog was unloaded. The second opening can list this file only by
        // reading the directory again.
        s.dir.write("SAVES/SECOND.SAV", parisBytes());
    });
    openLoadDialog(s.term);
    expectRunningWithoutFailure(s);
    EXPECT_EQ(savedFiles(s), (std::vector<std::string>{"FIRST.SAV", "SECOND.SAV"}));
    EXPECT_EQ(s.probe.listSelection("Fload", "File_Saves"), -1);
    EXPECT_EQ(s.probe.caption("Fload", "Label_ToolTip"), SavesHelp);
}

// =============================================================================
// The messages
// =============================================================================

TEST(LoadDialog, EveryMessageHasItsTextTitleAndButtons) {
    enum class Button { Load, Delete };
    // One way to bring up a box, and the box expected on top at that point. With confirm set, the
    // question is answered first and the expectations describe the box that comes after it.
    struct Case {
        std::string label;
        std::string savedBytes;  // SAVES\MYGAME.SAV; empty: none
        bool readOnly;
        bool gameActive;
        bool select;
        Button button;
        bool confirm;  // answer Yes to the confirmation first
        std::string text;
        std::string title;
        size_t buttons;
    };
    // Three lines of the twelve a record needs: enough to be listed and chosen, but not to be
    // loaded.
    const std::string shortBytes = joinLines({"Bob", "France", "2085"}, "\r\n");
    // Asked when a game is running; without one the question is only its last sentence.
    const std::string longLoadQuestion =
        "You currently already have a game running. It is suggested that you save before "
        "loading another one. Are you sure that you want to load MYGAME.SAV?";
    const Case cases[] = {
        {"load, nothing selected", parisBytes(), false, false, false, Button::Load, false,
         "You must select a save file (*.SAV) in order to load a game.", "No file selected", 1},
        {"load, empty SAVES", "", false, false, true, Button::Load, false,
         "You must select a save file (*.SAV) in order to load a game.", "No file selected", 1},
        {"load with a game running", parisBytes(), false, true, true, Button::Load, false,
         longLoadQuestion, "Load game?", 2},
        {"load without a game", parisBytes(), false, false, true, Button::Load, false,
         "Are you sure that you want to load MYGAME.SAV?", "Load game?", 2},
        {"load error", shortBytes, false, false, true, Button::Load, true,
         "An error occurred while processing MYGAME.SAV", "Load error", 1},
        {"delete, nothing selected", parisBytes(), false, false, false, Button::Delete, false,
         "You must select a save file (*.SAV) in order to delete a saved game.", "No file selected",
         1},
        {"delete confirmation", parisBytes(), false, false, true, Button::Delete, false,
         "Are you sure that you want to permanently delete MYGAME.SAV?", "Are you sure?", 2},
        {"deleted", parisBytes(), false, true, true, Button::Delete, true,
         "MYGAME.SAV was deleted.", "File Deleted", 1},
        {"not deleted", parisBytes(), true, false, true, Button::Delete, true,
         "There was an error while trying to delete MYGAME.SAV. Saved games are located "
         "within Korvante' SAVE directory.",
         "Deletion Error", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        // Created in every case, so that the one without a saved file meets an empty directory and
        // not a missing one.
        std::filesystem::create_directory(s.dir / "SAVES");
        if (!c.savedBytes.empty()) s.dir.write("SAVES/MYGAME.SAV", c.savedBytes);
        if (c.readOnly) s.dir.makeReadOnly("SAVES/MYGAME.SAV");
        if (c.gameActive) startNewGame(s.term);
        openLoadDialog(s.term);
        // In the case with an empty SAVES this key finds nothing to select, and the notice is the
        // same as when it is not pressed.
        if (c.select) selectFirstFile(s.term);
        if (c.button == Button::Load) {
            pressLoad(s.term);
        } else {
            pressDelete(s.term);
        }
        if (c.confirm) answerYes(s.term);
        s.term.then([&] {
            ASSERT_NE(s.probe.topBox(), nullptr);
            EXPECT_EQ(s.probe.topBox()->text, c.text);
            EXPECT_EQ(s.probe.topBox()->title, c.title);
            EXPECT_EQ(s.probe.topBox()->buttons.size(), c.buttons);
            // None of these boxes asks for text, so none has an input field.
            EXPECT_FALSE(s.probe.topBox()->input);
        });
        // OK, or No to a confirmation: the dialog stays open either way.
        s.term.key(Key::Esc);
        expectRunningWithoutFailure(s);
        EXPECT_EQ(s.probe.topBox(), nullptr);
        EXPECT_TRUE(s.probe.isLoaded("Fload"));
    }
}

TEST(LoadDialog, AnsweringNoChangesNothing) {
    // The same steps for both buttons: No must leave the running game, the saved file, the list
    // and the main window as they were.
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "delete");
        Session s;
        s.dir.write("SAVES/MYGAME.SAV", parisBytes());
        std::map<std::string, std::string> captions;
        startNewGame(s.term).then([&] { captions = statusCaptions(s); });
        selectFirstFile(openLoadDialog(s.term));
        if (load) {
            pressLoad(s.term);
        } else {
            pressDelete(s.term);
        }
        // The letter n is the access key of No in the question.
        s.term.type("n");
        expectRunningWithoutFailure(s);
        EXPECT_EQ(s.probe.topBox(), nullptr);
        EXPECT_TRUE(s.probe.isLoaded("Fload"));
        // The saved game has other contents than the running one, so a copy made in spite of the
        // answer would show here.
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
        EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), parisBytes());
        EXPECT_EQ(savedFiles(s), std::vector<std::string>{"MYGAME.SAV"});
        EXPECT_EQ(statusCaptions(s), captions);
    }
}

// =============================================================================
// Loading
// =============================================================================

TEST(LoadDialog, LoadCopiesTheSavedGameShowsItAndCloses) {
    for (bool gameActive : {false, true}) {
        SCOPED_TRACE(gameActive ? "over a running game" : "without a game");
        Session s;
        s.dir.write("SAVES/MYGAME.SAV", parisBytes());
        int commands = 0;
        if (gameActive) startNewGame(s.term);  // which removes LASTSAV.TMP
        // Queued after the new game, because starting one would remove the file again. Its
        // contents name a different save, so a load that rewrote or deleted it would be noticed.
        s.term.then([&] { s.dir.write("LASTSAV.TMP", "OTHER.SAV\r\n"); });
        // The count is taken with the dialog open and a file selected, which leaves out the
        // commands that starting a game may have run.
        selectFirstFile(openLoadDialog(s.term)).then([&] { commands = s.term.commandsRun(); });
        answerYes(pressLoad(s.term));
        expectRunningWithoutFailure(s);
        EXPECT_FALSE(s.probe.isLoaded("Fload"));
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
        // The active game file must hold the bytes of the save, and the save itself must survive:
        // this is a copy, not a move.
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), parisBytes());
        EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), parisBytes());
        EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "OTHER.SAV\r\n");
        EXPECT_EQ(s.term.commandsRun() - commands, 1);  // the copy
        EXPECT_EQ(statusCaptions(s), ParisCaptions);
        EXPECT_EQ(s.probe.listItems("Fmain", "List_DistrosHere").size(), 0u);
        // The captions above are the controls' values; this reads the drawn screen, to show that
        // the window was repainted once the dialog had closed.
        EXPECT_EQ(s.term.lastFrame().rowText(2, 2, 16), "Location: France");
    }
}

TEST(LoadDialog, LoadingANewGameRecordShowsTheCaptionsOfANewGame) {
    Session s;
    // The name differs from the default, but no status caption shows it, so the captions of any
    // new game apply.
    s.dir.write("SAVES/NEW.SAV", scenarios::newGameBytes("Alice"));
    answerYes(pressLoad(selectFirstFile(openLoadDialog(s.term))));
    expectRunningWithoutFailure(s);
    EXPECT_EQ(statusCaptions(s), NewGameCaptions);
}

TEST(LoadDialog, EditedRecordsLoadAsWritten) {
    struct Case {
        std::string label;
        std::string bytes;
        std::map<std::string, std::string> captions;  // those that differ from Paris
    };
    // Replaces one line of the Paris record. Lines are counted from 1 as in the record, so with(6,
    // "  250") changes lines[5], the credits.
    auto with = [](size_t line, const std::string& text) {
        std::vector<std::string> lines = parisLines();
        lines[line - 1] = text;
        return joinLines(lines, "\r\n");
    };
    // A line beyond the twelfth must not stop the load or change a caption.
    std::vector<std::string> thirteen = parisLines();
    thirteen.push_back("an extra line");
    // Leading blanks disappear from a number, so "  250" is shown as $250, but they stay in the
    // location, which is text. A tab is not a blank here: "\t3 " is shown whole. The last three
    // cases change only how lines end, and their captions do not differ from Paris.
    const Case cases[] = {
        {"blanks before a number", with(6, "  250"), {{"Label_Credits", "Credits: $250"}}},
        {"blanks before the location stay",
         with(2, "  Paris"),
         {{"Label_Location", "Location:   Paris"}}},
        {"a word for a number", with(6, "abc"), {{"Label_Credits", "Credits: $abc"}}},
        {"a tab and trailing blanks stay", with(7, "\t3 "), {{"Label_Malware", "Malware: \t3 "}}},
        {"blanks in the date", with(4, " 7"), {{"Label_Date", "2085/7/14"}}},
        {"thirteen lines", joinLines(thirteen, "\r\n"), {}},
        {"LF line ends", joinLines(parisLines(), "\n"), {}},
        {"CR line ends", joinLines(parisLines(), "\r"), {}},
        {"no final line end", joinLines(parisLines(), "\r\n", false), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        s.dir.write("SAVES/EDITED.SAV", c.bytes);
        answerYes(pressLoad(selectFirstFile(openLoadDialog(s.term))));
        expectRunningWithoutFailure(s);
        EXPECT_FALSE(s.probe.isLoaded("Fload"));
        // The copy keeps the bytes as they are, with their blanks, extra lines and line ends;
        // tidying happens only in what is shown.
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), c.bytes);
        // Starts from the full set of Paris captions and overwrites those the case names, so the
        // unchanged ones are checked as well.
        std::map<std::string, std::string> expected = ParisCaptions;
        for (const auto& [label, caption] : c.captions)
            expected[label] = caption;
        EXPECT_EQ(statusCaptions(s), expected);
    }
}

TEST(LoadDialog, LoadEmptiesTheActivityBox) {
    Session s;
    s.dir.write("SAVES/MYGAME.SAV", parisBytes());
    // Makes sure there is a text to clear; if the box were empty from the start, the check after
    // the load would prove nothing.
    s.term.then([&] { EXPECT_NE(s.probe.caption("Fmain", "Label_Activity"), ""); });
    answerYes(pressLoad(selectFirstFile(openLoadDialog(s.term))));
    expectRunningWithoutFailure(s);
    EXPECT_EQ(s.probe.caption("Fmain", "Label_Activity"), "");
    // The cells on the screen must be blank too, not just the caption.
    EXPECT_EQ(s.term.lastFrame().rowText(9, 2, 72), std::string(72, ' '));
}

// A saved game that cannot make a whole record is refused before anything is
// copied: the running game and the main window stay as they were.
TEST(LoadDialog, ASavedGameThatIsNotAWholeRecordIsRefusedBeforeTheCopy) {
    std::vector<std::string> eleven = parisLines();
    // Takes away the health line, leaving the record one line short.
    eleven.pop_back();
    struct Case {
        std::string label;
        std::string bytes;
        bool vanish;  // removed after the list was filled
    };
    const Case cases[] = {
        {"empty", "", false},
        {"eleven lines", joinLines(eleven, "\r\n"), false},
        {"eleven lines, the last without a line end", joinLines(eleven, "\r\n", false), false},
        {"vanished", parisBytes(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        s.dir.write("SAVES/BROKEN.SAV", c.bytes);
        std::map<std::string, std::string> captions;
        int commands = 0;
        startNewGame(s.term).then([&] { captions = statusCaptions(s); });
        selectFirstFile(openLoadDialog(s.term)).then([&] {
            commands = s.term.commandsRun();
            // Removed while the dialog is open, so the name is still in the list and can still be
            // chosen.
            if (c.vanish) std::filesystem::remove(s.dir / "SAVES/BROKEN.SAV");
        });
        answerYes(pressLoad(s.term)).then([&] {
            EXPECT_EQ(boxTitle(s), "Load error");
            EXPECT_EQ(boxText(s), "An error occurred while processing BROKEN.SAV");
        });
        s.term.key(Key::Enter);
        expectRunningWithoutFailure(s);
        EXPECT_TRUE(s.probe.isLoaded("Fload"));
        // Equal counts show that the copy command was not even run, so the active game file was
        // never at risk.
        EXPECT_EQ(s.term.commandsRun(), commands);
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
        // The first comparison shows that nothing changed, the second that the noted captions were
        // those of a real new game.
        EXPECT_EQ(statusCaptions(s), captions);
        EXPECT_EQ(statusCaptions(s), NewGameCaptions);
    }
}

// A name that something else put into SAVES can be too long for the copy's
// command line: that is a load error, never the end of the program.
TEST(LoadDialog, ANameTooLongForTheCopyIsALoadError) {
    Session s;
    // 110 letters and the extension make a name of 114 characters: short enough to be created and
    // listed, too long for the command.
    const std::string name = std::string(110, 'L') + ".SAV";
    s.dir.write("SAVES/" + name, parisBytes());
    startNewGame(s.term);
    selectFirstFile(openLoadDialog(s.term));
    answerYes(pressLoad(s.term)).then([&] {
        EXPECT_EQ(boxTitle(s), "Load error");
        EXPECT_EQ(boxText(s), "An error occurred while processing " + name);
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    // The running game is still the one from before the attempt.
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
}

// Only an exact copy counts as loaded: when the copy fails, the earlier game
// left in KORVANTE.TMP must not pass for the chosen one.
TEST(LoadDialog, AFailedCopyIsALoadErrorAndKeepsTheRunningGame) {
    Session s;
    s.dir.write("SAVES/MYGAME.SAV", parisBytes());
    // Made read-only after the new game has written it, since the game has to be there first. The
    // copy then finds a target it cannot overwrite.
    startNewGame(s.term).then([&] { s.dir.makeReadOnly("KORVANTE.TMP"); });
    selectFirstFile(openLoadDialog(s.term));
    answerYes(pressLoad(s.term)).then([&] {
        EXPECT_EQ(boxTitle(s), "Load error");
        EXPECT_EQ(boxText(s), "An error occurred while processing MYGAME.SAV");
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    // The old file is a whole, valid record, so its mere presence after the copy says nothing
    // about success.
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
    EXPECT_EQ(statusCaptions(s), NewGameCaptions);
}

TEST(LoadDialog, ACopyThatLeavesNoActiveGameFileIsALoadError) {
    Session s;
    s.dir.write("SAVES/MYGAME.SAV", parisBytes());
    // No game is started in this test, so the directory is in place before the program first tries
    // to write a file of that name.
    std::filesystem::create_directory(s.dir / "KORVANTE.TMP");  // in the copy's way
    std::map<std::string, std::string> captions;
    s.term.then([&] { captions = statusCaptions(s); });
    selectFirstFile(openLoadDialog(s.term));
    // The question comes first, which shows that the save passed as a choice and that the error
    // belongs to the copy.
    pressLoad(s.term).then([&] { EXPECT_EQ(boxTitle(s), "Load game?"); });
    answerYes(s.term).then(
        [&] { EXPECT_EQ(boxText(s), "An error occurred while processing MYGAME.SAV"); });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    EXPECT_EQ(statusCaptions(s), captions);
}

// =============================================================================
// Deleting
// =============================================================================

TEST(LoadDialog, DeleteRefreshesTheListBeforeItsMessageAndSparesTheRunningGame) {
    Session s;
    s.dir.write("SAVES/ALPHA.SAV", parisBytes());
    // Holds the same bytes as the game that is running, so deleting it must not be confused with
    // ending that game.
    s.dir.write("SAVES/MYGAME.SAV", scenarios::newGameBytes());
    std::map<std::string, std::string> captions;
    startNewGame(s.term).then([&] { captions = statusCaptions(s); });
    // The first Down selects ALPHA.SAV, the second MYGAME.SAV at index 1. Choosing the second file
    // shows that the selected one is deleted and not simply the first.
    openLoadDialog(s.term).key(Key::Down).key(Key::Down).then(
        [&] { EXPECT_EQ(s.probe.listSelection("Fload", "File_Saves"), 1); });
    answerYes(pressDelete(s.term)).then([&] {
        EXPECT_EQ(boxTitle(s), "File Deleted");
        // Checked while the message is still open: the list has to be up to date before the box
        // appears, not after it is closed.
        EXPECT_EQ(savedFiles(s), std::vector<std::string>{"ALPHA.SAV"});
        EXPECT_FALSE(s.dir.exists("SAVES/MYGAME.SAV"));
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    EXPECT_EQ(s.dir.read("SAVES/ALPHA.SAV"), parisBytes());
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
    EXPECT_EQ(statusCaptions(s), captions);
}

TEST(LoadDialog, DeletingAFileThatVanishedSaysNothingAndKeepsTheEntry) {
    Session s;
    s.dir.write("SAVES/GONE.SAV", parisBytes());
    selectFirstFile(openLoadDialog(s.term)).then([&] {
        // The file goes away after it was selected, so the question is still asked for a name that
        // no longer exists.
        std::filesystem::remove(s.dir / "SAVES/GONE.SAV");
    });
    pressDelete(s.term).then([&] { EXPECT_EQ(boxTitle(s), "Are you sure?"); });
    answerYes(s.term);
    expectRunningWithoutFailure(s);
    // Neither a success nor an error is reported.
    EXPECT_EQ(s.probe.topBox(), nullptr);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    // The list is not read again in this case, so the name stays until something else refreshes
    // it.
    EXPECT_EQ(savedFiles(s), std::vector<std::string>{"GONE.SAV"});
}

// The system refuses to delete a read-only saved game: that is reported, and the
// program goes on.
TEST(LoadDialog, AReadOnlySavedGameIsReportedNotDeleted) {
    Session s;
    s.dir.write("SAVES/KEEPME.SAV", parisBytes());
    s.dir.write("SAVES/OTHER.SAV", parisBytes());
    s.dir.makeReadOnly("SAVES/KEEPME.SAV");
    // KEEPME.SAV sorts before OTHER.SAV, so the first file is the read-only one.
    selectFirstFile(openLoadDialog(s.term));
    answerYes(pressDelete(s.term)).then([&] {
        EXPECT_EQ(boxTitle(s), "Deletion Error");
        EXPECT_EQ(boxText(s),
                  "There was an error while trying to delete KEEPME.SAV. Saved games are located "
                  "within Korvante' SAVE directory.");
    });
    s.term.key(Key::Enter);
    expectRunningWithoutFailure(s);
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    EXPECT_EQ(s.dir.read("SAVES/KEEPME.SAV"), parisBytes());
    EXPECT_EQ(savedFiles(s), (std::vector<std::string>{"KEEPME.SAV", "OTHER.SAV"}));
    // After a refusal the entry keeps its selection, unlike the state in which the dialog opens,
    // where the index is -1.
    EXPECT_EQ(s.probe.listSelection("Fload", "File_Saves"), 0);
}

// =============================================================================
// Unusual saves
// =============================================================================

TEST(LoadDialog, UnusualNamesLoadAndDelete) {
    // A blank could split the name on a command line, the accented letters take more than one byte
    // each in UTF-8, and 56 letters with the extension make a long name that must still work.
    const std::string names[] = {
        "MY GAME.SAV", "ÉTÉ À CAFÉ.SAV", std::string(56, 'N') + ".SAV",  // 60 characters
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Session s;
        s.dir.write("SAVES/" + name, parisBytes());
        openLoadDialog(s.term).then(
            [&] { EXPECT_EQ(savedFiles(s), std::vector<std::string>{name}); });
        selectFirstFile(s.term);
        pressLoad(s.term).then(
            [&] { EXPECT_EQ(boxText(s), "Are you sure that you want to load " + name + "?"); });
        // Checked in the middle of the script, because the dialog is opened again below and would
        // be loaded at the end.
        answerYes(s.term).then([&] {
            EXPECT_FALSE(s.probe.isLoaded("Fload"));
            EXPECT_EQ(s.dir.read("KORVANTE.TMP"), parisBytes());
            EXPECT_EQ(statusCaptions(s), ParisCaptions);
        });
        selectFirstFile(openLoadDialog(s.term));
        answerYes(pressDelete(s.term)).then([&] {
            EXPECT_EQ(boxText(s), name + " was deleted.");
            // The only file is gone, so the list must be empty while the message is still shown.
            EXPECT_TRUE(savedFiles(s).empty());
        });
        s.term.key(Key::Enter);
        expectRunningWithoutFailure(s);
        EXPECT_FALSE(s.dir.exists("SAVES/" + name));
        // The loaded game is a copy of its own and outlives the save it came from.
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), parisBytes());
    }
}

// Strange bytes and an enormous line must neither fail the load nor shift the fields that come
// after them.
TEST(LoadDialog, OddContentLoadsWithoutHarm) {
    struct Case {
        std::string label;
        std::string bytes;
        std::string location;  // the caption of Label_Location
    };
    std::vector<std::string> binary = parisLines();
    binary[1] = std::string("\x00\x1b[2J\x07\xff\xfe", 7);
    // The credits line holds an escape sequence that terminals take as an order to change the
    // window title.
    binary[5] = "\x1b]0;x\x07";
    std::vector<std::string> huge = parisLines();
    // 1 << 20 is 1,048,576 characters in the location alone, far more than a row can show.
    huge[1] = std::string(1 << 20, 'x');
    const Case cases[] = {
        {"control characters and bytes that are not UTF-8", joinLines(binary, "\r\n"),
         "Location: " + binary[1]},
        {"a line of 1 MB", joinLines(huge, "\r\n"), "Location: " + huge[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        s.dir.write("SAVES/ODD.SAV", c.bytes);
        answerYes(pressLoad(selectFirstFile(openLoadDialog(s.term))));
        expectRunningWithoutFailure(s);
        EXPECT_FALSE(s.probe.isLoaded("Fload"));
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), c.bytes);
        // The caption keeps the whole text, control characters included; what may be drawn is
        // decided later, on the way to the screen.
        EXPECT_EQ(s.probe.caption("Fmain", "Label_Location"), c.location);
        EXPECT_EQ(s.probe.caption("Fmain", "Label_Vault"), "Vault: $77");
        // The label keeps to its row.
        EXPECT_EQ(s.term.lastFrame().rowText(4, 2, 10), "Credits: $");
    }
}

// A saved game is anybody's file: what it holds must not reach the terminal as
// control sequences.
TEST(LoadDialog, ControlCharactersOfASavedGameNeverReachTheScreen) {
    std::vector<std::string> lines = parisLines();
    lines[1] = std::string("\x00\x1b[2J\x07\x7f", 6);
    lines[5] = "\x1b]0;x\x07";
    Session s;
    s.dir.write("SAVES/ODD.SAV", joinLines(lines, "\r\n"));
    answerYes(pressLoad(selectFirstFile(openLoadDialog(s.term))));
    expectRunningWithoutFailure(s);
    const platform::Screen& screen = s.term.lastFrame();
    // The rows of the location and the credits, the two labels that show the altered lines.
    for (int row : {2, 4}) {
        for (int col = 0; col < platform::ScreenColumns; ++col) {
            const char32_t ch = screen.at(row, col).ch;
            // Refuses the control characters below the blank, U+007F, and the range U+0080 to
            // U+009F. ESC, U+001B, fails the first condition; U+009B, which some terminals take as
            // the start of a sequence, fails the last.
            EXPECT_TRUE(ch >= U' ' && ch != U'\x7f' && (ch < U'\x80' || ch > U'\x9f'))
                << "row " << row << " column " << col << " holds U+" << std::hex
                << static_cast<unsigned>(ch);
        }
    }
}

TEST(LoadDialog, ThousandsOfSavesOpenAndPageDownScrolls) {
    constexpr int Count = 3000;
    Session s;
    std::filesystem::create_directory(s.dir / "SAVES");
    std::vector<std::string> names;
    for (int i = 0; i < Count; ++i) {
        std::string number = std::to_string(i);
        // Pads to four digits: 7 becomes S0007.SAV, 2999 becomes S2999.SAV. With equal lengths the
        // order by name is the order of creation, so names can be compared with the list as it
        // stands. Count must stay at 10000 or less, or 4 - number.size() would wrap round.
        names.push_back(std::string("S").append(4 - number.size(), '0') + number + ".SAV");
        // The files are empty, since listing goes by name and does not look at the contents.
        s.dir.write("SAVES/" + names.back(), "");
    }
    openLoadDialog(s.term).then([&] {
        EXPECT_EQ(savedFiles(s), names);
        EXPECT_EQ(s.probe.screen().rowText(3, 2, 9), "S0000.SAV");
    });
    // Down selects index 0, and each PageDown moves on from the selected entry.
    selectFirstFile(s.term).key(Key::PageDown).key(Key::PageDown);
    expectRunningWithoutFailure(s);
    const int selected = s.probe.listSelection("Fload", "File_Saves");
    // The list shows 19 entries, on rows 3 to 21, so indices 0 to 18 fit without scrolling. The
    // check is fatal because selected is used below as an index into names, and -1 must not get
    // that far.
    ASSERT_GT(selected, 19) << "two pages down lie beyond the first screenful";
    const platform::Screen& screen = s.term.lastFrame();
    EXPECT_NE(screen.rowText(3, 2, 9), "S0000.SAV") << "the list scrolled";
    bool selectedShown = false;
    for (int row = 3; row <= 21; ++row) {
        // The selected name may be on any row of the list: the test asks that scrolling keeps it
        // in view, not where it stands.
        selectedShown = selectedShown || screen.rowText(row, 2, 9) == names[selected];
    }
    EXPECT_TRUE(selectedShown);
}

}  // namespace
