// The event loop, focus, menus and modal boxes, driven through a small form made
// for these tests.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/failure.h"
#include "tests/support/runtime_probe.h"
#include "tests/support/screen_picture.h"
#include "tests/support/scripted_terminal.h"

namespace platform {
namespace {

// What the handlers did, in order.
std::vector<std::string>& journal() {
    // The list is made on the first call and then shared by every handler and test of the process.
    // Entries therefore outlive a single Runtime, and a test that compares the whole journal must
    // start from a cleared one.
    static std::vector<std::string> entries;
    return entries;
}
void note(std::string entry) {
    journal().push_back(std::move(entry));
}

// After the name and kind come top, left, height and width, counted inside the window, then the
// two colours and the tab index. Focus moves by tab index, not by place in this table: Combo_Pick
// stands after Btn_Close but has 4 against its 5, so Tab reaches it first. Timer_Tick occupies no
// cells and is due every 1000 ms.
constexpr ControlDesign Controls[] = {
    {1, "Label_Count", ControlKind::Label, 0, 0, 1, 20, 1, 14, 0, "&Words", {}},
    {2,
     "List_Words",
     ControlKind::ListBox,
     1,
     0,
     5,
     20,
     0,
     9,
     1,
     "",
     {.sorted = true, .tabStop = true}},
    {3,
     "Btn_Ask",
     ControlKind::CommandButton,
     1,
     30,
     3,
     10,
     8,
     LayerColour,
     2,
     "&Ask",
     {.tabStop = true}},
    {4,
     "Btn_Name",
     ControlKind::CommandButton,
     4,
     30,
     3,
     10,
     8,
     LayerColour,
     3,
     "&Name",
     {.tabStop = true}},
    {5,
     "Btn_Close",
     ControlKind::CommandButton,
     7,
     30,
     3,
     10,
     8,
     LayerColour,
     5,
     "&Close",
     {.tabStop = true}},
    {6, "Combo_Pick", ControlKind::ComboBox, 10, 0, 1, 20, 0, 15, 4, "Choose", {.tabStop = true}},
    {7,
     "Btn_Off",
     ControlKind::CommandButton,
     7,
     45,
     3,
     10,
     8,
     LayerColour,
     6,
     "Off",
     {.tabStop = true, .enabled = false}},
    {8,
     "Btn_Fail",
     ControlKind::CommandButton,
     12,
     30,
     3,
     10,
     8,
     LayerColour,
     7,
     "&Fail",
     {.tabStop = true}},
    {9,
     "Timer_Tick",
     ControlKind::Timer,
     0,
     0,
     0,
     0,
     LayerColour,
     LayerColour,
     -1,
     "",
     {.interval = 1000}},
};
// Items belong to the title above them, so Rename, Check and Quit drop down from MenuFile.
// MenuFile_Check starts checked; the menu tests count on that first state.
constexpr MenuDesign Menus[] = {
    {10, "MenuFile", MenuLevel::Title, "&File"},
    {11, "MenuFile_Rename", MenuLevel::Item, "&Rename"},
    {12, "MenuFile_Check", MenuLevel::Item, "C&heck", true},
    {13, "MenuFile_Quit", MenuLevel::Item, "&Quit"},
    {14, "Empty01", MenuLevel::Title, ""},
};
// The window covers 25 rows and 80 columns from the top left corner. Its menu bar takes screen row
// 0, so a control's row is one less than its screen row: Btn_Ask has top 1 and is drawn from
// screen row 2. Clicks and screen checks on this form use the shifted rows.
constexpr Design TestDesign{{"Ftest", "Test", 0, 0, 25, 80, false, false, 8, 14}, Controls, Menus};
constexpr WindowName Ftest = TestDesign.windowName();
constexpr ControlName Label_Count = TestDesign.control("Label_Count");
constexpr ControlName List_Words = TestDesign.control("List_Words");
constexpr ControlName Combo_Pick = TestDesign.control("Combo_Pick");
constexpr MenuName MenuFile_Check = TestDesign.menu("MenuFile_Check");

// Runs when the controls already exist, so items can be added to them by name. The words go in as
// pear, apple, but List_Words is sorted and holds apple, pear; tests that select by index rely on
// that order.
void Form_Load(Runtime& rt) {
    note("Load");
    rt.addListItem(List_Words, "pear");
    rt.addListItem(List_Words, "apple");
    rt.addListItem(Combo_Pick, "one");
    rt.addListItem(Combo_Pick, "two");
}
// messageBox returns only once the box is answered, so the answer is noted after everything that
// timers noted while the box was open.
void Btn_Ask_Click(Runtime& rt) {
    const Answer a = rt.messageBox("Go on?", "Ask", Buttons::YesNo);
    note(a == Answer::Yes ? "Yes" : "No");
}
void Btn_Ask_GotFocus(Runtime&) {
    note("Ask focus");
}
// The prefix lets a test pick these entries out of the journal. Cancel and a field emptied before
// OK both give the bare "Name=".
void Btn_Name_Click(Runtime& rt) {
    note("Name=" + rt.inputBox("Your name:", "Name", "Tux"));
}
// Unloads the form whose handler is running. When no other form is loaded this also ends the event
// loop, with status 0.
void Btn_Close_Click(Runtime& rt) {
    rt.unloadForm(Ftest);
}
// The tests' directory holds no such file, so the open throws out of the handler. Nothing here
// catches it: run() does, and ends the program with 255.
void Btn_Fail_Click(Runtime& rt) {
    rt.files().openForReading("MISSING.TXT");
}
// The tick is noted before the size is taken, so the label counts this tick as well: with only
// "Load" in the journal, the first tick shows 2.
void Timer_Tick_Timer(Runtime& rt) {
    note("Tick");
    rt.setCaption(Label_Count, std::to_string(journal().size()));
}
// Both names are given in capitals although the design spells them Ftest and Label_Count, so the
// caption changes only if form and control are both matched ignoring case.
void MenuFile_Rename_Click(Runtime& rt) {
    rt.setCaptionByName("FTEST", "LABEL_COUNT", "renamed");
}
void MenuFile_Quit_Click(Runtime& rt) {
    rt.endProgram();
}
// Turns the check mark over. The item starts checked, so the first choice clears it and a second
// would set it again.
void MenuFile_Check_Click(Runtime& rt) {
    rt.setMenuChecked(MenuFile_Check, !rt.menuChecked(MenuFile_Check));
}

// Each row ties a name and an event to a function. The window's own name stands for its Load
// event, and one control may have a row for each event, as Btn_Ask has for Click and GotFocus.
// List_Words and Combo_Pick have no row; their keys work without a handler.
constexpr HandlerBinding Handlers[] = {
    {"Ftest", EventKind::Load, &Form_Load},
    {"Btn_Ask", EventKind::Click, &Btn_Ask_Click},
    {"Btn_Ask", EventKind::GotFocus, &Btn_Ask_GotFocus},
    {"Btn_Name", EventKind::Click, &Btn_Name_Click},
    {"Btn_Close", EventKind::Click, &Btn_Close_Click},
    {"Btn_Fail", EventKind::Click, &Btn_Fail_Click},
    {"Timer_Tick", EventKind::Timer, &Timer_Tick_Timer},
    {"MenuFile_Rename", EventKind::Click, &MenuFile_Rename_Click},
    {"MenuFile_Check", EventKind::Click, &MenuFile_Check_Click},
    {"MenuFile_Quit", EventKind::Click, &MenuFile_Quit_Click},
};
const FormDefinition TestForm{TestDesign, Handlers};

// A bordered second form, for z-order and activation.
constexpr WindowName Fsmall{"Fsmall"};
// The form is unloaded from inside its own button's handler. Ftest lies under it in the tests, so
// the program goes on and Ftest becomes active again.
void Fsmall_Btn_Ok_Click(Runtime& rt) {
    rt.unloadForm(Fsmall);
}
constexpr ControlDesign SmallControls[] = {
    {1,
     "Btn_Ok",
     ControlKind::CommandButton,
     1,
     2,
     3,
     10,
     8,
     LayerColour,
     0,
     "&OK",
     {.tabStop = true}},
};
constexpr HandlerBinding SmallHandlers[] = {{"Btn_Ok", EventKind::Click, &Fsmall_Btn_Ok_Click}};
// The window starts at row 5, column 10 and is 8 rows by 30 columns, so it covers rows 5 to 12 and
// columns 10 to 39. The stacking test depends on this when it clicks at row 20, column 70 to hit
// Ftest instead.
const FormDefinition SmallForm{{Fsmall.text(), "Small one", 5, 10, 8, 30, true, true, 8, 13},
                               SmallControls,
                               {},
                               SmallHandlers};

void StartTest(Runtime& rt) {
    rt.showForm(Ftest);
}

// Gives each test a fresh directory, clock, scripted terminal and runtime. A test first queues its
// keys, clicks and checks on the terminal and then calls run(), which plays them; a check passed
// to then() runs in the middle of the program, at its place in the script.
class RuntimeTest : public ::testing::Test {
  protected:
    // The journal is shared by the whole process, so entries of an earlier test are dropped here.
    // Both forms are only made known; StartTest loads Ftest, and Fsmall stays unloaded until a
    // test shows it.
    RuntimeTest() : dir(freshDirectory()) {
        journal().clear();
        rt.registerForm(TestForm);
        rt.registerForm(SmallForm);
    }
    ~RuntimeTest() override { std::filesystem::remove_all(dir); }
    // A script that leaves the program alive gives StillRunning, which most tests below expect; 0,
    // 255 or 128 plus a signal means that the program itself ended.
    int run() { return runScripted(rt, "START", &StartTest); }

