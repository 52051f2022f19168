#pragma once
// A temporary game directory for the benchmarks and the probe: KEEP with quiet
// batch files and the sound setting, and a SAVES of n saved games. Removed again
// at the end.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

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
    GameDir(int saves, std::string_view prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        writeFile(path_ / "KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\n");
        writeFile(path_ / "KEEP/BATFILES/STORY.BAT", "@ECHO OFF\r\n");
        writeFile(path_ / "KEEP/INITIALS/SOUND.CFG", "ON\r\n");
        std::filesystem::create_directories(path_ / "SAVES");
        for (int i = 0; i < saves; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "SAVE%04d.SAV", i);
            writeFile(path_ / "SAVES" / name, saveRecord(i));
        }
    }
    ~GameDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace bench
