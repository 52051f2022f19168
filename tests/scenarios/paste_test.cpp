// A paste (bracketed by the terminal) is typed into the field that has the
// focus as characters only: nothing in it presses a button, moves the focus or
// opens a menu, and outside a field it does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/scenarios/harness.h"

namespace scenarios {
namespace {

using platform::Key;

// ESC [200~ and ESC [201~ are the markers a terminal in bracketed paste mode puts around pasted
// text. Without them the bytes would count as typed keys.
std::string pasted(const std::string& text) {
    return "\x1b[200~" + text + "\x1b[201~";
}

TEST(Paste, GoesIntoTheFocusedFieldAsTextOnly) {
    struct Case {
        const char* name;
        std::function<void(Session&)> open;  // brings up the field
        std::string paste;
        // For the name prompt this is compared with the field of the top box, for the combo box
        // with the control's caption.
        std::string field;  // what the field holds afterwards
        bool gameStarted = false;
    };
    const auto namePrompt = [](Session& s) { s.term.alt('g').type("n"); };
    const auto travel = [](Session& s) { s.term.alt('g').type("n").key(Key::Enter).alt('j'); };
    // In the prompt the paste replaces the offered name. It is cut at the first line end, and
    // control characters are dropped while the printable ones after them stay: ESC [ B n leaves
    // [Bn. The combo box keeps its text, so Oslo lands after Choose Country.
    const Case cases[] = {
        {"a line end does not press OK", namePrompt, pasted("Dan\r\nrest"), "Dan"},
        {"a tab does not move the focus", namePrompt, pasted("Da\tn"), "Dan"},
        {"an escape sequence is no key", namePrompt, pasted("Da\x1b[Bn\x1bq"), "Da[Bnq"},
        {"a long paste stops at the limit", namePrompt, pasted(std::string(100000, 'x')),
         std::string(1024, 'x')},
        {"the combo box's field", travel, pasted("Oslo\rx"), "Choose CountryOslo", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        c.open(s);
        std::string before;
        bool boxBefore = false;
        // Taken once the field is open and before the paste, since the steps run in script order
        // during s.run().
        s.term.then([&] {
            before = s.probe.focusedControl();
            boxBefore = s.probe.topBox() != nullptr;
        });
        s.term.bytes(c.paste);
        s.term.then([&] {
            EXPECT_EQ(s.probe.focusedControl(), before);
            EXPECT_FALSE(s.probe.menuOpen());
            if (boxBefore) {
                ASSERT_NE(s.probe.topBox(), nullptr);
                EXPECT_EQ(s.probe.topBox()->field, c.field);
            } else {
                EXPECT_EQ(s.probe.caption("Fjet", "Combo_Location"), c.field);
            }
        });
        EXPECT_EQ(s.run(), platform::StillRunning);
        // KORVANTE.TMP appears once the name prompt is confirmed, so its absence shows that the
        // pasted line end did not act as Enter.
        EXPECT_EQ(s.dir.exists("KORVANTE.TMP"), c.gameStarted);
    }
}

TEST(Paste, OutsideAFieldDoesNothing) {
    Session s;
    platform::Screen before;
    std::string focus;
    s.term.then([&] {
        before = s.probe.screen();
        focus = s.probe.focusedControl();
    });
    // As keys, the Tab could move the focus and ESC g could act as Alt+G, which opens the Game
    // menu.
    s.term.bytes(pasted("g\r\t\x1bgq y"));
    s.term.then([&] {
        EXPECT_EQ(s.probe.screen(), before);
        EXPECT_EQ(s.probe.focusedControl(), focus);
        EXPECT_FALSE(s.probe.menuOpen());
        EXPECT_EQ(s.probe.topBox(), nullptr);
    });
    EXPECT_EQ(s.run(), platform::StillRunning);
}

}  // namespace
}  // namespace scenarios
