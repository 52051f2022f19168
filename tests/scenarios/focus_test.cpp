// Where the cursor rests: after every frame it stands on what has the focus,
// shown in an edit field and hidden elsewhere, so that a screen reader or a
// braille display that follows it finds the focus. Each case is a few keys in
// the main window, a dialog, a menu or a box, then the cursor's cell and the
// text that starts there, before and after a clock tick (which redraws the
// clock at the other end of the screen).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/forms/screen.h"
#include "tests/scenarios/harness.h"

namespace {

using platform::Key;
using platform::Screen;
using platform::ScriptedTerminal;
using scenarios::Session;

struct FocusCase {
    const char* what;
    std::function<void(Session&)> keys;
    int row;
    int col;
    std::string_view there;  // the screen's text from the cursor's cell
    bool shown;              // the cursor is visible: an edit field has the focus
};

ScriptedTerminal& newGame(ScriptedTerminal& term) {
    return term.alt('g').type("n").key(Key::Enter);
}

void tabs(ScriptedTerminal& term, int count) {
    for (int i = 0; i < count; ++i)
        term.key(Key::Tab);
}

// The game directory with two saves, for the file list to show.
void twoSaves(Session& s) {
    s.dir.write("SAVES/ALPHA.SAV", scenarios::newGameBytes("Alpha"));
    s.dir.write("SAVES/BETA.SAV", scenarios::newGameBytes("Beta"));
}

std::string cursorAt(const Screen& screen) {
    return std::to_string(screen.cursorRow()) + "," + std::to_string(screen.cursorCol()) +
           (screen.cursorVisible() ? " shown" : " hidden") + " on \"" +
           screen.rowText(screen.cursorRow(), screen.cursorCol(), 12) + "\"";
}

void expectCursor(const FocusCase& c, const Screen& screen, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(screen.cursorPlaced()) << cursorAt(screen);
    EXPECT_EQ(screen.cursorRow(), c.row) << cursorAt(screen);
    EXPECT_EQ(screen.cursorCol(), c.col) << cursorAt(screen);
    EXPECT_EQ(screen.cursorVisible(), c.shown) << cursorAt(screen);
    const int width = static_cast<int>(c.there.size());
    EXPECT_EQ(screen.rowText(screen.cursorRow(), screen.cursorCol(), width), c.there)
        << cursorAt(screen);
}

TEST(CursorOnTheFocus, RestsOnTheFocusedControlEntryOrButtonAfterEveryFrame) {
    const auto keys = [](auto script) { return std::function<void(Session&)>(script); };
    const FocusCase cases[] = {
        // The main window: the list of distros here (empty: its first row), the
        // buttons' first letters, the other list, round again.
        {"main window", keys([](Session&) {}), 16, 2, "", false},
        {"Tab: Buy", keys([](Session& s) { tabs(s.term, 1); }), 14, 37, "Buy", false},
        {"Tab Tab: Sell", keys([](Session& s) { tabs(s.term, 2); }), 17, 36, "Sell", false},
        {"3 Tabs: More Info", keys([](Session& s) { tabs(s.term, 3); }), 20, 34, "More Info",
         false},
        {"4 Tabs: Jet!", keys([](Session& s) { tabs(s.term, 4); }), 23, 36, "Jet!", false},
        {"5 Tabs: distros carried", keys([](Session& s) { tabs(s.term, 5); }), 16, 47, "", false},
        {"6 Tabs: round to distros here", keys([](Session& s) { tabs(s.term, 6); }), 16, 2, "",
         false},
        {"Shift+Tab: distros carried", keys([](Session& s) { s.term.key(Key::Tab, false, true); }),
         16, 47, "", false},
        // The menu bar and its menus.
        {"F10: the Game title", keys([](Session& s) { s.term.key(Key::F10); }), 0, 1, "Game",
         false},
        {"Alt+G: New...", keys([](Session& s) { s.term.alt('g'); }), 2, 3, "New...", false},
        {"Alt+G Down: Load...", keys([](Session& s) { s.term.alt('g').key(Key::Down); }), 3, 3,
         "Load...", false},
        {"Alt+G Up: Quit...", keys([](Session& s) { s.term.alt('g').key(Key::Up); }), 7, 3,
         "Quit...", false},
        {"Alt+G Right: Spy...", keys([](Session& s) { s.term.alt('g').key(Key::Right); }), 2, 9,
         "Spy...", false},
        {"Alt+H: About...", keys([](Session& s) { s.term.alt('h'); }), 2, 18, "About...", false},
        {"Alt+G Esc: back on the list", keys([](Session& s) { s.term.alt('g').key(Key::Esc); }), 16,
         2, "", false},
        // Boxes: the focused button's first letter, the input box's field.
        {"Buy without a game: OK", keys([](Session& s) { s.term.alt('b'); }), 13, 39, "OK", false},
        {"Quit: Yes", keys([](Session& s) { s.term.alt('g').type("q"); }), 13, 34, "Yes", false},
        {"Quit, Tab: No", keys([](Session& s) { s.term.alt('g').type("q").key(Key::Tab); }), 13, 43,
         "No", false},
        {"New...: the field, after its answer", keys([](Session& s) { s.term.alt('g').type("n"); }),
         12, 23, "", true},
        {"New..., Tab: OK", keys([](Session& s) { s.term.alt('g').type("n").key(Key::Tab); }), 14,
         33, "OK", false},
        {"New..., 2 Tabs: Cancel",
         keys([](Session& s) { s.term.alt('g').type("n").key(Key::Tab).key(Key::Tab); }), 14, 41,
         "Cancel", false},
        // The travel dialog: the combo box's field, its buttons, round again.
        {"Jet!: the combo box's field", keys([](Session& s) { newGame(s.term).alt('j'); }), 8, 26,
         "", true},
        {"Jet!, Tab: Cancel", keys([](Session& s) { tabs(newGame(s.term).alt('j'), 1); }), 7, 45,
         "Cancel", false},
        {"Jet!, 2 Tabs: Go!", keys([](Session& s) { tabs(newGame(s.term).alt('j'), 2); }), 7, 60,
         "Go!", false},
        {"Jet!, 3 Tabs: round to the field",
         keys([](Session& s) { tabs(newGame(s.term).alt('j'), 3); }), 8, 26, "", true},
        // The load dialog: the file list (no selection: its first row; then the
        // selected file's row), its buttons, round again.
        {"Load...: the file list", keys([](Session& s) { twoSaves(s), s.term.alt('g').type("l"); }),
         3, 2, "ALPHA.SAV", false},
        {"Load..., Down Down: the second file", keys([](Session& s) {
             twoSaves(s), s.term.alt('g').type("l").key(Key::Down).key(Key::Down);
         }),
         4, 2, "BETA.SAV", false},
        {"Load..., Tab: Load",
         keys([](Session& s) { twoSaves(s), tabs(s.term.alt('g').type("l"), 1); }), 4, 22, "Load",
         false},
        {"Load..., 2 Tabs: Delete",
         keys([](Session& s) { twoSaves(s), tabs(s.term.alt('g').type("l"), 2); }), 7, 21, "Delete",
         false},
        {"Load..., 3 Tabs: Cancel",
         keys([](Session& s) { twoSaves(s), tabs(s.term.alt('g').type("l"), 3); }), 10, 21,
         "Cancel", false},
        {"Load..., 4 Tabs: round to the file list",
         keys([](Session& s) { twoSaves(s), tabs(s.term.alt('g').type("l"), 4); }), 3, 2,
         "ALPHA.SAV", false},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        c.keys(s);
        int framesBefore = 0;
        s.term.then([&] {
            expectCursor(c, s.term.lastFrame(), "before a tick");
            framesBefore = s.term.frames();
        });
        s.term.advance(1000).then([&] {
            EXPECT_GT(s.term.frames(), framesBefore) << "the clock ticked";
            expectCursor(c, s.term.lastFrame(), "after a tick");
        });
        EXPECT_EQ(s.run(), platform::StillRunning);
    }
}

}  // namespace
