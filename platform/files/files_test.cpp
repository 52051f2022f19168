#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/failure.h"
#include "platform/text/text.h"
#include "tests/support/file_size_limit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed afterwards.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::string pattern = (fs::temp_directory_path() / "korvante-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The message of the failure that an action throws, or "(no failure)".
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeFailure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// Every entry of a directory tree, links not followed, with its content for
// files: what must stay as it was when an operation fails.
std::string snapshot(const fs::path& root) {
    std::set<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            const auto perms = static_cast<unsigned>(entry.status().permissions());
            line += " [" + std::to_string(perms) + "] " + content.str();
        } else {
            line += "/";
        }
        lines.insert(line);
    }
    std::string result;
    for (const auto& line : lines)
        result += line + "\n";
    return result;
}

class FilesTest : public ::testing::Test {
  protected:
    fs::path at(const std::string& relative) const { return dir_.path() / relative; }

    void put(const std::string& relative, std::string_view bytes) const {
        fs::create_directories(at(relative).parent_path());
        std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string contentOf(const std::string& relative) const {
        std::ifstream in(at(relative), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    void makeReadOnly(const std::string& relative) const { ::chmod(at(relative).c_str(), 0444); }

    void link(const std::string& relative, const fs::path& target) const {
        fs::create_symlink(target, at(relative));
    }

    std::string snapshot() const { return platform::snapshot(dir_.path()); }

    // A name and the failure an action on it must meet.
    struct FailingName {
        const char* dosName;
        const char* failure;
    };
    // Each name fails the action with its message, and the directory stays as it was.
    void expectEachFails(std::span<const FailingName> cases,
                         const std::function<void(const char*)>& action) const {
        const std::string before = snapshot();
        for (const auto& c : cases) {
            EXPECT_EQ(failureOf([&] { action(c.dosName); }), c.failure) << c.dosName;
        }
        EXPECT_EQ(snapshot(), before);
    }

    // The names, each made a file in SAVES, are listed in the order of their upper
    // case, ties by the name.
    void expectListedByUpperCaseThenName(const std::vector<std::string>& names) const {
        for (const std::string& name : names)
            put("SAVES/" + name, "x");
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return std::pair(upperCase(a), a) < std::pair(upperCase(b), b);
        });
        EXPECT_EQ(files.listFiles("SAVES", "*"), expected);
    }

    // The names in a directory, links not followed, sorted.
    std::vector<std::string> namesIn(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(at(relative))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDirectory dir_;
    Files files{dir_.path()};
};

// ---- DOS names -------------------------------------------------------------------

TEST_F(FilesTest, ResolvesEachPartExactlyThenIgnoringCaseThenAsGiven) {
    put("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
    put("SAVES/MyGame.sav", "x");
    put("CAFÉ/menu.txt", "x");
    const struct {
        const char* dosName;
        const char* path;
    } cases[] = {
        {"KEEP\\INITIALS\\SOUND.CFG", "KEEP/INITIALS/SOUND.CFG"},
        {"keep\\Initials\\sound.cfg", "KEEP/INITIALS/SOUND.CFG"},
        {"KEEP/INITIALS/SOUND.CFG", "KEEP/INITIALS/SOUND.CFG"},
        {"saves\\MYGAME.SAV", "SAVES/MyGame.sav"},
        {"café\\MENU.TXT", "CAFÉ/menu.txt"},
        {"keep\\initials\\New.cfg", "KEEP/INITIALS/New.cfg"},
        {"NoSuch\\Deeper.txt", "NoSuch/Deeper.txt"},
        {"\\KEEP\\\\initials//", "KEEP/INITIALS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.resolve(c.dosName), at(c.path)) << c.dosName;
    }
    EXPECT_EQ(files.resolve(""), dir_.path());
}

// The full path a player is shown: where the held directory is now, even when
// it was opened by a relative path and renamed since.
TEST_F(FilesTest, FullPathIsWhereTheHeldDirectoryIsNow) {
    put("saves/GAME.SAV", "x");
    const fs::path before = fs::canonical(dir_.path());
    const fs::path after = before.string() + "-moved";
    const fs::path cwd = fs::current_path();
    fs::current_path(before.parent_path());
    const Files relative(before.filename());
    fs::current_path(cwd);
    for (const fs::path& place : {before, after}) {
        if (place == after) fs::rename(before, after);
        const struct {
            const char* dosName;
            fs::path path;
        } cases[] = {
            {"", place},
            {"SAVES", place / "saves"},
            {"SAVES\\game.sav", place / "saves/GAME.SAV"},
            {"KEEP", place / "KEEP"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(files.fullPath(c.dosName), c.path.string()) << c.dosName;
            EXPECT_EQ(relative.fullPath(c.dosName), c.path.string()) << c.dosName;
        }
    }
    fs::rename(after, before);
}

TEST_F(FilesTest, PrefersTheExactNameAmongNamesDifferingInCase) {
    put("game.sav", "lower");
    put("GAME.SAV", "upper");
    put("Game.Sav", "mixed");
    EXPECT_EQ(files.resolve("game.sav"), at("game.sav"));
    EXPECT_EQ(files.resolve("Game.Sav"), at("Game.Sav"));
    // No exact entry: the first match by byte order, whatever readdir's order.
    EXPECT_EQ(files.resolve("gAME.SAV"), at("GAME.SAV"));
}

TEST_F(FilesTest, CreatesUnderTheExistingDirectoriesMatchedIgnoringCase) {
    put("KEEP/INITIALS/SOUND.CFG", "ON\r\n");
    auto writer = files.openForWriting("keep\\initials\\LASTSAV.TMP");
    writer.writeLine("MYGAME.SAV");
    writer.close();
    files.makeDirectory("keep\\SAVES");

    EXPECT_EQ(contentOf("KEEP/INITIALS/LASTSAV.TMP"), "MYGAME.SAV\r\n");
    EXPECT_TRUE(fs::is_directory(at("KEEP/SAVES")));
    EXPECT_FALSE(fs::exists(at("keep")));
}

// ---- Tests of existence ------------------------------------------------------------

TEST_F(FilesTest, FileExistsOnlyForVisibleRegularFiles) {
    put("KORVANTE.TMP", "record");
    put(".HIDDEN.TMP", "record");
    put("SAVES/A.SAV", "record");
    put("SAVES/.B.SAV", "record");
    fs::create_directories(at("DIR.TMP"));
    link("LINK.TMP", "KORVANTE.TMP");
    link("DANGLING.TMP", "GONE.TMP");
    link("DIRLINK", "SAVES");
    put("TWIN.TMP", "record");
    link("Twin.tmp", "GONE.TMP");  // its case twin leads nowhere
    ASSERT_EQ(::mkfifo(at("PIPE.TMP").c_str(), 0600), 0);
    const struct {
        const char* dosName;
        bool file;
        bool directory;
    } cases[] = {
        {"Twin.tmp", false, false},  // the entry of exactly that name
        {"twin.tmp", true, false},   // the first twin by byte order
        {"PIPE.TMP", false, false},
        {"KORVANTE.TMP", true, false},
        {"korvante.tmp", true, false},
        {".HIDDEN.TMP", false, false},
        {"SAVES\\A.SAV", true, false},
        {"SAVES", false, true},
        {"saves", false, true},
        {"DIR.TMP", false, true},
        {"LINK.TMP", true, false},
        {"DANGLING.TMP", false, false},
        {"DIRLINK", false, true},
        {"MISSING.TMP", false, false},
        {"KORVANTE.TMP\\X", false, false},
        {"saves\\a.sav", true, false},
        {"SAVES\\.B.SAV", false, false},
        {"saves\\.b.sav", false, false},
        {"dirlink", false, true},
        {"KORVANTE.TMP\\SAVES", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.fileExists(c.dosName), c.file) << c.dosName;
        EXPECT_EQ(files.directoryExists(c.dosName), c.directory) << c.dosName;
        // Opening what fileExists would find, in one look at the name.
        std::optional<TextReader> reader = files.openIfFile(c.dosName);
        EXPECT_EQ(reader.has_value(), c.file) << c.dosName;
        if (reader) {
            EXPECT_EQ(reader->readRest(), "record") << c.dosName;
        }
    }
}

TEST_F(FilesTest, FileExistsInTakesOnlyTheEntryOfExactlyThatName) {
    put("SAVES/A.SAV", "upper");
    put("SAVES/MYGAME.SAV", "x");
    put("SAVES/\\MYGAME.SAV", "a name no DOS path can name");
    put("SAVES/.HIDDEN.SAV", "x");
    put("X.SAV", "outside SAVES");
    fs::create_directories(at("SAVES/DIR.SAV"));
    link("SAVES/LINK.SAV", "MYGAME.SAV");
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"A.SAV", true},
        {"a.sav", false},  // only a case twin is there
        {"MYGAME.SAV", true},
        {"LINK.SAV", true},
        {"\\MYGAME.SAV", false},
        {"\\..\\X.SAV", false},
        {"../X.SAV", false},
        {"..", false},
        {".", false},
        {"", false},
        {".HIDDEN.SAV", false},
        {"DIR.SAV", false},
        {"MISSING.SAV", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.fileExistsIn("SAVES", c.name), c.exists) << c.name;
        EXPECT_EQ(files.fileExistsIn("saves\\", c.name), c.exists) << c.name;
    }
    put("SAVES/a.sav", "lower");
    EXPECT_TRUE(files.fileExistsIn("SAVES", "a.sav"));
    fs::remove(at("SAVES/A.SAV"));
    EXPECT_FALSE(files.fileExistsIn("SAVES", "A.SAV"));
}

// ---- Deleting and making directories -------------------------------------------------

TEST_F(FilesTest, DeleteFileRemovesTheFileOrFailsLeavingItAlone) {
    put("KORVANTE.TMP", "record");
    put("RO.TMP", "kept");
    makeReadOnly("RO.TMP");
    fs::create_directories(at("SAVES"));
    const FailingName cases[] = {
        {"MISSING.TMP", failure::FileNotFound},     {"NODIR\\KORVANTE.TMP", failure::PathNotFound},
        {"KORVANTE.TMP\\X", failure::PathNotFound}, {"SAVES", failure::AccessError},
        {"RO.TMP", failure::AccessError},
    };
    expectEachFails(cases, [&](const char* name) { files.deleteFile(name); });

    files.deleteFile("korvante.tmp");
    EXPECT_FALSE(fs::exists(at("KORVANTE.TMP")));
}

TEST_F(FilesTest, DeleteFileRemovesALinkButNotItsTarget) {
    put("REAL.TMP", "record");
    link("LINK.TMP", "REAL.TMP");
    files.deleteFile("LINK.TMP");
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("LINK.TMP"))));
    EXPECT_EQ(contentOf("REAL.TMP"), "record");
}

