#pragma once
// The main window, Fmain: the game's one permanent screen. Its design (controls
// and menus) and its handlers: start-up housekeeping, the sound toggle, the
// clock in the menu bar, Quit, and the buttons that only check for a game.

#include <string_view>

#include "platform/forms.h"
#include "platform/runtime.h"

namespace fmain {

using platform::Align;
using platform::ControlDesign;
using platform::ControlKind;
using platform::LayerColour;
using platform::MenuDesign;
using platform::MenuLevel;

inline constexpr std::string_view FormName = "Fmain";

inline constexpr std::string_view InitialSoundFile = "KEEP\\INITIALS\\SOUND.CFG";
inline constexpr std::string_view SoundFile = "KEEP\\SOUND.CFG";

inline constexpr std::string_view ActivityDesignText =
    "Use \"Game -> New...\" to start a new game!";
inline constexpr std::string_view ClockDesignCaption = "Real Date/Time: YYYY/MM/DD @ HH:MM:SS";

// The credit strip is a text area of 2 columns by 22 rows: one letter a line.
inline constexpr std::string_view AuthorText =
    "K\r\nO\r\nR\r\nV\r\nA\r\nN\r\nT\r\nE\r\n"
    "\r\n"
    "b\r\ny\r\n"
    "\r\n"
    "t\r\nh\r\ne\r\n"
    "\r\n"
    "c\r\nr\r\ne\r\nw";

inline constexpr platform::WindowDesign Window = {
    FormName, "Korvante", 0, 0, 25, 80, false, false, 8, 14,
};

// Top and Left are cells of the client area: screen row = Top + 1, below the
// menu bar.
// clang-format off
inline constexpr ControlDesign Controls[] = {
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

inline constexpr MenuDesign Menus[] = {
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

const platform::FormDefinition& form();

// Load of Fmain: no game is active when the window opens, and the stored sound
// setting is applied before the window is first drawn.
void Form_Load(platform::Runtime& rt);
void MenuGame_EnableSound_Click(platform::Runtime& rt);
void Timer_DateAndTime_Timer(platform::Runtime& rt);
void MenuGame_Quit_Click(platform::Runtime& rt);
void MenuGame_Load_Click(platform::Runtime& rt);
void Btn_Buy_Click(platform::Runtime& rt);
void Btn_Sell_Click(platform::Runtime& rt);
void Btn_MoreInfo_Click(platform::Runtime& rt);
void Btn_Jet_Click(platform::Runtime& rt);

// The message box that Buy, Sell, More Info and Jet! show when no game is active.
void showNoActiveGameNotice(platform::Runtime& rt);

}  // namespace fmain