    // Made before the runtime opens it.
    static std::filesystem::path freshDirectory() {
        // The process number keeps test programs running side by side out of each other's
        // directory. Tests within one process use the same path in turn, which works because
        // create_directories accepts a directory that is already there.
        auto path =
            std::filesystem::temp_directory_path() / ("korvante-rt-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }

    // Members are built in the order they are declared, and the order matters: rt opens dir and
    // uses term and clock, term uses clock, and probe refers to rt. They are destroyed in reverse,
    // so nothing outlives what it refers to.
    std::filesystem::path dir;
    FakeClock clock;
    ScriptedTerminal term{clock};
    Runtime rt{term, clock, dir};
    RuntimeProbe probe{rt};
};

TEST_F(RuntimeTest, ShowLoadsControlsThenRunsLoadThenDrawsWithFocusOnFirstTabStop) {
    // Nothing in this block runs yet: it is queued here and called from within run(). Whatever
    // such a block captures by reference must live until run() returns.
    term.then([&] {
        EXPECT_EQ(journal(), (std::vector<std::string>{"Load"}));
        EXPECT_EQ(probe.activeForm(), "Ftest");
        EXPECT_EQ(probe.focusedControl(), "List_Words");
        EXPECT_EQ(probe.listItems("Ftest", "List_Words"),
                  (std::vector<std::string>{"apple", "pear"}));
        // One frame only: the form was not drawn until its controls were made and its Load handler
        // had filled the list.
        EXPECT_EQ(term.frames(), 1);
        // The label's caption on the client row under the menu bar, its access key highlighted.
        EXPECT_EQ(probe.screen().rowText(1, 0, 6), "Words ");
        // The & of "&Words" takes no cell. It marks the W at column 0 as the access key, drawn
        // with colour 15, while the o at column 1 has the label's own 14.
        EXPECT_EQ(probe.screen().at(1, 1).attr, attribute(1, 14));
        EXPECT_EQ(probe.screen().at(1, 0).attr, attribute(1, 15));
    });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, TabVisitsTabStopsInOrderSkippingDisabledAndWrapsBothWays) {
    // List_Words has tab index 1 and holds the focus at the start, so the first Tab gives index 2.
    // Btn_Off, with 6, is disabled and passed over between Btn_Close and Btn_Fail, and the sixth
    // Tab wraps round to the list.
    const std::vector<std::string> forward = {"Btn_Ask",   "Btn_Name", "Combo_Pick",
                                              "Btn_Close", "Btn_Fail", "List_Words"};
    // Each check keeps its own copy of the expected name, because it runs inside run(), long after
    // the loop has moved on.
    for (const auto& expected : forward)
        term.key(Key::Tab).then([&, expected] { EXPECT_EQ(probe.focusedControl(), expected); });
    // The focus is back on List_Words, the first tab stop, so one step backwards wraps to the last
    // enabled one.
    term.key(Key::BackTab).then([&] { EXPECT_EQ(probe.focusedControl(), "Btn_Fail"); });
    EXPECT_EQ(run(), StillRunning);
    // GotFocus ran once, when Btn_Ask received the focus.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Ask focus"), 1);
}

// The keys are pressed with the box already open, and the answer is the entry that Btn_Ask_Click
// then leaves in the journal. Every case must end with its box closed, or the next Alt+A would go
// to the old box.
struct BoxCase {
    const char* name;
    std::vector<KeyPress> keys;
    const char* answer;
};

TEST_F(RuntimeTest, MessageBoxAnswersByKey) {
    const BoxCase cases[] = {
        {"Enter presses the first button", {{Key::Enter}}, "Yes"},
        {"Y presses Yes", {{Key::Char, U'y'}}, "Yes"},
        {"N presses No", {{Key::Char, U'N'}}, "No"},
        {"Esc is No", {{Key::Esc}}, "No"},
        {"Tab then Enter presses No", {{Key::Tab}, {Key::Enter}}, "No"},
        {"Right then Space presses No", {{Key::Right}, {Key::Char, U' '}}, "No"},
    };
    // One session answers every case in turn.
    for (const auto& c : cases) {
        // Alt+A presses Btn_Ask whichever control has the focus, so each case opens a new box,
        // with the first button focused again.
        term.alt('a').then([&] {
            // The check guards the uses of the pointer below it. A failed ASSERT leaves only this
            // lambda; the rest of the script still runs.
            ASSERT_NE(probe.topBox(), nullptr);
            EXPECT_EQ(probe.topBox()->title, "Ask");
            EXPECT_EQ(probe.topBox()->text, "Go on?");
            EXPECT_EQ(probe.topBox()->buttons, (std::vector<std::string>{"&Yes", "&No"}));
        });
        for (const auto& k : c.keys) {
            if (k.key == Key::Char)
                term.type(std::string(1, static_cast<char>(k.ch)));
            else
                term.key(k.key);
        }
    }
    // Queued behind the keys of the last case, so it shows that the last answer closed its box
    // too.
    term.then([&] { EXPECT_EQ(probe.topBox(), nullptr); });
    EXPECT_EQ(run(), StillRunning);
    // The journal also holds "Load" and "Ask focus", so only the answers are picked out before
    // they are compared with the cases by position.
    std::vector<std::string> answers;
    for (const auto& e : journal())
        if (e == "Yes" || e == "No") answers.push_back(e);
    // Must hold before the loop below, which uses the index of an answer to look up its case; one
    // answer too many would read past the end of cases.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], cases[i].answer) << cases[i].name;
}

TEST_F(RuntimeTest, InputBoxReturnsFieldOnOkAndEmptyOnCancel) {
    struct Case {
        std::vector<std::string> typed;  // "<Enter>", "<Esc>", "<BS>", "<Tab>", "<Left>" or text
        const char* result;
    };
    // The field opens holding "Tux", all of it selected. In the case that gives aXbc, "abc"
    // replaces it and the insertion point stands at 3; two Lefts bring it to 1, where X goes in
    // between a and b.
    const Case cases[] = {
        {{"<Enter>"}, "Name=Tux"},                        // the default, accepted
        {{"Ann", "<Enter>"}, "Name=Ann"},                 // typing replaces the selected default
        {{"<End>", "ie", "<Enter>"}, "Name=Tuxie"},       // End keeps it and moves to the end
        {{"<BS>", "<Enter>"}, "Name="},                   // Backspace clears the selection
        {{"Ann", "<Esc>"}, "Name="},                      // Cancel gives ""
        {{"Ann", "<Tab>", "<Tab>", "<Enter>"}, "Name="},  // Tab to Cancel
        {{"Ann", "<Tab>", "<Enter>"}, "Name=Ann"},        // Tab to OK
        {{"abc", "<Left>", "<Left>", "X", "<Enter>"}, "Name=aXbc"},
        {{"<Left>", "X", "<Enter>"}, "Name=XTux"},  // Left leaves the selection at its start
    };
    for (const auto& c : cases) {
        term.alt('n');
        // A word in angle brackets is compared whole and sent as that key; anything else is typed
        // as it stands. A bracketed name without a branch here would be typed into the field
        // letter by letter.
        for (const auto& t : c.typed) {
            if (t == "<Enter>")
                term.key(Key::Enter);
            else if (t == "<Esc>")
                term.key(Key::Esc);
            else if (t == "<BS>")
                term.key(Key::Backspace);
            else if (t == "<Tab>")
                term.key(Key::Tab);
            else if (t == "<Left>")
                term.key(Key::Left);
            else if (t == "<End>")
                term.key(Key::End);
            else
                term.type(t);
        }
    }
    EXPECT_EQ(run(), StillRunning);
    std::vector<std::string> results;
    // rfind with position 0 can match only at the start of the entry, so this tests for a prefix.
    for (const auto& e : journal())
        if (e.rfind("Name=", 0) == 0) results.push_back(e);
    // Every case leaves exactly one entry, Cancel included, so the counts must agree before
    // results and cases are compared by index.
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], cases[i].result) << "case " << i;
}

TEST_F(RuntimeTest, InputBoxFieldHoldsLongAnswersAndShowsCursorAtInsertionPoint) {
    // Longer than the 80 columns of the screen, so the answer cannot be shown whole, yet it must
    // come back whole.
    const std::string longName(300, 'x');
    term.alt('n').type(longName).then([&] {
        ASSERT_NE(probe.topBox(), nullptr);
        // This is the text the field holds, not the part of it that is drawn.
        EXPECT_EQ(probe.topBox()->field.size(), 300u);
        EXPECT_TRUE(probe.screen().cursorVisible());
    });
    term.key(Key::Enter);
    EXPECT_EQ(run(), StillRunning);
    EXPECT_EQ(journal().back(), "Name=" + longName);
}

TEST_F(RuntimeTest, TimersTickUnderAnOpenModalBox) {
    // The timer's interval is 1000 ms, so moving the clock by 3000 makes three ticks due, all
    // while the box waits for its answer in the nested loop.
    term.alt('a').advance(3000).then([&] {
        ASSERT_NE(probe.topBox(), nullptr);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "Tick"), 3);
        // The label under the box was renewed by the ticks.
        EXPECT_EQ(probe.caption("Ftest", "Label_Count"), std::to_string(journal().size()));
    });
    // Queued after the checks, so the box is still open while they run. Esc then answers it and
    // lets Btn_Ask_Click finish.
    term.key(Key::Esc);
    EXPECT_EQ(run(), StillRunning);
}

