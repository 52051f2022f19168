#include "dialogs/fload.h"

#include <optional>
#include <string>
#include <string_view>

#include "game/names.h"
#include "game/record.h"
#include "platform/batch/interpreter.h"
#include "platform/files/failure.h"
#include "platform/text/text.h"

namespace fload {

namespace {

using platform::Align;
using platform::Answer;
using platform::Buttons;
using platform::ControlDesign;
using platform::ControlKind;
using platform::EventKind;
using platform::HandlerBinding;
using platform::LayerColour;

constexpr std::string_view SavesHelp = "Save files are located within the SAVE directory.";

constexpr platform::WindowDesign Window{
    .name = names::Fload.text(),
    .caption = "Load Game",
    .top = 0,
    .left = 0,
    .height = 25,
    .width = 80,
    .border = false,
    .controlBox = false,
    .bg = 8,
    .fg = 13,
};

// clang-format off
constexpr ControlDesign Controls[] = {
    {1, "File_Saves", ControlKind::FileList, 2, 1, 21, 15, 8, 15, 1, "", {.tabStop = true, .pattern = "*.SAV"}},
    {2, "Label_Save", ControlKind::Label, 1, 1, 1, 58, 8, 15, 0, "&Please choose a *.SAV file to load game.", {.align = Align::Left}},
    {3, "Btn_Load", ControlKind::CommandButton, 3, 18, 3, 12, 8, LayerColour, 2, "&Load", {.tabStop = true}},
    {4, "Btn_Delete", ControlKind::CommandButton, 6, 18, 3, 12, 8, LayerColour, 3, "&Delete", {.tabStop = true}},
    {5, "Btn_Cancel", ControlKind::CommandButton, 9, 18, 3, 12, 8, LayerColour, 4, "&Cancel", {.tabStop = true}},
    {6, "Label_ToolTip", ControlKind::Label, 24, 0, 1, 80, 9, 15, 5, SavesHelp, {.align = Align::Center}},
    {7, "Label_Stats", ControlKind::Label, 3, 31, 20, 47, 8, 14, 6, "", {.border = true}},
    {8, "Label_SelectedFileStats", ControlKind::Label, 3, 32, 1, 36, 8, 14, 7, "Stats for currently selected file...", {.align = Align::Left}},
};
// clang-format on

constexpr platform::Design Design{Window, Controls};
constexpr platform::ControlName File_Saves = Design.control("File_Saves");
constexpr platform::ControlName Btn_Load = Design.control("Btn_Load");
constexpr platform::ControlName Btn_Delete = Design.control("Btn_Delete");
constexpr platform::ControlName Btn_Cancel = Design.control("Btn_Cancel");
constexpr platform::ControlName Label_ToolTip = Design.control("Label_ToolTip");

constexpr HandlerBinding Handlers[] = {
    {names::Fload, EventKind::Load, &Form_Load},
    {File_Saves, EventKind::GotFocus, &File_Saves_GotFocus},
    {Btn_Load, EventKind::GotFocus, &Btn_Load_GotFocus},
    {Btn_Delete, EventKind::GotFocus, &Btn_Delete_GotFocus},
    {Btn_Cancel, EventKind::GotFocus, &Btn_Cancel_GotFocus},
    {Btn_Cancel, EventKind::Click, &Btn_Cancel_Click},
    {Btn_Load, EventKind::Click, &Btn_Load_Click},
    {Btn_Delete, EventKind::Click, &Btn_Delete_Click},
};

constexpr std::string_view NothingToLoad =
    "You must select a save file (*.SAV) in order to load a game.";
constexpr std::string_view NothingToDelete =
    "You must select a save file (*.SAV) in order to delete a saved game.";
constexpr std::string_view GameRunningWarning =
    "You currently already have a game running. It is suggested that you save before loading "
    "another one. ";

void showNoFileSelected(platform::Runtime& rt, std::string_view text) {
    rt.messageBox(text, "No file selected", Buttons::Ok);
}

bool confirmLoad(platform::Runtime& rt, bool gameActive, const std::string& name) {
    std::string text = "Are you sure that you want to load " + name + "?";
    if (gameActive) text.insert(0, GameRunningWarning);
    return rt.messageBox(text, "Load game?", Buttons::YesNo) == Answer::Yes;
}

void showLoadError(platform::Runtime& rt, const std::string& name) {
    rt.messageBox("An error occurred while processing " + name, "Load error", Buttons::Ok);
}

// Load and Delete act on exactly the entry of SAVES that the list shows: not on
// one that only matches it ignoring case, nor on a name that a "\" in it would
// lead elsewhere.
bool listedFileExists(const platform::Files& files, const std::string& name) {
    return files.fileExistsIn(game::SavesDirectory, name);
}

// The bytes of a saved game that holds a whole record, or nothing when it cannot
// serve as one: it vanished, is not a regular file, cannot be read, is short or
// larger than a record file can be. Read from the listed entry only.
std::optional<std::string> loadableSavedGame(const platform::Files& files,
                                             const std::string& name) {
    if (!listedFileExists(files, name)) return std::nullopt;
    const platform::Files listed = files.exactly();
    const std::string savedFile = game::savedGamePath(name);
    // Caught for the Load error box: a saved game that cannot be read could not
    // be copied either, and the box reports that instead of ending the game.
    try {
        if (!game::readRecord(listed, savedFile)) return std::nullopt;
        return listed.readUpTo(savedFile, game::RecordFileLimit);
    } catch (const platform::RuntimeFailure&) {
        return std::nullopt;
    }
}

void showInMainWindow(platform::Runtime& rt, const game::RecordLines& record) {
    // The labels are named here in upper case; the runtime matches the main
    // window's control names ignoring case.
    for (const auto& [label, text] : game::statusCaptions(record)) {
        rt.setCaptionByName(names::Fmain.text(), platform::upperCase(label.text()), text);
    }
}

}  // namespace

const platform::FormDefinition& form() {
    static const platform::FormDefinition definition{Design, Handlers};
    return definition;
}

void Form_Load(platform::Runtime& rt) {
    game::makeSavesDirectory(rt);
    rt.setFileListDirectory(File_Saves, game::SavesDirectory);
}

void File_Saves_GotFocus(platform::Runtime& rt) {
    rt.setCaption(Label_ToolTip, SavesHelp);
}

void Btn_Load_GotFocus(platform::Runtime& rt) {
    rt.setCaption(Label_ToolTip, "Load currently selected game.");
}

void Btn_Delete_GotFocus(platform::Runtime& rt) {
    rt.setCaption(Label_ToolTip, "Delete currently selected save file.");
}

void Btn_Cancel_GotFocus(platform::Runtime& rt) {
    rt.setCaption(Label_ToolTip, "Cancel loading of game.");
}

void Btn_Cancel_Click(platform::Runtime& rt) {
    rt.unloadForm(names::Fload);
}

void Btn_Load_Click(platform::Runtime& rt) {
    const bool gameActive = game::gameActive(rt.files());
    const std::string name = rt.fileListSelection(File_Saves);
    if (name.empty()) {
        showNoFileSelected(rt, NothingToLoad);
        return;
    }
    if (!confirmLoad(rt, gameActive, name)) return;

    // A saved game of fewer than twelve lines would leave a broken active game
    // behind, so it is refused before anything is copied. A directory in place of
    // the active-game file would take the copy inside it, or through a link
    // somewhere outside the game directory.
    const std::optional<std::string> savedBytes = loadableSavedGame(rt.files(), name);
    if (!savedBytes || rt.files().directoryExists(game::ActiveGameFile)) {
        showLoadError(rt, name);
        return;
    }

    const std::string savedFile = game::savedGamePath(name);
    // A file put into SAVES by something else may have a name too long for a
    // command line: that is a load error, not the end of the program. Only a
    // byte-for-byte copy counts: a copy that failed leaves the earlier active
    // game in place, which must not pass for the one the player chose.
    if (!platform::commandLineFits(game::copyCommand(savedFile, game::ActiveGameFile)) ||
        !game::copyGameFile(rt, savedFile, game::ActiveGameFile, *savedBytes,
                            game::CopySource::ListedEntry)) {
        showLoadError(rt, name);
        return;
    }

    const std::optional<game::RecordLines> record =
        game::readRecord(rt.files(), game::ActiveGameFile);
    if (!record) {  // changed under our feet since the copy
        showLoadError(rt, name);
        return;
    }
    showInMainWindow(rt, *record);
    rt.unloadForm(names::Fload);
}

void Btn_Delete_Click(platform::Runtime& rt) {
    // Read once: every message names the file that was chosen, also after the
    // list has been refreshed.
    const std::string name = rt.fileListSelection(File_Saves);
    if (name.empty()) {
        showNoFileSelected(rt, NothingToDelete);
        return;
    }
    if (rt.messageBox("Are you sure that you want to permanently delete " + name + "?",
                      "Are you sure?", Buttons::YesNo) != Answer::Yes) {
        return;
    }

    // Removed by someone else since the list was filled: nothing left to do.
    if (!listedFileExists(rt.files(), name)) return;
    // Caught for the Deletion Error box: a saved game that refuses deletion, such
    // as a read-only one, is still there, and the test below reports it instead
    // of ending the game.
    try {
        rt.files().exactly().deleteFile(game::savedGamePath(name));
    } catch (const platform::RuntimeFailure&) {
    }
    if (listedFileExists(rt.files(), name)) {
        rt.messageBox("There was an error while trying to delete " + name +
                          ". Saved games are located within Korvante' SAVE directory.",
                      "Deletion Error", Buttons::Ok);
        return;
    }
    rt.refreshFileList(File_Saves);
    rt.messageBox(name + " was deleted.", "File Deleted", Buttons::Ok);
}

}  // namespace fload
