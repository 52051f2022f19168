// The frame writer on its own: frames of cells in, bytes out, and the bytes
// read back by libvterm, which shows what a terminal makes of them. The
// terminals are entries of the terminfo database, read as the program reads
// them.
#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/tty_terminal.h"
#include "tests/support/strict_terminal.h"
#include "tests/support/vterm_screen.h"

namespace platform {
namespace {

using testing_support::VtermScreen;

// With wrapsAtOnce, the entry as it would read without xenl: the last column
// wraps at once (as "ansi" says of itself).
TerminalStrings terminalOf(const char* term, bool utf8,
                           Announcement announced = Announcement::Nothing,
                           bool wrapsAtOnce = false) {
    Capabilities caps;
    EXPECT_EQ(probeTerminfo(term, caps), Probe::Usable) << term;
    if (wrapsAtOnce) caps.lastColumnScrolls = true;
    return terminalStrings(caps, colourModeOf(caps, nullptr, announced), utf8);
}

// The main window's kind of screen: a menu bar with a clock, a bordered list,
// a button and labels in several colours, something in the last cell.
void mainLike(Screen& s) {
    s.clear(attribute(8, 14));
    s.fill({0, 0, 1, 80}, U' ', attribute(7, 0));
    s.text(0, 1, "Game  Errands  Help", attribute(7, 0));
    s.text(0, 42, "Real Date/Time: 2084/12/01 @ 12:00:00", attribute(7, 0));
    s.text(2, 2, "Location: United States", attribute(8, 14));
    s.frame({14, 1, 7, 31}, attribute(0, 9));
    s.text(15, 2, "Debian", attribute(0, 9));
    s.frame({13, 33, 3, 11}, attribute(8, 15));
    s.text(14, 37, "Buy", attribute(8, 15));
    s.text(22, 1, "Price:", attribute(8, 3));
    s.put(ScreenRows - 1, ScreenColumns - 1, box::BottomRight, attribute(1, 15));
}

void setClock(Screen& s, std::string_view time) {
    s.text(0, 71, time, attribute(7, 0));
}

// The menu bar's access key, the G of Game, and the cursor resting on the
// first letter of Buy, as the runtime leaves the main window.
void withAccessKeyAndFocus(Screen& s) {
    mainLike(s);
    s.markAccessKey(0, 1, attribute(7, 4));
    s.restCursor(14, 37);
}

// How the terminal of a mode shows colours.
testing_support::Colours coloursOf(ColourMode mode) {
    switch (mode) {
        case ColourMode::Direct:
            return testing_support::Colours::Rgb;
        case ColourMode::Sixteen:
            return testing_support::Colours::Sixteen;
        case ColourMode::Eight:
            return testing_support::Colours::Eight;
        case ColourMode::None:
            break;
    }
    return testing_support::Colours::Mono;
}

// Every cell of the frame as the terminal (libvterm, or our strict one) shows
// it, and its cursor; "" when they agree.
template <typename Shown>
std::string differences(const Shown& vt, const TerminalFrame& frame, const TerminalStrings& t) {
    const testing_support::Colours colours = coloursOf(t.mode);
    std::string out;
    for (int r = 0; r < frame.rows && out.size() < 400; ++r) {
        for (int c = 0; c < frame.columns; ++c) {
            const Cell& cell = frame.at(r, c);
            const testing_support::Look got = vt.look(r, c, colours);
            testing_support::Look want = testing_support::expectedLook(cell, colours, t.utf8);
            // The right half of a wide character: nothing of its own in UTF-8,
            // where libvterm keeps no colours for it either; else the blank
            // beside the "?" that stands for it.
            if (cell.continuation() && t.utf8) {
                if (!got.text.empty()) out += "a right half holds text; ";
                continue;
            }
            if (cell.continuation()) want.text = std::u32string(1, U' ');
            if (!(got == want)) {
                out += "(" + std::to_string(r) + "," + std::to_string(c) + ") shows " +
                       testing_support::describe(got) + ", wanted " +
                       testing_support::describe(want) + "; ";
            }
        }
    }
    if (!t.caps.hideCursor.empty() && vt.cursorVisible() != frame.cursorShown)
        out += std::string("the cursor is ") + (vt.cursorVisible() ? "shown" : "hidden") + "; ";
    if ((frame.cursorShown || frame.cursorPlaced) &&
        (vt.cursorRow() != frame.cursorRow || vt.cursorCol() != frame.cursorCol))
        out += "the cursor is at " + std::to_string(vt.cursorRow()) + "," +
               std::to_string(vt.cursorCol()) + "; ";
    if (vt.scrolledLines() != 0) out += "the screen scrolled; ";
    return out;
}

struct Case {
    const char* name;
    const char* term;
    bool utf8;
    int columns;
    int rows;
    // The screens shown one after the other; the last change is the one measured.
    std::vector<std::function<void(Screen&)>> steps;
    size_t mostBytes;  // of the last frame
    Announcement announced = Announcement::Nothing;
};

// Shows the case's screens one after the other on the terminal, each frame
// checked there; the bytes of the last frame.
template <typename Shown>
std::string showSteps(const Case& c, FrameWriter& writer, Shown& terminal) {
    terminal.feed(writer.strings().utf8 ? "" : writer.strings().caps.enableLineDrawing);
    TerminalFrame shown;
    std::string bytes;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        Screen screen;
        c.steps[i](screen);
        TerminalFrame next;
        composeFrame(screen, c.columns, c.rows, "Korvante", next);
        bytes.clear();
        writer.write(i == 0 ? nullptr : &shown, next, bytes);
        terminal.feed(bytes);
        EXPECT_EQ(differences(terminal, next, writer.strings()), "") << "step " << i;
        shown = next;
    }
    return bytes;
}

TEST(FrameWriter, TerminalsShowEachFrameAndOnlyChangesAreSent) {
    const auto withCursor = [](int row, int col) {
        return [=](Screen& s) {
            mainLike(s);
            s.setCursor(row, col);
        };
    };
    const Case cases[] = {
        {"first frame, 16 colours", "xterm-256color", true, 80, 25, {mainLike}, 4000},
        {"first frame, 8 colours and bold", "xterm", true, 80, 25, {mainLike}, 4000},
        {"first frame, no colours", "vt100", true, 80, 25, {mainLike}, 4000},
        {"first frame, direct colour", "xterm-direct", true, 80, 25, {mainLike}, 6000},
        // Its last cell would scroll the screen: written beside and pushed in.
        {"first frame, a terminal that wraps at once", "ansi", true, 80, 25, {mainLike}, 4000},
        {"the last cell changes there",
         "ansi",
         true,
         80,
         25,
         {mainLike,
          [](Screen& s) { mainLike(s), s.put(24, 79, box::Horizontal, attribute(2, 15)); }},
         40},
        {"first frame, line drawing", "xterm-256color", false, 80, 25, {mainLike}, 4000},
        {"first frame, line drawing by shifts", "linux", false, 80, 25, {mainLike}, 4000},
        {"first frame, line drawing without colours", "vt100", false, 80, 25, {mainLike}, 4000},
        // The second tick: the hidden cursor stays after the digits, one back.
        {"clock ticks",
         "xterm-256color",
         true,
         80,
         25,
         {mainLike, [](Screen& s) { mainLike(s), setClock(s, "12:00:01"); },
          [](Screen& s) { mainLike(s), setClock(s, "12:00:02"); }},
         2},
        {"clock ticks over a minute",
         "screen",
         true,
         80,
         25,
         {[](Screen& s) { mainLike(s), setClock(s, "12:00:58"); },
          [](Screen& s) { mainLike(s), setClock(s, "12:00:59"); },
          [](Screen& s) { mainLike(s), setClock(s, "12:01:00"); }},
         10},
        {"a bright caption turns dark: bold goes",
         "xterm",
         true,
         80,
         25,
         {mainLike, [](Screen& s) { mainLike(s), s.text(2, 2, "Location", attribute(8, 6)); }},
         40},
        {"a highlight moves",
         "xterm-256color",
         true,
         80,
         25,
         {mainLike, [](Screen& s) { mainLike(s), s.text(15, 2, "Debian", attribute(9, 15)); }},
         40},
        {"reverse video comes and goes",
         "vt100",
         true,
         80,
         25,
         {mainLike,
          [](Screen& s) {
              mainLike(s), s.fill({0, 0, 1, 80}, U' ', attribute(0, 7));
          }},
         300},
        {"wide characters and marks",
         "xterm-256color",
         true,
         80,
         25,
         {mainLike, [](Screen& s) { mainLike(s), s.text(3, 10, "张伟 e\u0301", attribute(1, 15)); },
          [](Screen& s) {
              mainLike(s), s.text(3, 10, "张伟 e\u0301", attribute(1, 15));
              s.text(3, 11, "x", attribute(1, 15));
          }},
         16},
        {"wide characters without UTF-8",
         "xterm-256color",
         false,
         80,
         25,
         {mainLike,
          [](Screen& s) { mainLike(s), s.text(3, 10, "张伟 e\u0301", attribute(1, 15)); }},
         40},
        {"the cursor in a field",
         "xterm-256color",
         true,
         80,
         25,
         {mainLike, withCursor(12, 30)},
         40},
        {"the cursor moves and hides",
         "xterm-256color",
         true,
         80,
         25,
         {withCursor(12, 30), withCursor(12, 33), mainLike},
         12},
        {"a larger terminal", "xterm-256color", true, 100, 30, {mainLike}, 6000},
        {"the cursor on a larger terminal", "xterm", true, 120, 41, {withCursor(3, 5)}, 8000},
        {"too small: the notice", "xterm-256color", true, 60, 20, {mainLike}, 1500},
        // The hidden cursor goes back to the focus after a tick, in its write:
        // to the digit, the digit, back.
        {"clock ticks, the cursor resting on a button",
         "xterm-256color",
         true,
         80,
         25,
         {withAccessKeyAndFocus,
          [](Screen& s) { withAccessKeyAndFocus(s), setClock(s, "12:00:01"); },
          [](Screen& s) { withAccessKeyAndFocus(s), setClock(s, "12:00:02"); }},
         16},
        {"the resting cursor moves alone",
         "xterm-256color",
         true,
         80,
         25,
         {withAccessKeyAndFocus,
          [](Screen& s) {
              withAccessKeyAndFocus(s);
              s.restCursor(17, 36);
          }},
         8},
        // Without colours an access key is underlined, with them only coloured.
        {"an access key without colours", "vt100", true, 80, 25, {withAccessKeyAndFocus}, 4000},
        {"an access key without colours, line drawing",
         "xterm-mono",
         false,
         80,
         25,
         {withAccessKeyAndFocus},
         4000},
        {"an access key in colour", "xterm", true, 80, 25, {withAccessKeyAndFocus}, 4000},
        // Colours the terminal announces beyond its entry.
        {"xterm announcing 16 colours",
         "xterm",
         true,
         80,
         25,
         {withAccessKeyAndFocus},
         4000,
         Announcement::Sixteen},
        {"xterm announcing RGB colours",
         "xterm",
         true,
         80,
         25,
         {withAccessKeyAndFocus},
         6000,
         Announcement::Direct},
        {"xterm-256color announcing RGB colours",
         "xterm-256color",
         true,
         80,
         25,
         {withAccessKeyAndFocus},
         6000,
         Announcement::Direct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::setlocale(LC_CTYPE, c.utf8 ? "C.UTF-8" : "C");
        FrameWriter writer(terminalOf(c.term, c.utf8, c.announced));
        VtermScreen vt(c.columns, c.rows);
        EXPECT_LE(showSteps(c, writer, vt).size(), c.mostBytes);
        // The same frames where the entry says the last column wraps at once,
        // on a terminal that does: no cell may scroll it, and the cursor is
        // exactly where the bytes put it. A terminal that cannot insert keeps
        // its last cell as it was, so it has no such run.
        FrameWriter strict(terminalOf(c.term, c.utf8, c.announced, true));
        const Capabilities& caps = strict.strings().caps;
        if (caps.insertCharacter.empty() && caps.insertCharacters.empty() &&
            caps.enterInsertMode.empty())
            continue;
        SCOPED_TRACE("on a terminal that wraps at once");
        testing_support::StrictTerminal wrapsAtOnce(c.columns, c.rows);
        showSteps(c, strict, wrapsAtOnce);
    }
}

TEST(FrameWriter, NothingChangedSendsNothing) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    for (const bool shown : {true, false}) {
        FrameWriter writer(terminalOf("xterm-256color", true));
        Screen screen;
        mainLike(screen);
        if (shown) {
            screen.setCursor(3, 4);
        } else {
            screen.restCursor(3, 4);
        }
        TerminalFrame frame;
        composeFrame(screen, 80, 25, "Korvante", frame);
        std::string bytes;
        writer.write(nullptr, frame, bytes);
        bytes.clear();
        writer.write(&frame, frame, bytes);
        EXPECT_EQ(bytes, "") << (shown ? "shown" : "resting");
    }
}

// A terminal without underline shows an access key bold instead, and its
// neighbours stay as they were.
TEST(FrameWriter, WithoutUnderlineAnAccessKeyIsBold) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    TerminalStrings strings = terminalOf("vt100", true);
    ASSERT_EQ(strings.mode, ColourMode::None);
    strings.caps.underline.clear();
    FrameWriter writer(strings);
    Screen screen;
    withAccessKeyAndFocus(screen);
    TerminalFrame frame;
    composeFrame(screen, 80, 25, "Korvante", frame);
    std::string bytes;
    writer.write(nullptr, frame, bytes);
    VtermScreen vt(80, 25);
    vt.feed(bytes);
    const testing_support::Look key = vt.look(0, 1, testing_support::Colours::Mono);
    const testing_support::Look next = vt.look(0, 2, testing_support::Colours::Mono);
    EXPECT_TRUE(key.bold && key.reverse && !key.underline) << testing_support::describe(key);
    EXPECT_TRUE(!next.bold && next.reverse && !next.underline) << testing_support::describe(next);
}

