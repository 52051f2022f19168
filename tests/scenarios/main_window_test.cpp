// The main window: its first frame, its menus, the sound setting, the clock,
// the buttons that only check for a game, Quit and the tab order, all through
// the real start-up with scripted keys and a fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/screen.h"
#include "tests/scenarios/harness.h"
#include "tests/support/screen_picture.h"

namespace {

namespace fs = std::filesystem;
using platform::attribute;
using platform::Key;
using platform::LocalTime;
using platform::Screen;
using platform::ScriptedTerminal;
using platform::StillRunning;
using scenarios::GameDir;
using scenarios::Session;
using testing_support::pictureColours;
using testing_support::pictureText;

// The notice is compared with this text as a whole, so a change of one character in the program's
// wording fails each test that expects the box.
constexpr std::string_view NoGameText =
    "No active game detected. Please use Game --> New... in the top menu bar.";
// These 37 characters stand in the title until the first tick. The ticking caption has 35, as in
// "Real Time: 2026-12-20 @ 09:30:01 AM", so a repaint must also blank the last two cells.
constexpr std::string_view ClockDesignCaption = "Real Date/Time: YYYY/MM/DD @ HH:MM:SS";
// Start-up reads this file, while the menu's toggle writes ToggledSound. The sound tests check
// both paths, so that a write to the wrong one is noticed.
constexpr std::string_view InitialSound = "KEEP/INITIALS/SOUND.CFG";
constexpr std::string_view ToggledSound = "KEEP/SOUND.CFG";
// Where the menu bar puts the clock title's text.
constexpr int ClockColumn = 32;

// Every file and directory under the game directory with its bytes.
std::map<std::string, std::string> filesIn(const GameDir& dir) {
    // Keys are paths relative to the game directory with forward slashes. Two snapshots compare
    // equal when the same names hold the same bytes, so a file created, deleted or altered between
    // them shows up.
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string relative = fs::relative(entry.path(), dir.path()).generic_string();
        // A directory has no bytes to read, so it gets a marker instead. That way a directory that
        // appears or vanishes, even an empty one, still changes the snapshot.
        found[relative] = entry.is_directory() ? "<directory>" : dir.read(relative);
    }
    return found;
}

// Starts the program and returns the first frame it shows.
Screen firstFrame(Session& s) {
    // The step queued below runs inside run() and fills this local through a reference, so it must
    // be declared here and outlive the run.
    Screen frame;
    s.term.then([&] { frame = s.probe.screen(); });
    // StillRunning means that the program neither quit (0) nor ended on an error (255) by the end
    // of the script. The session stays usable afterwards, and several tests go on to query its
    // probe.
    EXPECT_EQ(s.run(), StillRunning);
    return frame;
}

// Reads as many cells as the expected text has, starting at ClockColumn. Characters left over to
// the right of it go unnoticed here; the stats timer test compares the row to its end.
std::string clockText(const Screen& screen, std::string_view expected) {
    return screen.rowText(0, ClockColumn, static_cast<int>(expected.size()));
}

// Must return void because ASSERT_NE leaves the function with a plain return. That return ends
// just this helper, which keeps a null box from being dereferenced, and the calling step carries
// on.
void expectNoActiveGameNotice(const Session& s) {
    const platform::BoxView* box = s.probe.topBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, "No active game");
    EXPECT_EQ(box->text, NoGameText);
    // The notice is a plain message with a single button and no input field, so Enter is enough to
    // close it.
    EXPECT_FALSE(box->input);
    EXPECT_EQ(box->buttons.size(), 1u);
}

// ---- The first frame ------------------------------------------------------------

struct LabelCase {
    std::string_view caption;
    int row;  // screen row
    int col;
    // Counts the whole label including its blank tail, and must not be less than the caption's
    // length: the padding is computed as an unsigned difference, which would wrap round to a huge
    // number.
    int width;
    int bg;
    int fg;
};

// Draws one frame and checks fifteen labels against it. Text and colours are compared over the
// full width, so a label that is too narrow or painted just behind its caption fails.
TEST(MainWindowFirstFrame, LabelsShowTheirDesignCaptionsInTheirColours) {
    const LabelCase cases[] = {
        {"Location:", 2, 2, 29, 8, 14},     {"YYYY-MM-DD", 2, 32, 12, 8, 14},
        {"Bag space:", 2, 58, 17, 8, 14},   {"Credits:", 4, 2, 29, 8, 14},
        {"Debt:", 4, 32, 25, 8, 14},        {"Vault:", 4, 58, 17, 8, 14},
        {"Malware:", 6, 2, 29, 8, 14},      {"Hackers:", 6, 32, 25, 8, 14},
        {"Health:", 6, 58, 17, 8, 14},      {"Selected:", 22, 1, 30, 8, 3},
        {"Price:", 23, 1, 31, 8, 3},        {"https://...", 24, 1, 30, 8, 3},
        {"Selected:", 22, 46, 29, 8, 10},   {"Copies owned:", 23, 46, 29, 8, 10},
        {"https://...", 24, 46, 29, 8, 10},
    };
    Session s;
    const Screen frame = firstFrame(s);
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " at row " + std::to_string(c.row) + ", column " +
                     std::to_string(c.col));
        // Pads the caption to the label's width. "Location:" has 9 characters in 29 cells, so 20
        // blanks must follow it.
        const std::string padded =
            std::string(c.caption) + std::string(c.width - c.caption.size(), ' ');
        EXPECT_EQ(frame.rowText(c.row, c.col, c.width), padded);
        // Goes through the blank cells too, since the label's background has to reach its right
        // end.
        for (int col = c.col; col < c.col + c.width; ++col) {
            EXPECT_EQ(frame.at(c.row, col).attr, attribute(c.bg, c.fg)) << "column " << col;
        }
    }
}

