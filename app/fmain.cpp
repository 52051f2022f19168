/*
 * Describes the main window as constant tables and answers its events. The tables and the handler
 * bindings go to the runtime through form(), and the runtime then calls a handler for a bound name
 * and event kind. The handlers keep no variables of their own: whether a game is active is asked
 * of the files each time, and the sound state is held by the menu's check mark. The load handler
 * has to come before the buttons, since it clears the active game they ask about. New and Save are
 * bound straight to functions in game, while Load and Jet! open other windows.
 */
#include "app/fmain.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/names.h"
#include "game/new_game.h"
#include "game/record.h"
#include "game/save_game.h"
#include "platform/files/one_line_files.h"
#include "platform/text/number_date_text.h"
#include "platform/text/text.h"

namespace fmain {

namespace {

using platform::Align;
using platform::Answer;
using platform::Buttons;
using platform::ControlDesign;
using platform::ControlKind;
using platform::EventKind;
using platform::HandlerBinding;
using platform::LayerColour;
using platform::MenuDesign;
using platform::MenuLevel;

// Read when the window loads, and created there with ON when it gives no setting. The toggle in
// the menu leaves it alone and writes SoundFile instead, so the two files can differ.
constexpr std::string_view InitialSoundFile = "KEEP\\INITIALS\\SOUND.CFG";
constexpr std::string_view SoundFile = "KEEP\\SOUND.CFG";

// Names the menu path in words, as the notice at the end of this file does. Renaming the Game
// title or its New item in Menus means changing both texts.
constexpr std::string_view ActivityDesignText = "Use \"Game -> New...\" to start a new game!";
// Stands in the menu bar until the first clock tick writes a whole new caption over it.
constexpr std::string_view ClockDesignCaption = "Real Date/Time: YYYY/MM/DD @ HH:MM:SS";

// The credit strip is a text area of 2 columns by 22 rows: one letter a line.
constexpr std::string_view AuthorText =
    "K\r\nO\r\nR\r\nV\r\nA\r\nN\r\nT\r\nE\r\n"
    "\r\n"
    "b\r\ny\r\n"
    "\r\n"
    "t\r\nh\r\ne\r\n"
    "\r\n"
    "c\r\nr\r\ne\r\nw";

// Covers 25 rows by 80 columns from the top left corner. With no border, only the menu bar takes
// space from the client area, which leaves rows 0 to 23 for controls. The credit strip uses that
// fully: Top 0 and height 24 end on client row 23, screen row 24, and Left 76 and width 4 end on
// column 79.
constexpr platform::WindowDesign Window{
    .name = names::Fmain.text(),
    .caption = "Korvante",
    .top = 0,
    .left = 0,
    .height = 25,
    .width = 80,
    .border = false,
    .controlBox = false,
    .bg = 8,
    .fg = 14,
};

// Top and Left are cells of the client area: screen row = Top + 1, below the
// menu bar.
// clang-format off
constexpr ControlDesign Controls[] = {
    // No. Name                          Kind                        Top Left  H   W  bg  fg           Tab Caption               Settings
    {1,  "Label_Malware",                 ControlKind::Label,          5,  2,  1, 29, 8, 14,           3,  "Malware:",           {}},
    {2,  "Label_Location",                ControlKind::Label,          1,  2,  1, 29, 8, 14,           0,  "Location:",          {}},
    {3,  "Label_Date",                    ControlKind::Label,          1, 32,  1, 12, 8, 14,           1,  "YYYY-MM-DD",         {}},
    {4,  "Label_Credits",                 ControlKind::Label,          3,  2,  1, 29, 8, 14,           2,  "Credits:",           {}},
    {5,  "Label_Debt",                    ControlKind::Label,          3, 32,  1, 25, 8, 14,           4,  "Debt:",              {}},
    {6,  "Label_Hackers",                 ControlKind::Label,          5, 32,  1, 25, 8, 14,           5,  "Hackers:",           {}},
    {7,  "Label_Space",                   ControlKind::Label,          1, 58,  1, 17, 8, 14,           6,  "Bag space:",         {}},
    {8,  "Label_Vault",                   ControlKind::Label,          3, 58,  1, 17, 8, 14,           7,  "Vault:",             {}},
    {9,  "Label_Health",                  ControlKind::Label,          5, 58,  1, 17, 8, 14,           8,  "Health:",            {}},
    {10, "Label_Activity",                ControlKind::Label,          7,  1,  5, 74, 0,  2,           9,  ActivityDesignText,   {.border = true}},
    {11, "Label_DistrosHere",             ControlKind::Label,         13,  1,  1, 30, 8, 11,          10,  "&Distros here",      {.align = Align::Center}},
    {12, "List_DistrosHere",              ControlKind::ListBox,       14,  1,  7, 31, 0,  9,          11,  "",                   {.sorted = true, .tabStop = true}},
    {13, "Btn_Buy",                       ControlKind::CommandButton, 12, 33,  3, 11, 8, LayerColour, 12,  "&Buy",               {.tabStop = true}},
    {14, "Btn_Sell",                      ControlKind::CommandButton, 15, 33,  3, 11, 8, LayerColour, 13,  "&Sell",              {.tabStop = true}},
    {15, "Btn_MoreInfo",                  ControlKind::CommandButton, 18, 33,  3, 11, 8, LayerColour, 14,  "More &Info",         {.tabStop = true}},
    {16, "Btn_Jet",                       ControlKind::CommandButton, 21, 33,  3, 11, 8, LayerColour, 15,  "&Jet!",              {.tabStop = true}},
    {17, "Label_DistrosCarried",          ControlKind::Label,         13, 46,  1, 29, 8, 10,          16,  "&Distros carried",   {.align = Align::Center}},
    {18, "List_DistrosCarried",           ControlKind::ListBox,       14, 46,  7, 29, 0,  2,          17,  "",                   {.sorted = false, .tabStop = true}},
    {19, "Label_DistrosHere_Selected",    ControlKind::Label,         21,  1,  1, 30, 8,  3,          18,  "Selected:",          {}},
    {20, "Label_DistrosHere_URL",         ControlKind::Label,         23,  1,  1, 30, 8,  3,          19,  "https://...",        {}},
    {21, "Label_DistrosCarried_Selected", ControlKind::Label,         21, 46,  1, 29, 8, 10,          20,  "Selected:",          {}},
    {22, "Label_DistrosCarried_URL",      ControlKind::Label,         23, 46,  1, 29, 8, 10,          21,  "https://...",        {}},
    {23, "TextBox_Author",                ControlKind::TextBox,        0, 76, 24,  4, 1, 15,          22,  AuthorText,           {.border = true, .multiLine = true, .enabled = false}},
    {24, "Timer_DateAndTime",             ControlKind::Timer,          0,  0,  0,  0, LayerColour, LayerColour, -1, "",      {.interval = 1000}},
    {25, "Timer_Stats",                   ControlKind::Timer,          0,  0,  0,  0, LayerColour, LayerColour, -1, "",      {.interval = 1000}},
    {46, "Label1",                        ControlKind::Label,         22,  1,  1, 31, 8,  3,          23,  "Price:",             {}},
    {47, "Label_CopiesOwned",             ControlKind::Label,         22, 46,  1, 29, 8, 10,          24,  "Copies owned:",      {}},
};
// clang-format on

constexpr MenuDesign Menus[] = {
    {26, "MenuGame", MenuLevel::Title, "&Game", false},
    {27, "MenuGame_New", MenuLevel::Item, "&New...", false},
    {28, "MenuGame_Load", MenuLevel::Item, "&Load...", false},
    {29, "MenuGame_Save", MenuLevel::Item, "&Save...", false},
    {30, "MenuGame_Options", MenuLevel::Item, "&Options...", false},
    {31, "MenuGame_EnableSound", MenuLevel::Item, "&Enable sound", true},
    {32, "MenuGame_Quit", MenuLevel::Item, "&Quit...", false},
    {33, "MenuErrands", MenuLevel::Title, "&Errands", false},
    {34, "MenuErrands_Spy", MenuLevel::Item, "&Spy...", false},
    {35, "MenuErrands_Tipoff", MenuLevel::Item, "&Tipoff...", false},
    {36, "MenuErrands_SackHacker", MenuLevel::Item, "&Fire Hacker...", false},
    {37, "MenuErrands_GetSpyReports", MenuLevel::Item, "&Get spy reports...", false},
    {38, "MenuHelp", MenuLevel::Title, "&Help", false},
    {39, "MenuHelp_About", MenuLevel::Item, "&About...", false},
    {40, "Empty01", MenuLevel::Title, "", false},
    {41, "Empty02", MenuLevel::Title, "", false},
    {42, "Empty03", MenuLevel::Title, "", false},
    {43, "Empty04", MenuLevel::Title, "", false},
    {44, "Empty05", MenuLevel::Title, "", false},
    {45, "RealTime", MenuLevel::Title, ClockDesignCaption, false},
};

// Joins the three tables in one constant, so that the check and the lookups below are done while
// compiling.
constexpr platform::Design Design{Window, Controls, Menus};
// The status labels that the game record and the load dialog fill.
static_assert(std::ranges::all_of(names::StatusLabels, [](platform::ControlName label) {
    // A status label that is listed in names but has no row in Controls stops the build here, so a
    // label must be renamed in both places together.
    return Design.hasControl(label.text());
}));

// These handles are found by the text in the tables above, so a name changed there must be changed
// here too. Only entries that the code below binds or alters have one; a new handler needs its
// handle here and a row in Handlers.
constexpr platform::MenuName MenuGame_New = Design.menu("MenuGame_New");
constexpr platform::MenuName MenuGame_Load = Design.menu("MenuGame_Load");
constexpr platform::MenuName MenuGame_Save = Design.menu("MenuGame_Save");
constexpr platform::MenuName MenuGame_EnableSound = Design.menu("MenuGame_EnableSound");
constexpr platform::MenuName MenuGame_Quit = Design.menu("MenuGame_Quit");
constexpr platform::MenuName RealTime = Design.menu("RealTime");
constexpr platform::ControlName Timer_DateAndTime = Design.control("Timer_DateAndTime");
constexpr platform::ControlName Btn_Buy = Design.control("Btn_Buy");
constexpr platform::ControlName Btn_Sell = Design.control("Btn_Sell");
constexpr platform::ControlName Btn_MoreInfo = Design.control("Btn_MoreInfo");
constexpr platform::ControlName Btn_Jet = Design.control("Btn_Jet");

// Timer_Stats has no binding: its ticks do nothing.
constexpr HandlerBinding Handlers[] = {
    {names::Fmain, EventKind::Load, &Form_Load},
    {Timer_DateAndTime, EventKind::Timer, &Timer_DateAndTime_Timer},
    {MenuGame_New, EventKind::Click, &game::MenuGame_New_Click},
    {MenuGame_Load, EventKind::Click, &MenuGame_Load_Click},
    {MenuGame_Save, EventKind::Click, &game::MenuGame_Save_Click},
    {MenuGame_EnableSound, EventKind::Click, &MenuGame_EnableSound_Click},
    {MenuGame_Quit, EventKind::Click, &MenuGame_Quit_Click},
    {Btn_Buy, EventKind::Click, &Btn_Buy_Click},
    {Btn_Sell, EventKind::Click, &Btn_Sell_Click},
    {Btn_MoreInfo, EventKind::Click, &Btn_MoreInfo_Click},
    {Btn_Jet, EventKind::Click, &Btn_Jet_Click},
};

// Buy, Sell and More Info share this. With a game active it returns without showing anything. Jet!
// makes its own check, because it must also know whether to go on and open its window.
void noticeUnlessGameActive(platform::Runtime& rt) {
    if (!game::gameActive(rt.files())) showNoActiveGameNotice(rt);
}

}  // namespace

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference, and each call gives the same object.
const platform::FormDefinition& form() {
    static const platform::FormDefinition definition{Design, Handlers};
    return definition;
}

void Form_Load(platform::Runtime& rt) {
    // The clean-up below comes before the sound setting because a missing setting returns early.
    // It matters after a run that ended other than through Quit, which would leave the active
    // game's file behind.
    const platform::Files& files = rt.files();
    // Every run begins with no game active.
    if (game::gameActive(files)) files.deleteFile(game::ActiveGameFile);

    // An empty result is kept apart from an empty text: the first creates the file and leaves the
    // check mark as designed, the second counts as sound off.
    const std::optional<std::string> initial = platform::lastItemIfThere(files, InitialSoundFile);
    if (!initial) {
        // The check mark keeps its design state, which matches the new file.
        platform::writeOneLine(files, InitialSoundFile, "ON");
        return;
    }
    // Letter case does not matter, but the word does: "on" becomes ON and sets the mark, while
    // OFF, or any other text, clears it.
    rt.setMenuChecked(MenuGame_EnableSound, platform::upperCase(*initial) == "ON");
}

// Writes the file that only this toggle writes; the next start reads the initial
// setting again.
void MenuGame_EnableSound_Click(platform::Runtime& rt) {
    // Read before the mark is changed, because both the new mark and the word written follow from
    // the old state. With the mark set, wasOn is true, the mark is cleared and OFF is written.
    const bool wasOn = rt.menuChecked(MenuGame_EnableSound);
    rt.setMenuChecked(MenuGame_EnableSound, !wasOn);
    platform::writeOneLine(rt.files(), SoundFile, wasOn ? "OFF" : "ON");
}

// Date and time come from two readings of the clock: at midnight one tick may
// pair the old date with the new time.
void Timer_DateAndTime_Timer(platform::Runtime& rt) {
    const std::string date = platform::dateText(rt.now());
    const std::string time = platform::timeText(rt.now());
    // RealTime is a menu title with no items under it, used as a display. The caption is replaced
    // whole, so nothing of the previous tick remains.
    rt.setCaption(RealTime, "Real Time: " + date + " @ " + time);
}

void MenuGame_Quit_Click(platform::Runtime& rt) {
    // Anything but Yes leaves the files and the running game as they were.
    if (rt.messageBox("Are you sure you want to quit?", "Quit Korvante?", Buttons::YesNo) !=
        Answer::Yes) {
        return;
    }
    const platform::Files& files = rt.files();
    // Either file may be absent, for instance when no game was started in this run, so a plain
    // delete does not fit here. LastSaveFile is removed only on this path in this window's code;
    // the load handler clears just the active game.
    platform::deleteIfPresent(files, game::ActiveGameFile);
    platform::deleteIfPresent(files, game::LastSaveFile);
    // Comes last, so that both files are dealt with before the program is told to end.
    rt.endProgram();
}

void MenuGame_Load_Click(platform::Runtime& rt) {
    // No check for an active game, unlike Jet!: the load dialog can be opened right after
    // start-up, when there is none.
    rt.showForm(names::Fload);
}

void Btn_Buy_Click(platform::Runtime& rt) {
    noticeUnlessGameActive(rt);
}
void Btn_Sell_Click(platform::Runtime& rt) {
    noticeUnlessGameActive(rt);
}
void Btn_MoreInfo_Click(platform::Runtime& rt) {
    noticeUnlessGameActive(rt);
}

void Btn_Jet_Click(platform::Runtime& rt) {
    // Asked anew on each click, since a game can become active while this window stays open.
    if (!game::gameActive(rt.files())) {
        showNoActiveGameNotice(rt);
        // Without this return the travel window would open after the notice, with no game to
        // travel in.
        return;
    }
    rt.showForm(names::Fjet);
}

void showNoActiveGameNotice(platform::Runtime& rt) {
    // The answer is ignored because Ok is the only button. Showing the box changes no state, so
    // the player can start a game and press the same button again.
    rt.messageBox("No active game detected. Please use Game --> New... in the top menu bar.",
                  "No active game", Buttons::Ok);
}

}  // namespace fmain