// What start-up leaves for after the first frame runs once: after that frame,
// which goes out first even when keys were typed ahead; always before any input
// or timer is handled.
int framesWhenStartFinished = -1;
// FinishStart is handed nothing but the Runtime, so it reaches the terminal whose frames it counts
// through this pointer. It must be set before the program runs and point to the terminal of that
// same run.
ScriptedTerminal* startTerminal = nullptr;
void FinishStart(Runtime&) {
    note("after the first frame");
    framesWhenStartFinished = startTerminal->frames();
}
// The work is left before the form is shown, yet runs after the form's Load handler: the journal
// reads "Load" first and "after the first frame" second.
void StartLeavingWork(Runtime& rt) {
    rt.afterFirstFrame(&FinishStart);
    rt.showForm(Ftest);
}

TEST_F(RuntimeTest, WorkLeftForAfterTheFirstFrameRunsBeforeAnyInputOrTimer) {
    struct Case {
        const char* what;
        bool typedAhead;
        int frames;
    };
    // Both cases expect one frame at the time the work runs. With a key typed ahead, this shows
    // that the frame is not held back until the key is handled.
    for (const Case& c : {Case{"idle", false, 1}, Case{"a key typed ahead", true, 1}}) {
        SCOPED_TRACE(c.what);
        // The fixture clears the journal once per test, but this loop runs two programs, and the
        // checks below read entries by their index.
        journal().clear();
        // Each case has its own clock, so the 2000 ms that pass in the first are not already on
        // the clock when the second starts.
        FakeClock time;
        ScriptedTerminal terminal(time);
        Runtime runtime(terminal, time, dir);
        runtime.registerForm(TestForm);
        startTerminal = &terminal;
        // No frame count is negative, so a value still at -1 after the run means that FinishStart
        // was not called.
        framesWhenStartFinished = -1;
        // The key is queued before the program starts, and so is already waiting when the first
        // frame is due.
        if (c.typedAhead) terminal.key(Key::Tab);
        terminal.advance(2000);
        terminal.then([&] {
            ASSERT_GE(journal().size(), 3u);
            EXPECT_EQ(journal()[0], "Load");
            EXPECT_EQ(journal()[1], "after the first frame");
            EXPECT_EQ(std::count(journal().begin(), journal().end(), "after the first frame"), 1);
            // The entry after the start-up work tells what was handled first. The Tab moves the
            // focus from the list to Btn_Ask, whose GotFocus handler notes "Ask focus"; without
            // the key the first entry is a timer tick.
            EXPECT_EQ(journal()[2], c.typedAhead ? "Ask focus" : "Tick");
        });
        EXPECT_EQ(runScripted(runtime, "START", &StartLeavingWork), StillRunning);
        EXPECT_EQ(framesWhenStartFinished, c.frames);
    }
}

TEST_F(RuntimeTest, KeysAlreadyWaitingAreDrawnInOneFrame) {
    // The click and the keys typed behind it are all handled before the next
    // frame (the click puts the insertion point after the first character).
    int before = 0;
    // Read inside the script, not before it, so the first frame is already counted and the
    // difference below covers only the click and the typing.
    term.then([&] { before = term.frames(); });
    // The combo box has top 10 and is on screen row 11 under the menu bar. A click at column 1
    // puts the insertion point between C and h of "Choose", so the eight letters give C, abcdefgh,
    // hoose.
    term.click(11, 1).type("abcdefgh").then([&] {
        EXPECT_EQ(probe.focusedControl(), "Combo_Pick");
        EXPECT_EQ(probe.editText("Ftest", "Combo_Pick"), "Cabcdefghhoose");
        // One click and eight letters, nine inputs in all, add a single frame.
        EXPECT_EQ(term.frames(), before + 1);
    });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, IdleWithoutChangesDrawsNothingNew) {
    // Only the timer's label changes; nothing else is sent.
    term.advance(5000).then([&] {
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "Tick"), 5);
        // The first frame and one for each of the five ticks make six at most. A loop that drew
        // without a change would go over that.
        EXPECT_LE(term.frames(), 6);
    });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, SetCaptionByNameFindsTheControlIgnoringCase) {
    // Alt+F drops the File menu down and R, pressed without Alt, chooses Rename, whose handler
    // sets the label by its name in capitals.
    term.alt('f').type("r").then(
        [&] { EXPECT_EQ(probe.caption("Ftest", "Label_Count"), "renamed"); });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, SetCaptionByNameReachesAMenuEntryToo) {
    term.then([&] {
        // The caption is read back with its access key mark, while the menu bar on screen row 0
        // shows the word without it, from column 1.
        EXPECT_EQ(probe.caption("Ftest", "MenuFile"), "&Leave");
        EXPECT_EQ(probe.screen().rowText(0, 1, 5), "Leave");
    });
    const int status = runScripted(rt, "START", [](Runtime& r) {
        r.showForm(Ftest);
        // The name belongs to a menu title, not to a control: the lookup by name covers both. The
        // caption is set before the first frame, so the bar is drawn with the new word at once.
        r.setCaptionByName("FTEST", "MENUFILE", "&Leave");
    });
    EXPECT_EQ(status, StillRunning);
}