TEST(MainWindowFirstFrame, ActivityBoxIsBorderedWithItsDesignTextOnItsFirstRow) {
    Session s;
    const Screen frame = firstFrame(s);
    // Screen rows 8 to 12, columns 1 to 74, all green on black; the text area
    // is one cell in.
    const platform::Rect box{8, 1, 5, 74};
    // The rectangle is given as top, left, height and width, so the picture has 5 lines of 74
    // characters. The border takes one cell on each side and leaves 72 columns by 3 rows for text.
    EXPECT_EQ(pictureText(frame, box),
              "┌────────────────────────────────────────────────────────────────────────┐\n"
              "│Use \"Game -> New...\" to start a new game!                               │\n"
              "│                                                                        │\n"
              "│                                                                        │\n"
              "└────────────────────────────────────────────────────────────────────────┘\n");
    // The legend maps a letter to an attribute, and the picture then has one letter per cell.
    // Border and text share the one colour, so it is a solid block.
    EXPECT_EQ(pictureColours(frame, box, {{'g', attribute(0, 2)}}),
              "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
              "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
              "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
              "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n"
              "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
}

TEST(MainWindowFirstFrame, ListHeadingsAreCentredWithTheirAccessKeyHighlighted) {
    Session s;
    const Screen frame = firstFrame(s);
    // "Distros here" (12) in 30 cells from column 1; "Distros carried" (15) in 29
    // cells from column 46.
    EXPECT_EQ(frame.rowText(14, 1, 30), std::string(9, ' ') + "Distros here" + std::string(9, ' '));
    // 29 less 15 leaves 14 blanks, 7 on each side, so this heading starts in column 46 + 7 = 53.
    EXPECT_EQ(frame.rowText(14, 46, 29),
              std::string(7, ' ') + "Distros carried" + std::string(7, ' '));
    // Column 10 holds the D, the access key, in bright white; column 11 is the first letter in the
    // heading's own colour. Columns 53 and 54 are the same pair for the other list.
    EXPECT_EQ(frame.at(14, 10).attr, attribute(8, 15));
    EXPECT_EQ(frame.at(14, 11).attr, attribute(8, 11));
    EXPECT_EQ(frame.at(14, 53).attr, attribute(8, 15));
    EXPECT_EQ(frame.at(14, 54).attr, attribute(8, 10));
}

TEST(MainWindowFirstFrame, ButtonsAreBoxesWithTheirCaptionsCentredOnTheMiddleRow) {
    struct ButtonCase {
        std::string_view caption;
        int top;  // screen row; the button takes three rows, columns 33 to 43
        // Derived from the 11 columns of the button: "Buy" leaves 8 blanks, 4 before it, so it
        // starts at 33 + 4 = 37. With an even length the odd blank goes to the right: "Sell"
        // leaves 7, 3 before it, and starts at 36.
        int textCol;
    };
    const ButtonCase cases[] = {
        {"Buy", 13, 37}, {"Sell", 16, 36}, {"More Info", 19, 34}, {"Jet!", 22, 36}};
    Session s;
    const Screen frame = firstFrame(s);
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string(c.caption));
        EXPECT_EQ(frame.rowText(c.top + 1, c.textCol, static_cast<int>(c.caption.size())),
                  c.caption);
        EXPECT_EQ(frame.at(c.top, 33).ch, platform::box::TopLeft);
        EXPECT_EQ(frame.at(c.top, 43).ch, platform::box::TopRight);
        EXPECT_EQ(frame.at(c.top + 2, 33).ch, platform::box::BottomLeft);
        EXPECT_EQ(frame.at(c.top + 2, 43).ch, platform::box::BottomRight);
        // Column 35 is a blank beside the three short captions but a letter of "More Info", which
        // starts at 34. Only the background is compared, so the letter's own colour does not
        // matter.
        EXPECT_EQ(platform::background(frame.at(c.top + 1, 35).attr), 8);
    }
}

TEST(MainWindowFirstFrame, ListsAreEmptyBoxesInTheirColours) {
    struct ListCase {
        std::string_view name;
        int left;
        int width;
        int fg;
    };
    const ListCase cases[] = {{"List_DistrosHere", 1, 31, 9}, {"List_DistrosCarried", 46, 29, 2}};
    Session s;
    const Screen frame = firstFrame(s);
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The probe is asked after the run has ended, so this is the state the lists were left in.
        // An empty list reports a selection of -1.
        EXPECT_TRUE(s.probe.listItems("Fmain", c.name).empty());
        EXPECT_EQ(s.probe.listSelection("Fmain", c.name), -1);
        // Screen rows 15 to 21.
        EXPECT_EQ(frame.at(15, c.left).ch, platform::box::TopLeft);
        // The right border is at left + width - 1: column 31 for the first list and 74 for the
        // second. Checking two opposite corners pins down position and size.
        EXPECT_EQ(frame.at(21, c.left + c.width - 1).ch, platform::box::BottomRight);
        // Rows 15 and 21 are the border, which leaves five rows inside. The border columns are
        // left out in the same way, so the blank text is width - 2 cells long.
        for (int row = 16; row <= 20; ++row) {
            EXPECT_EQ(frame.rowText(row, c.left + 1, c.width - 2), std::string(c.width - 2, ' '));
            for (int col = c.left + 1; col < c.left + c.width - 1; ++col) {
                EXPECT_EQ(frame.at(row, col).attr, attribute(0, c.fg)) << row << "," << col;
            }
        }
    }
}