TEST_F(FilesTest, MakeDirectoryFailsWhenSomethingIsInTheWay) {
    put("KORVANTE.TMP", "record");
    fs::create_directories(at("SAVES"));
    link("DANGLING", "GONE");
    const FailingName cases[] = {
        {"SAVES", failure::AccessError},         {"saves", failure::AccessError},
        {"KORVANTE.TMP", failure::AccessError},  {"DANGLING", failure::AccessError},
        {"NODIR\\SAVES", failure::PathNotFound},
    };
    expectEachFails(cases, [&](const char* name) { files.makeDirectory(name); });

    files.makeDirectory("SAVES\\OLD");
    EXPECT_TRUE(files.directoryExists("SAVES\\OLD"));
}

// ---- Reading ---------------------------------------------------------------------

TEST_F(FilesTest, OpeningForReadingFailsForMissingFilesAndDirectories) {
    fs::create_directories(at("SAVES"));
    link("DANGLING.TMP", "GONE.TMP");
    const FailingName cases[] = {
        {"KORVANTE.TMP", failure::FileNotFound},
        {"DANGLING.TMP", failure::FileNotFound},
        {"NODIR\\KORVANTE.TMP", failure::PathNotFound},
        {"SAVES", failure::AccessError},
    };
    expectEachFails(cases, [&](const char* name) { files.openForReading(name); });
    expectEachFails(cases, [&](const char* name) { files.readAll(name); });
}