// After forget() nothing of the terminal's state is taken for granted: the
// attributes and the cursor are set again before the first cell.
TEST(FrameWriter, AfterForgettingEverythingIsSetAgain) {
    const TerminalStrings strings = terminalOf("xterm-256color", true);
    FrameWriter writer(strings);
    Screen screen;
    mainLike(screen);
    TerminalFrame frame;
    composeFrame(screen, 80, 25, "Korvante", frame);
    std::string first;
    writer.write(nullptr, frame, first);
    writer.forget();
    std::string again;
    writer.write(nullptr, frame, again);
    EXPECT_EQ(again, first);
    EXPECT_NE(again.find(strings.caps.resetAttributes), std::string::npos);
    EXPECT_NE(again.find(strings.caps.hideCursor), std::string::npos);
}

TEST(FrameWriterLocale, ALocaleIsUtf8WhenItsNameSaysSo) {
    struct Named {
        const char *lcAll, *lcCtype, *lang;
        bool utf8;
    };
    const Named cases[] = {
        {"C.UTF-8", nullptr, nullptr, true},
        {"C.utf8", nullptr, nullptr, true},
        {"en_GB.UTF-8@euro", nullptr, nullptr, true},
        {"de_DE.Utf8", nullptr, nullptr, true},
        {"", "C.UTF-8", "C", true},               // an empty one is not set
        {nullptr, nullptr, "ru_RU.UTF-8", true},  // the last one asked
        {"C", "C.UTF-8", "C.UTF-8", false},       // the first one set wins
        {"en_US", nullptr, nullptr, false},       // no codeset in the name: not known
        {"de_DE.ISO-8859-1", nullptr, nullptr, false},
        {"en_US.UTF-16", nullptr, nullptr, false},
        {"en_US.utf8x", nullptr, nullptr, false},
        {"POSIX", nullptr, nullptr, false},
        {"xx@UTF-8", nullptr, nullptr, false},  // a modifier is no codeset
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
    };
    for (const Named& c : cases)
        EXPECT_EQ(localeNamedUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
}

// Under a locale named as UTF-8 the C library's character type is loaded only
// for a character it must give a width: not for text and lines, at the first
// other character, and then that character is shown.
TEST(FrameWriterLocale, TheCharacterTypeIsLoadedAtTheFirstCharacterThatNeedsIt) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const char* lcAll = std::getenv("LC_ALL");
    const std::string savedLcAll = lcAll != nullptr ? lcAll : "";
    std::setlocale(LC_CTYPE, "C");
    setenv("LC_ALL", "C.UTF-8", 1);
    loadCharacterTypeWhenNeeded();
    FrameWriter writer(terminalOf("xterm-256color", true));
    Screen screen;
    mainLike(screen);
    screen.put(5, 5, U'\u2502', attribute(7, 0));  // a line
    screen.put(5, 6, U'\u2588', attribute(7, 0));  // a block
    TerminalFrame frame;
    composeFrame(screen, 80, 25, "Korvante", frame);
    std::string bytes;
    writer.write(nullptr, frame, bytes);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "loaded for lines and ASCII";
    EXPECT_NE(bytes.find("\u2502\u2588"), std::string::npos);

    screen.put(6, 5, U'\u00e9', attribute(7, 0));
    screen.put(6, 6, U'\u4e2d', attribute(7, 0));
    TerminalFrame next;
    composeFrame(screen, 80, 25, "Korvante", next);
    std::string more;
    writer.write(&frame, next, more);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    EXPECT_NE(more.find("\u00e9\u4e2d"), std::string::npos) << more;

    if (lcAll != nullptr) {
        setenv("LC_ALL", savedLcAll.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace
}  // namespace platform
