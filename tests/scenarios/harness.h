#pragma once
// A whole Korvante session, headless: a temporary game directory seeded with a
// KEEP tree, a fake clock, a scripted terminal and the real runtime.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/korvante.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "tests/support/runtime_probe.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/temporary_directory.h"

namespace scenarios {

// A temporary game directory, removed again at the end of the test.
class GameDir {
  public:
    // With seed, holds KEEP\BATFILES\INTRO.BAT and STORY.BAT (each "@ECHO OFF")
    // and KEEP\INITIALS\SOUND.CFG holding "ON".
    explicit GameDir(bool seed = true);

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(std::string_view relative) const { return path() / relative; }
    // Writes bytes to a file (relative, "/" separated), creating its directories.
    void write(std::string_view relative, std::string_view bytes) const {
        dir_.write(relative, bytes);
    }
    // The bytes of a file; "<missing>" when there is none.
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    void makeReadOnly(std::string_view relative) const;

  private:
    testing_support::TemporaryDirectory dir_{"korvante-scenario"};
};

struct Session {
    explicit Session(bool seed = true, platform::LocalTime start = {2026, 12, 20, 9, 30, 0});
    // Runs the program until it ends or the script runs out: its exit status, or
    // platform::StillRunning.
    int run();

    GameDir dir;
    platform::FakeClock clock;
    platform::ScriptedTerminal term{clock};
    platform::Runtime rt{term, clock, dir.path()};
    platform::RuntimeProbe probe{rt};
};

// The twelve record lines of a new game, CR LF ended, for a street name.
std::string newGameBytes(std::string_view streetName = "Tux McPenguin");

}  // namespace scenarios
