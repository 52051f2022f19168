// Game > New...: the record it writes, the captions it shows, its confirmation
// and the story batch file.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/scenarios/harness.h"

namespace {

using platform::Key;
using platform::ScriptedTerminal;
using scenarios::newGameBytes;
using scenarios::Session;

// The order matters: shownCaptions reads the labels in this sequence and its result is compared
// element by element with NewGameCaptions, so a label added or moved here needs the same change
// there.
constexpr std::string_view StatusLabels[] = {
    "Label_Location", "Label_Date",  "Label_Credits", "Label_Malware", "Label_Debt",
    "Label_Hackers",  "Label_Space", "Label_Vault",   "Label_Health",  "Label_Activity"};

using Captions = std::vector<std::string>;

// One entry for each label in StatusLabels. The street name is not among them, so the same list
// holds whatever name a test types. The last entry is empty because a new game shows no activity.
const Captions NewGameCaptions = {"Location: United States",
                                  "2084/12/1",
                                  "Credits: $2000",
                                  "Malware: 0",
                                  "Debt: $5500",
                                  "Hackers: 8",
                                  "Bag space: 100",
                                  "Vault: $0",
                                  "Health: 100",
                                  ""};

// A game other than a new one, so that keeping or replacing it shows.
constexpr std::string_view OldGame =
    "Old Hand\r\nParis\r\n2085\r\n3\r\n9\r\n150\r\n2\r\n400\r\n1\r\n80\r\n25\r\n60\r\n";

// Reads the captions as they stand at the moment of the call, so inside a then() step it gives the
// state at that point of the script, and after run() the final state.
Captions shownCaptions(const Session& s) {
    Captions captions;
    for (std::string_view label : StatusLabels)
        captions.push_back(s.probe.caption("Fmain", label));
    return captions;
}

// Game > New... from the menu bar.
ScriptedTerminal& chooseNew(Session& s) {
    // Returns the session's own terminal, so a test can chain its answers straight on to the menu
    // keys.
    return s.term.alt('g').type("n");
}

void expectNamePrompt(const Session& s) {
    const platform::BoxView* box = s.probe.topBox();
    // ASSERT_NE leaves only this helper, not the test that called it, but that is enough to keep
    // the lines below from dereferencing a null box.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->input);
    EXPECT_EQ(box->title, "New Game");
    EXPECT_EQ(box->text, "Please enter your \"street\" name:");
    // The field comes already filled in, which is why Enter alone starts a game under this name.
    EXPECT_EQ(box->field, "Tux McPenguin");
}

void expectConfirmation(const Session& s) {
    const platform::BoxView* box = s.probe.topBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->input);
    EXPECT_EQ(box->title, "Start a new game?");
    EXPECT_EQ(box->text,
              "You are in the middle of a game. Are you sure that you would like to start a new "
              "one?");
    // The two answers are the ones the tests give by typing "y" or "n".
    EXPECT_EQ(box->buttons.size(), 2u);
}

TEST(NewGame, TheDefaultNameGivesTheExampleRecordAndCaptions) {
    Session s;
    // The prompt is checked in a step between the menu keys and Enter, since the box exists only
    // while it waits for an answer.
    chooseNew(s).then([&] { expectNamePrompt(s); }).key(Key::Enter).then([&] {
        // The expected text is padded to the full 29 columns: 23 characters of caption and 6
        // blanks here, 14 and 15 in the row below. Remains of a longer text in the row would
        // therefore fail the comparison.
        EXPECT_EQ(s.term.lastFrame().rowText(2, 2, 29), "Location: United States      ");
        EXPECT_EQ(s.term.lastFrame().rowText(4, 2, 29), "Credits: $2000               ");
    });
    EXPECT_EQ(s.run(), platform::StillRunning);

    // The record is spelled out in full: one value to a line, each ended by CR LF, with the name
    // first, then location, year, month and day, then the figures in the order of the status
    // labels.
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"),
              "Tux McPenguin\r\nUnited States\r\n2084\r\n12\r\n1\r\n2000\r\n0\r\n5500\r\n8\r\n"
              "100\r\n0\r\n100\r\n");
    EXPECT_EQ(shownCaptions(s), NewGameCaptions);
    EXPECT_EQ(s.probe.topBox(), nullptr);
}

