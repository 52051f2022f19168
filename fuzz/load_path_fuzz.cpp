// Loading any file as a saved game, the whole way a player does it, headless.
//
// The input is SAVES\FUZZ.SAV in a game directory seeded like a new install.
// The program starts, and the keys go Game > Load..., select the first file,
// Tab to Load, Enter, Y to confirm, Enter to close whatever box is left open.
//
// Checks: no saved file ends the program; the load goes through exactly when
// the file holds a whole record, and then the active game holds the file's
// bytes; a refused load leaves no active game behind; the screen shows no
// control character, whatever the file held.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/korvante.h"
#include "fuzz/support.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/text/text.h"
#include "tests/support/runtime_probe.h"
#include "tests/support/scripted_terminal.h"

namespace {

namespace fs = std::filesystem;
using platform::Key;

const fuzz::ScratchDirectory& gameDirectory() {
    static const fuzz::ScratchDirectory dir("korvante-load-path-fuzz");
    return dir;
}

void writeFile(std::string_view relative, std::string_view bytes) {
    const fs::path target = gameDirectory().path() / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    fuzz::check(static_cast<bool>(out), "cannot write a file of the game directory");
}

bool fileExists(std::string_view relative) {
    std::error_code error;
    return fs::exists(gameDirectory().path() / relative, error);
}

std::string readFile(std::string_view relative) {
    std::ifstream in(gameDirectory().path() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new install: the KEEP tree, and the saved game under test.
void seedGameDirectory(std::string_view savedGame) {
    gameDirectory().clear();
    writeFile("KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\n");
    writeFile("KEEP/BATFILES/STORY.BAT", "@ECHO OFF\r\n");
    writeFile("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
    writeFile("SAVES/FUZZ.SAV", savedGame);
}

size_t lineCount(std::string_view text) {
    return fuzz::splitLines(text).size();
}

void checkScreen(const platform::Screen& screen) {
    for (int row = 0; row < platform::ScreenRows; ++row) {
        for (int col = 0; col < platform::ScreenColumns; ++col) {
            if (screen.at(row, col).continuation()) continue;  // a wide character's right half
            const char32_t ch = screen.at(row, col).ch;
            fuzz::check(!platform::isControlCharacter(ch), "a control character on screen");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view savedGame(reinterpret_cast<const char*>(data), size);
    seedGameDirectory(savedGame);

    platform::FakeClock clock;
    platform::ScriptedTerminal term(clock);
    platform::Runtime rt(term, clock, gameDirectory().path());
    app::registerForms(rt);
    term.alt('g').type("l").key(Key::Down).key(Key::Tab).key(Key::Enter).type("y").key(Key::Enter);
    const int status = platform::runScripted(rt, app::StartModule, &app::Intro_Main);

    fuzz::check(status == platform::StillRunning || status == 0, "a saved game ended the program");
    fuzz::check(term.failureLines().empty(), "a saved game made the program fail");
    const bool loaded = !platform::RuntimeProbe(rt).isLoaded("Fload");
    const bool wholeRecord = lineCount(savedGame) >= game::RecordLineCount;
    fuzz::check(loaded == wholeRecord, "a whole record refused, or a short one loaded");
    if (loaded) {
        fuzz::check(readFile(game::ActiveGameFile) == savedGame,
                    "the active game is not a copy of the saved game");
    } else {
        fuzz::check(!fileExists(game::ActiveGameFile), "a refused load left an active game");
    }
    checkScreen(platform::RuntimeProbe(rt).screen());
    return 0;
}