TEST_F(FilesTest, ReadAllGivesEveryByte) {
    std::string bytes;
    for (int i = 0; i < 300'000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    put("BIG.BIN", bytes);
    put("EMPTY.TMP", "");
    EXPECT_EQ(files.readAll("big.bin"), bytes);
    EXPECT_EQ(files.readAll("EMPTY.TMP"), "");
}

// A read that comes back short at the size the file had when it was opened is
// its end; any other size is read on to the end as it is then.
TEST_F(FilesTest, EveryByteIsReadWhateverTheSizeAndWhateverHappensAfterTheOpening) {
    const auto bytes = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + i % 23);
        return s;
    };
    for (const std::size_t size : {0, 1, 4095, 4096, 4097, 65535, 65536, 65537, 3 * 65536 + 5}) {
        const std::string content = bytes(size);
        put("SIZED.DAT", content);
        EXPECT_EQ(files.readAll("SIZED.DAT"), content) << size;
        EXPECT_EQ(files.openForReading("SIZED.DAT").readRest(), content) << size;
        EXPECT_EQ(files.readUpTo("SIZED.DAT", size), content) << size;
    }
    struct Change {
        const char* what;
        std::string then;
    };
    for (const Change& change : {Change{"grown", bytes(70'000)}, Change{"cut", bytes(10)}}) {
        put("CHANGED.DAT", bytes(5000));
        TextReader reader = files.openForReading("CHANGED.DAT");
        put("CHANGED.DAT", change.then);  // the same file, rewritten before the first read
        EXPECT_EQ(reader.readRest(), change.then) << change.what;
    }
}

TEST_F(FilesTest, ReadLineEndsLinesAtCrLfLfOrCr) {
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"Tux McPenguin\r\nUnited States\r\n", {"Tux McPenguin", "United States"}},
        {"A\nB\n", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\nB", {"A", "B"}},
        {"\r\n\r\nX\r\n", {"", "", "X"}},
        {"A\n\rB", {"A", "", "B"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {" padded \t\r\n", {" padded \t"}},
        {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
        {"", {}},
    };
    for (const auto& c : cases) {
        put("LINES.TXT", c.content);
        auto reader = files.openForReading("LINES.TXT");
        std::vector<std::string> lines;
        while (!reader.endOfFile())
            lines.push_back(reader.readLine());
        EXPECT_EQ(lines, c.lines) << c.content;
        EXPECT_EQ(failureOf([&] { reader.readLine(); }), failure::PastEnd) << c.content;
        reader.close();
    }
}

TEST_F(FilesTest, ReadItemSplitsAtCommasAndLineEnds) {
    const struct {
        std::string content;
        std::vector<std::string> items;
    } cases[] = {
        {"ON\r\n", {"ON"}},
        {"ON\r\nOFF\r\n", {"ON", "OFF"}},
        {"ON,OFF", {"ON", "OFF"}},
        {"ON\nOFF\rX", {"ON", "OFF", "X"}},
        {"", {}},
        {"\r\n", {""}},
        {"  MYGAME.SAV  \r\n", {"MYGAME.SAV"}},
        {"\t A B  ,C", {"A B", "C"}},
        {"A,,B", {"A", "", "B"}},
        {"\"A, B\" ,C\r\n", {"A, B", "C"}},
        {"  \"  padded  \"\r\n", {"  padded  "}},
        {"\"Q\" junk, R", {"Q", "R"}},
        {"\"\"\r\n", {""}},
        // A quote left open ends at the line end, which it never takes in.
        {"\"two\r\nlines\"", {"two", "lines\""}},
        {"\"x.sav\r\n", {"x.sav"}},
        {"\"unterminated", {"unterminated"}},
        {std::string("\0\xff\x01,\x80\r\n", 7), {std::string("\0\xff\x01", 3), "\x80"}},
    };
    for (const auto& c : cases) {
        put("ITEMS.TXT", c.content);
        auto reader = files.openForReading("ITEMS.TXT");
        std::vector<std::string> items;
        while (!reader.endOfFile())
            items.push_back(reader.readItem());
        EXPECT_EQ(items, c.items) << c.content;
        EXPECT_EQ(failureOf([&] { reader.readItem(); }), failure::PastEnd) << c.content;
    }
}

TEST_F(FilesTest, ReadsBinaryContentToTheEnd) {
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>((b * 31 + round) % 256);
    }
    put("BINARY.BIN", bytes);

    auto lines = files.openForReading("BINARY.BIN");
    std::size_t lineBytes = 0;
    while (!lines.endOfFile())
        lineBytes += lines.readLine().size();
    EXPECT_LT(lineBytes, bytes.size());

    auto items = files.openForReading("BINARY.BIN");
    int count = 0;
    while (!items.endOfFile()) {
        items.readItem();
        ++count;
    }
    EXPECT_GT(count, 0);
}

TEST_F(FilesTest, AClosedReaderIsAtItsEnd) {
    put("ON.CFG", "ON\r\n");
    auto reader = files.openForReading("ON.CFG");
    reader.close();
    EXPECT_TRUE(reader.endOfFile());
    EXPECT_EQ(failureOf([&] { reader.readLine(); }), failure::PastEnd);
    reader.close();
}

// ---- Writing ---------------------------------------------------------------------

TEST_F(FilesTest, WriterReplacesTheContentWithCrLfLines) {
    put("KORVANTE.TMP", "an older and longer record\r\n");
    ::chmod(at("KORVANTE.TMP").c_str(), 0640);
    auto writer = files.openForWriting("korvante.tmp");
    writer.writeLine("Tux McPenguin");
    writer.writeLine("");
    writer.writeLine("-5");
    writer.close();
    writer.close();

    EXPECT_EQ(contentOf("KORVANTE.TMP"), "Tux McPenguin\r\n\r\n-5\r\n");
    EXPECT_EQ(fs::status(at("KORVANTE.TMP")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"KORVANTE.TMP"});
}

TEST_F(FilesTest, WriterCreatesAFileAndAnEmptyOne) {
    auto writer = files.openForWriting("LASTSAV.TMP");
    writer.writeLine("MYGAME.SAV");
    writer.close();
    auto empty = files.openForWriting("EMPTY.TMP");
    empty.close();

    EXPECT_EQ(contentOf("LASTSAV.TMP"), "MYGAME.SAV\r\n");
    EXPECT_TRUE(fs::is_regular_file(at("EMPTY.TMP")));
    EXPECT_EQ(fs::file_size(at("EMPTY.TMP")), 0u);
}

TEST_F(FilesTest, AWriterNeverClosedWritesNothing) {
    put("KORVANTE.TMP", "old\r\n");
    const std::string before = snapshot();
    {
        auto writer = files.openForWriting("KORVANTE.TMP");
        writer.writeLine("new");
        auto other = files.openForWriting("NEW.TMP");
        other.writeLine("new");
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FilesTest, OpeningForWritingFailsAtOnce) {
    put("RO.TMP", "kept");
    makeReadOnly("RO.TMP");
    link("RO-LINK.TMP", "RO.TMP");
    fs::create_directories(at("SAVES"));
    const FailingName cases[] = {
        {"NODIR\\KORVANTE.TMP", failure::PathNotFound},
        {"RO.TMP\\KORVANTE.TMP", failure::PathNotFound},
        {"SAVES", failure::AccessError},
        {"RO.TMP", failure::AccessError},
        {"RO-LINK.TMP", failure::AccessError},
    };
    expectEachFails(cases, [&](const char* name) { files.openForWriting(name); });
}

TEST_F(FilesTest, AFileMadeReadOnlyWhileOpenIsNotReplaced) {
    put("KORVANTE.TMP", "old\r\n");
    auto writer = files.openForWriting("KORVANTE.TMP");
    writer.writeLine("new");
    makeReadOnly("KORVANTE.TMP");
    const std::string before = snapshot();
    EXPECT_EQ(failureOf([&] { writer.close(); }), failure::AccessError);
    EXPECT_EQ(snapshot(), before);
}

// A link under the name of a file that is written is replaced by the new file:
// what it points to, here or elsewhere, is never written. A link to a directory
// along the path is followed as ever.
TEST_F(FilesTest, WritingReplacesALinkInPlaceOfTheFileAndNeverWritesThroughIt) {
    put("KORVANTE.TMP", "record");
    put("ELSEWHERE/REAL.TMP", "old\r\n");
    fs::create_directories(at("ELSEWHERE/KEEP"));
    link("KEEP", "ELSEWHERE/KEEP");
    const struct {
        const char* dosName;
        fs::path target;
        bool copied;  // by copyFile, else written by a writer
    } links[] = {
        {"TO-FILE.TMP", "ELSEWHERE/REAL.TMP", false},
        {"DANGLING.TMP", "ELSEWHERE/NEW.TMP", false},
        {"FULL.TMP", "/dev/full", false},
        {"COPY-TO-FILE.SAV", "ELSEWHERE/REAL.TMP", true},
        {"COPY-DANGLING.SAV", "ELSEWHERE/NEW.SAV", true},
        {"COPY-FULL.SAV", "/dev/full", true},
    };
    for (const auto& l : links)
        link(l.dosName, l.target);
    const std::string elsewhere = platform::snapshot(at("ELSEWHERE"));

    for (const auto& l : links) {
        if (l.copied) {
            files.copyFile("KORVANTE.TMP", l.dosName);
        } else {
            auto writer = files.openForWriting(l.dosName);
            writer.writeLine("new");
            writer.close();
        }
    }
    auto writer = files.openForWriting("KEEP\\SOUND.CFG");
    writer.writeLine("OFF");
    writer.close();

    for (const auto& l : links) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(l.dosName)))) << l.dosName;
        EXPECT_EQ(contentOf(l.dosName), l.copied ? "record" : "new\r\n") << l.dosName;
    }
    EXPECT_TRUE(fs::is_symlink(at("KEEP")));
    EXPECT_EQ(contentOf("ELSEWHERE/KEEP/SOUND.CFG"), "OFF\r\n");
    fs::remove(at("ELSEWHERE/KEEP/SOUND.CFG"));
    EXPECT_EQ(platform::snapshot(at("ELSEWHERE")), elsewhere);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    for (const std::string& name : namesIn("")) {
        EXPECT_FALSE(name.starts_with(".")) << "a temporary file left: " << name;
    }
}

