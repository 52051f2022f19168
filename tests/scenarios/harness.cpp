/*
 * Prepares a game directory, starts the program in it, and spells out the record a new game
 * writes. Callers first queue keys and checks on the session's terminal, and nothing acts on them
 * until run plays the script from the start module. Files can then be compared byte for byte.
 */
#include "tests/scenarios/harness.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace scenarios {

namespace fs = std::filesystem;

GameDir::GameDir(bool seed) {
    if (!seed) return;
    write("KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\n");
    write("KEEP/BATFILES/STORY.BAT", "@ECHO OFF\r\n");
    write("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
}

std::string GameDir::read(std::string_view relative) const {
    const fs::path source = *this / relative;
    std::error_code ec;
    // A directory of this name also reads as "<missing>", and a failed lookup does so too instead
    // of throwing.
    if (!fs::is_regular_file(source, ec)) return "<missing>";
    std::ifstream in(source, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool GameDir::exists(std::string_view relative) const {
    std::error_code ec;
    return fs::exists(*this / relative, ec);
}

void GameDir::makeReadOnly(std::string_view relative) const {
    fs::permissions(*this / relative,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

Session::Session(bool seed, platform::LocalTime start) : dir(seed), clock(start) {
    app::registerForms(rt);
}

int Session::run() {
    return platform::runScripted(rt, app::StartModule, &app::Intro_Main);
}

std::string newGameBytes(std::string_view streetName) {
    const std::string_view lines[] = {streetName, "United States", "2084", "12",  "1", "2000",
                                      "0",        "5500",          "8",    "100", "0", "100"};
    std::string bytes;
    for (std::string_view line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace scenarios
