// Game > Save...: the name offered, the copy in SAVES, the last-save file, and
// the names and situations that must end in "Save Error" with nothing lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scenarios/harness.h"
#include "tests/support/repeated.h"

namespace {

using testing_support::repeated;

namespace fs = std::filesystem;
using platform::Key;
using platform::ScriptedTerminal;
using scenarios::newGameBytes;
using scenarios::Session;

// Refused names, a failed copy and a SAVES that is no directory end in this same text, so a test
// that expects it must check the files or the command count to tell how far the save got.
constexpr std::string_view SaveErrorText =
    "Something went wrong while saving your game. Please try again.";

// Starts a game by the menu with the default street name.
ScriptedTerminal& startGame(Session& s) {
    return s.term.alt('g').type("n").key(Key::Enter);
}

// Game > Save...
ScriptedTerminal& chooseSave(Session& s) {
    return s.term.alt('g').type("s");
}

// Game > Save..., then the name typed over the default and confirmed.
ScriptedTerminal& saveAs(Session& s, std::string_view name) {
    // Typing replaces the default as a whole, so nothing is cleared first. The chain ends with the
    // result still on the screen, so callers send one more Enter to close the message before they
    // use the menu again.
    return chooseSave(s).type(name).key(Key::Enter);
}

// A fatal ASSERT_NE leaves only this function, not the step that called it; it keeps the lines
// below from reading through a null box.
void expectMessage(const Session& s, std::string_view title, std::string_view text) {
    const platform::BoxView* box = s.probe.topBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->input);
    EXPECT_EQ(box->title, title);
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(box->buttons.size(), 1u);
}

// The input flag tells this prompt from a plain message. The field is compared before anything is
// typed, so it shows the name the program offers.
void expectSavePrompt(const Session& s, std::string_view defaultName) {
    const platform::BoxView* box = s.probe.topBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->input);
    EXPECT_EQ(box->title, "Save Game");
    EXPECT_EQ(box->text, "Save game as:");
    EXPECT_EQ(box->field, defaultName);
}

// Every entry under the game directory with its bytes ("<dir>" for a directory).
std::map<std::string, std::string> tree(const scenarios::GameDir& dir) {
    // Keyed by relative path, so two snapshots compare equal whatever order the iterator visits
    // the entries in. Directories are entered too, which makes a newly created empty SAVES count
    // as a change.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string relative = fs::relative(entry.path(), dir.path()).string();
        entries[relative] = entry.is_directory() ? "<dir>" : dir.read(relative);
    }
    return entries;
}

// The snapshot and the count are taken inside the script, after the program has started, so that
// whatever start-up writes or runs is not blamed on the save.
TEST(SaveGame, WithoutAGameOnlyTellsSo) {
    Session s;
    int commandsBefore = 0;
    std::map<std::string, std::string> before;
    s.term.then([&] {
        before = tree(s.dir);
        commandsBefore = s.term.commandsRun();
    });
    chooseSave(s)
        .then([&] {
            expectMessage(s, "No active game", "You need to have an active game in order to save.");
        })
        .key(Key::Enter)
        .then([&] { EXPECT_EQ(s.probe.topBox(), nullptr); });
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(tree(s.dir), before);
    EXPECT_EQ(s.term.commandsRun(), commandsBefore);
}

// Three rounds in one session: the first save creates SAVES, the second finds it there, and the
// third just opens the prompt to see the name offered. The lower-case input checks that the name
// is stored in capitals.
TEST(SaveGame, SavesCopyTheGameAndOfferTheLastName) {
    Session s;
    int commands = 0;
    startGame(s);
    chooseSave(s).then([&] {
        expectSavePrompt(s, "MYGAME.SAV");
        // Set while the prompt is open and read by a later step, so the difference covers just
        // what confirming the name runs.
        commands = s.term.commandsRun();
    });
    s.term.type("mygame.sav")
        .key(Key::Enter)
        .then([&] {
            expectMessage(s, "Game was saved", "You game was saved as SAVES\\MYGAME.SAV");
            EXPECT_EQ(s.term.commandsRun(), commands + 2) << "MKDIR SAVES and the copy";
            EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), newGameBytes());
            EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "MYGAME.SAV\r\n");
        })
        .key(Key::Enter);
    chooseSave(s).then([&] {
        expectSavePrompt(s, "MYGAME.SAV");
        commands = s.term.commandsRun();
    });
    s.term.type("Second.sav")
        .key(Key::Enter)
        .then([&] {
            expectMessage(s, "Game was saved", "You game was saved as SAVES\\SECOND.SAV");
            EXPECT_EQ(s.term.commandsRun(), commands + 1) << "SAVES is there: only the copy";
        })
        .key(Key::Enter);
    chooseSave(s).then([&] { expectSavePrompt(s, "SECOND.SAV"); }).key(Key::Esc);
    EXPECT_EQ(s.run(), platform::StillRunning);

    EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), newGameBytes());
    EXPECT_EQ(s.dir.read("SAVES/SECOND.SAV"), newGameBytes());
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "SECOND.SAV\r\n");
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), newGameBytes()) << "saving leaves the game alone";
}