TEST(MainWindowFirstFrame, CreditStripReadsDownTheRightEdge) {
    Session s;
    const Screen frame = firstFrame(s);
    // Screen rows 1 to 24, columns 76 to 79, white on blue; the text area is
    // rows 2 to 23, columns 77 and 78, one letter a line.
    const platform::Rect strip{1, 76, 24, 4};
    // The text takes 20 of the 22 rows inside the border, spaces included, so the last two are
    // blank. The letters stand in column 77 and column 78 stays empty.
    EXPECT_EQ(pictureText(frame, strip),
              "┌──┐\n"
              "│K │\n"
              "│O │\n"
              "│R │\n"
              "│V │\n"
              "│A │\n"
              "│N │\n"
              "│T │\n"
              "│E │\n"
              "│  │\n"
              "│b │\n"
              "│y │\n"
              "│  │\n"
              "│t │\n"
              "│h │\n"
              "│e │\n"
              "│  │\n"
              "│c │\n"
              "│r │\n"
              "│e │\n"
              "│w │\n"
              "│  │\n"
              "│  │\n"
              "└──┘\n");
    // The border has the same colours as the text, so all 24 rows of 4 cells must match the one
    // legend entry.
    EXPECT_EQ(pictureColours(frame, strip, {{'w', attribute(1, 15)}}),
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n"
              "wwww\n");
}

TEST(MainWindowFirstFrame, MenuBarShowsItsTitlesAndTheClockDesignCaption) {
    Session s;
    const Screen frame = firstFrame(s);
    // The visible titles fill columns 0 to 20, each with a blank on either side. The ten blanks
    // after them are the five untitled titles at two cells each, columns 21 to 30.
    EXPECT_EQ(frame.rowText(0, 0, 31), " Game  Errands  Help " + std::string(10, ' '));
    EXPECT_EQ(clockText(frame, ClockDesignCaption), ClockDesignCaption);
    // Checks the caption the form holds as well as the cells on the screen, so a wrong caption can
    // be told apart from a wrong paint.
    EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), ClockDesignCaption);
    // The bar's background must run across the whole row, including the untitled titles and the
    // cells after the clock.
    for (int col = 0; col < platform::ScreenColumns; ++col) {
        EXPECT_EQ(platform::background(frame.at(0, col).attr), 7) << "column " << col;
    }
}

TEST(MainWindowFirstFrame, FmainIsActiveWithTheFocusOnTheFirstList) {
    Session s;
    // The frame itself is not needed; the call runs start-up so that the probe has a loaded window
    // to report on.
    firstFrame(s);
    EXPECT_EQ(s.probe.activeForm(), "Fmain");
    EXPECT_EQ(s.probe.focusedControl(), "List_DistrosHere");
    EXPECT_EQ(s.probe.topBox(), nullptr);
    EXPECT_FALSE(s.probe.menuOpen());
}

// ---- Menus --------------------------------------------------------------------

struct MenuCase {
    char letter;
    // Equals the column where the title starts in the bar: " Game " takes columns 0 to 5, "
    // Errands " 6 to 14, and " Help " starts at 15.
    int left;  // the open menu's first column
    std::vector<std::string> items;
};

