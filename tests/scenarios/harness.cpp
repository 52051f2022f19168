#include "tests/scenarios/harness.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace scenarios {

namespace fs = std::filesystem;

namespace {

fs::path makeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "korvante-scenario-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary game directory in " + pattern);
    }
    return fs::path(buffer.data());
}

// A test may have taken the write bit away; removing the tree needs it back.
void makeWritable(const fs::path& root) {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

}  // namespace

GameDir::GameDir(bool seed) : path_(makeTemporaryDirectory()) {
    if (!seed) return;
    write("KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\n");
    write("KEEP/BATFILES/STORY.BAT", "@ECHO OFF\r\n");
    write("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
}

GameDir::~GameDir() {
    makeWritable(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void GameDir::write(std::string_view relative, std::string_view bytes) const {
    const fs::path target = *this / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

std::string GameDir::read(std::string_view relative) const {
    const fs::path source = *this / relative;
    std::error_code ec;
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
