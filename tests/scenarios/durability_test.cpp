// What reaches the disk, and when: every file the program writes is synced,
// renamed into place and its directory synced before the program goes on or
// says it is done, and a sync that fails is a failed write. COPY copies a file
// of any size whole.
//
// The calls that decide this are taken here, in the test program, before the C
// library's: this file defines them, so the program's own calls come to these,
// which record them (with the path each acts on, relative to the game
// directory), fail them when a case asks, and otherwise make the system call.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scenarios/harness.h"

namespace {

namespace fs = std::filesystem;
using platform::Key;
using platform::ScriptedTerminal;
using platform::StillRunning;
using scenarios::newGameBytes;
using scenarios::Session;

// The calls of one case, and the faults it asks for.
struct DiskCalls {
    std::string root;                         // the game directory
    std::vector<std::string> log;             // "sync KEEP", "rename A B", "mkdir SAVES"
    std::map<std::string, int> failingSyncs;  // a path whose sync fails, and how

    explicit DiskCalls(const fs::path& gameDirectory) : root(fs::canonical(gameDirectory)) {}
};

DiskCalls* recording = nullptr;

// Records for as long as it lives.
class Recording {
  public:
    explicit Recording(DiskCalls& calls) { recording = &calls; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording() { recording = nullptr; }
};

// A path as the log shows it: relative to the game directory, "." for the
// directory itself, the random tag of a temporary file as "*".
std::string shownPath(const std::string& absolute) {
    std::string path = absolute;
    if (path == recording->root) {
        path = ".";
    } else if (path.starts_with(recording->root + "/")) {
        path = path.substr(recording->root.size() + 1);
    }
    static const std::regex tag(R"(\.korvante-[0-9A-Za-z]{6}$)");
    return std::regex_replace(path, tag, ".korvante-*");
}

std::string pathOfDescriptor(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    return size < 0 ? "?" : std::string(target, static_cast<std::size_t>(size));
}

std::string pathAt(int dirFd, const char* name) {
    if (name[0] == '/') return name;
    const std::string directory =
        dirFd == AT_FDCWD ? fs::current_path().string() : pathOfDescriptor(dirFd);
    return directory + "/" + name;
}

// The sync of a descriptor: recorded, failed when the case says so.
int recordedSync(int fd, long number) {
    if (recording != nullptr) {
        const std::string path = shownPath(pathOfDescriptor(fd));
        recording->log.push_back("sync " + path);
        if (const auto fault = recording->failingSyncs.find(path);
            fault != recording->failingSyncs.end()) {
            errno = fault->second;
            return -1;
        }
    }
    return static_cast<int>(::syscall(number, fd));
}

int recordedRename(int oldDir, const char* oldName, int newDir, const char* newName,
                   unsigned flags) {
    if (recording != nullptr) {
        recording->log.push_back("rename " + shownPath(pathAt(oldDir, oldName)) + " " +
                                 shownPath(pathAt(newDir, newName)));
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldDir, oldName, newDir, newName, flags));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    return recordedSync(fd, SYS_fsync);
}

int fdatasync(int fd) {
    return recordedSync(fd, SYS_fdatasync);
}

int renameat2(int oldDir, const char* oldName, int newDir, const char* newName,
              unsigned flags) noexcept {
    return recordedRename(oldDir, oldName, newDir, newName, flags);
}

int renameat(int oldDir, const char* oldName, int newDir, const char* newName) noexcept {
    return recordedRename(oldDir, oldName, newDir, newName, 0);
}

int rename(const char* oldName, const char* newName) noexcept {
    return recordedRename(AT_FDCWD, oldName, AT_FDCWD, newName, 0);
}

int mkdirat(int dirFd, const char* name, mode_t mode) noexcept {
    if (recording != nullptr) recording->log.push_back("mkdir " + shownPath(pathAt(dirFd, name)));
    return static_cast<int>(::syscall(SYS_mkdirat, dirFd, name, mode));
}

}  // extern "C"