TEST(MainWindowMenus, EachTitleOpensItsItemsInOrder) {
    const MenuCase cases[] = {
        {'g', 0, {"New...", "Load...", "Save...", "Options...", "Enable sound", "Quit..."}},
        {'e', 6, {"Spy...", "Tipoff...", "Fire Hacker...", "Get spy reports..."}},
        {'h', 15, {"About..."}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(std::string("Alt+") + c.letter);
        // A fresh session per title, so that no menu left open by one case can affect the next.
        Session s;
        Screen open;
        s.term.alt(c.letter).then([&] {
            EXPECT_TRUE(s.probe.menuOpen());
            open = s.probe.screen();
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_EQ(open.at(1, c.left).ch, platform::box::TopLeft);
        for (size_t i = 0; i < c.items.size(); ++i) {
            // Row 0 is the bar and row 1 the menu's top border, so item i is on row 2 + i. Its
            // check mark cell is at left + 2 and its text starts at left + 3.
            const int row = 2 + static_cast<int>(i);
            EXPECT_EQ(open.rowText(row, c.left + 3, static_cast<int>(c.items[i].size())),
                      c.items[i]);
            // Only Enable sound carries a check mark.
            const char32_t mark = c.items[i] == "Enable sound" ? platform::box::Check : U' ';
            EXPECT_EQ(open.at(row, c.left + 2).ch, mark) << c.items[i];
        }
        // The bottom border must follow directly after the last expected item, which catches an
        // extra entry: six items put it on row 8, a single one on row 3.
        EXPECT_EQ(open.at(2 + static_cast<int>(c.items.size()), c.left).ch,
                  platform::box::BottomLeft);
    }
}

TEST(MainWindowMenus, EscClosesAMenuAndLeavesTheWindowAsItWas) {
    Session s;
    Screen before;
    // Takes the picture before the menu opens. The fake clock is not advanced in between, so the
    // clock title cannot be a source of difference.
    s.term.then([&] { before = s.probe.screen(); }).alt('g').key(Key::Esc).then([&] {
        EXPECT_FALSE(s.probe.menuOpen());
        // Compares the whole screen, so the cells that the menu covered must be painted back with
        // their characters and colours.
        EXPECT_EQ(s.probe.screen(), before);
    });
    EXPECT_EQ(s.run(), StillRunning);
}

TEST(MainWindowMenus, EntriesWithoutBehaviourChangeNothing) {
    struct InertCase {
        std::string_view entry;
        // Appends keys or clicks to the script and returns; nothing is handled until run().
        std::function<void(ScriptedTerminal&)> choose;
    };
    // The inner lambda copies its captures because it is called after item() has returned. The
    // letter is a view, which is fine for the string literals passed here.
    auto item = [](char title, std::string_view letter) {
        return [=](ScriptedTerminal& t) { t.alt(title).type(letter); };
    };
    auto clickBar = [](int col) { return [=](ScriptedTerminal& t) { t.click(0, col); }; };
    const InertCase cases[] = {
        {"Game > Options...", item('g', "o")},
        {"Errands > Spy...", item('e', "s")},
        {"Errands > Tipoff...", item('e', "t")},
        {"Errands > Fire Hacker...", item('e', "f")},
        {"Errands > Get spy reports...", item('e', "g")},
        {"Help > About...", item('h', "a")},
        {"Errands > Spy... by Enter", [](ScriptedTerminal& t) { t.alt('e').key(Key::Enter); }},
        // The five untitled titles take two cells each from column 21.
        {"Empty01", clickBar(21)},
        {"Empty02", clickBar(23)},
        {"Empty03", clickBar(25)},
        {"Empty04", clickBar(27)},
        {"Empty05", clickBar(29)},
        {"the clock title", clickBar(40)},
        {"the clock title by keys",
         [](ScriptedTerminal& t) {
             // Counted from Game, eight steps to the right pass Errands, Help and the five
             // untitled titles and land on the clock, the ninth title of the bar.
             t.key(Key::F10);
             for (int i = 0; i < 8; ++i)
                 t.key(Key::Right);
             t.key(Key::Enter);
         }},
    };
    for (const InertCase& c : cases) {
        SCOPED_TRACE(std::string(c.entry));
        Session s;
        // Taken before the run, so the comparison at the end covers start-up as well as the chosen
        // entry.
        const auto filesBefore = filesIn(s.dir);
        Screen before;
        s.term.then([&] { before = s.probe.screen(); });
        // Must stand between the two then() calls, because the script plays in the order it is
        // built: picture, choice, comparison.
        c.choose(s.term);
        s.term.then([&] {
            EXPECT_EQ(s.probe.topBox(), nullptr);
            EXPECT_FALSE(s.probe.menuOpen());
            EXPECT_EQ(s.probe.activeForm(), "Fmain");
            EXPECT_EQ(s.probe.screen(), before);
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_EQ(filesIn(s.dir), filesBefore);
        EXPECT_EQ(s.term.commandsRun(), 1) << "only the intro batch file";
    }
}

TEST(MainWindowMenus, GameLoadOpensTheLoadDialog) {
    Session s;
    // The dialog becomes the active form, but Fmain has to stay loaded behind it.
    s.term.alt('g').type("l").then([&] {
        EXPECT_TRUE(s.probe.isLoaded("Fload"));
        EXPECT_EQ(s.probe.activeForm(), "Fload");
        EXPECT_TRUE(s.probe.isLoaded("Fmain"));
    });
    EXPECT_EQ(s.run(), StillRunning);
}

// ---- The sound setting --------------------------------------------------------

TEST(MainWindowSound, InitialSettingDecidesTheCheckMark) {
    struct SoundCase {
        std::string_view name;
        // A std::string rather than a view or C string, because one case begins with a zero byte
        // and needs its length of 7 given explicitly.
        std::string content;
        bool checked;
    };
    // Builds 100,000 lines of OFF and one of ON, about half a megabyte, so the reader has to get
    // to the end of the file for the right answer.
    std::string hugeWithOnLast;
    for (int i = 0; i < 100000; ++i)
        hugeWithOnLast += "OFF\r\n";
    hugeWithOnLast += "ON\r\n";
    // The last value in the file decides, and a comma separates values as a line end does: OFF,ON
    // is on and ON,OFF is off. Quotes make "ON,OFF" a single value, which is not ON. Case and
    // surrounding blanks do not count, and whatever is not ON leaves the mark off.
    const SoundCase cases[] = {
        {"ON", "ON\r\n", true},
        {"ON without a line end", "ON", true},
        {"lower case", "on\r\n", true},
        {"blanks around", "  ON  \r\n", true},
        {"in quotes", "\"ON\"\r\n", true},
        {"ON last on the line", "OFF,ON\r\n", true},
        {"ON on the last line", "OFF\r\nON\r\n", true},
        {"a huge file ending in ON", hugeWithOnLast, true},
        {"OFF", "OFF\r\n", false},
        {"another word", "LOUD\r\n", false},
        {"ON with a letter more", "ONN\r\n", false},
        {"empty", "", false},
        {"OFF on the last line", "ON\r\nOFF\r\n", false},
        {"OFF after a comma", "ON,OFF\r\n", false},
        {"a quoted comma", "\"ON,OFF\"\r\n", false},
        {"binary bytes", std::string("\x00\xff\x1bON\x80\x01", 7), false},
        {"a huge line", std::string(1 << 20, 'x'), false},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Session s;
        // Has to be written before run(), since the setting is read during start-up.
        s.dir.write(InitialSound, c.content);
        // The menu entry's state is checked before the menu is opened, and the painted mark after,
        // so both have to agree with the file.
        s.term.then([&] { EXPECT_EQ(s.probe.menuChecked("MenuGame_EnableSound"), c.checked); })
            .alt('g')
            .then([&] {
                const char32_t mark = c.checked ? platform::box::Check : U' ';
                // Enable sound is the fifth item of a menu at column 0, which puts its mark on row
                // 2 + 4 = 6 in column 0 + 2 = 2.
                EXPECT_EQ(s.probe.screen().at(6, 2).ch, mark);
            });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_EQ(s.dir.read(InitialSound), c.content) << "start-up only reads it";
        EXPECT_FALSE(s.dir.exists(ToggledSound));
    }
}

TEST(MainWindowSound, MissingInitialSettingIsCreatedOnAndTheMarkStays) {
    Session s;
    // A file that is absent differs from an empty one: the empty file of the test above leaves
    // sound off, while here start-up creates the file with ON.
    fs::remove(s.dir / InitialSound);
    s.term.then([&] { EXPECT_TRUE(s.probe.menuChecked("MenuGame_EnableSound")); });
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_EQ(s.dir.read(InitialSound), "ON\r\n");
    EXPECT_FALSE(s.dir.exists(ToggledSound));
}

TEST(MainWindowSound, MissingInitialsDirectoryEndsTheProgram) {
    Session s;
    // Without the directory the setting can be neither read nor created, so this ends start-up
    // with an error instead of falling back to ON.
    fs::remove_all(s.dir / "KEEP/INITIALS");
    EXPECT_EQ(s.run(), 255);
    EXPECT_EQ(s.term.failureLines(),
              (std::vector<std::string>{"Path not found in module FMAIN",
                                        "Press any key to return to system"}));
    // The terminal has to be put back on the error path too, not just after a normal Quit.
    EXPECT_TRUE(s.term.restored());
}

TEST(MainWindowSound, ToggleWritesTheMatchingSettingAndTwiceRestoresTheMark) {
    struct ToggleCase {
        std::string initial;
        bool startsChecked;
    };
    const ToggleCase cases[] = {{"ON\r\n", true}, {"OFF\r\n", false}};
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.initial);
        // The first toggle writes the opposite of the initial setting; the second writes the
        // initial value again.
        const std::string first = c.startsChecked ? "OFF\r\n" : "ON\r\n";
        Session s;
        s.dir.write(InitialSound, c.initial);
        // Choosing an entry closes the menu, so the second toggle has to open it again with Alt+G.
        s.term.alt('g')
            .type("e")
            .then([&] {
                EXPECT_EQ(s.probe.menuChecked("MenuGame_EnableSound"), !c.startsChecked);
                EXPECT_EQ(s.dir.read(ToggledSound), first);
                EXPECT_FALSE(s.probe.menuOpen());
            })
            .alt('g')
            .type("e")
            .then([&] {
                EXPECT_EQ(s.probe.menuChecked("MenuGame_EnableSound"), c.startsChecked);
                EXPECT_EQ(s.dir.read(ToggledSound), c.initial);
            });
        EXPECT_EQ(s.run(), StillRunning);
        // Toggling goes to ToggledSound and must leave the initial setting alone, even after two
        // changes.
        EXPECT_EQ(s.dir.read(InitialSound), c.initial);
    }
}

TEST(MainWindowSound, ToggleOverAReadOnlySettingEndsTheProgramAndKeepsTheFile) {
    Session s;
    s.dir.write(ToggledSound, "ON\r\n");
    // The order matters: the file has to get its content before it is protected.
    s.dir.makeReadOnly(ToggledSound);
    s.term.alt('g').type("e");
    EXPECT_EQ(s.run(), 255);
    EXPECT_EQ(s.term.failureLines(),
              (std::vector<std::string>{"Path/File access error in module FMAIN",
                                        "Press any key to return to system"}));
    // Sound starts switched on here, so the toggle would have written OFF. Finding ON shows that
    // the file was not touched, not even truncated.
    EXPECT_EQ(s.dir.read(ToggledSound), "ON\r\n");
}

// ---- Start-up -----------------------------------------------------------------

TEST(MainWindowStartUp, IntroBatchFileRunsBeforeTheWindowLoads) {
    Session s;
    // The intro replaces the sound setting; the window must see the new one.
    s.dir.write("KEEP/OFF.CFG", "OFF\r\n");
    // The COPY line needs KEEP/OFF.CFG, written above, as its source. A window that read the
    // setting before the batch file ran would show the mark.
    s.dir.write("KEEP/BATFILES/INTRO.BAT",
                "@ECHO OFF\r\nECHO Welcome to the street\r\n"
                "COPY KEEP\\OFF.CFG KEEP\\INITIALS\\SOUND.CFG\r\n");
    s.term.then([&] {
        // The batch file counts as one command, whatever number of lines it has.
        EXPECT_EQ(s.term.commandsRun(), 1);
        EXPECT_FALSE(s.probe.menuChecked("MenuGame_EnableSound"));
    });
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_NE(s.term.consoleOutput().find("Welcome to the street"), std::string::npos)
        << s.term.consoleOutput();
}

TEST(MainWindowStartUp, MissingIntroBatchFileIsReportedAndStartUpGoesOn) {
    Session s;
    // The shell's complaint goes to the console output and start-up continues, unlike an absent
    // KEEP/INITIALS, which ends the program.
    fs::remove(s.dir / "KEEP/BATFILES/INTRO.BAT");
    s.term.then([&] {
        EXPECT_TRUE(s.probe.isLoaded("Fmain"));
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
    });
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_NE(s.term.consoleOutput().find("Bad command or file name"), std::string::npos)
        << s.term.consoleOutput();
}

TEST(MainWindowStartUp, LeftOverGameIsDeletedAndTheLastSaveKept) {
    Session s;
    // Both files are in place before the run, as if an earlier session had left them. Start-up
    // removes the game file but not the name of the last save.
    s.dir.write("KORVANTE.TMP", scenarios::newGameBytes());
    s.dir.write("LASTSAV.TMP", "OLD.SAV\r\n");
    s.term.then([&] { EXPECT_FALSE(s.dir.exists("KORVANTE.TMP")); });
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "OLD.SAV\r\n");
}

TEST(MainWindowStartUp, DirectoryNamedLikeTheGameFileIsNoGameAndStays) {
    Session s;
    // Existence of the name is not enough: a directory must neither count as a running game nor be
    // deleted by the start-up cleaning.
    fs::create_directory(s.dir / "KORVANTE.TMP");
    s.term.alt('b').then([&] { expectNoActiveGameNotice(s); });
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_TRUE(fs::is_directory(s.dir / "KORVANTE.TMP"));
}

// ---- Buy, Sell, More Info and Jet! ----------------------------------------------

struct PressCase {
    // Used for the failure trace and also as data: the test with a game skips the entries that
    // start with "Jet!", so that prefix has to be kept.
    std::string_view how;
    std::function<void(ScriptedTerminal&)> press;
};

std::vector<PressCase> buttonPresses() {
    // Tabs are counted from the first list, which has the focus at start: one reaches Buy, two
    // Sell, three More Info and four Jet!. The inner lambda copies n and k, as it runs after
    // tabs() has returned.
    auto tabs = [](int n, Key k) {
        return [=](ScriptedTerminal& t) {
            for (int i = 0; i < n; ++i)
                t.key(Key::Tab);
            t.key(k);
        };
    };
    // The clicks aim at the middle row of a button within columns 33 to 43: Buy starts on row 13,
    // so row 14, and More Info on row 19, so row 20.
    return {
        {"Buy by Alt+B", [](ScriptedTerminal& t) { t.alt('b'); }},
        {"Buy by Tab and Enter", tabs(1, Key::Enter)},
        {"Buy by a click", [](ScriptedTerminal& t) { t.click(14, 38); }},
        {"Sell by Alt+S", [](ScriptedTerminal& t) { t.alt('s'); }},
        {"Sell by Tab and Space",
         [](ScriptedTerminal& t) { t.key(Key::Tab).key(Key::Tab).type(" "); }},
        {"More Info by Alt+I", [](ScriptedTerminal& t) { t.alt('i'); }},
        {"More Info by a click", [](ScriptedTerminal& t) { t.click(20, 38); }},
        {"Jet! by Alt+J", [](ScriptedTerminal& t) { t.alt('j'); }},
        {"Jet! by Tab and Enter", tabs(4, Key::Enter)},
    };
}

TEST(MainWindowButtons, WithoutAGameEachButtonShowsTheNotice) {
    for (const PressCase& c : buttonPresses()) {
        SCOPED_TRACE(std::string(c.how));
        Session s;
        s.dir.write("KORVANTE.TMP", scenarios::newGameBytes());  // left over, so deleted
        // Shared by two steps: one stores the focused control while the box is up, the next
        // compares it after the box has closed. It therefore lives outside both lambdas.
        std::string focused;
        Screen before;
        s.term.then([&] { before = s.probe.screen(); });
        c.press(s.term);
        s.term.then([&] {
            expectNoActiveGameNotice(s);
            focused = s.probe.focusedControl();
        });
        // Enter answers the box and must not also press the button behind it, which would bring up
        // the notice again.
        s.term.key(Key::Enter).then([&] {
            EXPECT_EQ(s.probe.topBox(), nullptr);
            EXPECT_EQ(s.probe.focusedControl(), focused);
            EXPECT_FALSE(s.probe.isLoaded("Fjet"));
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_FALSE(s.dir.exists("KORVANTE.TMP"));
    }
}

TEST(MainWindowButtons, WithAGameBuySellAndMoreInfoDoNothing) {
    const std::vector<PressCase> presses = buttonPresses();
    for (const PressCase& c : presses) {
        // Jet! does react when there is a game; the next test covers it.
        if (c.how.starts_with("Jet!")) continue;
        SCOPED_TRACE(std::string(c.how));
        Session s;
        std::map<std::string, std::string> filesBefore;
        // The game file is written from within the script because start-up would delete one that
        // was there earlier. The snapshot follows the write, so the file itself is not counted as
        // a change.
        s.term.then([&] {
            s.dir.write("KORVANTE.TMP", scenarios::newGameBytes());
            filesBefore = filesIn(s.dir);
        });
        c.press(s.term);
        s.term.then([&] {
            EXPECT_EQ(s.probe.topBox(), nullptr);
            EXPECT_EQ(s.probe.activeForm(), "Fmain");
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_EQ(filesIn(s.dir), filesBefore);
    }
}

TEST(MainWindowButtons, WithAGameJetOpensTheTravelDialog) {
    Session s;
    // As above, the game file has to appear after start-up. With it in place Jet! opens its dialog
    // and the notice must not show.
    s.term.then([&] { s.dir.write("KORVANTE.TMP", scenarios::newGameBytes()); }).alt('j').then([&] {
        EXPECT_EQ(s.probe.topBox(), nullptr);
        EXPECT_TRUE(s.probe.isLoaded("Fjet"));
        EXPECT_EQ(s.probe.activeForm(), "Fjet");
    });
    EXPECT_EQ(s.run(), StillRunning);
}

// ---- The clock ----------------------------------------------------------------

TEST(MainWindowClock, DesignCaptionStaysUntilTheFirstTick) {
    Session s;
    // The fake clock counts milliseconds and the timer fires once a second: nothing may change at
    // 999, and one more brings the first tick. The session's clock starts at 09:30:00, so that
    // tick shows 09:30:01.
    s.term.advance(999)
        .then([&] {
            EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), ClockDesignCaption);
            EXPECT_EQ(clockText(s.probe.screen(), ClockDesignCaption), ClockDesignCaption);
        })
        .advance(1)
        .then([&] {
            const std::string expected = "Real Time: 2026-12-20 @ 09:30:01 AM";
            EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), expected);
            EXPECT_EQ(clockText(s.probe.screen(), expected), expected);
        })
        .advance(1000)
        .then([&] {
            EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), "Real Time: 2026-12-20 @ 09:30:02 AM");
        });
    EXPECT_EQ(s.run(), StillRunning);
}

