#include "app/fmain.h"

#include <string>

#include "dialogs/fjet.h"
#include "dialogs/fload.h"
#include "game/new_game.h"
#include "game/record.h"
#include "game/save_game.h"
#include "platform/text.h"

namespace fmain {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::EventKind;
using platform::HandlerBinding;

constexpr std::string_view EnableSoundItem = "MenuGame_EnableSound";
constexpr std::string_view ClockTitle = "RealTime";

// Timer_Stats has no binding: its ticks do nothing.
constexpr HandlerBinding Handlers[] = {
    {FormName, EventKind::Load, &Form_Load},
    {"Timer_DateAndTime", EventKind::Timer, &Timer_DateAndTime_Timer},
    {"MenuGame_New", EventKind::Click, &game::MenuGame_New_Click},
    {"MenuGame_Load", EventKind::Click, &MenuGame_Load_Click},
    {"MenuGame_Save", EventKind::Click, &game::MenuGame_Save_Click},
    {"MenuGame_EnableSound", EventKind::Click, &MenuGame_EnableSound_Click},
    {"MenuGame_Quit", EventKind::Click, &MenuGame_Quit_Click},
    {"Btn_Buy", EventKind::Click, &Btn_Buy_Click},
    {"Btn_Sell", EventKind::Click, &Btn_Sell_Click},
    {"Btn_MoreInfo", EventKind::Click, &Btn_MoreInfo_Click},
    {"Btn_Jet", EventKind::Click, &Btn_Jet_Click},
};

void noticeUnlessGameActive(platform::Runtime& rt) {
    if (!game::gameActive(rt.files())) showNoActiveGameNotice(rt);
}

}  // namespace

const platform::FormDefinition& form() {
    static const platform::FormDefinition definition{Window, Controls, Menus, Handlers};
    return definition;
}

void Form_Load(platform::Runtime& rt) {
    const platform::Files& files = rt.files();
    // Every run begins with no game active.
    if (game::gameActive(files)) files.deleteFile(game::ActiveGameFile);

    if (!files.fileExists(InitialSoundFile)) {
        // The check mark keeps its design state, which matches the new file.
        game::writeOneLine(files, InitialSoundFile, "ON");
        return;
    }
    const std::string setting = platform::upperCase(game::lastItemOf(files, InitialSoundFile));
    rt.setMenuChecked(EnableSoundItem, setting == "ON");
}

// Writes the file that only this toggle writes; the next start reads the initial
// setting again.
void MenuGame_EnableSound_Click(platform::Runtime& rt) {
    const bool wasOn = rt.menuChecked(EnableSoundItem);
    rt.setMenuChecked(EnableSoundItem, !wasOn);
    game::writeOneLine(rt.files(), SoundFile, wasOn ? "OFF" : "ON");
}

// Date and time come from two readings of the clock: at midnight one tick may
// pair the old date with the new time.
void Timer_DateAndTime_Timer(platform::Runtime& rt) {
    const std::string date = platform::dateText(rt.now());
    const std::string time = platform::timeText(rt.now());
    rt.setCaption(ClockTitle, "Real Time: " + date + " @ " + time);
}

void MenuGame_Quit_Click(platform::Runtime& rt) {
    if (rt.messageBox("Are you sure you want to quit?", "Quit Korvante?", Buttons::YesNo) !=
        Answer::Yes) {
        return;
    }
    const platform::Files& files = rt.files();
    game::deleteIfPresent(files, game::ActiveGameFile);
    game::deleteIfPresent(files, game::LastSaveFile);
    rt.endProgram();
}

void MenuGame_Load_Click(platform::Runtime& rt) {
    rt.showForm(fload::FormName);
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
    if (!game::gameActive(rt.files())) {
        showNoActiveGameNotice(rt);
        return;
    }
    rt.showForm(fjet::FormName);
}

void showNoActiveGameNotice(platform::Runtime& rt) {
    rt.messageBox("No active game detected. Please use Game --> New... in the top menu bar.",
                  "No active game", Buttons::Ok);
}

}  // namespace fmain