using testing_support::FileSizeLimit;

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    put("KORVANTE.TMP", "old\r\n");
    const std::string before = snapshot();
    auto writer = files.openForWriting("KORVANTE.TMP");
    writer.writeLine(std::string(1000, 'x'));
    {
        const FileSizeLimit limit(16);
        EXPECT_EQ(failureOf([&] { writer.close(); }), failure::DiskFull);
    }
    EXPECT_EQ(snapshot(), before);
}

// ---- Copying -----------------------------------------------------------------------

TEST_F(FilesTest, CopyFileCopiesEveryByte) {
    std::string bytes;
    for (int i = 0; i < 200'000; ++i)
        bytes += static_cast<char>(i * 13 % 256);
    put("KORVANTE.TMP", bytes);
    put("SAVES/OLD.SAV", "an old save");
    ::chmod(at("SAVES/OLD.SAV").c_str(), 0600);
    fs::create_directories(at("SAVES"));

    files.copyFile("korvante.tmp", "saves\\MYGAME.SAV");
    files.copyFile("KORVANTE.TMP", "SAVES\\old.sav");

    EXPECT_EQ(contentOf("SAVES/MYGAME.SAV"), bytes);
    EXPECT_EQ(contentOf("SAVES/OLD.SAV"), bytes);
    EXPECT_EQ(fs::status(at("SAVES/OLD.SAV")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn("SAVES"), (std::vector<std::string>{"MYGAME.SAV", "OLD.SAV"}));
}

// A copy that its caller stops after a block (COPY stopped by the player)
// leaves the destination as it was, old or missing, and no temporary file.
TEST_F(FilesTest, ACopyStoppedHalfWayLeavesTheDestinationAsItWas) {
    put("BIG.BIN", std::string(3 << 20, 'x'));  // a few of the copy's buffers
    put("SAVES/OLD.SAV", "old save");
    const std::string before = snapshot();
    for (const char* destination : {"SAVES\\OLD.SAV", "SAVES\\NEW.SAV"}) {
        int asked = 0;
        const bool done = files.copyFile("BIG.BIN", destination, [&] { return ++asked < 2; });
        if (done && asked == 0) GTEST_SKIP() << "the file system shares the blocks: no stop";
        EXPECT_FALSE(done) << destination;
        EXPECT_EQ(asked, 2) << destination;
        EXPECT_EQ(snapshot(), before) << destination;
    }
}

TEST_F(FilesTest, CopyFileFailsLeavingTheDestinationAlone) {
    put("KORVANTE.TMP", "record");
    put("SAVES/RO.SAV", "kept");
    makeReadOnly("SAVES/RO.SAV");
    fs::create_directories(at("SAVES/DIR.SAV"));
    link("DANGLING.TMP", "GONE.TMP");
    const struct {
        const char* source;
        const char* destination;
        const char* failure;
    } cases[] = {
        {"MISSING.TMP", "SAVES\\A.SAV", failure::FileNotFound},
        {"NODIR\\MISSING.TMP", "SAVES\\A.SAV", failure::FileNotFound},
        {"SAVES", "SAVES\\A.SAV", failure::FileNotFound},
        {"DANGLING.TMP", "SAVES\\A.SAV", failure::FileNotFound},
        {"KORVANTE.TMP", "SAVES\\DIR.SAV", failure::AccessError},
        {"KORVANTE.TMP", "SAVES\\RO.SAV", failure::AccessError},
        {"KORVANTE.TMP", "NODIR\\A.SAV", failure::PathNotFound},
    };
    const std::string before = snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { files.copyFile(c.source, c.destination); }), c.failure)
            << c.source << " to " << c.destination;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FilesTest, AFailedCopyLeavesTheOldDestinationAndNoTemporaryFile) {
    put("KORVANTE.TMP", std::string(1000, 'x'));
    put("SAVES/MYGAME.SAV", "old save");
    const std::string before = snapshot();
    {
        const FileSizeLimit limit(16);
        EXPECT_EQ(failureOf([&] { files.copyFile("KORVANTE.TMP", "SAVES\\MYGAME.SAV"); }),
                  failure::DiskFull);
    }
    EXPECT_EQ(snapshot(), before);
}