TEST(MainWindowClock, ShowsTwelveHourTimeAcrossTheDaysBoundaries) {
    struct ClockCase {
        LocalTime start;
        // The caption one second after start, as a single tick is played.
        std::string_view afterOneTick;
    };
    // Hour 0 is shown as 12 AM, hour 12 as 12 PM and hour 13 as 01 PM. The last two cases carry
    // the second into a new year and into the leap day of 2028.
    const ClockCase cases[] = {
        {{2026, 12, 20, 0, 0, 0}, "Real Time: 2026-12-20 @ 12:00:01 AM"},
        {{2026, 12, 20, 11, 59, 0}, "Real Time: 2026-12-20 @ 11:59:01 AM"},
        {{2026, 12, 20, 11, 59, 59}, "Real Time: 2026-12-20 @ 12:00:00 PM"},
        {{2026, 12, 20, 12, 0, 0}, "Real Time: 2026-12-20 @ 12:00:01 PM"},
        {{2026, 12, 20, 12, 59, 59}, "Real Time: 2026-12-20 @ 01:00:00 PM"},
        {{2026, 12, 20, 23, 59, 0}, "Real Time: 2026-12-20 @ 11:59:01 PM"},
        {{2026, 12, 31, 23, 59, 59}, "Real Time: 2027-01-01 @ 12:00:00 AM"},
        {{2028, 2, 28, 23, 59, 59}, "Real Time: 2028-02-29 @ 12:00:00 AM"},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(std::string(c.afterOneTick));
        Session s(true, c.start);
        s.term.advance(1000).then(
            [&] { EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), c.afterOneTick); });
        EXPECT_EQ(s.run(), StillRunning);
    }
}

