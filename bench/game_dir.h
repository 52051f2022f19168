#pragma once
// A temporary game directory for the benchmarks and the probe: KEEP with quiet
// batch files and the sound setting, and a SAVES of n saved games. Removed again
// at the end.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/temporary_directory.h"

namespace bench {

// A valid game record: twelve CR LF lines.
inline std::string saveRecord(int n) {
    const std::string lines[] = {"Trader " + std::to_string(n),
                                 "United States",
                                 "2084",
                                 "12",
                                 "1",
                                 "2000",
                                 "0",
                                 "5500",
                                 "8",
                                 "100",
                                 "0",
                                 "100"};
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

class GameDir {
  public:
    GameDir(int saves, std::string_view prefix) : dir_(prefix) {
        dir_.write("KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\n");
        dir_.write("KEEP/BATFILES/STORY.BAT", "@ECHO OFF\r\n");
        dir_.write("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
        std::filesystem::create_directories(path() / "SAVES");
        for (int i = 0; i < saves; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "SAVES/SAVE%04d.SAV", i);
            dir_.write(name, saveRecord(i));
        }
    }
    // Only the names, for a SAVES too large to fill with records: empty files
    // named S0000000.SAV and on, twelve bytes each like the longest DOS name.
    struct NamesOnly {};
    GameDir(int saves, std::string_view prefix, NamesOnly) : GameDir(0, prefix) {
        const int savesFd = ::open((path() / "SAVES").c_str(), O_RDONLY | O_DIRECTORY);
        if (savesFd < 0) throw std::runtime_error("cannot open SAVES");
        for (int i = 0; i < saves; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "S%07d.SAV", i);
            const int fd = ::openat(savesFd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                ::close(savesFd);
                throw std::runtime_error(std::string("cannot make SAVES/") + name);
            }
            ::close(fd);
        }
        ::close(savesFd);
    }
    const std::filesystem::path& path() const { return dir_.path(); }
    // Writes bytes to a file (relative, "/" separated), creating its directories.
    void write(std::string_view relative, std::string_view bytes) const {
        dir_.write(relative, bytes);
    }

  private:
    testing_support::TemporaryDirectory dir_;
};

}  // namespace bench