// ---- Listing -----------------------------------------------------------------------

TEST_F(FilesTest, ListFilesShowsVisibleRegularMatchingFilesSorted) {
    for (const char* name : {"C.sav", "b.SAV", "A.SAV", "a.sav", "Élan.sav", "zeta.sav", "aé.sav",
                             "AÉ.SAV", "Aé.sav", "AZ.sav", "élan.sav", ".HIDDEN.SAV", "NOTES.TXT",
                             "GAME.SAV.BAK", "SAV", "\\C.sav", "\\..\\..\\X.SAV"}) {
        put(std::string("SAVES/") + name, "x");
    }
    fs::create_directories(at("SAVES/DIR.SAV"));
    link("SAVES/LINK.SAV", "C.sav");
    link("SAVES/DANGLING.SAV", "GONE.SAV");
    link("SAVES/DIRLINK.SAV", "DIR.SAV");

    EXPECT_EQ(
        files.listFiles("saves", "*.SAV"),
        (std::vector<std::string>{"A.SAV", "a.sav", "AZ.sav", "AÉ.SAV", "Aé.sav", "aé.sav", "b.SAV",
                                  "C.sav", "LINK.SAV", "zeta.sav", "Élan.sav", "élan.sav"}));
    EXPECT_EQ(files.listFiles("SAVES", "?.sav"),
              (std::vector<std::string>{"A.SAV", "a.sav", "b.SAV", "C.sav"}));
}