TEST(MainWindowClock, KeepsTickingUnderAMessageBox) {
    Session s;
    // The box opens first, then two ticks pass beneath it. The caption and the painted row both
    // have to follow while the box waits for an answer.
    s.term.alt('b').advance(2000).then([&] {
        expectNoActiveGameNotice(s);
        const std::string expected = "Real Time: 2026-12-20 @ 09:30:02 AM";
        EXPECT_EQ(s.probe.caption("Fmain", "RealTime"), expected);
        EXPECT_EQ(clockText(s.probe.screen(), expected), expected);
    });
    EXPECT_EQ(s.run(), StillRunning);
}

TEST(MainWindowClock, StatsTimerTicksChangeNothingButTheClock) {
    Session s;
    const auto filesBefore = filesIn(s.dir);
    Screen first;
    s.term.then([&] { first = s.probe.screen(); });
    for (int tick = 1; tick <= 5; ++tick) {
        // The step runs after the loop has finished, so it keeps its own copy of tick; a reference
        // would no longer be valid by then.
        s.term.advance(1000).then([&, tick] {
            const Screen& now = s.probe.screen();
            for (int row = 0; row < platform::ScreenRows; ++row) {
                for (int col = 0; col < platform::ScreenColumns; ++col) {
                    // Leaves out row 0 from column 31 on, which is compared separately below. The
                    // menu titles to the left of it are still checked.
                    if (row == 0 && col > 30) continue;  // the clock title
                    EXPECT_EQ(now.at(row, col), first.at(row, col))
                        << "tick " << tick << " at " << row << "," << col;
                }
            }
            // The tick number is put behind a fixed zero, which works for up to nine ticks; the
            // loop makes five.
            const std::string expected =
                "Real Time: 2026-12-20 @ 09:30:0" + std::to_string(tick) + " AM";
            // Compares the row to its end: one blank in column 31, 35 characters of clock and 80 -
            // 32 - 35 = 13 blanks. This catches remains of the longer design caption.
            EXPECT_EQ(now.rowText(0, 31),
                      " " + expected + std::string(80 - 32 - expected.size(), ' '));
        });
    }
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_EQ(filesIn(s.dir), filesBefore);
}

