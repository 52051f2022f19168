#include "game/save_game.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/record.h"
#include "platform/batch/interpreter.h"
#include "platform/files/one_line_files.h"
#include "platform/text/text.h"

namespace game {

namespace {

constexpr std::string_view FirstSaveName = "MYGAME.SAV";

void showSaveError(platform::Runtime& rt) {
    rt.messageBox("Something went wrong while saving your game. Please try again.", "Save Error",
                  platform::Buttons::Ok);
}

// The last item of the last-save file, so a name holding a comma comes back as
// its part after the last comma.
std::string defaultSaveName(const platform::Files& files) {
    return platform::lastItemIfThere(files, LastSaveFile).value_or(std::string(FirstSaveName));
}

bool holdsControlCharacter(std::string_view name) {
    const std::u32string characters = platform::decodeUtf8(name);
    return std::any_of(characters.begin(), characters.end(), platform::isControlCharacter);
}

// The save name must name a file inside SAVES that the load dialog can list: a
// separator would reach another directory, "." or ".." would name SAVES itself
// or the game directory, and any other name starting with "." is a hidden file.
// A control character (a line end taken in from the last-save file, say) would
// make a name that no list shows as it is.
bool namesFileInSaves(std::string_view name) {
    return name.find_first_of("\\/") == std::string_view::npos && !name.starts_with('.') &&
           !holdsControlCharacter(name);
}

}  // namespace

void MenuGame_Save_Click(platform::Runtime& rt) {
    const platform::Files& files = rt.files();
    if (!gameActive(files)) {
        rt.messageBox("You need to have an active game in order to save.", "No active game",
                      platform::Buttons::Ok);
        return;
    }

    const std::string name =
        platform::upperCase(rt.inputBox("Save game as:", "Save Game", defaultSaveName(files)));
    if (name.empty()) return;

    const std::string path = savedGamePath(name);
    // Refused before anything is created or copied: a name that would leave
    // SAVES, and one that makes the copy's command line too long for the command
    // interpreter, which would otherwise end the program and the game with it.
    // A directory of that name in SAVES would take the copy inside it.
    if (!namesFileInSaves(name) || !platform::commandLineFits(copyCommand(ActiveGameFile, path)) ||
        files.directoryExists(path)) {
        showSaveError(rt);
        return;
    }

    makeSavesDirectory(rt);
    // The saved file must hold exactly the game as it stands; a game that is gone
    // meanwhile cannot be saved.
    if (!gameActive(files)) {
        showSaveError(rt);
        return;
    }
    const std::optional<std::string> game = files.readUpTo(ActiveGameFile, RecordFileLimit);
    if (!game || !copyGameFile(rt, ActiveGameFile, path, *game)) {
        showSaveError(rt);
        return;
    }
    platform::writeOneLine(files, LastSaveFile, name);
    rt.messageBox("You game was saved as " + path, "Game was saved", platform::Buttons::Ok);
}

}  // namespace game