// Enough names for the sort to spread them by their bytes, and more than the
// kernel gives in one block of entries: names alike in their first twelve bytes
// or beyond, in either case, one byte longer than another, names that need a key
// of their own, and the signs on either side of the letters.
TEST_F(FilesTest, ListFilesSortsManyNamesByTheirUpperCaseThenByName) {
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) {
        const std::string number = std::to_string(i * 7 % 500);
        for (const std::string& name :
             {"SAVE" + number + ".SAV", "save" + number + "a.sav", "LONGNAMEPART" + number,
              "longnamepart" + number + "x", "Élan" + number, "élan" + number + "É"}) {
            names.push_back(name);
        }
    }
    for (const char* name : {"ABCDEFGHIJKL", "abcdefghijkl", "ABCDEFGHIJKLM", "abcdefghijk",
                             "@save", "[SAVE", "`save", "{SAVE", "a@[`{z", "A~_Z", "z{", "Z["})
        names.emplace_back(name);
    expectListedByUpperCaseThenName(names);
}

// A name of up to fifteen bytes lies in its slot of the list, a longer one
// elsewhere with its first eleven bytes in the slot: names of ten to seventeen
// bytes alike but for their last byte or their case, in ASCII and not, and
// numbered names enough for the sort to spread them by three digits at once.
TEST_F(FilesTest, ListFilesSortsNamesAroundTheSizesASlotHolds) {
    std::vector<std::string> names;
    for (const std::size_t size : {10, 11, 12, 14, 15, 16, 17}) {
        for (const std::string& stem :
             {std::string(size - 1, 'n'), std::string(size - 1, 'N'),
              "n" + std::string(size - 2, 'N'), "\xc3\xa9" + std::string(size - 3, 'n')}) {
            for (const char last : {'a', 'A', 'b', 'B', '_', '~', '0'})
                names.push_back(stem + last);
        }
    }
    for (int i = 0; i < 1500; ++i) {
        const std::string number = std::to_string(i * 7 % 1500);
        names.push_back("S" + number + ".SAV");
        if (i % 3 == 0) names.push_back("s" + number + ".sav");
        if (i % 5 == 0) names.push_back("SAVEGAME" + number + ".SAV");
    }
    expectListedByUpperCaseThenName(names);
}

// More names than the sort writes the ranges of (131,072): it walks the whole
// list in place, finding each slot's range anew, then four ranges of 35,000
// slots in place by the ranges written down, then spreads the smaller ranges
// beside the list. The names differ in their first two bytes, some only in
// case, and then in six digits.
TEST_F(FilesTest, ListFilesSortsMoreNamesThanTheSortWritesDownAtOnce) {
    fs::create_directories(at("SAVES"));
    const int saves = ::open(at("SAVES").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(saves, 0);
    std::vector<std::pair<std::string, std::string>> expected;  // upper case, name
    for (const char* prefix : {"AX", "Ay", "bX", "BY"}) {
        for (int i = 0; i < 35'000; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%06d.SAV", prefix, i);
            std::vector<std::string> texts{name};
            // Now and then the same name with its first letter in the other case.
            if (i % 1'000 == 0) texts.push_back(texts[0]);
            if (texts.size() > 1) texts[1][0] = static_cast<char>(texts[1][0] ^ 0x20);
            for (const std::string& text : texts) {
                const int fd = ::openat(saves, text.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                ASSERT_GE(fd, 0) << text;
                ::close(fd);
                expected.emplace_back(upperCase(text), text);
            }
        }
    }
    ::close(saves);
    std::sort(expected.begin(), expected.end());

    const std::vector<std::string> listed = files.listFiles("SAVES", "*.SAV");
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ(listed[i], expected[i].second) << "at " << i;
}

TEST_F(FilesTest, ListFilesOfAMissingDirectoryIsEmpty) {
    put("KORVANTE.TMP", "record");
    EXPECT_TRUE(files.listFiles("SAVES", "*.SAV").empty());
    EXPECT_TRUE(files.listFiles("KORVANTE.TMP", "*").empty());
}

// ---- Left-over temporary files ---------------------------------------------------

TEST_F(FilesTest, RemovesOnlyLeftOverTemporariesWithTheProgramsMark) {
    put("KORVANTE.TMP", "record");
    put("NOTES.TXT", "the player's");
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".KORVANTE.TMP.korvante-k3x9Aq", true},
        {".korvante.tmp.korvante-000000", true},
        {".NOTES.TXT.korvante-abcdef", true},
        {".KORVANTE.TMP.korvante-k3x9A", false},
        {".KORVANTE.TMP.korvante-k3x9Aq0", false},
        {".KORVANTE.TMP.korvante-k3x9-q", false},
        {".KORVANTE.TMP korvante-k3x9Aq", false},
        {"KORVANTE.TMP.korvante-k3x9Aq", false},  // not hidden
        {".korvante-k3x9Aq", false},              // no name before the mark
        // The player's own hidden files that only look like temporaries.
        {".KORVANTE.TMP.0a1b2c3d", false},
        {".MYGAME.SAV.20240115", false},
        {".notes.markdown", false},
        {".korvante.tmp.ffffffff", false},
        {".korvante.lock", false},
    };
    for (const auto& c : cases)
        put(c.name, "x");
    fs::create_directories(at(".KORVANTE.TMP.korvante-dir000"));
    link(".KORVANTE.TMP.korvante-link00", "NOTES.TXT");
    link(".KORVANTE.TMP.korvante-gone00", "GONE.TMP");
    // Another user's, in a directory they may write to (only root can make one).
    const bool root = ::geteuid() == 0;
    if (root) {
        put(".THEIRS.TMP.korvante-abcdef", "x");
        ASSERT_EQ(::chown(at(".THEIRS.TMP.korvante-abcdef").c_str(), 65534, 65534), 0);
    }
    put("SAVES/.MYGAME.SAV.korvante-abcdef", "x");
    put("SAVES/." + std::string(200, 'L') + ".korvante-abcdef", "x");
    put("SAVES/.MYGAME.SAV", "x");

    files.removeLeftOverTemporaries("");
    files.removeLeftOverTemporaries("saves");
    files.removeLeftOverTemporaries("NOWHERE");

    for (const auto& c : cases) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(at(c.name))), c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(at(".KORVANTE.TMP.korvante-dir000")));
    EXPECT_TRUE(fs::is_symlink(at(".KORVANTE.TMP.korvante-link00")));
    EXPECT_TRUE(fs::is_symlink(at(".KORVANTE.TMP.korvante-gone00")));
    EXPECT_EQ(fs::exists(at(".THEIRS.TMP.korvante-abcdef")), root);
    EXPECT_EQ(contentOf("NOTES.TXT"), "the player's");
    EXPECT_EQ(namesIn("SAVES"), std::vector<std::string>{".MYGAME.SAV"});
}