// ---- Quit ---------------------------------------------------------------------

TEST(MainWindowQuit, AnythingButYesLeavesTheGameAsItWas) {
    struct NoCase {
        std::string_view how;
        std::function<void(ScriptedTerminal&)> answer;
    };
    // Yes has the focus when the box opens, since Enter alone confirms in the test below. One Tab
    // therefore moves to No before Enter is pressed.
    const NoCase cases[] = {
        {"N", [](ScriptedTerminal& t) { t.type("n"); }},
        {"Esc", [](ScriptedTerminal& t) { t.key(Key::Esc); }},
        {"Tab to No, Enter", [](ScriptedTerminal& t) { t.key(Key::Tab).key(Key::Enter); }},
    };
    for (const NoCase& c : cases) {
        SCOPED_TRACE(std::string(c.how));
        Session s;
        // May be written before the run because start-up keeps this file. The game file would be
        // deleted, so it is written in the first step instead.
        s.dir.write("LASTSAV.TMP", "A.SAV\r\n");
        Screen before;
        s.term
            .then([&] {
                s.dir.write("KORVANTE.TMP", scenarios::newGameBytes());
                before = s.probe.screen();
            })
            .alt('g')
            .type("q")
            .then([&] {
                const platform::BoxView* box = s.probe.topBox();
                // Ends just this step when there is no box; the answer and the later checks still
                // run.
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->title, "Quit Korvante?");
                EXPECT_EQ(box->text, "Are you sure you want to quit?");
                EXPECT_EQ(box->buttons.size(), 2u);
            });
        c.answer(s.term);
        s.term.then([&] {
            EXPECT_EQ(s.probe.topBox(), nullptr);
            EXPECT_EQ(s.probe.screen(), before);
        });
        EXPECT_EQ(s.run(), StillRunning);
        // Declining must keep both files byte for byte, so that the game can go on.
        EXPECT_EQ(s.dir.read("KORVANTE.TMP"), scenarios::newGameBytes());
        EXPECT_EQ(s.dir.read("LASTSAV.TMP"), "A.SAV\r\n");
    }
}