TEST(SaveGame, ANewGameForgetsTheLastName) {
    Session s;
    startGame(s);
    saveAs(s, "FIRST.SAV").key(Key::Enter);
    // With a game active, New takes a y before it goes on; Esc then closes what follows. The save
    // prompt still opens afterwards, but falls back to MYGAME.SAV because the last-save file is
    // gone.
    s.term.alt('g').type("n").type("y").key(Key::Esc);
    chooseSave(s).then([&] { expectSavePrompt(s, "MYGAME.SAV"); }).key(Key::Esc);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "<missing>");
}

TEST(SaveGame, TheDefaultNameIsTheLastItemOfTheLastSaveFile) {
    struct Case {
        const char* name;
        std::string lastSave;
        std::string offered;
    };
    // Items end at a comma or a line end, blanks around them are dropped and quotes protect a
    // comma. The last item wins: A.SAV, B.SAV,C.SAV offers C.SAV, while the quoted A,B.SAV stays
    // one item. An empty file offers an empty name, not MYGAME.SAV.
    const Case cases[] = {
        {"one line", "MYGAME.SAV\r\n", "MYGAME.SAV"},
        {"no line end", "LAST.SAV", "LAST.SAV"},
        {"empty", "", ""},
        {"several lines", "FIRST.SAV\r\nSECOND.SAV\nTHIRD.SAV\r\n", "THIRD.SAV"},
        {"items after commas", "A.SAV, B.SAV,C.SAV\r\n", "C.SAV"},
        {"blanks around", "   SPACED.SAV   \r\n", "SPACED.SAV"},
        {"quoted comma", "\"A,B.SAV\"\r\n", "A,B.SAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Written once the game has started, because a new game drops the last-save file.
        startGame(s).then([&] { s.dir.write("LASTSAV.TMP", c.lastSave); });
        chooseSave(s).then([&] { expectSavePrompt(s, c.offered); }).key(Key::Esc);
        EXPECT_EQ(s.run(), platform::StillRunning);
        EXPECT_EQ(s.dir.read("LASTSAV.TMP"), c.lastSave);
    }
}

TEST(SaveGame, ALastSaveFileThatIsNotTextStillLetsThePlayerSave) {
    Session s;
    const std::string binary("\x00\x01\xff\xfe\x1b[2J\x7f,\x80", 10);
    startGame(s).then([&] { s.dir.write("LASTSAV.TMP", binary); });
    chooseSave(s)
        .then([&] {
            ASSERT_NE(s.probe.topBox(), nullptr);
            EXPECT_EQ(s.probe.topBox()->title, "Save Game");
        })
        .type("ok.sav")
        .key(Key::Enter)
        .then([&] { expectMessage(s, "Game was saved", "You game was saved as SAVES\\OK.SAV"); })
        .key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("SAVES/OK.SAV"), newGameBytes());
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "OK.SAV\r\n");
}