// Through a link that stays in the game directory the clean-up goes on; through
// one that leads out of it, neither a clean-up nor a listing removes anything.
TEST_F(FilesTest, LeftOverTemporariesGoOnlyWhereALinkStaysInTheGameDirectory) {
    const TemporaryDirectory outside;
    const fs::path theirs = outside.path() / ".bash_history.korvante-abcdef";
    std::ofstream(theirs) << "history";
    put("SHARED/GAMES/.MYGAME.SAV.korvante-abcdef", "x");
    link("INSIDE", "SHARED/GAMES");
    link("SAVES", outside.path());
    link("KEEP", "../" + outside.path().filename().string());

    files.removeLeftOverTemporaries("INSIDE");
    files.removeLeftOverTemporaries("SAVES");
    files.removeLeftOverTemporaries("KEEP");
    EXPECT_TRUE(files.listFiles("SAVES", "*").empty());
    EXPECT_TRUE(files.listFiles("KEEP", "*").empty());

    EXPECT_TRUE(namesIn("SHARED/GAMES").empty());
    EXPECT_TRUE(fs::exists(theirs));
}

TEST_F(FilesTest, ListingADirectoryRemovesItsLeftOverTemporaries) {
    put("SAVES/MYGAME.SAV", "x");
    put("SAVES/.MYGAME.SAV.korvante-abcdef", "x");
    put("SAVES/.MYGAME.SAV.20240115", "x");
    EXPECT_EQ(files.listFiles("SAVES", "*.SAV"), std::vector<std::string>{"MYGAME.SAV"});
    EXPECT_EQ(namesIn("SAVES"), (std::vector<std::string>{".MYGAME.SAV.20240115", "MYGAME.SAV"}));
}

// The temporary file that a write killed before its rename leaves is one that
// the sweep removes.
TEST_F(FilesTest, RemovesTheTemporaryThatAKilledWriteLeft) {
    put("KORVANTE.TMP", "old\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ ends the child in the middle of its write.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit tiny{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        std::signal(SIGXFSZ, SIG_DFL);
        auto writer = files.openForWriting("KORVANTE.TMP");
        writer.writeLine(std::string(100, 'x'));
        writer.close();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(namesIn("").size(), 2u) << "the killed write left no temporary file";

    files.removeLeftOverTemporaries("");
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"KORVANTE.TMP"});
    EXPECT_EQ(contentOf("KORVANTE.TMP"), "old\r\n");
}

// ---- One holder of a directory -------------------------------------------------------

TEST_F(FilesTest, ADirectoryIsHeldByOneLockAtATimeAndNotByTheProgramsItStarts) {
    std::optional<DirectoryLock> first(std::in_place, files);
    EXPECT_FALSE(first->heldElsewhere());
    EXPECT_EQ(first->problem(), "");
    {
        const DirectoryLock second(Files{dir_.path()});
        EXPECT_TRUE(second.heldElsewhere());
    }
    // A program started while the lock is held keeps nothing of it.
    pid_t child = 0;
    char sleepWord[] = "sleep";
    char seconds[] = "10";
    char* argv[] = {sleepWord, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    first.reset();
    // The kernel lets the parent go on before the child's exec has closed its
    // descriptors; a child that kept the lock would hold it for its ten seconds.
    std::optional<DirectoryLock> third(std::in_place, files);
    for (int wait = 0; wait < 2000 && third->heldElsewhere(); ++wait) {
        third.reset();
        ::usleep(1000);
        third.emplace(files);
    }
    EXPECT_FALSE(third->heldElsewhere());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // The lock file is the program's own: private, hidden, left in place.
    struct stat st {};
    ASSERT_EQ(::lstat(at(LockFileName).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(files.listFiles("", "*").empty());
}

// The directory's own lock, which anyone who can read it may take, does not
// hold the game directory.
TEST_F(FilesTest, TheLockIsNotTheDirectorys) {
    const int directory = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(::flock(directory, LOCK_SH | LOCK_NB), 0);
    {
        const DirectoryLock lock(files);
        EXPECT_FALSE(lock.heldElsewhere());
        EXPECT_EQ(lock.problem(), "");
    }
    ::close(directory);
}

// A directory the player may not write (the installed KEEP tree's own, say)
// gets no lock file, and the line the game says names why: the refused making,
// not the missing file that an open of an existing one then finds. As root the
// lock is taken by the user nobody, for whom the directory is another's.
TEST_F(FilesTest, ALockThatCannotBeMadeSaysWhy) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(answer[0]);
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
        const DirectoryLock lock(files);
        const std::string said = lock.problem() + "|" + lock.refusal();
        ::_exit(::write(answer[1], said.data(), said.size()) < 0 ? 1 : 0);
    }
    ::close(answer[1]);
    char buffer[256];
    const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(dir_.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))),
              "Permission denied|");
    EXPECT_TRUE(namesIn("").empty());
}