TEST(MainWindowQuit, YesDeletesBothGameFilesAndEndsWithStatusZero) {
    struct YesCase {
        std::string_view how;
        // Without the files there is nothing to delete, and Quit must still end with status 0
        // instead of an error.
        bool withFiles;
        std::function<void(ScriptedTerminal&)> answer;
    };
    const YesCase cases[] = {
        {"Y with both files", true, [](ScriptedTerminal& t) { t.type("y"); }},
        {"Enter with both files", true, [](ScriptedTerminal& t) { t.key(Key::Enter); }},
        {"Y with no files", false, [](ScriptedTerminal& t) { t.type("Y"); }},
    };
    for (const YesCase& c : cases) {
        SCOPED_TRACE(std::string(c.how));
        Session s;
        if (c.withFiles) s.dir.write("LASTSAV.TMP", "A.SAV\r\n");
        s.term.then([&] {
            // Written after start-up, so its absence at the end is the work of Quit and not of the
            // start-up cleaning.
            if (c.withFiles) s.dir.write("KORVANTE.TMP", scenarios::newGameBytes());
        });
        s.term.alt('g').type("q");
        c.answer(s.term);
        // Nothing after the end is handled.
        s.term.alt('g').type("e");
        EXPECT_EQ(s.run(), 0);
        EXPECT_FALSE(s.dir.exists("KORVANTE.TMP"));
        EXPECT_FALSE(s.dir.exists("LASTSAV.TMP"));
        // The keys queued after the answer would toggle the sound and create this file, so its
        // absence shows that they were not handled.
        EXPECT_FALSE(s.dir.exists(ToggledSound));
        EXPECT_TRUE(s.term.restored());
    }
}

TEST(MainWindowQuit, YesKeepsADirectoryNamedLikeTheGameFile) {
    Session s;
    // The directory survives start-up, so it is still there when Quit does its deleting. Quit must
    // pass over it and still end with status 0.
    fs::create_directory(s.dir / "KORVANTE.TMP");
    s.term.alt('g').type("q").type("y");
    EXPECT_EQ(s.run(), 0);
    EXPECT_TRUE(fs::is_directory(s.dir / "KORVANTE.TMP"));
}

// ---- Focus --------------------------------------------------------------------

TEST(MainWindowFocus, TabAndShiftTabGoRoundTheListsAndButtons) {
    // The expected tab order, with the list that has the focus at start in front. Both loops below
    // take their targets from it.
    const std::vector<std::string> order = {"List_DistrosHere", "Btn_Buy", "Btn_Sell",
                                            "Btn_MoreInfo",     "Btn_Jet", "List_DistrosCarried"};
    Session s;
    s.term.then([&] { EXPECT_EQ(s.probe.focusedControl(), order[0]); });
    // Runs one step past the last index to check the wrap: the sixth Tab gives 6 % 6 = 0, the
    // first list again.
    for (size_t i = 1; i <= order.size(); ++i) {
        s.term.key(Key::Tab).then([&, i] {
            EXPECT_EQ(s.probe.focusedControl(), order[i % order.size()]) << "Tab " << i;
        });
    }
    for (size_t i = 1; i <= order.size(); ++i) {
        // The forward round ended on index 0, so the way back starts there: the first Shift+Tab
        // gives (6 - 1) % 6 = 5, the second list, and the sixth returns to 0.
        const size_t expected = (order.size() - i) % order.size();
        s.term.key(Key::Tab, false, true).then([&, i, expected] {
            EXPECT_EQ(s.probe.focusedControl(), order[expected]) << "Shift+Tab " << i;
        });
    }
    EXPECT_EQ(s.run(), StillRunning);
}

}  // namespace