// Two labels and two forms whose names differ only in case: the name spelt
// exactly is the one set, whichever of the twins comes first.
constexpr ControlDesign TwinControls[] = {
    {1, "LABEL_TWIN", ControlKind::Label, 0, 0, 1, 10, 1, 14, 0, "upper", {}},
    {2, "Label_Twin", ControlKind::Label, 1, 0, 1, 10, 1, 14, 0, "mixed", {}},
};
constexpr WindowName FTWIN{"FTWIN"};
constexpr WindowName Ftwin{"Ftwin"};
// Both forms are made from the same control table, so the names differ only in case at both levels
// and four captions can be told apart by form and control.
const FormDefinition TwinUpper{
    {FTWIN.text(), "Upper", 0, 0, 5, 20, false, false, 8, 14}, TwinControls, {}, {}};
const FormDefinition TwinMixed{
    {Ftwin.text(), "Mixed", 0, 0, 5, 20, false, false, 8, 14}, TwinControls, {}, {}};

TEST_F(RuntimeTest, SetCaptionByNamePrefersTheNameSpeltExactly) {
    // The form in capitals is registered and shown first, and LABEL_TWIN comes first in the table.
    // A search that took the first match ignoring case would set the caption of the wrong twin;
    // the checks read all four to show that just one changed.
    rt.registerForm(TwinUpper);
    rt.registerForm(TwinMixed);
    term.then([&] {
        EXPECT_EQ(probe.caption("Ftwin", "Label_Twin"), "set");
        EXPECT_EQ(probe.caption("Ftwin", "LABEL_TWIN"), "upper");
        EXPECT_EQ(probe.caption("FTWIN", "Label_Twin"), "mixed");
        EXPECT_EQ(probe.caption("FTWIN", "LABEL_TWIN"), "upper");
    });
    const int status = runScripted(rt, "START", [](Runtime& r) {
        r.showForm(FTWIN);
        r.showForm(Ftwin);
        r.setCaptionByName("Ftwin", "Label_Twin", "set");
    });
    EXPECT_EQ(status, StillRunning);
}

TEST_F(RuntimeTest, SetCaptionByNameFailsOnANameThatIsNotThere) {
    // Matching ignores case but not length: a trailing blank is another name.
    const char* const names[] = {"LABEL_NOTHING", "LABEL_COUNT ", "LABEL_COUN"};
    for (const char* name : names) {
        // A failure ends the program, so each name needs a terminal and a runtime of its own.
        ScriptedTerminal t{clock};
        Runtime r{t, clock, dir};
        r.registerForm(TestForm);
        // Static, so that the lambda below can use it without a capture and still serve as a plain
        // start function. The value is assigned on its own line because a static's initialiser
        // would run for the first name only.
        static const char* current;
        current = name;
        const int status = runScripted(r, "START", [](Runtime& rr) {
            rr.showForm(Ftest);
            rr.setCaptionByName("Ftest", current, "x");
        });
        EXPECT_EQ(status, 255) << name;
        // Guards front() below, which must not be called on an empty list.
        ASSERT_FALSE(t.failureLines().empty()) << name;
        // The call is made by the start code and not by a handler of Ftest, so the message names
        // START although a form is already loaded.
        EXPECT_EQ(t.failureLines().front(), "Control not found in module START") << name;
    }
}

TEST_F(RuntimeTest, MenuChecksToggleAndTheMenuOpensByAltAndF10) {
    term.alt('f')
        .then([&] {
            // The open menu's frame has its top on screen row 1, so Rename is on row 2 and Check
            // on row 3. On that row the mark is in column 2 and the caption starts in column 3,
            // which makes the six cells compared.
            EXPECT_TRUE(probe.menuOpen());
            // The check mark stands just before the item's caption.
            EXPECT_EQ(probe.screen().rowText(3, 2, 6),
                      "\u221A"
                      "Check");
        })
        .key(Key::Down)
        .key(Key::Enter)
        .then([&] {
            EXPECT_FALSE(probe.menuOpen());
            // Opening by Alt+F highlights Rename; Down moves to Check and Enter runs its handler.
            // The item started checked, so it is now clear, and the menu has closed.
            EXPECT_FALSE(probe.menuChecked("MenuFile_Check"));
        })
        // F10 selects the first title; Enter drops its menu down.
        .key(Key::F10)
        .then([&] {
            // A title selected on the bar already counts as an open menu, though nothing has
            // dropped down: row 1 does not yet show the corner of the menu's frame.
            EXPECT_TRUE(probe.menuOpen());
            EXPECT_NE(probe.screen().at(1, 0).ch, box::TopLeft);
        })
        .key(Key::Enter)
        .then([&] { EXPECT_EQ(probe.screen().at(1, 0).ch, box::TopLeft); })
        .key(Key::Esc)
        .then([&] { EXPECT_FALSE(probe.menuOpen()); });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, EndProgramEndsWithStatusZeroAndRestoresTheTerminal) {
    term.alt('f').type("q");
    // The form is still loaded here. Quit ends the program through endProgram, which does not
    // return to the handler, and the status is 0 all the same.
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(term.restored());
}

TEST_F(RuntimeTest, UnloadingTheLastFormEndsTheProgram) {
    // Alt+C presses Btn_Close. Fsmall is registered but was never shown, so Ftest is the only
    // loaded form and its unloading ends the loop.
    term.alt('c');
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(probe.isLoaded("Ftest"));
}

TEST_F(RuntimeTest, AFailureEndsWithItsMessageModuleAndStatus255) {
    // Alt+F opens the File menu, so the button is reached by Tab.
    for (int i = 0; i < 5; ++i)
        term.key(Key::Tab);
    term.key(Key::Enter);
    // Five Tabs lead from the list over Btn_Ask, Btn_Name, Combo_Pick and Btn_Close to Btn_Fail;
    // Enter presses it, and the failed open ends the run.
    EXPECT_EQ(run(), 255);
    EXPECT_TRUE(term.restored());
    // The failure came from a handler, so the module is that handler's form, in capitals, and not
    // START.
    EXPECT_EQ(term.failureLines(), (std::vector<std::string>{"File not found in module FTEST",
                                                             "Press any key to return to system"}));
}

// Registered nowhere.
constexpr WindowName Fnothing{"Fnothing"};