TEST(SaveGame, CancelOrAnEmptyNameDoesNothingAtAll) {
    struct Case {
        const char* name;
        void (*answer)(ScriptedTerminal&);
    };
    // One Backspace is enough to empty the field, because the default name is replaced as a whole
    // by the first edit; Enter then confirms an empty name.
    const Case cases[] = {
        {"cancel", [](ScriptedTerminal& t) { t.key(Key::Esc); }},
        {"empty", [](ScriptedTerminal& t) { t.key(Key::Backspace).key(Key::Enter); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        std::map<std::string, std::string> before;
        int commandsBefore = 0;
        startGame(s).then([&] {
            s.dir.write("LASTSAV.TMP", "KEPT.SAV\r\n");
            // Taken after LASTSAV.TMP is written, so the later comparison also proves that this
            // file keeps its bytes.
            before = tree(s.dir);
            commandsBefore = s.term.commandsRun();
        });
        chooseSave(s);
        c.answer(s.term);
        s.term.then([&] { EXPECT_EQ(s.probe.topBox(), nullptr) << "no message either"; });
        EXPECT_EQ(s.run(), platform::StillRunning);
        EXPECT_EQ(tree(s.dir), before);
        EXPECT_FALSE(s.dir.exists("SAVES"));
        EXPECT_EQ(s.term.commandsRun(), commandsBefore);
    }
}

TEST(SaveGame, TheNameIsUsedWholeInUpperCase) {
    struct Case {
        const char* name;
        std::string typed;
        std::string saved;    // the file in SAVES and the last-save line
        std::string offered;  // by the next save
    };
    // A quote inside a name does not group anything, so SAY"HI".SAV comes back whole. OLD,NEW.SAV
    // is saved under the full name, yet the next prompt offers NEW.SAV. One letter, 98 blanks and
    // one letter make exactly 100 characters; 100 times é is 200 bytes in UTF-8 and still fits.
    const Case cases[] = {
        {"no extension", "nosuffix", "NOSUFFIX", "NOSUFFIX"},
        {"blanks inside", "my game.sav", "MY GAME.SAV", "MY GAME.SAV"},
        {"a quote inside", "say\"hi\".sav", "SAY\"HI\".SAV", "SAY\"HI\".SAV"},
        {"accented letters", "café ñandú.sav", "CAFÉ ÑANDÚ.SAV", "CAFÉ ÑANDÚ.SAV"},
        // The last-save file is read by items, so a comma cuts the name offered.
        {"a comma", "old,new.sav", "OLD,NEW.SAV", "NEW.SAV"},
        // "COPY KORVANTE.TMP SAVES\" and 100 characters make the longest line.
        {"100 characters", std::string(100, 'x'), std::string(100, 'X'), std::string(100, 'X')},
        {"100 characters with blanks", std::string("a").append(98, ' ') + "z",
         std::string("A").append(98, ' ') + "Z", std::string("A").append(98, ' ') + "Z"},
        // The limit counts characters, so 100 accented letters still fit.
        {"100 accented letters", repeated("\xC3\xA9", 100), repeated("\xC3\x89", 100),
         repeated("\xC3\x89", 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        startGame(s);
        saveAs(s, c.typed)
            .then([&] {
                expectMessage(s, "Game was saved", "You game was saved as SAVES\\" + c.saved);
            })
            .key(Key::Enter);
        chooseSave(s).then([&] { expectSavePrompt(s, c.offered); }).key(Key::Esc);
        EXPECT_EQ(s.run(), platform::StillRunning);
        EXPECT_EQ(s.dir.read("SAVES/" + c.saved), newGameBytes());
        EXPECT_EQ(s.dir.read("LASTSAV.TMP"), c.saved + "\r\n");
    }
}

// The column of the first cell holding ch on the row, -1 if none does.
int columnOf(const platform::Screen& screen, int row, char32_t ch) {
    for (int col = 0; col < platform::ScreenColumns; ++col)
        if (screen.at(row, col).ch == ch) return col;
    return -1;
}

// Each character takes two cells: with 张 at column c, 伟 stands at c + 2 and the cursor after both
// at c + 4. One Left moves it back by a whole character, to c + 2. Neither character has a case,
// so the name is saved as typed.
TEST(SaveGame, AChineseNameIsEditedInTwoCellsACharacter) {
    Session s;
    int zhang = -1;  // where 张 stands in the field
    startGame(s);
    chooseSave(s)
        .type("张伟")
        .then([&] {
            const platform::Screen& screen = s.probe.screen();
            ASSERT_TRUE(screen.cursorVisible());
            zhang = columnOf(screen, screen.cursorRow(), U'张');
            // A miss is reported here, before the offsets below are built on column -1.
            ASSERT_GE(zhang, 0);
            EXPECT_EQ(screen.at(screen.cursorRow(), zhang + 2).ch, U'伟');
            EXPECT_EQ(screen.cursorCol(), zhang + 4) << "after both characters";
        })
        .key(Key::Left)
        .then([&] { EXPECT_EQ(s.probe.screen().cursorCol(), zhang + 2) << "before 伟"; })
        .key(Key::Enter)
        .then([&] { expectMessage(s, "Game was saved", "You game was saved as SAVES\\张伟"); })
        .key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("SAVES/张伟"), newGameBytes());
}

// The old bytes differ from those of a new game, so the final comparison passes only if the copy
// has replaced them. An existing file brings no question: the next thing shown is the success
// message.
TEST(SaveGame, SavingAgainUnderTheSameNameReplacesTheCopy) {
    Session s;
    startGame(s).then([&] { s.dir.write("SAVES/MYGAME.SAV", "an older game\r\n"); });
    saveAs(s, "mygame.sav")
        .then(
            [&] { expectMessage(s, "Game was saved", "You game was saved as SAVES\\MYGAME.SAV"); })
        .key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), newGameBytes());
}

TEST(SaveGame, AnOlderCopyDoesNotPassForACopyThatFailed) {
    // A read-only copy cannot be copied over, so the save fails although a file
    // of that name is there.
    Session s;
    startGame(s).then([&] {
        s.dir.write("SAVES/MYGAME.SAV", "an older game\r\n");
        s.dir.makeReadOnly("SAVES/MYGAME.SAV");
        s.dir.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
    });
    saveAs(s, "mygame.sav")
        .then([&] { expectMessage(s, "Save Error", SaveErrorText); })
        .key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), "an older game\r\n");
    // The last-save file is written after a copy that succeeded, so a failed one leaves the
    // previous name to be offered again.
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "PREVIOUS.SAV\r\n");
}