// Whatever stands in the lock file's place never lets a game run unlocked: it
// is replaced by the player's own lock file, which then holds the directory
// against a second start, or else the directory is refused and nothing in it
// changes. The game's files and a file outside stay as they were.
TEST_F(FilesTest, APlantedLockIsReplacedOrRefused) {
    const TemporaryDirectory outside;
    const fs::path outsideFile = outside.path() / "KORVANTE.TMP";
    const std::string lockPath = at(LockFileName).string();
    const auto otherUsersFile = [&](mode_t mode) {
        return [&, mode] {
            put(LockFileName, "theirs");
            ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(lockPath.c_str(), mode), 0);
        };
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        bool rootOnly = false;
        bool refused = false;
    } cases[] = {
        {"another user's file, 0666", otherUsersFile(0666), true},
        {"another user's file, 0600", otherUsersFile(0600), true},
        {"an empty directory", [&] { fs::create_directory(lockPath); }},
        {"a directory with a file in it", [&] { put(std::string(LockFileName) + "/x", "x"); },
         false, true},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0666), 0); }},
        {"a socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(lockPath.size(), sizeof address.sun_path);
             lockPath.copy(address.sun_path, lockPath.size());
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        {"a dangling link", [&] { link(LockFileName, "nowhere"); }},
        {"a link to a file outside", [&] { link(LockFileName, outsideFile); }},
        {"a link to a directory outside", [&] { link(LockFileName, outside.path()); }},
        {"a second name of a file outside",
         [&] { ASSERT_EQ(::link(outsideFile.c_str(), lockPath.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) continue;
        std::error_code ignored;
        fs::remove_all(lockPath, ignored);
        put("KORVANTE.TMP", "the first game's\r\n");
        {
            std::ofstream out(outsideFile, std::ios::binary | std::ios::trunc);
            out << "outside\r\n";
        }
        ::chmod(outsideFile.c_str(), 0644);
        c.plant();
        const std::string before = snapshot();
        const std::string outsideBefore = platform::snapshot(outside.path());

        const DirectoryLock first(files);
        EXPECT_FALSE(first.heldElsewhere()) << c.name;
        EXPECT_EQ(first.problem(), "") << c.name;
        EXPECT_EQ(platform::snapshot(outside.path()), outsideBefore) << c.name;
        if (c.refused) {
            EXPECT_TRUE(first.refusal().starts_with(LockFileName))
                << c.name << ": " << first.refusal();
            EXPECT_EQ(snapshot(), before) << c.name;
            continue;
        }
        EXPECT_EQ(first.refusal(), "") << c.name;
        EXPECT_EQ(namesIn(""), (std::vector<std::string>{LockFileName, "KORVANTE.TMP"})) << c.name;
        EXPECT_EQ(contentOf("KORVANTE.TMP"), "the first game's\r\n") << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(lockPath.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) << c.name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
        const DirectoryLock second(Files{dir_.path()});
        EXPECT_TRUE(second.heldElsewhere()) << c.name << ": a second start would run";
    }
}

// Starts at the same moment, all finding something planted in the lock file's
// place: one of them holds the directory, the others see it held, and no spare
// file stays behind.
TEST_F(FilesTest, StartsAtOneMomentHoldAPlantedLockOnce) {
    constexpr int Starts = 4;
    const std::string lockPath = at(LockFileName).string();
    for (int round = 0; round < 25; ++round) {
        std::error_code ignored;
        fs::remove_all(lockPath, ignored);
        ASSERT_EQ(::mkfifo(lockPath.c_str(), 0666), 0);
        std::vector<std::optional<DirectoryLock>> locks(Starts);
        std::latch ready(Starts);
        std::vector<std::thread> starts;
        for (int i = 0; i < Starts; ++i) {
            starts.emplace_back([&, i] {
                const Files directory{dir_.path()};
                ready.arrive_and_wait();
                locks[static_cast<size_t>(i)].emplace(directory);
            });
        }
        for (std::thread& start : starts)
            start.join();
        int holders = 0;
        for (const auto& lock : locks) {
            EXPECT_EQ(lock->problem(), "") << "round " << round;
            EXPECT_EQ(lock->refusal(), "") << "round " << round;
            holders += lock->heldElsewhere() ? 0 : 1;
        }
        EXPECT_EQ(holders, 1) << "round " << round;
        EXPECT_EQ(namesIn(""), std::vector<std::string>{LockFileName}) << "round " << round;
    }
}

TEST(MatchesPattern, FollowsDosWildcards) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"MYGAME.SAV", "*.SAV", true},
        {"mygame.sav", "*.SAV", true},
        {"MYGAME.SAV2", "*.SAV", false},
        {"MYGAME.SAV.BAK", "*.SAV", false},
        {"A.B.SAV", "*.SAV", true},
        {"SAV", "*.SAV", false},
        {".SAV", "*.SAV", true},
        {"A.SAV", "?.SAV", true},
        {"AB.SAV", "?.SAV", false},
        {"É.SAV", "?.sav", true},
        {"élan.sav", "ÉLAN.SAV", true},
        {"ELAN.SAV", "ÉLAN.SAV", false},
        {"张.SAV", "?.SAV", true},  // "?" is one character, not one byte
        {"张.SAV", "??.SAV", false},
        {"张伟.SAV", "*.sav", true},
        {"x.\xc5\xbf"
         "av",
         "*.SAV", true},              // a long s is an S upper-cased
        {"\xc3.sav", "*.SAV", true},  // a byte that begins no character
        {"\xc3\xa9.SAW", "*.SAV", false},
        {"X", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"A", "", false},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"ABC", "A**C", true},
        {"ABC", "*B*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
    }
}

}  // namespace
}  // namespace platform
