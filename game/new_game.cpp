#include "game/new_game.h"

#include <string>

#include "game/record.h"
#include "platform/files/one_line_files.h"

namespace game {

namespace {

constexpr std::string_view StoryBatchFile = "KEEP\\BATFILES\\STORY.BAT";

bool confirmNewGame(platform::Runtime& rt) {
    return rt.messageBox(
               "You are in the middle of a game. Are you sure that you would like to start a new "
               "one?",
               "Start a new game?", platform::Buttons::YesNo) == platform::Answer::Yes;
}

std::string askStreetName(platform::Runtime& rt) {
    return rt.inputBox("Please enter your \"street\" name:", "New Game", "Tux McPenguin");
}

}  // namespace

void MenuGame_New_Click(platform::Runtime& rt) {
    const platform::Files& files = rt.files();
    if (gameActive(files) && !confirmNewGame(rt)) return;
    platform::deleteIfPresent(files, LastSaveFile);

    // Only an answer that is empty as returned stops here: a name of blanks
    // alone still starts a game, with an empty street name.
    const std::string answer = askStreetName(rt);
    if (answer.empty()) return;

    const RecordLines record = newGameRecord(answer);
    writeRecord(files, record);
    showRecord(rt, record);
    rt.runCommand({std::string(StoryBatchFile)});
}

}  // namespace game