namespace {

std::string shownLog(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& line : log)
        out += "\n  " + line;
    return out;
}

// The three steps that replace a file for good.
std::vector<std::string> replaced(const std::string& directory, const std::string& name) {
    const std::string prefix = directory == "." ? "" : directory + "/";
    const std::string temporary = prefix + "." + name + ".korvante-*";
    return {"sync " + temporary, "rename " + temporary + " " + prefix + name, "sync " + directory};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ScriptedTerminal& startGame(Session& s) {
    return s.term.alt('g').type("n").key(Key::Enter);
}

ScriptedTerminal& saveOffered(Session& s) {
    return s.term.alt('g').type("s").key(Key::Enter);
}

std::string boxTitle(const Session& s) {
    return s.probe.topBox() != nullptr ? s.probe.topBox()->title : "";
}

// ---- The order of syncs and renames ---------------------------------------------

// Each case arranges the game directory, takes the keys up to where recording
// starts, then the keys of the step; when the program next waits for a key the
// step must be on the disk: the log then is the one expected, and the box (if
// any) is the one that says so.
struct OrderCase {
    std::string name;
    std::function<void(const scenarios::GameDir&)> arrange;
    std::function<void(Session&)> before;
    std::function<void(Session&)> step;
    std::vector<std::string> log;
    std::string box;  // "" when the step ends without one
    // Directories whose file system cannot sync them (the sync says so): there
    // is nothing to wait for, and the step is done.
    std::vector<std::string> unsyncable = {};
};

TEST(Durability, EachFileIsSyncedRenamedAndItsDirectorySyncedBeforeTheProgramGoesOn) {
    const auto nothing = [](Session&) {};
    const auto saveGame = [](Session& s) { saveOffered(s); };
    const OrderCase cases[] = {
        {"a new game, before its story runs",
         [](const scenarios::GameDir& dir) {
             dir.write("KEEP/BATFILES/STORY.BAT", "MKDIR STORY\r\n");
         },
         nothing, [](Session& s) { startGame(s); },
         replaced(".", "KORVANTE.TMP") + std::vector<std::string>{"mkdir STORY", "sync ."}, ""},
        {"the first save: SAVES made, the copy, the last-save file", nullptr,
         [](Session& s) { startGame(s); }, saveGame,
         std::vector<std::string>{"mkdir SAVES", "sync ."} + replaced("SAVES", "MYGAME.SAV") +
             replaced(".", "LASTSAV.TMP"),
         "Game was saved"},
        {"a save over the one before",
         [](const scenarios::GameDir& dir) { dir.write("SAVES/MYGAME.SAV", "an older game\r\n"); },
         [](Session& s) { startGame(s); }, saveGame,
         replaced("SAVES", "MYGAME.SAV") + replaced(".", "LASTSAV.TMP"), "Game was saved"},
        {"a saved game loaded",
         [](const scenarios::GameDir& dir) { dir.write("SAVES/PARIS.SAV", newGameBytes("Bob")); },
         nothing, [](Session& s) { s.term.alt('g').type("l").key(Key::Down).alt('l').type("y"); },
         replaced(".", "KORVANTE.TMP"), ""},
        {"the sound toggled", nullptr, nothing, [](Session& s) { s.term.alt('g').type("e"); },
         replaced("KEEP", "SOUND.CFG"), ""},
        {"a save where directories cannot be synced (EINVAL)",
         nullptr,
         [](Session& s) { startGame(s); },
         saveGame,
         std::vector<std::string>{"mkdir SAVES", "sync ."} + replaced("SAVES", "MYGAME.SAV") +
             replaced(".", "LASTSAV.TMP"),
         "Game was saved",
         {".", "SAVES"}},
        {"the initial sound setting made at start-up",
         [](const scenarios::GameDir& dir) { fs::remove(dir / "KEEP/INITIALS/SOUND.CFG"); },
         nullptr, nullptr, replaced("KEEP/INITIALS", "SOUND.CFG"), ""},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        if (c.arrange) c.arrange(s.dir);
        DiskCalls calls(s.dir.path());
        for (const std::string& directory : c.unsyncable)
            calls.failingSyncs[directory] = EINVAL;
        std::optional<Recording> recorder;
        if (!c.before) recorder.emplace(calls);  // from the start
        if (c.before) {
            c.before(s);
            s.term.then([&] { recorder.emplace(calls); });
            c.step(s);
        }
        std::vector<std::string> seen;
        std::string box;
        s.term.then([&] {
            seen = calls.log;
            box = boxTitle(s);
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_TRUE(s.term.failureLines().empty());
        EXPECT_EQ(seen, c.log) << "recorded:" << shownLog(seen);
        EXPECT_EQ(box, c.box);
    }
}

// ---- A directory that does not sync -----------------------------------------------

// Each case makes the sync of one directory fail while the player does one thing:
// the program takes the way of a failed write, says nothing was done and leaves
// the file (or directory) as it was.
struct FailedSyncCase {
    std::string name;
    std::function<void(const scenarios::GameDir&)> arrange;
    std::function<void(Session&)> before;
    std::string failingDirectory;
    std::function<void(Session&)> step;
    int status;                                // StillRunning, or 255 for the failure of a write
    std::string failure;                       // its first line
    std::string box;                           // the box the step ends in
    std::map<std::string, std::string> files;  // relative path to bytes, "<missing>" for none
};

TEST(Durability, AFailedSyncOfTheDirectoryIsAFailedWriteAndNothingIsSaidToBeDone) {
    const auto gameStarted = [](Session& s) { startGame(s); };
    const auto saveGame = [](Session& s) { saveOffered(s); };
    const auto withSaves = [](const scenarios::GameDir& dir) {
        dir.write("SAVES/OTHER.SAV", "another game\r\n");
    };
    const FailedSyncCase cases[] = {
        {"the save's copy, a new name",
         withSaves,
         gameStarted,
         "SAVES",
         saveGame,
         StillRunning,
         "",
         "Save Error",
         {{"SAVES/MYGAME.SAV", "<missing>"}, {"LASTSAV.TMP", "<missing>"}}},
        {"the save's copy over an older one",
         [](const scenarios::GameDir& dir) { dir.write("SAVES/MYGAME.SAV", "an older game\r\n"); },
         gameStarted,
         "SAVES",
         saveGame,
         StillRunning,
         "",
         "Save Error",
         {{"SAVES/MYGAME.SAV", "an older game\r\n"}, {"LASTSAV.TMP", "<missing>"}}},
        {"SAVES made by the first save",
         nullptr,
         gameStarted,
         ".",
         saveGame,
         StillRunning,
         "",
         "Save Error",
         {{"SAVES", "<missing>"}, {"LASTSAV.TMP", "<missing>"}}},
        {"the last-save file",
         withSaves,
         gameStarted,
         ".",
         saveGame,
         255,
         "Device I/O error in module FMAIN",
         "",
         {{"LASTSAV.TMP", "<missing>"}}},
        {"the game file of a new game",
         nullptr,
         nullptr,
         ".",
         [](Session& s) { startGame(s); },
         255,
         "Device I/O error in module FMAIN",
         "",
         {{"KORVANTE.TMP", "<missing>"}}},
        {"the sound toggle",
         nullptr,
         nullptr,
         "KEEP",
         [](Session& s) { s.term.alt('g').type("e"); },
         255,
         "Device I/O error in module FMAIN",
         "",
         {{"KEEP/SOUND.CFG", "<missing>"}}},
    };
    for (const FailedSyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        if (c.arrange) c.arrange(s.dir);
        DiskCalls calls(s.dir.path());
        std::optional<Recording> recorder;
        if (c.before) c.before(s);
        s.term.then([&] {
            recorder.emplace(calls);
            calls.failingSyncs[c.failingDirectory] = EIO;
        });
        c.step(s);
        std::string box;
        s.term.then([&] { box = boxTitle(s); });
        EXPECT_EQ(s.run(), c.status);
        if (c.status == 255) {
            const std::vector<std::string>& lines = s.term.failureLines();
            EXPECT_EQ(lines.empty() ? "" : lines.front(), c.failure);
        } else {
            EXPECT_TRUE(s.term.failureLines().empty());
            EXPECT_EQ(box, c.box);
        }
        for (const auto& [path, bytes] : c.files) {
            const std::string seen =
                fs::is_directory(s.dir / path) ? "<directory>" : s.dir.read(path);
            EXPECT_EQ(seen, bytes) << path;
        }
        // No temporary file is left behind, only the files the case arranged.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s.dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".korvante-"), std::string::npos)
                << entry.path();
        }
    }
}

// ---- COPY whatever the size --------------------------------------------------------

// 9 MiB and a few bytes: more than a few of the copy's buffers and of its
// chunks of writing, and a part of one at the end.
std::string copySource() {
    std::string bytes;
    for (int i = 0; bytes.size() < (9u << 20) + 5; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    return bytes;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// COPY run by the intro batch file, as Save and Load run it; the source is
// SOURCE.DAT, which each case makes.
TEST(Durability, CopyArrivesWholeWithItsModeWhateverTheSourceSaysOfItsSize) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> makeSource;
        std::string bytes;
        mode_t mode;
    };
    const std::string large = copySource();
    const auto fileOf = [](const std::string& bytes) {
        return [bytes](const fs::path& source) {
            std::ofstream(source, std::ios::binary) << bytes;
            fs::permissions(source, static_cast<fs::perms>(0750));
        };
    };
    const Case cases[] = {
        {"a large file", fileOf(large), large, 0750},
        {"an empty file", fileOf(""), "", 0750},
        // Size 0 and read-only for all: the size is a hint, and the copy is the
        // player's to change.
        {"a file that says it is empty and is not, as those of /proc",
         [](const fs::path& source) { fs::create_symlink("/proc/version", source); },
         contentOf("/proc/version"), 0644},
    };
    ASSERT_NE(cases[2].bytes, "");
    const mode_t umask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        c.makeSource(s.dir / "SOURCE.DAT");
        s.dir.write("KEEP/BATFILES/INTRO.BAT", "@COPY SOURCE.DAT COPY.DAT\r\n");
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_EQ(s.term.consoleOutput(), "");
        EXPECT_TRUE(s.dir.read("COPY.DAT") == c.bytes)
            << s.dir.read("COPY.DAT").size() << " bytes of " << c.bytes.size();
        EXPECT_EQ(modeOf(s.dir / "COPY.DAT"), c.mode);
    }
    ::umask(umask);
}

TEST(Durability, ACopyWhoseDestinationDoesNotSyncLeavesItAsItWas) {
    for (const std::optional<std::string>& before :
         {std::optional<std::string>(), std::optional<std::string>("the copy before\r\n")}) {
        SCOPED_TRACE(before ? "over a file" : "a new file");
        Session s;
        s.dir.write("SOURCE.DAT", "new bytes\r\n");
        s.dir.write("KEEP/BATFILES/INTRO.BAT", "@COPY SOURCE.DAT OUT\\COPY.DAT\r\n");
        if (before) s.dir.write("OUT/COPY.DAT", *before);
        fs::create_directories(s.dir / "OUT");
        DiskCalls calls(s.dir.path());
        calls.failingSyncs["OUT"] = EIO;
        {
            const Recording recorder(calls);
            EXPECT_EQ(s.run(), StillRunning);
        }
        EXPECT_NE(s.term.consoleOutput().find("Device I/O error"), std::string::npos)
            << s.term.consoleOutput();
        EXPECT_EQ(s.dir.read("OUT/COPY.DAT"), before.value_or("<missing>"));
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir / "OUT"), fs::directory_iterator()),
                  before ? 1 : 0)
            << "no temporary left";
    }
}

}  // namespace