TEST(NewGame, TheStreetNameLosesOnlyTheBlanksAroundIt) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    // Typing replaces the proposed name instead of adding to it, so "Alice" is stored as "Alice"
    // with nothing of the default left. Blanks inside a name and its letter case must survive.
    const Case cases[] = {
        {"Alice", "Alice"},
        {"   Alice   ", "Alice"},
        {"Bob   Smith", "Bob   Smith"},
        {"  mIxEd CaSe ", "mIxEd CaSe"},
        {"Zoë Ångström", "Zoë Ångström"},
        // Blanks alone are an answer: the game starts with an empty street name.
        {"     ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        Session s;
        chooseNew(s).type(c.typed).key(Key::Enter);
        EXPECT_EQ(s.run(), platform::StillRunning);
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), newGameBytes(c.stored));
        EXPECT_EQ(shownCaptions(s), NewGameCaptions);
    }
}

TEST(NewGame, ConfirmationAndNamePromptDecideWhatChanges) {
    enum class Before { NoGame, Game };
    enum class After { Unchanged, NewGame };
    struct Case {
        const char* name;
        Before before;
        void (*answers)(ScriptedTerminal&);
        After after;
        // Whether LASTSAV.TMP outlives the dialogs. It stays only when the confirmation is
        // refused; once the name prompt is reached it is gone, even if that prompt is then
        // cancelled.
        bool lastSaveKept;
    };
    // One Backspace clears the whole proposed name. Enter on an empty field then counts as a
    // cancel, unlike a field of blanks, which starts a game.
    const Case cases[] = {
        {"no game, a name", Before::NoGame,
         [](ScriptedTerminal& t) { t.type("Alice").key(Key::Enter); }, After::NewGame, false},
        {"no game, cancel", Before::NoGame, [](ScriptedTerminal& t) { t.key(Key::Esc); },
         After::Unchanged, false},
        {"no game, empty name", Before::NoGame,
         [](ScriptedTerminal& t) { t.key(Key::Backspace).key(Key::Enter); }, After::Unchanged,
         false},
        {"game, No", Before::Game, [](ScriptedTerminal& t) { t.type("n"); }, After::Unchanged,
         true},
        {"game, Esc at the confirmation", Before::Game,
         [](ScriptedTerminal& t) { t.key(Key::Esc); }, After::Unchanged, true},
        {"game, Yes, a name", Before::Game,
         [](ScriptedTerminal& t) { t.type("y").type("Alice").key(Key::Enter); }, After::NewGame,
         false},
        {"game, Yes, cancel", Before::Game, [](ScriptedTerminal& t) { t.type("y").key(Key::Esc); },
         After::Unchanged, false},
        {"game, Yes, empty name", Before::Game,
         [](ScriptedTerminal& t) { t.type("y").key(Key::Backspace).key(Key::Enter); },
         After::Unchanged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Captions captionsBefore;
        int commandsBefore = 0;
        // The starting state is set up and recorded as a step of the script, so commands run
        // before this point do not count. The presence of KORVANTE.TMP when New is chosen decides
        // whether the confirmation appears.
        s.term.then([&] {
            if (c.before == Before::Game) s.dir.write("KORVANTE.TMP", OldGame);
            s.dir.write("LASTSAV.TMP", "OLD.SAV\r\n");
            captionsBefore = shownCaptions(s);
            commandsBefore = s.term.commandsRun();
        });
        chooseNew(s).then([&] {
            if (c.before == Before::Game) {
                expectConfirmation(s);
            } else {
                expectNamePrompt(s);
            }
        });
        // The answers are queued after the check of the first box, so that check sees the box
        // still open.
        c.answers(s.term);
        s.term.then([&] { EXPECT_EQ(s.probe.topBox(), nullptr); });

        EXPECT_EQ(s.run(), platform::StillRunning);
        if (c.after == After::NewGame) {
            EXPECT_EQ(s.dir.read("KORVANTE.TMP"), newGameBytes("Alice"));
            EXPECT_EQ(shownCaptions(s), NewGameCaptions);
            // Exactly one more command may run for a new game, and in the other branch none at
            // all.
            EXPECT_EQ(s.term.commandsRun(), commandsBefore + 1) << "the story batch file";
        } else {
            // The harness reads an absent file as "<missing>", so a cancelled start with no game
            // must not leave a record behind.
            EXPECT_EQ(s.dir.read("KORVANTE.TMP"),
                      c.before == Before::Game ? std::string(OldGame) : "<missing>");
            EXPECT_EQ(shownCaptions(s), captionsBefore);
            EXPECT_EQ(s.term.commandsRun(), commandsBefore);
        }
        EXPECT_EQ(s.dir.read("LASTSAV.TMP"), c.lastSaveKept ? "OLD.SAV\r\n" : "<missing>");
    }
}

TEST(NewGame, TheStoryRunsAfterEachRecordIsWritten) {
    Session s;
    // The story shows the record it finds, so its output proves the order.
    s.dir.write("KEEP/BATFILES/STORY.BAT",
                "@ECHO OFF\r\nECHO The story begins.\r\nTYPE KORVANTE.TMP\r\n");
    chooseNew(s).type("Alice").key(Key::Enter);
    // The first game is active by now, so this second start has to pass the confirmation before
    // the name.
    chooseNew(s).type("y").type("Bob").key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);

    const std::string& output = s.term.consoleOutput();
    const size_t firstStory = output.find("The story begins.");
    const size_t alice = output.find("Alice");
    // Searching from one past the first match finds the second run of the story.
    const size_t secondStory = output.find("The story begins.", firstStory + 1);
    const size_t bob = output.find("Bob");
    ASSERT_NE(firstStory, std::string::npos) << output;
    ASSERT_NE(secondStory, std::string::npos) << output;
    EXPECT_LT(firstStory, alice);
    // If Alice never appeared, find would give npos, the largest size_t, and this comparison would
    // fail.
    EXPECT_LT(alice, secondStory);
    EXPECT_LT(secondStory, bob);
    // The debt comes after the name in the record, so finding it shows that the second story read
    // beyond the first line.
    EXPECT_NE(output.find("5500", secondStory), std::string::npos) << output;
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), newGameBytes("Bob"));
}