TEST_F(RuntimeTest, AFailureInTheStartModuleNamesIt) {
    // showForm throws before any form is loaded, while the start code is still running, so the
    // message names the module given to run.
    const int status = runScripted(rt, "START", [](Runtime& r) { r.showForm(Fnothing); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(term.failureLines().front(), "Form not found in module START");
}

TEST_F(RuntimeTest, ASignalEndsTheProgramByThatSignalWithoutRunningHandlers) {
    // Each signal ends its program, so every round builds its own clock, terminal and runtime.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        FakeClock time;
        ScriptedTerminal terminal(time);
        Runtime runtime(terminal, time, dir);
        runtime.registerForm(TestForm);
        terminal.interrupt(signal);
        // The scripted terminal records the signal and returns instead of ending the process, so
        // run() gives 128 plus the signal: 143 for SIGTERM, which is 15.
        EXPECT_EQ(runScripted(runtime, "START", &StartTest), 128 + signal) << signal;
        EXPECT_TRUE(terminal.restored()) << signal;
        EXPECT_EQ(terminal.endedBySignal(), signal);
    }
}

// The help's box: its title says which form was active.
void ShowHelp(Runtime& r) {
    // Noted before the box opens, so the journal shows the call even while the box still waits for
    // its answer.
    note("help");
    r.messageBox("The keys", "Keys in " + RuntimeProbe(r).activeForm(), Buttons::Ok);
}

TEST_F(RuntimeTest, F1RunsTheHelpInAnyFormButNotInAMenuOrABox) {
    rt.setHelp(&ShowHelp);
    // Gives the top box's title, or "no box" when there is none, so the checks can compare text
    // without first testing a pointer.
    const auto box = [&] {
        return RuntimeProbe(rt).topBox() ? RuntimeProbe(rt).topBox()->title : std::string("no box");
    };
    // Drops "Load", so the journal holds nothing but the help calls that the checks below count.
    term.then([&] { journal().clear(); })
        .key(Key::F1)
        .then([&] { EXPECT_EQ(box(), "Keys in Ftest"); })
        .key(Key::F1)  // in the box: nothing
        .then([&] { EXPECT_EQ(journal(), (std::vector<std::string>{"help"})); })
        .key(Key::Enter)
        .then([&] { EXPECT_EQ(box(), "no box"); })
        .alt('f')
        .key(Key::F1)  // in an open menu: nothing, and the menu stays open
        .then([&] {
            // F1 ran no handler here and did not act on the menu either, which stays open until
            // Esc.
            EXPECT_EQ(box(), "no box");
            EXPECT_TRUE(RuntimeProbe(rt).menuOpen());
        })
        .key(Key::Esc)
        .then([&] { rt.showForm(Fsmall); })
        .key(Key::F1)
        .then([&] {
            EXPECT_EQ(box(), "Keys in Fsmall");
            // Four presses of F1 gave two entries: the one in the box and the one in the menu left
            // no trace.
            EXPECT_EQ(journal(), (std::vector<std::string>{"help", "help"}));
        });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, FormsStackActivateByF6AndClickAndUnloadThemselves) {
    // The form is shown from a script step and not by a handler, so it is loaded and active at
    // once but not yet on the screen; the Tab further down brings the next frame.
    term.then([&] { rt.showForm(Fsmall); })
        .then([&] {})
        .key(Key::Tab)  // wakes the loop so the new form is drawn
        .then([&] {
            EXPECT_EQ(probe.activeForm(), "Fsmall");
            // The corner of the frame is at the window's own row 5 and column 10, and the title is
            // set into that top row.
            EXPECT_EQ(probe.screen().at(5, 10).ch, box::TopLeft);
            EXPECT_NE(probe.screen().rowText(5, 10, 30).find(" Small one "), std::string::npos);
        })
        .click(20, 70)  // outside Fsmall: on Ftest, which comes to the front
        .then([&] { EXPECT_EQ(probe.activeForm(), "Ftest"); })
        .key(Key::F6)
        .then([&] { EXPECT_EQ(probe.activeForm(), "Fsmall"); })
        .key(Key::Enter)  // its OK button has the focus: it unloads its own form
        .then([&] {
            // Fsmall was unloaded by its own button, and the form beneath it became active without
            // any further input.
            EXPECT_FALSE(probe.isLoaded("Fsmall"));
            EXPECT_EQ(probe.activeForm(), "Ftest");
        });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, ClickOnAButtonFocusesAndPressesIt) {
    // Btn_Ask: client rows 1-3 (screen 2-4), columns 30-39.
    term.click(3, 34).then([&] {
        EXPECT_EQ(probe.focusedControl(), "Btn_Ask");
        ASSERT_NE(probe.topBox(), nullptr);
    });
    term.key(Key::Enter);
    EXPECT_EQ(run(), StillRunning);
    EXPECT_EQ(journal().back(), "Yes");
}

TEST_F(RuntimeTest, OnlyALeftClickActsOnMenusAndButtons) {
    // The File menu's "Check" item is on row 3; Btn_Ask covers rows 2-4, columns 30-39.
    term.alt('f')
        .click(3, 4, MouseButton::WheelDown)
        .click(3, 4, MouseButton::Right)
        .then([&] {
            // The wheel and the right button were both used on the Check item itself, yet the item
            // keeps its first state and the menu stays open. The plain click that follows at the
            // same cell does toggle it.
            EXPECT_TRUE(probe.menuChecked("MenuFile_Check"));
            EXPECT_TRUE(probe.menuOpen());
        })
        .click(3, 4)
        .then([&] { EXPECT_FALSE(probe.menuChecked("MenuFile_Check")); })
        .click(3, 34, MouseButton::Right)
        .click(3, 34, MouseButton::WheelUp)
        .then([&] { EXPECT_EQ(probe.topBox(), nullptr); });
    EXPECT_EQ(run(), StillRunning);
}

TEST_F(RuntimeTest, ListAndComboKeys) {
    // The list starts with nothing selected, so Down selects index 0, apple. Typing p goes to the
    // item that begins with it, pear at 1, and Home returns to 0.
    term.key(Key::Down)
        .then([&] { EXPECT_EQ(probe.listSelection("Ftest", "List_Words"), 0); })
        .type("p")
        .then([&] { EXPECT_EQ(probe.listSelection("Ftest", "List_Words"), 1); })
        .key(Key::Home)
        .then([&] { EXPECT_EQ(probe.listSelection("Ftest", "List_Words"), 0); });
    // The combo box: Tab three times reaches it.
    term.key(Key::Tab)
        .key(Key::Tab)
        .key(Key::Tab)
        .then([&] {
            // The combo box is on screen row 11, so its list, when dropped down, has its frame's
            // corner at row 12, column 0; the checks below look there. Choosing "two" leaves the
            // insertion point at its end, so Backspace takes only the o and the ! makes "tw!".
            EXPECT_EQ(probe.focusedControl(), "Combo_Pick");
            EXPECT_TRUE(probe.screen().cursorVisible());
        })
        .key(Key::F4)
        .click(20, 70)  // a click outside the drop-down closes it
        .then([&] { EXPECT_NE(probe.screen().at(12, 0).ch, box::TopLeft); })
        .key(Key::F4)
        .then([&] { EXPECT_EQ(probe.screen().at(12, 0).ch, box::TopLeft); })
        .key(Key::Down)
        .key(Key::Down)
        .key(Key::Enter)
        .then([&] { EXPECT_EQ(probe.editText("Ftest", "Combo_Pick"), "two"); })
        .key(Key::Backspace)
        .type("!")
        .then([&] { EXPECT_EQ(probe.editText("Ftest", "Combo_Pick"), "tw!"); });
    EXPECT_EQ(run(), StillRunning);
}

// A form whose button makes the reads a test asks for, from its own handler.
constexpr ControlDesign ReadControls[] = {
    {1, "Label_Note", ControlKind::Label, 0, 0, 1, 20, 1, 14, 0, "&Note", {}},
    {2, "List_Items", ControlKind::ListBox, 1, 0, 5, 20, 0, 9, 1, "", {.tabStop = true}},
    {3, "Combo_Edit", ControlKind::ComboBox, 7, 0, 1, 20, 0, 15, 2, "edit me", {.tabStop = true}},
    {4,
     "Btn_Read",
     ControlKind::CommandButton,
     1,
     30,
     3,
     10,
     8,
     LayerColour,
     3,
     "&Read",
     {.tabStop = true}},
};
constexpr MenuDesign ReadMenus[] = {
    {5, "MenuView", MenuLevel::Title, "&View"},
    {6, "MenuView_All", MenuLevel::Item, "&All"},
};
constexpr Design ReadDesign{
    {"Fread", "Read", 0, 0, 25, 80, false, false, 8, 14}, ReadControls, ReadMenus};
constexpr WindowName Fread = ReadDesign.windowName();
constexpr ControlName Label_Note = ReadDesign.control("Label_Note");
constexpr ControlName List_Items = ReadDesign.control("List_Items");
constexpr ControlName Combo_Edit = ReadDesign.control("Combo_Edit");
constexpr ControlName Btn_Read = ReadDesign.control("Btn_Read");
constexpr MenuName MenuView = ReadDesign.menu("MenuView");
// A name that code below a window may declare (as the game's shared names are),
// which this window does not hold.
constexpr ControlName Label_Elsewhere{"Label_Elsewhere"};

// Holds what the next press of Btn_Read is to do. A test must set it before the button is pressed:
// calling an empty std::function throws. It keeps its value between tests, so each test sets its
// own.
std::function<void(Runtime&)>& readsToMake() {
    static std::function<void(Runtime&)> reads;
    return reads;
}
void Fread_Load(Runtime& rt) {
    // List_Items is not sorted, unlike List_Words, so pear stays at 0 and apple at 1.
    rt.addListItem(List_Items, "pear");
    rt.addListItem(List_Items, "apple");
}
void Btn_Read_Click(Runtime& rt) {
    readsToMake()(rt);
}
// These rows use the typed names taken from the design, where the table for Ftest spells its names
// as text; a binding accepts both.
constexpr HandlerBinding ReadHandlers[] = {
    {Fread, EventKind::Load, &Fread_Load},
    {Btn_Read, EventKind::Click, &Btn_Read_Click},
};
const FormDefinition ReadForm{ReadDesign, ReadHandlers};

// A comma goes in front of an item only when something is already there: pear and apple give
// "pear,apple", and no items give an empty text.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

TEST_F(RuntimeTest, AHandlerReadsItsFormsControlsByTheNamesItWritesWith) {
    rt.registerForm(ReadForm);
    // Only stored here; the reads happen inside Btn_Read_Click, when Alt+R at the end of the
    // script presses the button. Names without a form are looked up in the form whose handler is
    // running, here Fread.
    readsToMake() = [](Runtime& r) {
        note("caption=" + r.caption(Label_Note));
        note("text=" + r.text(Combo_Edit));
        note("items=" + joined(r.listItems(List_Items)));
        note("selection=" + std::to_string(r.listSelection(List_Items)));
        note("menu=" + r.caption(MenuView));
        // What a handler writes, it reads back at once.
        r.setCaption(Label_Note, "noted");
        // The new item goes to the end of the unsorted list, and the next line reads it back in
        // the same handler, before any frame is drawn.
        r.addListItem(List_Items, "plum");
        note("after=" + r.caption(Label_Note) + " " + joined(r.listItems(List_Items)));
    };
    // The list's second item selected, the combo box's field typed into.
    term.key(Key::Down).key(Key::Down).key(Key::Tab).key(Key::End).type("!").alt('r');
    const int status = runScripted(rt, "START", [](Runtime& r) { r.showForm(Fread); });
    EXPECT_EQ(status, StillRunning);
    // The keys came first: two Downs selected index 1, Tab led to the combo box, and End and !
    // made "edit me!". Captions come back with their & marks. There is no "Load" entry because
    // Fread_Load notes nothing.
    EXPECT_EQ(journal(), (std::vector<std::string>{"caption=&Note", "text=edit me!",
                                                   "items=pear,apple", "selection=1", "menu=&View",
                                                   "after=noted pear,apple,plum"}));
}

TEST_F(RuntimeTest, AReadThatTheControlCannotAnswerEndsTheProgram) {
    struct Case {
        const char* read;
        void (*make)(Runtime&);
        const char* failure;
    };
    // Two kinds of failure are kept apart. A name that the form does not hold is "Control not
    // found"; a control that exists but is of a kind without items, a selection or an editable
    // text is "Illegal function call".
    const Case cases[] = {
        {"a name the window does not hold", [](Runtime& r) { r.caption(Label_Elsewhere); },
         "Control not found in module FREAD"},
        {"the items of a label", [](Runtime& r) { r.listItems(Label_Note); },
         "Illegal function call in module FREAD"},
        {"the selection of a button", [](Runtime& r) { r.listSelection(Btn_Read); },
         "Illegal function call in module FREAD"},
        {"the text of a label, which has a caption", [](Runtime& r) { r.text(Label_Note); },
         "Illegal function call in module FREAD"},
    };
    for (const Case& c : cases) {
        ScriptedTerminal t{clock};
        Runtime r{t, clock, dir};
        r.registerForm(ReadForm);
        // Must be set before the program runs, since Alt+R makes the handler call it.
        readsToMake() = c.make;
        t.alt('r');
        EXPECT_EQ(runScripted(r, "START", [](Runtime& rr) { rr.showForm(Fread); }), 255) << c.read;
        ASSERT_FALSE(t.failureLines().empty()) << c.read;
        // The read is made in the handler of Btn_Read, so the module named is the form, FREAD,
        // although START showed it.
        EXPECT_EQ(t.failureLines().front(), c.failure) << c.read;
    }
}

// A dialog of a label, an edit field and a button, as a window's design makes
// one: the label's access key reaches the field, typing replaces its selected
// text, a paste goes in up to its line end, and the button's handler reads the
// field and writes it by their typed names.
constexpr ControlDesign NameControls[] = {
    {1, "Label_Name", ControlKind::Label, 1, 1, 1, 6, 8, 15, 0, "&Name:", {}},
    {2,
     "Field_Name",
     ControlKind::EditField,
     1,
     8,
     1,
     14,
     1,
     15,
     1,
     "Tux",
     {.tabStop = true, .selected = true}},
    {3,
     "Btn_Ok",
     ControlKind::CommandButton,
     3,
     8,
     3,
     8,
     8,
     LayerColour,
     2,
     "&OK",
     {.tabStop = true}},
};
// The window has neither a menu bar nor a border, so a control's row and column are also its place
// on the screen; the test below uses the field's numbers unchanged.
constexpr Design NameDesign{{"Fname", "Name", 0, 0, 25, 80, false, false, 8, 14}, NameControls};
constexpr WindowName Fname = NameDesign.windowName();
constexpr ControlName Field_Name = NameDesign.control("Field_Name");
// The text is noted before the field is overwritten; the other way round the journal would show
// "done". For an edit field, setCaption writes the text it holds.
void Btn_Ok_Click(Runtime& rt) {
    note("name=" + rt.text(Field_Name));
    rt.setCaption(Field_Name, "done");
}
constexpr HandlerBinding NameHandlers[] = {
    {NameDesign.control("Btn_Ok"), EventKind::Click, &Btn_Ok_Click},
};
const FormDefinition NameForm{NameDesign, NameHandlers};

TEST_F(RuntimeTest, AnEditFieldOnAFormIsTypedIntoAndReadByItsHandler) {
    rt.registerForm(NameForm);
    // Top, left, height and width of Field_Name as in its design: one row of 14 cells from column
    // 8.
    const Rect field{1, 8, 1, 14};
    // The column is counted from the field's left edge: 3 means screen column 11, just behind
    // "Tux".
    const auto cursorAt = [&](int col) {
        EXPECT_TRUE(probe.screen().cursorVisible());
        EXPECT_EQ(probe.screen().cursorRow(), field.top);
        EXPECT_EQ(probe.screen().cursorCol(), field.left + col);
    };
    term.then([&] {
            EXPECT_EQ(probe.focusedControl(), "Field_Name");
            EXPECT_EQ(testing_support::pictureText(probe.screen(), field), "Tux           \n");
            cursorAt(3);
        })
        .key(Key::Tab)
        .then([&] {
            // A button has no insertion point, so the cursor disappears when the focus leaves the
            // field.
            EXPECT_EQ(probe.focusedControl(), "Btn_Ok");
            EXPECT_FALSE(probe.screen().cursorVisible());
        })
        .alt('n')
        .type("Ada")
        .bytes("\x1b[200~ Lovelace\nrest\x1b[201~")
        .then([&] {
            // Alt+N is the label's key, but the focus goes to the field behind it, with the text
            // selected again, so "Ada" replaces "Tux". The bytes are a bracketed paste: "
            // Lovelace" goes in, and from the line end on nothing does. That makes 12 characters
            // and puts the cursor at 12.
            EXPECT_EQ(testing_support::pictureText(probe.screen(), field), "Ada Lovelace  \n");
            cursorAt(12);
        })
        .alt('o')
        .then([&] {
            EXPECT_EQ(journal(), (std::vector<std::string>{"name=Ada Lovelace"}));
            EXPECT_EQ(testing_support::pictureText(probe.screen(), field), "done          \n");
        });
    EXPECT_EQ(runScripted(rt, "START", [](Runtime& r) { r.showForm(Fname); }), StillRunning);
}

// A modal dialog of a design table, shown by code that waits for it: it alone
// takes the keys and clicks (F6 and a click on the form under it do nothing),
// the timers under it tick, it ends when its own handler unloads it, and it
// takes the keys of a box: Enter in its field presses its default button, Esc
// its cancel button.
constexpr ControlDesign DialogControls[] = {
    {1,
     "Field_Answer",
     ControlKind::EditField,
     1,
     2,
     1,
     20,
     1,
     15,
     0,
     "Tux",
     {.tabStop = true, .selected = true}},
    {2,
     "Btn_Ok",
     ControlKind::CommandButton,
     3,
     2,
     1,
     6,
     7,
     LayerColour,
     1,
     "OK",
     {.tabStop = true}},
    {3,
     "Btn_Cancel",
     ControlKind::CommandButton,
     3,
     10,
     1,
     10,
     7,
     LayerColour,
     2,
     "Cancel",
     {.tabStop = true}},
};
// The frame starts at row 8, column 20, and a control's place counts from inside it. Btn_Ok, with
// top 3 and left 2, is therefore on screen row 12, columns 23 to 28. The last three values make
// the design modal and name the default and the cancel button.
constexpr Design DialogDesign{{"Fdialog", "Dialog", 8, 20, 7, 30, true, false, 7, 0, LayerColour,
                               true, "Btn_Ok", "Btn_Cancel"},
                              DialogControls};
constexpr WindowName Fdialog = DialogDesign.windowName();
constexpr ControlName Field_Answer = DialogDesign.control("Field_Answer");
// The field is read first, because the form and its controls are gone once it is unloaded.
// Unloading is also what lets showModal return in StartWithDialog.
void Dialog_Btn_Ok_Click(Runtime& rt) {
    note("ok=" + rt.text(Field_Answer));
    rt.unloadForm(Fdialog);
}
void Dialog_Btn_Cancel_Click(Runtime& rt) {
    note("cancel");
    rt.unloadForm(Fdialog);
}
constexpr HandlerBinding DialogHandlers[] = {
    {DialogDesign.control("Btn_Ok"), EventKind::Click, &Dialog_Btn_Ok_Click},
    {DialogDesign.control("Btn_Cancel"), EventKind::Click, &Dialog_Btn_Cancel_Click},
};
const FormDefinition DialogForm{DialogDesign, DialogHandlers};

// Ftest is shown first, so the dialog has a form with a running timer under it. "back" is noted
// only after showModal has returned, so its place in the journal tells when the wait ended.
void StartWithDialog(Runtime& rt) {
    rt.showForm(Ftest);
    rt.showModal(Fdialog);
    note("back");
}

TEST_F(RuntimeTest, AModalFormTakesTheInputUntilItsHandlerUnloadsIt) {
    rt.registerForm(DialogForm);
    // The start code has not finished at this point: it waits in showModal, and the steps are
    // played by that nested loop.
    term.then([&] {
            EXPECT_EQ(probe.activeForm(), "Fdialog");
            EXPECT_EQ(probe.focusedControl(), "Field_Answer");
        })
        .key(Key::F6)
        .click(3, 34)  // Btn_Ask of the form under it
        .advance(2000)
        .then([&] {
            EXPECT_EQ(probe.activeForm(), "Fdialog");
            EXPECT_EQ(probe.topBox(), nullptr);
            // The 2000 ms gave two ticks of the form below. The click on Btn_Ask would have left
            // "Ask focus" and opened a box had it reached the button; neither happened.
            EXPECT_EQ(journal(), (std::vector<std::string>{"Load", "Tick", "Tick"}));
        })
        .type("Ada")
        .key(Key::Enter)
        .then([&] {
            // "Ada" replaces the selected "Tux", and Enter in the field presses Btn_Ok. Its entry
            // comes before "back", since the handler runs inside the wait that it ends.
            EXPECT_EQ(journal(),
                      (std::vector<std::string>{"Load", "Tick", "Tick", "ok=Ada", "back"}));
            EXPECT_FALSE(probe.isLoaded("Fdialog"));
            EXPECT_EQ(probe.activeForm(), "Ftest");
        });
    EXPECT_EQ(runScripted(rt, "START", &StartWithDialog), StillRunning);
}

TEST_F(RuntimeTest, AModalFormEndsByItsButtons) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTerminal&)> input;
        const char* noted;
    };
    // In the third case Tab moves to OK and Right moves on to Cancel; Enter then presses the
    // focused button and not the default one. The click of the last case falls at column 24,
    // within OK's columns 23 to 28.
    const Case cases[] = {
        {"Enter in the field: the default button", [](ScriptedTerminal& t) { t.key(Key::Enter); },
         "ok=Tux"},
        {"Esc: the cancel button", [](ScriptedTerminal& t) { t.type("x").key(Key::Esc); },
         "cancel"},
        {"Right on OK, then Enter: Cancel",
         [](ScriptedTerminal& t) { t.key(Key::Tab).key(Key::Right).key(Key::Enter); }, "cancel"},
        {"a click on OK", [](ScriptedTerminal& t) { t.click(12, 24); }, "ok=Tux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared with the whole journal, so the entries of the case before must go.
        journal().clear();
        ScriptedTerminal t{clock};
        Runtime r{t, clock, dir};
        r.registerForm(TestForm);
        r.registerForm(DialogForm);
        c.input(t);
        EXPECT_EQ(runScripted(r, "START", &StartWithDialog), StillRunning);
        EXPECT_EQ(journal(), (std::vector<std::string>{"Load", c.noted, "back"}));
    }
}