TEST(SaveGame, NamesThatWouldNotMakeAFileInSavesAreRefusedBeforeAnything) {
    struct Case {
        const char* name;
        std::string typed;
        bool savesThere;
        // Needs savesThere as well: fs::create_directory makes one level and fails when the parent
        // is not there.
        const char* subdirectory = nullptr;  // made inside SAVES first
    };
    // Both states of SAVES occur, so the refusal cannot hang on the directory being there. In
    // capitals, ..\korvante.tmp would lead out of SAVES to the game file itself. The limit is 100
    // characters: a, 99 blanks and z make 101, one too many. The typed old becomes OLD, which is
    // already a directory.
    const Case cases[] = {
        {"backslash", "sub\\game.sav", false},
        {"backslash up", "..\\korvante.tmp", true},
        {"slash", "sub/game.sav", true},
        {"absolute", "/tmp/game.sav", false},
        {"dot", ".", true},
        {"dot dot", "..", false},
        {"101 characters", std::string(101, 'x'), false},
        {"101 characters with blanks", std::string("a").append(99, ' ') + "z", true},
        {"101 accented letters", repeated("\xC3\xA9", 101), false},
        {"hidden file", ".hidden.sav", true},
        {"a directory in SAVES", "old", true, "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        std::map<std::string, std::string> before;
        int commandsBefore = 0;
        startGame(s).then([&] {
            if (c.savesThere) fs::create_directory(s.dir / "SAVES");
            if (c.subdirectory) fs::create_directory(s.dir / "SAVES" / c.subdirectory);
            s.dir.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
            before = tree(s.dir);
            commandsBefore = s.term.commandsRun();
        });
        saveAs(s, c.typed)
            .then([&] { expectMessage(s, "Save Error", SaveErrorText); })
            .key(Key::Enter)
            .then([&] { EXPECT_EQ(s.probe.topBox(), nullptr); });
        EXPECT_EQ(s.run(), platform::StillRunning) << "the game goes on";
        EXPECT_EQ(tree(s.dir), before);
        EXPECT_EQ(s.term.commandsRun(), commandsBefore) << "no MKDIR, no copy";
    }
}

// A plain file under the name SAVES cannot hold the copy. The save must neither replace it nor
// touch the last-save file.
TEST(SaveGame, AFileNamedSavesMakesTheSaveFail) {
    Session s;
    startGame(s).then([&] {
        s.dir.write("SAVES", "not a directory\r\n");
        s.dir.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
    });
    saveAs(s, "mygame.sav")
        .then([&] { expectMessage(s, "Save Error", SaveErrorText); })
        .key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    EXPECT_EQ(s.dir.read("SAVES"), "not a directory\r\n");
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "PREVIOUS.SAV\r\n");
}

// The copy is made before LASTSAV.TMP is written, so the failure strikes between the two: the new
// save is on disk while the old name stays in the file. Unlike a failed copy, this error is not
// turned into a message box but ends the program with 255.
TEST(SaveGame, ALastSaveFileThatCannotBeWrittenEndsTheProgram) {
    Session s;
    startGame(s).then([&] {
        s.dir.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
        s.dir.makeReadOnly("LASTSAV.TMP");
    });
    saveAs(s, "mygame.sav");
    EXPECT_EQ(s.run(), 255);
    EXPECT_EQ(s.term.failureLines(),
              (std::vector<std::string>{"Path/File access error in module FMAIN",
                                        "Press any key to return to system"}));
    EXPECT_EQ(s.dir.read("SAVES/MYGAME.SAV"), newGameBytes()) << "the copy itself was made";
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "PREVIOUS.SAV\r\n");
}

}  // namespace