TEST(NewGame, AMissingStoryIsNoFailure) {
    Session s;
    std::filesystem::remove(s.dir / "KEEP/BATFILES/STORY.BAT");
    chooseNew(s).key(Key::Enter);
    EXPECT_EQ(s.run(), platform::StillRunning);
    // The record and captions must be complete even though there is no batch file to run.
    EXPECT_EQ(s.dir.read("KORVANTE.TMP"), newGameBytes());
    EXPECT_EQ(shownCaptions(s), NewGameCaptions);
}

TEST(NewGame, AnActiveGameFileThatCannotBeWrittenEndsTheProgram) {
    struct Case {
        const char* name;
        void (*arrange)(const scenarios::GameDir&);
        // True when the confirmation comes first. A directory called KORVANTE.TMP does not count
        // as a game, so that case goes straight to the name prompt.
        bool gameActive;
    };
    const Case cases[] = {
        {"read-only",
         [](const scenarios::GameDir& dir) {
             dir.write("KORVANTE.TMP", OldGame);
             dir.makeReadOnly("KORVANTE.TMP");
         },
         true},
        {"a directory",
         [](const scenarios::GameDir& dir) {
             std::filesystem::create_directory(dir / "KORVANTE.TMP");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.term.then([&] { c.arrange(s.dir); });
        chooseNew(s);
        // Without a confirmation on screen, this "y" would land in the name field.
        if (c.gameActive) s.term.type("y");
        s.term.key(Key::Enter);
        // The program ends with exit code 255 here, where the other tests expect StillRunning.
        EXPECT_EQ(s.run(), 255);
        EXPECT_EQ(s.term.failureLines(),
                  (std::vector<std::string>{"Path/File access error in module FMAIN",
                                            "Press any key to return to system"}));
        if (c.gameActive) {
            // The refused write must leave the old record intact byte for byte.
            EXPECT_EQ(s.dir.read("KORVANTE.TMP"), OldGame);
        }
    }
}

}  // namespace