// Each input that changes what a control, a menu or a box shows is drawn in
// the frame after it, and one that changes nothing draws no frame: so a change
// whose redraw went missing shows here as a stale picture.
TEST_F(RuntimeTest, AnInputIsDrawnExactlyWhenItChangesSomething) {
    using testing_support::pictureColours;
    using testing_support::pictureText;
    // The list's colours: its items (n), the selection with the focus (h).
    const auto list = [&] {
        // The list has top 2 on the screen and a frame, so its items start at row 3, column 1; two
        // rows of 18 cells cover both words. Each cell is turned into the letter of its colours,
        // and the text in it plays no part.
        return pictureColours(probe.screen(), {3, 1, 2, 18},
                              {{'n', attribute(0, 9)}, {'h', attribute(9, 0)}});
    };
    // One input and the number of frames it must cause. The check may be null where the frame
    // count says enough.
    struct Step {
        const char* name;
        std::function<void(ScriptedTerminal&)> input;
        int frames;                   // drawn after it: 1, or 0 when nothing changed
        std::function<void()> check;  // what the frame shows, if anything to see
    };
    // The steps form one session and their order matters: each starts from the state the one
    // before has left. Down on the last item, for instance, changes nothing only because End has
    // just selected it.
    const Step steps[] = {
        {"Down selects the list's first item", [](ScriptedTerminal& t) { t.key(Key::Down); }, 1,
         [&] {
             EXPECT_EQ(list(),
                       "hhhhhhhhhhhhhhhhhh\n"
                       "nnnnnnnnnnnnnnnnnn\n");
         }},
        {"End selects its last", [](ScriptedTerminal& t) { t.key(Key::End); }, 1,
         [&] {
             EXPECT_EQ(list(),
                       "nnnnnnnnnnnnnnnnnn\n"
                       "hhhhhhhhhhhhhhhhhh\n");
         }},
        {"Down on the last item", [](ScriptedTerminal& t) { t.key(Key::Down); }, 0, nullptr},
        {"a key nothing takes", [](ScriptedTerminal& t) { t.key(Key::F5); }, 0, nullptr},
        {"a paste into a list", [](ScriptedTerminal& t) { t.bytes("\x1b[200~x\x1b[201~"); }, 0,
         nullptr},
        {"a right click on a button",
         [](ScriptedTerminal& t) { t.click(3, 34, MouseButton::Right); }, 0, nullptr},
        {"a click on a label", [](ScriptedTerminal& t) { t.click(1, 2); }, 0, nullptr},
        {"Tab to a button", [](ScriptedTerminal& t) { t.key(Key::Tab); }, 1, nullptr},
        {"Tab to the next", [](ScriptedTerminal& t) { t.key(Key::Tab); }, 1, nullptr},
        {"Tab to the combo box", [](ScriptedTerminal& t) { t.key(Key::Tab); }, 1, nullptr},
        {"End in its field", [](ScriptedTerminal& t) { t.key(Key::End); }, 1, nullptr},
        {"typing in its field", [](ScriptedTerminal& t) { t.type("!"); }, 1,
         [&] {
             // The field is 20 cells wide, and the last holds the arrow of the drop-down list, so
             // the text is followed by blanks up to it.
             EXPECT_EQ(pictureText(probe.screen(), {11, 0, 1, 20}), "Choose!            ↓\n");
         }},
        {"a paste into its field", [](ScriptedTerminal& t) { t.bytes("\x1b[200~?\x1b[201~"); }, 1,
         [&] {
             EXPECT_EQ(pictureText(probe.screen(), {11, 0, 1, 20}), "Choose!?           ↓\n");
         }},
        {"Down takes its first item", [](ScriptedTerminal& t) { t.key(Key::Down); }, 1,
         [&] {
             // The edited text "Choose!?" is none of the items, so Down starts at the first one
             // and replaces the whole field with it.
             EXPECT_EQ(pictureText(probe.screen(), {11, 0, 1, 20}), "one                ↓\n");
         }},
        {"F4 drops its list down", [](ScriptedTerminal& t) { t.key(Key::F4); }, 1,
         [&] {
             EXPECT_EQ(pictureText(probe.screen(), {12, 0, 3, 20}),
                       "┌──────────────────┐\n"
                       "│one               │\n"
                       "│two               │\n");
         }},
        {"Esc closes it", [](ScriptedTerminal& t) { t.key(Key::Esc); }, 1,
         [&] {
             EXPECT_NE(pictureText(probe.screen(), {12, 0, 1, 1}), "┌\n");
         }},
        {"Alt+F opens the menu", [](ScriptedTerminal& t) { t.alt('f'); }, 1, nullptr},
        {"Down moves its highlight", [](ScriptedTerminal& t) { t.key(Key::Down); }, 1,
         [&] {
             // The menu's colours (b), its access keys (k), the highlight (h)
             // and the access key in it (K).
             EXPECT_EQ(pictureText(probe.screen(), {1, 0, 5, 11}),
                       "┌─────────┐\n"
                       "│  Rename │\n"
                       "│ √Check  │\n"
                       "│  Quit   │\n"
                       "└─────────┘\n");
             // The highlight spans the row between the frame's sides, columns 1 to 9. The caption
             // "C&heck" starts in column 3, so its access key h is in column 4, which is where K
             // stands.
             EXPECT_EQ(pictureColours(probe.screen(), {1, 0, 5, 11},
                                      {{'b', attribute(7, 0)},
                                       {'k', attribute(7, 4)},
                                       {'h', attribute(0, 15)},
                                       {'K', attribute(0, 14)}}),
                       "bbbbbbbbbbb\n"
                       "bbbkbbbbbbb\n"
                       "bhhhKhhhhhb\n"
                       "bbbkbbbbbbb\n"
                       "bbbbbbbbbbb\n");
         }},
        {"a key the menu does not take", [](ScriptedTerminal& t) { t.key(Key::F5); }, 0, nullptr},
        {"Esc closes it", [](ScriptedTerminal& t) { t.key(Key::Esc); }, 1, nullptr},
        {"Alt+A opens a message box", [](ScriptedTerminal& t) { t.alt('a'); }, 1, nullptr},
        {"Tab moves the box's focus", [](ScriptedTerminal& t) { t.key(Key::Tab); }, 1,
         [&] {
             // The box (b), its access keys (k), the focused button (f) and its key (K).
             EXPECT_EQ(pictureText(probe.screen(), {13, 32, 1, 15}), "[ Yes ]  [ No ]\n");
             // The first button takes cells 0 to 6 and the second 9 to 14. After the Tab the
             // second has the focus, so f covers its brackets and text, with K on the N at 11; the
             // Y at 2 keeps the unfocused key colour.
             EXPECT_EQ(pictureColours(probe.screen(), {13, 32, 1, 15},
                                      {{'b', attribute(7, 0)},
                                       {'k', attribute(7, 4)},
                                       {'f', attribute(2, 15)},
                                       {'K', attribute(2, 14)}}),
                       "bbkbbbbbbffKfff\n");
         }},
        {"a key the box does not take", [](ScriptedTerminal& t) { t.key(Key::F5); }, 0, nullptr},
        {"Esc answers it", [](ScriptedTerminal& t) { t.key(Key::Esc); }, 1, nullptr},
    };
    int before = 0;
    for (const Step& s : steps) {
        // Taken just before the input, so the difference below counts only the frames that this
        // step caused and not those of the steps before it.
        term.then([&] { before = term.frames(); });
        s.input(term);
        // Runs inside run(), after this loop has ended. It refers to its own element of steps and
        // to before, which both live to the end of the test.
        term.then([&] {
            EXPECT_EQ(term.frames() - before, s.frames) << s.name;
            // An empty std::function tests as false, so the steps given nullptr stop at the frame
            // count.
            if (s.check) {
                SCOPED_TRACE(s.name);
                s.check();
            }
        });
    }
    EXPECT_EQ(run(), StillRunning);
}

}  // namespace
}  // namespace platform
