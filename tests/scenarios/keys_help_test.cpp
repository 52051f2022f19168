// F1: the "Keys" box, in the main window and in both dialogs, with the keys in
// short and where the saved games are; in an open menu or box F1 does nothing,
// and once the box is closed every window looks as it did.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/screen.h"
#include "tests/scenarios/harness.h"

namespace {

using platform::Key;
using platform::Screen;
using platform::ScriptedTerminal;
using platform::StillRunning;
using scenarios::Session;

// Splits at every newline and keeps what follows the last one, so a text with n newlines gives n +
// 1 lines. "a\n\nb" gives "a", "" and "b"; an empty text gives one empty line.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

// Searches row by row, so a text that runs on from one row to the next is not found; callers pass
// single lines. An empty text is found in the first row, which lets blank lines of the box text
// pass.
bool screenShows(const Screen& screen, std::string_view text) {
    for (int row = 0; row < platform::ScreenRows; ++row)
        if (screen.rowText(row).find(text) != std::string::npos) return true;
    return false;
}

// A place to press F1 in: reach queues the keys that lead there, and activeForm is the form
// expected to be active once they have been played.
struct Where {
    const char* name;
    std::function<void(ScriptedTerminal&)> reach;
    const char* activeForm;
};

// The keys and the checks are queued first and played by run(), so the two screens must be
// declared outside the lambdas that fill and compare them.
TEST(KeysBox, F1ShowsTheKeysAndTheSavesPathInEveryWindowAndChangesNoScreen) {
    const Where cases[] = {
        {"the main window", [](ScriptedTerminal&) {}, "Fmain"},
        {"the travel dialog",
         [](ScriptedTerminal& t) { t.alt('g').type("n").key(Key::Enter).alt('j'); }, "Fjet"},
        {"the load dialog", [](ScriptedTerminal& t) { t.alt('g').type("l"); }, "Fload"},
        {"the load dialog's list, an item selected",
         [](ScriptedTerminal& t) {
             // The first Enter accepts the offered name. Saving takes two, one for the save prompt
             // and one for the box after it, so that SAVES holds a file for Down to select.
             t.alt('g').type("n").key(Key::Enter);                  // a new game,
             t.alt('g').type("s").key(Key::Enter).key(Key::Enter);  // saved,
             t.alt('g').type("l").key(Key::Down);                   // and selected
         },
         "Fload"},
    };
    for (const Where& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // canonical() resolves symbolic links but fails on a path that does not exist. It is
        // therefore given the game directory alone, and SAVES, which may not be there yet, is
        // appended afterwards.
        const std::string saves = (std::filesystem::canonical(s.dir.path()) / "SAVES").string();
        Screen before;
        Screen withBox;
        c.reach(s.term);
        s.term.then([&] { before = s.probe.screen(); })
            .key(Key::F1)
            .then([&] {
                withBox = s.probe.screen();
                EXPECT_EQ(s.probe.activeForm(), c.activeForm);
                const platform::BoxView* box = s.probe.topBox();
                // A fatal failure here leaves this lambda only; the steps queued after it are
                // still played.
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->title, "Keys");
                EXPECT_EQ(box->buttons, (std::vector<std::string>{"OK"}));
                EXPECT_EQ(box->text, app::keysText(saves));
            })
            .key(Key::Enter)
            .then([&] {
                EXPECT_EQ(s.probe.topBox(), nullptr);
                // The comparison goes over the text of each row, not its colours.
                for (int row = 0; row < platform::ScreenRows; ++row)
                    EXPECT_EQ(s.probe.screen().rowText(row), before.rowText(row)) << row;
            });
        EXPECT_EQ(s.run(), StillRunning);
        // Every line whole on the screen, the path's included.
        for (const std::string& line : linesOf(app::keysText(saves)))
            EXPECT_TRUE(screenShows(withBox, line)) << line;
        EXPECT_TRUE(screenShows(withBox, " Keys "));
    }
}

TEST(KeysBox, TellsTheMenusTabF6TheListsCtrlZAndTheTerminalsOwnMouse) {
    // The path is only put into the text here and need not exist. The newline before it in the
    // list below demands that it begins a line of its own.
    const std::string text = app::keysText("/home/player/korvante/SAVES");
    for (const char* what :
         {"F10", "Alt+G", "Tab", "Enter, Space", "Alt+letter", "F6", "PgUp", "Ctrl+Z",
          "Shift+click", "Shift+middle-click", "\n/home/player/korvante/SAVES"})
        EXPECT_NE(text.find(what), std::string::npos) << what;
}

TEST(KeysBox, F1DoesNothingInAnOpenMenuOrBox) {
    const Where cases[] = {
        {"the Game menu", [](ScriptedTerminal& t) { t.alt('g'); }, "Fmain"},
        {"the name prompt", [](ScriptedTerminal& t) { t.alt('g').type("n"); }, "Fmain"},
        {"the notice of no game", [](ScriptedTerminal& t) { t.alt('b'); }, "Fmain"},
        {"the Keys box itself", [](ScriptedTerminal& t) { t.key(Key::F1); }, "Fmain"},
    };
    for (const Where& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Screen before;
        // Stays empty when no box is open, as with the Game menu. One comparison after F1 then
        // covers both cases: no box has appeared, or the same one is still on top.
        std::string box;
        c.reach(s.term);
        s.term
            .then([&] {
                before = s.probe.screen();
                box = s.probe.topBox() ? s.probe.topBox()->title : "";
            })
            .key(Key::F1)
            .then([&] {
                EXPECT_EQ(s.probe.topBox() ? s.probe.topBox()->title : "", box);
                for (int row = 0; row < platform::ScreenRows; ++row)
                    EXPECT_EQ(s.probe.screen().rowText(row), before.rowText(row)) << row;
            });
        EXPECT_EQ(s.run(), StillRunning);
    }
}

}  // namespace
