// Faults and bad input across the whole program: game files that are directories,
// read-only, missing, empty, binary, huge or a full disk at each moment the
// program touches them; a KEEP tree missing in part; odd names typed into the
// input boxes; batch files that are missing, broken or wait for a key that never
// comes. Each case ends either with the classic failure and every other file as
// it was, or with the program going on and nothing lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/scenarios/harness.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/open_file_limit.h"

namespace {

namespace fs = std::filesystem;
using platform::Key;
using platform::ScriptedTerminal;
using platform::StillRunning;
using scenarios::GameDir;
using scenarios::newGameBytes;
using scenarios::Session;

// BadCommand is looked for in the console output, since a batch line that cannot run does not end
// the program. The three after it are passed to endsWith(), which adds the module name of the
// failure line.
constexpr std::string_view BadCommand = "Bad command or file name";
constexpr std::string_view AccessError = "Path/File access error";
constexpr std::string_view PathNotFound = "Path not found";
constexpr std::string_view DiskFull = "Disk full";
// This and NoGameToSave are compared with the whole text of a box, so a change of wording in the
// program must be made here too.
constexpr std::string_view SaveErrorText =
    "Something went wrong while saving your game. Please try again.";
constexpr std::string_view NoGameToSave = "You need to have an active game in order to save.";

// ---- File contents ------------------------------------------------------------

// Bytes of every kind, NUL, ESC and 0xFF among them, the same on every run. Without
// line ends the whole file is one line.
std::string binaryBytes(bool lineEnds = true) {
    // The seed is fixed because the expected trees are built from a second call: the bytes
    // savedAs() expects must equal those that gameOf() wrote.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> anyByte(0, 255);
    // The length is given because the first byte is NUL, where a plain C string would end.
    std::string bytes("\x00\x1b[2J\xff\x1b]0;x\x07", 11);
    while (bytes.size() < 4096) {
        const char c = static_cast<char>(anyByte(random));
        // A skipped byte does not count towards the size, so the result has 4096 bytes with or
        // without line ends.
        if (!lineEnds && (c == '\r' || c == '\n')) continue;
        bytes += c;
    }
    return bytes;
}

// Binary bytes for a batch file: no letter, digit, dot, separator or "[", so no
// line of it names a command, a file or a program that could be started.
std::string binaryBatch() {
    // Starts from the same bytes as binaryBytes() and keeps their CR and LF, so the batch file
    // still falls into lines.
    std::string bytes = binaryBytes();
    for (char& c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool word = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                          (u >= 'a' && u <= 'z') || u == '.' || u == '/' || u == '\\' || u == '[';
        // The high bit moves the byte out of ASCII: 'A', 0x41, becomes 0xC1 and '/', 0x2F, becomes
        // 0xAF. The length and all the other bytes stay as they were.
        if (word) c = static_cast<char>(u | 0x80);
    }
    return bytes;
}

// 1,048,576 characters without a line end. It serves as a game, a setting, a last-save name and,
// behind ECHO, as a batch line that must reach the console whole.
const std::string MegabyteLine(1 << 20, 'x');

// A saved game of twelve lines, each closed by lineEnd, the last one too. Its second line is the
// location that expectLoaded() looks for in the main window. Another lineEnd gives the same record
// in other bytes, which savedTwins() uses to tell two files apart.
std::string parisBytes(std::string_view lineEnd = "\r\n") {
    std::string bytes;
    for (std::string_view line :
         {"Bob", "France", "2085", "3", "14", "1234", "2", "4321", "5", "80", "77", "60"}) {
        bytes += line;
        bytes += lineEnd;
    }
    return bytes;
}

// ---- The game directory before and after ----------------------------------------

// Every entry under the game directory: a file's bytes, marked when read-only; a
// directory; a symbolic link and where it points. Left-over temporary files of an
// atomic write show up here too.
using Tree = std::map<std::string, std::string>;

// makeGameB() cuts these five characters off again with substr(5), so the prefix and that number
// must change together.
std::string file(std::string_view bytes) {
    return "file:" + std::string(bytes);
}
// The other prefix makes a lost or gained write permission show up as a difference even when the
// bytes are equal.
std::string readOnlyFile(std::string_view bytes) {
    return "read-only file:" + std::string(bytes);
}
// The marks cannot be mistaken for a file's content, since the entry of a regular file starts with
// one of the two prefixes above.
const std::string Directory = "<directory>";
const std::string ReadOnlyDirectory = "<read-only directory>";
const std::string SpecialFile = "<special file>";
// The target is kept as text and not resolved. A link that was replaced by a file therefore
// differs from one that is still there, whatever the two hold.
std::string link(std::string_view target) {
    return "link to " + std::string(target);
}

// Looks at the permission bit and does not try to write, so the answer is the same for root, who
// may write anyway. fs::status follows links, which is why snapshot() sorts those out first.
bool ownerMayWrite(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// A file too large to read whole here (a sparse one) stands for its size and the
// bytes it starts with.
constexpr std::uintmax_t LargeFile = 64 << 20;

// Up to 64 MiB the bytes come back whole. Above that the result is the size and the first 4096
// bytes: "A.SAV\r\n" with its tebibyte hole starts with "<1099511627783 bytes> ", which is 2^40 +
// 7.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (fs::file_size(path) > LargeFile) {
        std::string start(4096, '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        return "<" + std::to_string(fs::file_size(path)) + " bytes> " + start;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Maps each path below root, with forward slashes, to its entry. The iterator does not go into
// linked directories, so SAVES linked to SHARED/GAMES is one entry and its files appear only under
// SHARED/GAMES.
Tree snapshot(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        // Lexically: a link must stand under its own name, not its target's.
        const std::string relative = path.lexically_relative(root).generic_string();
        // This test must come first: is_directory() and is_regular_file() follow a link and would
        // report its target in its place.
        if (entry.is_symlink()) {
            tree[relative] = link(fs::read_symlink(path).string());
        } else if (entry.is_directory()) {
            tree[relative] = ownerMayWrite(path) ? Directory : ReadOnlyDirectory;
        } else if (!entry.is_regular_file()) {
            // FIFOs and device nodes share this mark. Opening a FIFO to read it would wait for a
            // writer and hang the test.
            tree[relative] = SpecialFile;  // a FIFO is never opened here
        } else {
            tree[relative] =
                ownerMayWrite(path) ? file(bytesOf(path)) : readOnlyFile(bytesOf(path));
        }
    }
    return tree;
}

Tree snapshot(const GameDir& dir) {
    return snapshot(dir.path());
}

// A directory beside the game directory that stands for every place outside it:
// the links of the arrangements point there, and each case compares it before
// and after, for nothing outside the game directory may change.
fs::path outsideOf(const GameDir& dir) {
    // The suffix is added to the string and not with the path operator, which would put the
    // directory inside the game directory and so into its snapshot.
    return dir.path().string() + "-outside";
}

// Owns the directory for one case. It is made after the Session whose path names it and before the
// arrangement, whose links point to PLAYER.TXT in it. Copying is forbidden because each copy would
// delete the directory when it ends.
class Outside {
  public:
    explicit Outside(const GameDir& dir) : path_(outsideOf(dir)) {
        fs::create_directory(path_);
        // The stream is a temporary, so the file is closed and complete at the end of the
        // statement.
        std::ofstream(path_ / "PLAYER.TXT") << "the player's own file\r\n";
    }
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
    ~Outside() {
        // With an error code remove_all reports failure without throwing, as a destructor needs.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The leading colons reach the free function, which the member of the same name hides here.
    Tree snapshot() const { return ::snapshot(path_); }

  private:
    fs::path path_;
};

// An entry short enough to read in a failure message, control bytes escaped.
std::string shown(const std::optional<std::string>& entry) {
    // An empty optional stands for a path that one of the two compared trees does not have.
    if (!entry) return "<nothing>";
    std::string out;
    // Only 60 bytes are shown, and the full size follows: the entry of a megabyte line ends in
    // "... (1048581 bytes)", five for "file:" and 1,048,576 for the line.
    for (char c : entry->substr(0, 60)) {
        // Converted to unsigned first, because a negative char passed to snprintf would print as
        // ffffffff and not as ff. Bytes from 0x7f up are escaped as well, so accented letters show
        // as their UTF-8 bytes.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    if (entry->size() > 60) out += "... (" + std::to_string(entry->size()) + " bytes)";
    return out;
}

// Compares two trees name by name, so that one run reports each difference by itself and not two
// whole maps.
void expectTree(const Tree& actual, const Tree& expected) {
    // The names of both trees together: a file that vanished and a file that should not be there
    // are both looked at. The bool has no meaning.
    std::map<std::string, bool> names;
    for (const auto& [name, entry] : actual)
        names[name] = true;
    for (const auto& [name, entry] : expected)
        names[name] = true;
    for (const auto& [name, unused] : names) {
        const auto a = actual.find(name);
        const auto e = expected.find(name);
        const std::optional<std::string> found =
            a == actual.end() ? std::nullopt : std::optional(a->second);
        const std::optional<std::string> wanted =
            e == expected.end() ? std::nullopt : std::optional(e->second);
        EXPECT_EQ(found, wanted) << name << ": expected " << shown(wanted) << ", found "
                                 << shown(found);
    }
}

// Puts a link in place of whatever stands there. remove_all takes away an old link without
// touching its target, and create_symlink needs the name to be free. A relative target counts from
// the directory of the link, not from the game directory.
void linkTo(const GameDir& dir, std::string_view relative, const fs::path& target) {
    fs::remove_all(dir / relative);
    fs::create_directories((dir / relative).parent_path());
    fs::create_symlink(target, dir / relative);
}

// Linux lets /dev/full be opened but fails each write to it with "no space left". A program that
// wrote through the link could not succeed, so success shows that the link itself was replaced.
void linkToDevFull(const GameDir& dir, std::string_view relative) {
    linkTo(dir, relative, "/dev/full");
}

// A link to the player's own file outside the game directory.
void linkOutside(const GameDir& dir, std::string_view relative) {
    linkTo(dir, relative, outsideOf(dir) / "PLAYER.TXT");
}

// A link to a file outside that does not exist yet.
void danglingLinkOutside(const GameDir& dir, std::string_view relative) {
    // If the program wrote through this link, CREATED.TXT would come into being, and the
    // comparison of the outside directory would show it.
    linkTo(dir, relative, outsideOf(dir) / "CREATED.TXT");
}

// A file-size limit stands for a full disk (see FileSizeLimit); set by an
// arrangement, lifted at the end of the case.
using testing_support::FileSizeLimit;

// Kept at namespace scope because the limit is set inside a callback of the session and must
// outlive it.
std::optional<FileSizeLimit> diskLimit;

void fillTheDisk() {
    diskLimit.emplace(0);  // not one byte more
}

// play() lifts the limit itself after the run; this guard does so too when the function is left by
// an exception, so that the next case does not start with a full disk.
struct LiftsTheDiskLimit {
    ~LiftsTheDiskLimit() { diskLimit.reset(); }
};

// The bytes followed by a hole of a tebibyte, made with ftruncate: it costs no
// disk, and only a reader that reads up to what it needs gets past it.
void sparseFile(const GameDir& dir, std::string_view relative, std::string_view bytes) {
    dir.write(relative, bytes);
    // off_t is named in the shift because 1 << 40 does not fit an int. The hole reads as zero
    // bytes, so the file goes on long after the text that was written.
    ASSERT_EQ(
        ::truncate((dir / relative).c_str(), static_cast<off_t>(bytes.size()) + (off_t{1} << 40)),
        0);
}

// A device node in place of a file: the null device, or the full one where a
// write through it would tell.
void deviceNode(const GameDir& dir, std::string_view relative, unsigned minor = 3) {
    // Minor 3 of major 1 is the null device and 7 the full one. mknod needs the name to be free
    // and its directory to exist, and on Linux making a character device takes the CAP_MKNOD
    // privilege.
    fs::remove_all(dir / relative);
    fs::create_directories((dir / relative).parent_path());
    ASSERT_EQ(::mknod((dir / relative).c_str(), S_IFCHR | 0666, ::makedev(1, minor)), 0);
}

// Follows links and keeps the set-id and sticky bits. A file that is not there gives 0, which no
// case asks for, so a missing file fails the check of its mode.
mode_t modeOf(const GameDir& dir, std::string_view relative) {
    struct stat st {};
    if (::stat((dir / relative).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Builds a check to run after the session. The path and mode are captured by value because the
// check is called long after this function has returned. The message shows the mode in octal.
std::function<void(const Session&)> hasMode(std::string relative, mode_t mode) {
    return [relative, mode](const Session& s) {
        EXPECT_EQ(modeOf(s.dir, relative), mode) << relative << " 0" << std::oct << mode;
    };
}

// Lets the arrangement give a file its mode with the umask the test runs under.
void withMode(const GameDir& dir, std::string_view relative, mode_t mode) {
    // chmod, unlike the creation of a file, is not narrowed by the umask: 0620 arrives as 0620.
    ASSERT_EQ(::chmod((dir / relative).c_str(), mode), 0);
}

// No more open files (see OpenFileLimit); set by the keys of a case, lifted at
// its end.
using testing_support::OpenFileLimit;

// Like diskLimit, it has to outlive the callback that sets it; play() ends it after the run.
std::optional<OpenFileLimit> openFileLimit;

void runOutOfOpenFiles() {
    openFileLimit.emplace();
}

// Leaves an empty directory under the name. The old entry has to go first, for create_directories
// does not turn a file into a directory.
void replaceByDirectory(const GameDir& dir, std::string_view relative) {
    fs::remove_all(dir / relative);
    fs::create_directories(dir / relative);
}

// ---- Outcomes -------------------------------------------------------------------

struct Outcome {
    // What Session::run() returns: StillRunning when the keys are used up and the program has not
    // ended, 0 after Quit, 255 after a failure.
    int status = StillRunning;
    std::string failure;  // the first failure line
    // When this is set, play() checks the box at the end of the keys and presses Enter once more
    // to close it.
    std::string title;    // the box the keys lead to, closed with Enter; "" for none
    std::string text;
};

// The outcome of a failure, not a test of a string's ending: "Disk full" becomes status 255 with
// the line "Disk full in module FMAIN".
Outcome endsWith(std::string_view message) {
    return {255, std::string(message) + " in module FMAIN", "", ""};
}
// The defaults of Outcome: still running, no failure line and no box.
Outcome goesOn() {
    return {};
}
Outcome goesOnWithBox(std::string_view title, std::string_view text) {
    return {StillRunning, "", std::string(title), std::string(text)};
}
Outcome exitsNormally() {
    return {0, "", "", ""};
}

// Nothing that a file holds reaches the terminal as a control character.
void expectPrintableConsole(const Session& s) {
    const std::string& out = s.term.consoleOutput();
    for (size_t i = 0; i < out.size(); ++i) {
        const auto u = static_cast<unsigned char>(out[i]);
        const bool control = (u < 0x20 && u != '\n' && u != '\r' && u != '\t') || u == 0x7f;
        // The C1 controls U+0080 to U+009F are the byte pairs C2 80 to C2 9F in UTF-8. C2 85 is
        // caught, while C2 A0, a no-break space, passes. The bound on i keeps a C2 at the very end
        // from being read past.
        const bool c1 = u == 0xc2 && i + 1 < out.size() &&
                        static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(out[i + 1]) <= 0x9f;
        if (control || c1) {
            ADD_FAILURE() << "control byte 0x" << std::hex << static_cast<int>(u)
                          << " in the console output at " << std::dec << i;
            // One report per session is enough; a binary file printed raw would give hundreds.
            return;
        }
    }
}

// Compares the end of the run with the outcome and checks that the failure lines agree with it:
// exactly two after a failure, none otherwise.
void expectStatus(const Session& s, int status, const Outcome& outcome) {
    EXPECT_EQ(status, outcome.status);
    if (outcome.status == 255) {
        EXPECT_EQ(s.term.failureLines(),
                  (std::vector<std::string>{outcome.failure, "Press any key to return to system"}));
    } else {
        EXPECT_TRUE(s.term.failureLines().empty())
            << (s.term.failureLines().empty() ? "" : s.term.failureLines().front());
    }
    // Only a program that has ended must have given the terminal back; one still running goes on
    // using it.
    if (outcome.status != StillRunning) {
        EXPECT_TRUE(s.term.restored());
    }
}

// Must run from a callback of the script, while the box is open. The assertion on null returns
// before box is read.
void expectBox(const Session& s, std::string_view title, std::string_view text) {
    const platform::BoxView* box = s.probe.topBox();
    ASSERT_NE(box, nullptr) << "expected the box " << title;
    EXPECT_EQ(box->title, title);
    EXPECT_EQ(box->text, text);
}

// ---- Start-up ---------------------------------------------------------------------

struct StartCase {
    std::string name;
    // Runs before the program starts, on a directory that already holds the KEEP tree unless seed
    // is false. Null leaves the directory as it is.
    std::function<void(const GameDir&)> arrange;
    Outcome outcome;
    // Null when start-up must leave each file as it was arranged.
    std::function<void(Tree&)> changes;  // what start-up makes of the arranged files
    // A part of the output is enough; empty means that nothing is looked for.
    std::string console = "";            // printed by the intro
    // Whether the sound menu item must be checked, which shows how the setting was read; nullopt
    // leaves it unchecked by the test.
    std::optional<bool> soundChecked = std::nullopt;
    bool seed = true;
};

// Runs start-up with no keys at all, so that a batch file waiting for a key meets
// the end of input.
void playStartUp(const StartCase& c) {
    SCOPED_TRACE(c.name);
    Session s(c.seed);
    // Comes before the arrangement, whose links and files may go into this directory.
    const Outside outside(s.dir);
    if (c.arrange) c.arrange(s.dir);
    // Taken after the arrangement and then edited by changes. An entry the row does not mention
    // must come out of start-up exactly as it went in, temporaries included.
    Tree expected = snapshot(s.dir);
    if (c.changes) c.changes(expected);
    // Also taken after the arrangement, for some rows write into the outside directory themselves.
    const Tree outsideBefore = outside.snapshot();

    const int status = s.run();
    expectStatus(s, status, c.outcome);
    expectTree(snapshot(s.dir), expected);
    expectTree(outside.snapshot(), outsideBefore);
    expectPrintableConsole(s);
    if (!c.console.empty()) {
        EXPECT_NE(s.term.consoleOutput().find(c.console), std::string::npos)
            << shown(s.term.consoleOutput());
    }
    // A program that goes on must have arrived at its main window with no box in front; merely not
    // ending would not be enough.
    if (c.outcome.status == StillRunning) {
        EXPECT_TRUE(s.probe.isLoaded("Fmain"));
        EXPECT_EQ(s.probe.activeForm(), "Fmain");
        EXPECT_EQ(s.probe.topBox(), nullptr);
    }
    if (c.soundChecked) {
        EXPECT_EQ(s.probe.menuChecked("MenuGame_EnableSound"), *c.soundChecked);
    }
}

// Start-up deletes a left-over game that is a regular file, even an empty or binary one. A link, a
// directory or a device node under that name stays, so those rows do not use this.
void eraseLeftOverGame(Tree& t) {
    t.erase("KORVANTE.TMP");
}

// Start-up writes ON when the initial setting cannot be found. Assigning the entry also replaces a
// link in the expected tree, so the new setting has to be a file of its own.
void initialSettingCreated(Tree& t) {
    t["KEEP/INITIALS/SOUND.CFG"] = file("ON\r\n");
}

// What writes killed half-way leave beside the files the program writes (those
// in SAVES stay until SAVES is listed), and hidden names that only look alike.
const char* const LeftOverTemporaries[] = {
    ".KORVANTE.TMP.korvante-0a1b2c",
    ".LASTSAV.TMP.korvante-zz00ZZ",
    "KEEP/.SOUND.CFG.korvante-abcdef",
    "KEEP/INITIALS/.SOUND.CFG.korvante-123456",
};
// Names that start-up must not remove. Most miss the form of a temporary by one detail: five
// characters after the mark in place of six, no dot in front, no mark at all, or a file that the
// program does not write in that place.
const char* const LookAlikes[] = {
    ".KORVANTE.TMP.0a1b2c3d",  // the mark of an older version
    ".KORVANTE.TMP.korvante-0a1b2",
    ".KORVANTE.TMP",
    ".korvante.tmp.ffffffff",
    "KEEP/BATFILES/.STORY.BAT.korvante-0a1b2c",  // no file is written there
    "SAVES/MYGAME.SAV.korvante-0a1b2c",
    "SAVES/.MYGAME.SAV.20240115",
    "SAVES/.notes.markdown",
    "SAVES/.MYGAME.SAV.korvante-q1w2e3",  // not before SAVES is listed
};

// Puts both lists into the game directory together with entries that have the right name and the
// wrong kind or owner. Only the names in LeftOverTemporaries may be gone afterwards.
void leftOverTemporaries(const GameDir& d) {
    for (const char* name : LeftOverTemporaries)
        d.write(name, "cut short");
    for (const char* name : LookAlikes)
        d.write(name, "the player's");
    // Named alike, but a link, a directory and another user's file: never removed.
    linkOutside(d, ".LASTSAV.TMP.korvante-111111");
    fs::create_directories(d / "KEEP/.SOUND.CFG.korvante-222222");
    if (::geteuid() != 0) return;  // only root can give a file away
    d.write(".KORVANTE.TMP.korvante-333333", "another user's");
    fs::permissions(d / ".KORVANTE.TMP.korvante-333333", fs::perms::owner_read);
    // Root could delete this file whatever its mode, so if it stays, that is not for want of
    // permission.
    ASSERT_EQ(::chown((d / ".KORVANTE.TMP.korvante-333333").c_str(), 65534, 65534), 0);
}

// The player's own files through links out of the game directory, named as
// temporaries of the program: none is removed.
void temporariesThroughLinksOut(const GameDir& d) {
    // Two of the names have the older form and two the present one, which a clean-up that followed
    // the links could take for its own.
    for (const char* name : {".bash_history.20240101", ".bash_history.korvante-abcdef",
                             ".SOUND.CFG.20240101", ".SOUND.CFG.korvante-abcdef"}) {
        std::ofstream(outsideOf(d) / name) << "the player's";
    }
    // KEEP is moved and not deleted, so its files can still be compared under KEEP.REAL. The link
    // then leads to a directory without BATFILES or INITIALS, hence the bad command from the intro
    // and the "Path not found" that ends the program.
    fs::rename(d / "KEEP", d / "KEEP.REAL");
    fs::create_symlink(outsideOf(d), d / "KEEP");
    fs::create_symlink(outsideOf(d), d / "SAVES");
}

// A row may leave out its last fields and gets their defaults: no changes, no console text, no
// check of the sound. In the sound rows the last line of the file decides, so OFF then ON is on,
// whichever line ends are used, while ON followed by a hole of zero bytes is off.
TEST(FaultsStartUp, GameFilesAndKeepTreeInEveryStateStartOrEndAsTheRulesSay) {
    const StartCase cases[] = {
        {"a read-only left-over game file",
         [](const GameDir& d) {
             // Written first and marked read-only afterwards; the other order would depend on who
             // runs the test. The file must survive, as the row expects no changes.
             d.write("KORVANTE.TMP", newGameBytes());
             d.makeReadOnly("KORVANTE.TMP");
         },
         endsWith(AccessError)},
        {"an empty left-over game file", [](const GameDir& d) { d.write("KORVANTE.TMP", ""); },
         goesOn(), eraseLeftOverGame},
        {"a binary left-over game file",
         [](const GameDir& d) { d.write("KORVANTE.TMP", binaryBytes()); }, goesOn(),
         eraseLeftOverGame},
        {"the game file a link to the full disk",
         [](const GameDir& d) { linkToDevFull(d, "KORVANTE.TMP"); }, goesOn()},
        {"the last-save file a directory",
         [](const GameDir& d) { replaceByDirectory(d, "LASTSAV.TMP"); }, goesOn()},
        {"a binary last-save file", [](const GameDir& d) { d.write("LASTSAV.TMP", binaryBytes()); },
         goesOn()},
        {"a read-only last-save file",
         [](const GameDir& d) {
             d.write("LASTSAV.TMP", "A.SAV\r\n");
             d.makeReadOnly("LASTSAV.TMP");
         },
         goesOn()},
        {"the initial sound setting a directory",
         [](const GameDir& d) { replaceByDirectory(d, "KEEP/INITIALS/SOUND.CFG"); },
         endsWith(AccessError)},
        // A link in place of a file the program writes is replaced, never written
        // through.
        {"the initial sound setting missing, a link to the full disk in its place",
         [](const GameDir& d) { linkToDevFull(d, "KEEP/INITIALS/SOUND.CFG"); }, goesOn(),
         initialSettingCreated},
        {"the initial sound setting missing, a dangling link out of the game directory in its "
         "place",
         [](const GameDir& d) { danglingLinkOutside(d, "KEEP/INITIALS/SOUND.CFG"); }, goesOn(),
         initialSettingCreated},
        {"an initial sound setting that is a link to a file outside, read through it",
         [](const GameDir& d) {
             // The setting is OFF and not the usual ON, so an unchecked menu item proves that the
             // file behind the link was read.
             std::ofstream(outsideOf(d) / "PLAYER.TXT") << "OFF\r\n";
             linkOutside(d, "KEEP/INITIALS/SOUND.CFG");
         },
         goesOn(), nullptr, "", false},
        {"a read-only initial sound setting holding OFF",
         [](const GameDir& d) {
             // OFF again differs from the seeded setting. The read-only mark stops deleting and
             // replacing, not reading.
             d.write("KEEP/INITIALS/SOUND.CFG", "OFF\r\n");
             d.makeReadOnly("KEEP/INITIALS/SOUND.CFG");
         },
         goesOn(), nullptr, "", false},
        {"a sound setting with LF line ends, ON last",
         [](const GameDir& d) { d.write("KEEP/INITIALS/SOUND.CFG", "OFF\nON\n"); }, goesOn(),
         nullptr, "", true},
        {"a sound setting with CR line ends, ON last",
         [](const GameDir& d) { d.write("KEEP/INITIALS/SOUND.CFG", "OFF\rON\r"); }, goesOn(),
         nullptr, "", true},
        {"a sound setting with CR line ends, OFF last",
         [](const GameDir& d) { d.write("KEEP/INITIALS/SOUND.CFG", "ON\rOFF\r"); }, goesOn(),
         nullptr, "", false},
        {"KEEP\\INITIALS a file",
         [](const GameDir& d) {
             // With a file where a directory should be, the path to the setting leads nowhere:
             // "Path not found". The setting itself being a directory gives "Path/File access
             // error" in an earlier row.
             fs::remove_all(d / "KEEP/INITIALS");
             d.write("KEEP/INITIALS", "not a directory\r\n");
         },
         endsWith(PathNotFound)},
        {"KEEP a file",
         [](const GameDir& d) {
             // Two things go wrong in turn. The missing intro only prints the bad command and
             // start-up goes on; the setting that can be neither read nor made then ends the
             // program.
             fs::remove_all(d / "KEEP");
             d.write("KEEP", "not a directory\r\n");
         },
         endsWith(PathNotFound), nullptr, std::string(BadCommand)},
        {"no KEEP at all", nullptr, endsWith(PathNotFound), nullptr, std::string(BadCommand),
         std::nullopt, false},
        {"KEEP without BATFILES", [](const GameDir& d) { fs::remove_all(d / "KEEP/BATFILES"); },
         goesOn(), nullptr, std::string(BadCommand), true},
        {"KEEP\\BATFILES a file",
         [](const GameDir& d) {
             // Without its batch files the program still starts, unlike without INITIALS in the
             // row above.
             fs::remove_all(d / "KEEP/BATFILES");
             d.write("KEEP/BATFILES", "not a directory\r\n");
         },
         goesOn(), nullptr, std::string(BadCommand)},
        {"the intro a directory",
         [](const GameDir& d) { replaceByDirectory(d, "KEEP/BATFILES/INTRO.BAT"); }, goesOn(),
         nullptr, std::string(BadCommand)},
        {"KEEP\\SOUND.CFG a directory, which start-up never touches",
         [](const GameDir& d) { replaceByDirectory(d, "KEEP/SOUND.CFG"); }, goesOn()},
        {"SAVES a file, which start-up never touches",
         [](const GameDir& d) { d.write("SAVES", "not a directory\r\n"); }, goesOn()},
        {"left-over temporary files of killed writes", leftOverTemporaries, goesOn(),
         [](Tree& t) {
             // Only these go from the expected tree. The look-alikes, the link, the directory and
             // the other user's file remain in it and so must remain on the disk.
             for (const char* name : LeftOverTemporaries)
                 t.erase(name);
         }},
        {"a device node left in place of the game file",
         [](const GameDir& d) { deviceNode(d, "KORVANTE.TMP"); }, goesOn()},
        {"an initial sound setting of ON and a sparse tebibyte",
         [](const GameDir& d) { sparseFile(d, "KEEP/INITIALS/SOUND.CFG", "ON\r\n"); }, goesOn(),
         nullptr, "", false},
        {"temporaries through KEEP and SAVES linked out of the game directory",
         temporariesThroughLinksOut, endsWith(PathNotFound), nullptr, std::string(BadCommand)},
    };
    for (const StartCase& c : cases)
        playStartUp(c);
}

TEST(FaultsBatchFiles, AnIntroOfAnyContentLetsStartUpGoOn) {
    // Turns the bytes of a batch file into an arrangement. They are captured by value, since the
    // arrangement runs after the argument is gone.
    auto intro = [](std::string bytes) {
        return [bytes](const GameDir& d) { d.write("KEEP/BATFILES/INTRO.BAT", bytes); };
    };
    // The NUL row gives its length, 19: eleven bytes for "@ECHO OFF" with its line end and eight
    // for the second line. Output is expected with LF whichever line ends the batch file has.
    const StartCase cases[] = {
        {"empty", intro(""), goesOn()},
        {"binary", intro(binaryBatch()), goesOn()},
        {"an unknown command", intro("@ECHO OFF\r\nFROBNICATE --now\r\n"), goesOn(), nullptr,
         std::string(BadCommand)},
        {"a program name with NUL in it", intro(std::string("@ECHO OFF\r\ntrue\0x\r\n", 19)),
         goesOn(), nullptr, std::string(BadCommand)},
        {"calling itself for ever", intro("@ECHO OFF\r\nCALL KEEP\\BATFILES\\INTRO.BAT\r\n"),
         goesOn(), nullptr, "nested too deeply"},
        {"copying a file that is not there",
         intro("@ECHO OFF\r\nCOPY NOWHERE.TMP KORVANTE.TMP\r\n"), goesOn(), nullptr,
         "File not found - NOWHERE.TMP"},
        {"LF line ends", intro("@ECHO OFF\nECHO first\nECHO second\n"), goesOn(), nullptr,
         "first\nsecond\n"},
        {"CR line ends", intro("@ECHO OFF\rECHO first\rECHO second\r"), goesOn(), nullptr,
         "first\nsecond\n"},
        {"a line of a megabyte", intro("@ECHO OFF\r\nECHO " + MegabyteLine + "\r\n"), goesOn(),
         nullptr, MegabyteLine},
        {"a PAUSE at the end of input", intro("@ECHO OFF\r\nPAUSE\r\nECHO after the pause\r\n"),
         goesOn(), nullptr, "after the pause"},
        {"read-only",
         [](const GameDir& d) {
             // The intro is only read, so the mark must not keep it from running.
             d.write("KEEP/BATFILES/INTRO.BAT", "@ECHO OFF\r\nECHO read-only intro\r\n");
             d.makeReadOnly("KEEP/BATFILES/INTRO.BAT");
         },
         goesOn(), nullptr, "read-only intro"},
    };
    for (const StartCase& c : cases)
        playStartUp(c);
}

// ---- After start-up ----------------------------------------------------------------

struct Case {
    std::string name;
    // Runs during the session, after start-up, so start-up cannot clean away or trip over what it
    // puts there. Null for nothing to arrange.
    std::function<void(Session&)> arrange;  // once the main window is up
    // Only queues keys; they are played when play() calls run().
    std::function<void(Session&)> keys;
    Outcome outcome;
    std::function<void(Tree&)> changes;  // what the keys make of the arranged files
    std::string console = "";            // printed after the arrangement
    // Called after the run with the session still alive, for what the fields above cannot say:
    // file modes, captions and lists.
    std::function<void(const Session&)> check = nullptr;
};

// Plays one case in a session of its own. Everything before s.run() builds the script, an
// arranging callback first and then the keys; the comparisons follow once the script has been
// played.
void play(const Case& c) {
    SCOPED_TRACE(c.name);
    Session s;
    const Outside outside(s.dir);
    const LiftsTheDiskLimit lifts;
    // Declared out here because the callback below fills them during the run and the comparisons
    // need them afterwards.
    Tree expected;
    Tree outsideBefore;
    size_t consoleBefore = 0;
    // The order in here matters: arrange, take the snapshot, then edit it. The snapshot therefore
    // holds what the program meets, and changes adds what the keys may do to it.
    s.term.then([&] {
        if (c.arrange) c.arrange(s);
        expected = snapshot(s.dir);
        if (c.changes) c.changes(expected);
        outsideBefore = outside.snapshot();
        // Output so far belongs to start-up. Without this mark a message printed by the intro
        // could satisfy a case that expects it from the story.
        consoleBefore = s.term.consoleOutput().size();
    });
    c.keys(s);
    if (!c.outcome.title.empty()) {
        // The box can only be seen while it is open, so it is checked inside the script; Enter
        // then closes it, and the check after the run expects no box on top.
        s.term.then([&] { expectBox(s, c.outcome.title, c.outcome.text); }).key(Key::Enter);
    }

    const int status = s.run();
    // Both limits must go before the snapshots below, which open files themselves.
    diskLimit.reset();
    openFileLimit.reset();
    expectStatus(s, status, c.outcome);
    if (status == StillRunning) {
        EXPECT_EQ(s.probe.topBox(), nullptr);
    }
    expectTree(snapshot(s.dir), expected);
    expectTree(outside.snapshot(), outsideBefore);
    expectPrintableConsole(s);
    if (!c.console.empty()) {
        // The search starts at the mark, so only output after the arrangement counts.
        EXPECT_NE(s.term.consoleOutput().find(c.console, consoleBefore), std::string::npos)
            << shown(s.term.consoleOutput().substr(consoleBefore));
    }
    if (c.check) c.check(s);
}

// ---- Keys ---------------------------------------------------------------------

// Game > New... with the offered street name, when no game is active.
void newGame(Session& s) {
    s.term.alt('g').type("n").key(Key::Enter);
}
// Game > New... over a running game: Yes, then the offered name.
void newGameOverAGame(Session& s) {
    s.term.alt('g').type("n").type("y").key(Key::Enter);
}
void chooseSave(Session& s) {
    // Stops at the name prompt, for the callers that go on to answer it in their own way, or at
    // the box that says there is no game.
    s.term.alt('g').type("s");
}
std::function<void(Session&)> saveAs(std::string name) {
    // The typed text takes the place of the offered name, so a LASTSAV.TMP that names another file
    // does not matter here. The cases type lower case and expect upper case on the disk.
    return [name](Session& s) { s.term.alt('g').type("s").type(name).key(Key::Enter); };
}
void saveUnderTheOfferedName(Session& s) {
    // Takes the offered name, which is the last line of LASTSAV.TMP, or MYGAME.SAV when there is
    // no such file. This is how the contents of LASTSAV.TMP come to be tested as a name.
    s.term.alt('g').type("s").key(Key::Enter);
}
void toggleSound(Session& s) {
    // The seeded setting is ON, so one toggle must write OFF.
    s.term.alt('g').type("e");
}
void quit(Session& s) {
    s.term.alt('g').type("q").type("y");
}
void openLoadDialogAndSelectTheFirstFile(Session& s) {
    // The list opens with nothing chosen, so one Down selects the first entry and two select the
    // second.
    s.term.alt('g').type("l").key(Key::Down);
}
void loadTheFirstFile(Session& s) {
    openLoadDialogAndSelectTheFirstFile(s);
    // Alt+L presses the button and "y" answers the question that follows.
    s.term.alt('l').type("y");
}
void deleteTheFirstFile(Session& s) {
    openLoadDialogAndSelectTheFirstFile(s);
    s.term.alt('d').type("y");
}

// ---- Arrangements -------------------------------------------------------------

std::function<void(Session&)> gameOf(std::string bytes) {
    // Writes the game file directly, so that it can hold anything. The program takes a regular
    // file under this name for an active game, even an empty one.
    return [bytes](Session& s) { s.dir.write("KORVANTE.TMP", bytes); };
}
void aNewGame(Session& s) {
    s.dir.write("KORVANTE.TMP", newGameBytes());
}
std::function<void(Session&)> aNewGameAnd(std::function<void(const GameDir&)> more) {
    // The game is written first, so that more can change its mode, mark it read-only or put
    // something else beside it.
    return [more](Session& s) {
        aNewGame(s);
        more(s.dir);
    };
}

// What a successful save of the active game under a name leaves behind.
std::function<void(Tree&)> savedAs(std::string name, std::string bytes = newGameBytes()) {
    return [name, bytes](Tree& t) {
        // SAVES is added only when it is missing; an arranged directory keeps the mark it has in
        // the snapshot.
        if (!t.contains("SAVES")) t["SAVES"] = Directory;
        t["SAVES/" + name] = file(bytes);
        // A save also rewrites the last-save file, which then holds the bare name and a line end.
        t["LASTSAV.TMP"] = file(name + "\r\n");
    };
}

void aNewGameWritten(Tree& t) {
    // The assignment replaces whatever the arrangement put there. A link that the program wrote
    // through would still stand as a link and fail the comparison.
    t["KORVANTE.TMP"] = file(newGameBytes());
}

// ---- New game ----------------------------------------------------------------

TEST(FaultsNewGame, GameAndLastSaveFilesInEveryStateEndOrGoOnAsTheRulesSay) {
    // Rows that end in a failure name no changes: a New that cannot finish must leave the
    // directory as it was, without a half-written game or a temporary file.
    const Case cases[] = {
        {"the game file a link to the full disk",
         [](Session& s) { linkToDevFull(s.dir, "KORVANTE.TMP"); }, newGame, goesOn(),
         aNewGameWritten},
        {"the game file a link to a file outside, a game running",
         [](Session& s) {
             // The outside file gets a real game, so a game is running through the link and New
             // has to ask first. The file must still hold that game afterwards.
             std::ofstream(outsideOf(s.dir) / "PLAYER.TXT") << parisBytes();
             linkOutside(s.dir, "KORVANTE.TMP");
         },
         newGameOverAGame, goesOn(), aNewGameWritten},
        {"the game file a dangling link out of the game directory",
         [](Session& s) { danglingLinkOutside(s.dir, "KORVANTE.TMP"); }, newGame, goesOn(),
         aNewGameWritten},
        {"a full disk", [](Session&) { fillTheDisk(); }, newGame, endsWith(DiskFull)},
        {"the game file a device node", [](Session& s) { deviceNode(s.dir, "KORVANTE.TMP", 7); },
         newGame, endsWith(AccessError)},
        {"no more open files", nullptr,
         [](Session& s) {
             // Set among the keys and not in the arrangement, because play() takes its snapshot
             // right after arranging and needs to open files for that.
             s.term.then(runOutOfOpenFiles);
             newGame(s);
         },
         endsWith("Too many files")},
        {"a private game replaced, which keeps its mode",
         [](Session& s) {
             // The mode is narrower than a new file usually gets. Replacing the file by a fresh
             // one must carry it over, or the game would become readable to others.
             aNewGame(s);
             withMode(s.dir, "KORVANTE.TMP", 0600);
         },
         newGameOverAGame, goesOn(), aNewGameWritten, "", hasMode("KORVANTE.TMP", 0600)},
        {"a read-only last-save file, which New must delete",
         [](Session& s) {
             // No game file may appear either, so New has to meet the file it cannot delete before
             // it writes the game.
             s.dir.write("LASTSAV.TMP", "A.SAV\r\n");
             s.dir.makeReadOnly("LASTSAV.TMP");
         },
         newGame, endsWith(AccessError)},
        {"the last-save file a directory, which is no last-save file",
         [](Session& s) { replaceByDirectory(s.dir, "LASTSAV.TMP"); }, newGame, goesOn(),
         aNewGameWritten},
        {"the last-save file a link to the full disk",
         [](Session& s) { linkToDevFull(s.dir, "LASTSAV.TMP"); }, newGame, goesOn(),
         aNewGameWritten},
        {"a binary last-save file", [](Session& s) { s.dir.write("LASTSAV.TMP", binaryBytes()); },
         newGame, goesOn(),
         [](Tree& t) {
             // Being unreadable as text does not save the file: New deletes a regular last-save
             // file whatever it holds.
             t.erase("LASTSAV.TMP");
             aNewGameWritten(t);
         }},
        {"a binary game running", gameOf(binaryBytes()), newGameOverAGame, goesOn(),
         aNewGameWritten},
        {"a game of a megabyte line running", gameOf(MegabyteLine), newGameOverAGame, goesOn(),
         aNewGameWritten},
        {"BATFILES without STORY.BAT",
         [](Session& s) { fs::remove(s.dir / "KEEP/BATFILES/STORY.BAT"); }, newGame, goesOn(),
         aNewGameWritten, std::string(BadCommand)},
        {"no BATFILES any more", [](Session& s) { fs::remove_all(s.dir / "KEEP/BATFILES"); },
         newGame, goesOn(), aNewGameWritten, std::string(BadCommand)},
        {"no KEEP any more", [](Session& s) { fs::remove_all(s.dir / "KEEP"); }, newGame, goesOn(),
         aNewGameWritten, std::string(BadCommand)},
    };
    for (const Case& c : cases)
        play(c);
}

// ---- Save -------------------------------------------------------------------------

TEST(FaultsSave, GameLastSaveAndSavesInEveryStateEndOrGoOnAsTheRulesSay) {
    // Permission bits do not bind root, so the row with the read-only SAVES directory has two
    // right answers.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"the game file a directory", [](Session& s) { replaceByDirectory(s.dir, "KORVANTE.TMP"); },
         chooseSave, goesOnWithBox("No active game", NoGameToSave)},
        {"the game file a link to the full disk",
         [](Session& s) { linkToDevFull(s.dir, "KORVANTE.TMP"); }, chooseSave,
         goesOnWithBox("No active game", NoGameToSave)},
        {"a binary game", gameOf(binaryBytes()), saveAs("bin.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\BIN.SAV"),
         savedAs("BIN.SAV", binaryBytes())},
        {"a game of a megabyte line", gameOf(MegabyteLine), saveAs("huge.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\HUGE.SAV"),
         savedAs("HUGE.SAV", MegabyteLine)},
        {"an empty game file", gameOf(""), saveAs("empty.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\EMPTY.SAV"),
         savedAs("EMPTY.SAV", "")},
        {"a game with LF line ends", gameOf(parisBytes("\n")), saveAs("lf.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\LF.SAV"),
         savedAs("LF.SAV", parisBytes("\n"))},
        {"a game with CR line ends", gameOf(parisBytes("\r")), saveAs("cr.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\CR.SAV"),
         savedAs("CR.SAV", parisBytes("\r"))},
        // The copy is the player's own file: it does not inherit the read-only mark.
        {"a read-only game file",
         aNewGameAnd([](const GameDir& d) { d.makeReadOnly("KORVANTE.TMP"); }), saveAs("ro.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\RO.SAV"), savedAs("RO.SAV")},
        {"the saved game a link to the full disk", aNewGameAnd([](const GameDir& d) {
             // The link would swallow the game if it were written through. LASTSAV.TMP starts with
             // another name so that the one expected afterwards must have been written by this
             // save.
             linkToDevFull(d, "SAVES/MYGAME.SAV");
             d.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
         }),
         saveAs("mygame.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\MYGAME.SAV"),
         savedAs("MYGAME.SAV")},
        // Saved over a link to the story, a crafted game would reach a command.
        {"the saved game a link to the story batch file", aNewGameAnd([](const GameDir& d) {
             // The target counts from SAVES, so this is the real story file. It stays in the
             // expected tree with its old bytes, while the link becomes a file.
             linkTo(d, "SAVES/MYGAME.SAV", "../KEEP/BATFILES/STORY.BAT");
         }),
         saveAs("mygame.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\MYGAME.SAV"),
         savedAs("MYGAME.SAV")},
        {"the saved game a link to a file outside",
         aNewGameAnd([](const GameDir& d) { linkOutside(d, "SAVES/MYGAME.SAV"); }),
         saveAs("mygame.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\MYGAME.SAV"),
         savedAs("MYGAME.SAV")},
        {"the saved game a dangling link out of the game directory",
         aNewGameAnd([](const GameDir& d) { danglingLinkOutside(d, "SAVES/MYGAME.SAV"); }),
         saveAs("mygame.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\MYGAME.SAV"),
         savedAs("MYGAME.SAV")},
        // A link along the path is the player's choice of where saves go.
        {"SAVES a link to a directory", aNewGameAnd([](const GameDir& d) {
             fs::create_directories(d / "SHARED/GAMES");
             linkTo(d, "SAVES", "SHARED/GAMES");
         }),
         saveAs("x.sav"), goesOnWithBox("Game was saved", "You game was saved as SAVES\\X.SAV"),
         [](Tree& t) {
             // The new file is expected under the real directory, since the snapshot does not look
             // through the link. savedAs() would expect it under SAVES and cannot be used here.
             t["SHARED/GAMES/X.SAV"] = file(newGameBytes());
             t["LASTSAV.TMP"] = file("X.SAV\r\n");
         }},
        {"a full disk", aNewGameAnd([](const GameDir& d) {
             d.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
             fs::create_directory(d / "SAVES");
             // Comes last: the two steps before it still have to write.
             fillTheDisk();
         }),
         saveAs("x.sav"), goesOnWithBox("Save Error", SaveErrorText), nullptr,
         "There is not enough space on the disk."},
        {"the saved game a device node",
         aNewGameAnd([](const GameDir& d) { deviceNode(d, "SAVES/MYGAME.SAV", 7); }),
         saveAs("mygame.sav"), goesOnWithBox("Save Error", SaveErrorText), nullptr,
         "Access denied"},
        {"a private game saved",
         aNewGameAnd([](const GameDir& d) { withMode(d, "KORVANTE.TMP", 0600); }), saveAs("p.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\P.SAV"), savedAs("P.SAV"),
         "", hasMode("SAVES/P.SAV", 0600)},
        {"a game saved for the first time", aNewGame, saveAs("n.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\N.SAV"), savedAs("N.SAV"),
         "",
         [](const Session& s) {
             // Both new files take the mode of the game file. It is read from the disk and not
             // written as a number, because the umask of the test run decides it.
             hasMode("SAVES/N.SAV", modeOf(s.dir, "KORVANTE.TMP"))(s);
             hasMode("LASTSAV.TMP", modeOf(s.dir, "KORVANTE.TMP"))(s);
         }},
        {"a saved game and a last-save file replaced, which keep their narrower modes",
         aNewGameAnd([](const GameDir& d) {
             // Each file is written before it gets its mode. The modes 0640 and 0620 differ from
             // each other and from the usual one, so a mode taken from the wrong file would show.
             d.write("SAVES/MYGAME.SAV", parisBytes());
             withMode(d, "SAVES/MYGAME.SAV", 0640);
             d.write("LASTSAV.TMP", "MYGAME.SAV\r\n");
             withMode(d, "LASTSAV.TMP", 0620);
         }),
         saveUnderTheOfferedName,
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\MYGAME.SAV"),
         savedAs("MYGAME.SAV"), "",
         [](const Session& s) {
             hasMode("SAVES/MYGAME.SAV", 0640)(s);
             hasMode("LASTSAV.TMP", 0620)(s);
         }},
        {"a last-save file holding a quote left open",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", "\"x.sav\r\n"); }),
         saveUnderTheOfferedName,
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\X.SAV"), savedAs("X.SAV")},
        {"a last-save name holding a C0 control",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", "A\x01B.SAV\r\n"); }),
         saveUnderTheOfferedName, goesOnWithBox("Save Error", SaveErrorText)},
        {"a last-save name holding a C1 control", aNewGameAnd([](const GameDir& d) {
             // The literal is in two pieces because B is a hex digit: in one piece, \x85 and the B
             // would be read as a single escape. The bytes C2 85 are the control character U+0085
             // in UTF-8.
             d.write("LASTSAV.TMP",
                     "A\xc2\x85"
                     "B.SAV\r\n");
         }),
         saveUnderTheOfferedName, goesOnWithBox("Save Error", SaveErrorText)},
        {"a last-save file of a name and a sparse tebibyte",
         aNewGameAnd([](const GameDir& d) { sparseFile(d, "LASTSAV.TMP", "A.SAV\r\n"); }),
         saveAs("over.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\OVER.SAV"),
         savedAs("OVER.SAV")},
        {"a last-save file of a megabyte line, its name accepted",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", MegabyteLine); }),
         saveUnderTheOfferedName, goesOnWithBox("Save Error", SaveErrorText)},
        {"a last-save file of a megabyte line, typed over",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", MegabyteLine); }),
         saveAs("over.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\OVER.SAV"),
         savedAs("OVER.SAV")},
        {"a last-save file with CR line ends",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", "A.SAV\rB.SAV\r"); }),
         saveUnderTheOfferedName,
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\B.SAV"), savedAs("B.SAV")},
        {"a last-save file with LF line ends",
         aNewGameAnd([](const GameDir& d) { d.write("LASTSAV.TMP", "A.SAV\nB.SAV\n"); }),
         saveUnderTheOfferedName,
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\B.SAV"), savedAs("B.SAV")},
        {"the last-save file a directory",
         aNewGameAnd([](const GameDir& d) { replaceByDirectory(d, "LASTSAV.TMP"); }),
         saveAs("x.sav"), endsWith(AccessError),
         [](Tree& t) {
             // The game is copied before the last-save file is written. The program ends at the
             // second step, and the save made by the first stays.
             t["SAVES"] = Directory;
             t["SAVES/X.SAV"] = file(newGameBytes());
         }},
        {"the last-save file a link to the full disk",
         aNewGameAnd([](const GameDir& d) { linkToDevFull(d, "LASTSAV.TMP"); }), saveAs("x.sav"),
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\X.SAV"), savedAs("X.SAV")},
        // Read through the link, the name is offered; the write replaces the link.
        {"the last-save file a link to a file outside", aNewGameAnd([](const GameDir& d) {
             // The name in the outside file becomes the offered one. That file must keep its line
             // afterwards, while LASTSAV.TMP turns into a file of its own.
             std::ofstream(outsideOf(d) / "PLAYER.TXT") << "OUT.SAV\r\n";
             linkOutside(d, "LASTSAV.TMP");
         }),
         saveUnderTheOfferedName,
         goesOnWithBox("Game was saved", "You game was saved as SAVES\\OUT.SAV"),
         savedAs("OUT.SAV")},
        // Only files carry the read-only mark; whether a directory without the
        // write bit takes a new file is the system's affair, and root may write.
        {"SAVES a read-only directory", aNewGameAnd([](const GameDir& d) {
             fs::create_directory(d / "SAVES");
             d.makeReadOnly("SAVES");
         }),
         saveAs("x.sav"),
         root ? goesOnWithBox("Game was saved", "You game was saved as SAVES\\X.SAV")
              : goesOnWithBox("Save Error", SaveErrorText),
         [root](Tree& t) {
             // Without root the save is refused and the tree stays as arranged.
             if (!root) return;
             t["SAVES/X.SAV"] = file(newGameBytes());
             t["LASTSAV.TMP"] = file("X.SAV\r\n");
         }},
    };
    for (const Case& c : cases)
        play(c);
}

// ---- The sound toggle --------------------------------------------------------------

TEST(FaultsSoundToggle, TheSettingFileInEveryStateEndsOrIsReplacedWhole) {
    // The outcomes differ only where the file cannot be replaced: on a full disk, by a directory,
    // or with no KEEP to put it in. What an ordinary file held before does not matter, and the
    // result is always the whole new setting.
    const Case cases[] = {
        {"KEEP\\SOUND.CFG a link to the full disk",
         [](Session& s) { linkToDevFull(s.dir, "KEEP/SOUND.CFG"); }, toggleSound, goesOn(),
         [](Tree& t) { t["KEEP/SOUND.CFG"] = file("OFF\r\n"); }},
        {"KEEP\\SOUND.CFG a link to a file outside",
         [](Session& s) { linkOutside(s.dir, "KEEP/SOUND.CFG"); }, toggleSound, goesOn(),
         [](Tree& t) { t["KEEP/SOUND.CFG"] = file("OFF\r\n"); }},
        {"KEEP a link to a directory",
         [](Session& s) {
             // Only the last part of the path may not be a link. Through a linked KEEP the setting
             // goes to KEEP.REAL, and the link itself stays.
             fs::rename(s.dir / "KEEP", s.dir / "KEEP.REAL");
             linkTo(s.dir, "KEEP", "KEEP.REAL");
         },
         toggleSound, goesOn(), [](Tree& t) { t["KEEP.REAL/SOUND.CFG"] = file("OFF\r\n"); }},
        {"a full disk", [](Session&) { fillTheDisk(); }, toggleSound, endsWith(DiskFull)},
        {"KEEP\\SOUND.CFG a directory",
         [](Session& s) { replaceByDirectory(s.dir, "KEEP/SOUND.CFG"); }, toggleSound,
         endsWith(AccessError)},
        {"KEEP gone since start-up", [](Session& s) { fs::remove_all(s.dir / "KEEP"); },
         toggleSound, endsWith(PathNotFound)},
        {"a binary KEEP\\SOUND.CFG",
         [](Session& s) { s.dir.write("KEEP/SOUND.CFG", binaryBytes()); }, toggleSound, goesOn(),
         [](Tree& t) { t["KEEP/SOUND.CFG"] = file("OFF\r\n"); }},
        {"a KEEP\\SOUND.CFG of a megabyte line",
         [](Session& s) { s.dir.write("KEEP/SOUND.CFG", MegabyteLine); }, toggleSound, goesOn(),
         [](Tree& t) { t["KEEP/SOUND.CFG"] = file("OFF\r\n"); }},
        {"a read-only initial setting, which the toggle never writes",
         [](Session& s) { s.dir.makeReadOnly("KEEP/INITIALS/SOUND.CFG"); }, toggleSound, goesOn(),
         [](Tree& t) { t["KEEP/SOUND.CFG"] = file("OFF\r\n"); }},
    };
    for (const Case& c : cases)
        play(c);
}

// ---- Quit -----------------------------------------------------------------------

TEST(FaultsQuit, GameFilesThatCannotBeDeletedEndTheProgramOthersStay) {
    const Case cases[] = {
        {"a read-only game file", aNewGameAnd([](const GameDir& d) {
             // Quit deletes the game file first. When that fails, the last-save file has not been
             // touched, so both are expected to stay.
             d.write("LASTSAV.TMP", "A.SAV\r\n");
             d.makeReadOnly("KORVANTE.TMP");
         }),
         quit, endsWith(AccessError)},
        {"a read-only last-save file", aNewGameAnd([](const GameDir& d) {
             // Here the first deletion succeeded before the second failed, so only the last-save
             // file is left. Together with the row above this fixes the order of the two.
             d.write("LASTSAV.TMP", "A.SAV\r\n");
             d.makeReadOnly("LASTSAV.TMP");
         }),
         quit, endsWith(AccessError), [](Tree& t) { t.erase("KORVANTE.TMP"); }},
        {"the game file a link to the full disk",
         [](Session& s) {
             // A link is not a game file of the program's own: Quit passes over it, deletes the
             // last-save file and ends normally.
             linkToDevFull(s.dir, "KORVANTE.TMP");
             s.dir.write("LASTSAV.TMP", "A.SAV\r\n");
         },
         quit, exitsNormally(), [](Tree& t) { t.erase("LASTSAV.TMP"); }},
        {"the last-save file a directory",
         aNewGameAnd([](const GameDir& d) { replaceByDirectory(d, "LASTSAV.TMP"); }), quit,
         exitsNormally(), [](Tree& t) { t.erase("KORVANTE.TMP"); }},
        {"a binary game and a last-save file of a megabyte line",
         [](Session& s) {
             // Neither file has to make sense as text to be deleted.
             s.dir.write("KORVANTE.TMP", binaryBytes());
             s.dir.write("LASTSAV.TMP", MegabyteLine);
         },
         quit, exitsNormally(),
         [](Tree& t) {
             t.erase("KORVANTE.TMP");
             t.erase("LASTSAV.TMP");
         }},
    };
    for (const Case& c : cases)
        play(c);
}

// ---- The load dialog ---------------------------------------------------------------

const std::string LoadErrorText = "An error occurred while processing GAME.SAV";

std::function<void(Session&)> savedGame(std::string bytes) {
    return [bytes](Session& s) {
        aNewGame(s);
        s.dir.write("SAVES/GAME.SAV", bytes);
    };
}

// Selects the first file, lets something happen to the files, then presses the
// button and answers Yes.
std::function<void(Session&)> afterListing(std::function<void(const GameDir&)> happen,
                                           char button) {
    return [happen, button](Session& s) {
        openLoadDialogAndSelectTheFirstFile(s);
        // The dialog has read the directory by now and still shows the file, so the button acts on
        // a list that is out of date. The callback goes between the selection and the button for
        // that reason.
        s.term.then([&s, happen] { happen(s.dir); }).alt(button).type("y");
    };
}

// A.SAV and a.sav, two saved games whose names differ in case only; a game runs.
void savedTwins(Session& s) {
    aNewGame(s);
    // The two need a file system that tells upper from lower case. The list shows A.SAV first, so
    // a.sav takes two presses of Down. Different line ends keep their bytes apart too.
    s.dir.write("SAVES/A.SAV", parisBytes());
    s.dir.write("SAVES/a.sav", parisBytes("\n"));
}

void loadedParis(Tree& t) {
    // The loaded game must be byte for byte the saved one, in place of any game, link or nothing
    // that was there before.
    t["KORVANTE.TMP"] = file(parisBytes());
}

// A load that worked closes the dialog, and the main window shows the location from the second
// line of the record.
void expectLoaded(const Session& s) {
    EXPECT_FALSE(s.probe.isLoaded("Fload"));
    EXPECT_EQ(s.probe.caption("Fmain", "Label_Location"), "Location: France");
}

// The label is empty although a game file may exist, because the arrangement wrote that file
// behind the program's back; only a load would have filled it in.
void expectDialogOpenAndMainWindowAsItWas(const Session& s) {
    EXPECT_TRUE(s.probe.isLoaded("Fload"));
    EXPECT_EQ(s.probe.caption("Fmain", "Label_Location"), "Location:");
}

TEST(FaultsLoadDialog, SavedGamesAndTheGameFileInEveryStateGiveTheirBoxOrLoad) {
    const Case cases[] = {
        {"a binary saved game without line ends", savedGame(binaryBytes(false)), loadTheFirstFile,
         goesOnWithBox("Load error", LoadErrorText), nullptr, "",
         expectDialogOpenAndMainWindowAsItWas},
        {"a saved game of a megabyte line", savedGame(MegabyteLine), loadTheFirstFile,
         goesOnWithBox("Load error", LoadErrorText), nullptr, "",
         expectDialogOpenAndMainWindowAsItWas},
        // Not read before the first frame, SAVES loses its left-overs as it is listed.
        {"left-over temporaries in SAVES",
         [](Session& s) {
             s.dir.write("SAVES/GAME.SAV", parisBytes());
             // This one has the mark and six characters after it, so opening the dialog removes
             // it. The next has another ending and stays, though the list shows neither.
             s.dir.write("SAVES/.GAME.SAV.korvante-abcdef", "cut short");
             s.dir.write("SAVES/.GAME.SAV.20240115", "the player's");
             if (::geteuid() != 0) return;  // only root can give a file away
             s.dir.write("SAVES/.THEIRS.SAV.korvante-abcdef", "another user's");
             ASSERT_EQ(::chown((s.dir / "SAVES/.THEIRS.SAV.korvante-abcdef").c_str(), 65534, 65534),
                       0);
         },
         [](Session& s) { s.term.alt('g').type("l"); }, goesOn(),
         [](Tree& t) { t.erase("SAVES/.GAME.SAV.korvante-abcdef"); }, "",
         [](const Session& s) {
             // Hidden files stay out of the list even when they are not removed, such as the one
             // with another owner.
             EXPECT_EQ(s.probe.listItems("Fload", "File_Saves"),
                       std::vector<std::string>{"GAME.SAV"});
         }},
        {"a saved game of a record and a sparse tebibyte",
         [](Session& s) {
             // The record at the start is valid, but the file goes on after it, so the load is
             // refused. It must also come to that answer without reading a tebibyte.
             aNewGame(s);
             sparseFile(s.dir, "SAVES/GAME.SAV", parisBytes());
         },
         loadTheFirstFile, goesOnWithBox("Load error", LoadErrorText), nullptr, "",
         expectDialogOpenAndMainWindowAsItWas},
        // Its copy is as private as the key itself.
        {"a saved game that is a link to a private file outside",
         [](Session& s) {
             aNewGame(s);
             // The record replaces the text of PLAYER.TXT, and the mode then shuts everyone but
             // the owner out.
             std::ofstream(outsideOf(s.dir) / "PLAYER.TXT") << parisBytes();
             ::chmod((outsideOf(s.dir) / "PLAYER.TXT").c_str(), 0600);
             linkOutside(s.dir, "SAVES/GAME.SAV");
         },
         loadTheFirstFile, goesOn(), loadedParis, "",
         [](const Session& s) {
             expectLoaded(s);
             // The mode must come from the file behind the link. A copy with the usual mode would
             // let other users read what the owner had closed to them.
             hasMode("KORVANTE.TMP", 0600)(s);
         }},
        // The loaded game is the player's own file: Quit and New can replace it.
        {"a read-only saved game",
         [](Session& s) {
             // savedGame() returns an arrangement, which is called at once; the read-only mark
             // then goes on the file it wrote.
             savedGame(parisBytes())(s);
             s.dir.makeReadOnly("SAVES/GAME.SAV");
         },
         loadTheFirstFile, goesOn(), loadedParis, "", expectLoaded},
        {"a saved game that is a link to a record outside SAVES",
         [](Session& s) {
             aNewGame(s);
             // The link leaves SAVES but stays in the game directory. Loading reads through it and
             // copies the record, and both the link and PARIS.REC must be unchanged.
             s.dir.write("PARIS.REC", parisBytes());
             fs::create_directory(s.dir / "SAVES");
             fs::create_symlink("../PARIS.REC", s.dir / "SAVES/GAME.SAV");
         },
         loadTheFirstFile, goesOn(), loadedParis, "", expectLoaded},
        {"the game file a link to the full disk",
         [](Session& s) {
             linkToDevFull(s.dir, "KORVANTE.TMP");
             s.dir.write("SAVES/GAME.SAV", parisBytes());
         },
         loadTheFirstFile, goesOn(), loadedParis, "", expectLoaded},
        {"the game file a link to a file outside",
         [](Session& s) {
             // PLAYER.TXT must keep its text: the load puts a file in place of the link and does
             // not copy into its target.
             linkOutside(s.dir, "KORVANTE.TMP");
             s.dir.write("SAVES/GAME.SAV", parisBytes());
         },
         loadTheFirstFile, goesOn(), loadedParis, "", expectLoaded},
        // A copy to a directory would go inside it, here out of the game directory.
        {"the game file a link to a directory outside",
         [](Session& s) {
             // No changes are expected, and the outside directory is compared as well, so a copy
             // that landed in it would be found.
             linkTo(s.dir, "KORVANTE.TMP", outsideOf(s.dir));
             s.dir.write("SAVES/GAME.SAV", parisBytes());
         },
         loadTheFirstFile, goesOnWithBox("Load error", LoadErrorText), nullptr, "",
         expectDialogOpenAndMainWindowAsItWas},
        {"the game file a directory",
         [](Session& s) {
             replaceByDirectory(s.dir, "KORVANTE.TMP");
             s.dir.write("SAVES/GAME.SAV", parisBytes());
         },
         loadTheFirstFile, goesOnWithBox("Load error", LoadErrorText), nullptr, "",
         expectDialogOpenAndMainWindowAsItWas},
        // A link along the path is the player's choice of where saves go.
        {"SAVES a link to a directory",
         [](Session& s) {
             s.dir.write("SHARED/GAMES/GAME.SAV", parisBytes());
             linkTo(s.dir, "SAVES", "SHARED/GAMES");
         },
         loadTheFirstFile, goesOn(), loadedParis, "", expectLoaded},
        // No DOS path names such a file: listed, it would lead Load and Delete
        // to another one, here outside the game directory.
        {"delete: only names holding a backslash in SAVES",
         [](Session& s) {
             aNewGame(s);
             // A real file stands where the odd name leads when it is read as a DOS path, so a
             // wrong deletion would have something to delete.
             std::ofstream(outsideOf(s.dir) / "X.SAV") << parisBytes();
             // On Linux a backslash is an ordinary character, so the whole text is one file name
             // in SAVES. With backslashes as separators it climbs out of SAVES, then out of the
             // game directory, and down into the one beside it.
             const std::string up = "\\..\\..\\" + outsideOf(s.dir).filename().string();
             s.dir.write("SAVES/" + up + "\\X.SAV", parisBytes());
             s.dir.write("SAVES/\\GAME.SAV", parisBytes());
         },
         deleteTheFirstFile,
         goesOnWithBox("No file selected",
                       "You must select a save file (*.SAV) in order to delete a saved game."),
         nullptr, "",
         [](const Session& s) {
             expectDialogOpenAndMainWindowAsItWas(s);
             // Neither name may be listed. With an empty list Down selects nothing, and Delete
             // says that no file is selected.
             EXPECT_TRUE(s.probe.listItems("Fload", "File_Saves").empty());
         }},
        // Case twins: the action and the checks after it take exactly the chosen entry.
        {"delete: the lower-case twin of a saved game", savedTwins,
         [](Session& s) {
             // The second Down moves from A.SAV to a.sav.
             s.term.alt('g').type("l").key(Key::Down).key(Key::Down).alt('d').type("y");
         },
         goesOnWithBox("File Deleted", "a.sav was deleted."),
         [](Tree& t) { t.erase("SAVES/a.sav"); }, "",
         [](const Session& s) {
             // The list is read again after the deletion, and the other twin is still in it.
             EXPECT_EQ(s.probe.listItems("Fload", "File_Saves"), std::vector<std::string>{"A.SAV"});
         }},
        {"delete: the chosen twin gone after listing", savedTwins,
         [](Session& s) {
             s.term.alt('g').type("l").key(Key::Down).key(Key::Down);
             // A search that ignored case would now find A.SAV and delete it. The expected tree
             // still holds A.SAV, so that would show.
             s.term.then([&s] { fs::remove(s.dir / "SAVES/a.sav"); }).alt('d').type("y");
         },
         goesOn(), [](Tree& t) { t.erase("SAVES/a.sav"); }, "",
         expectDialogOpenAndMainWindowAsItWas},
        {"load: the chosen twin gone after listing", savedTwins,
         [](Session& s) {
             s.term.alt('g').type("l").key(Key::Down).key(Key::Down);
             // As with Delete, A.SAV must not stand in for the missing file. The box names a.sav,
             // and the active game keeps its bytes.
             s.term.then([&s] { fs::remove(s.dir / "SAVES/a.sav"); }).alt('l').type("y");
         },
         goesOnWithBox("Load error", "An error occurred while processing a.sav"),
         [](Tree& t) { t.erase("SAVES/a.sav"); }, "", expectDialogOpenAndMainWindowAsItWas},
        {"the saved game turned into a directory after listing", savedGame(parisBytes()),
         afterListing([](const GameDir& d) { replaceByDirectory(d, "SAVES/GAME.SAV"); }, 'l'),
         goesOnWithBox("Load error", LoadErrorText),
         [](Tree& t) { t["SAVES/GAME.SAV"] = Directory; }, "",
         expectDialogOpenAndMainWindowAsItWas},
        {"SAVES turned into a file after listing", savedGame(parisBytes()),
         afterListing(
             [](const GameDir& d) {
                 fs::remove_all(d / "SAVES");
                 d.write("SAVES", "not a directory\r\n");
             },
             'l'),
         goesOnWithBox("Load error", LoadErrorText),
         [](Tree& t) {
             // The entry below SAVES has to go as well, since a file has nothing under it.
             t.erase("SAVES/GAME.SAV");
             t["SAVES"] = file("not a directory\r\n");
         },
         "", expectDialogOpenAndMainWindowAsItWas},
        {"SAVES gone after listing", savedGame(parisBytes()),
         afterListing([](const GameDir& d) { fs::remove_all(d / "SAVES"); }, 'l'),
         goesOnWithBox("Load error", LoadErrorText),
         [](Tree& t) {
             t.erase("SAVES/GAME.SAV");
             t.erase("SAVES");
         },
         "", expectDialogOpenAndMainWindowAsItWas},
        {"delete: the saved game turned into a directory after listing", savedGame(parisBytes()),
         afterListing([](const GameDir& d) { replaceByDirectory(d, "SAVES/GAME.SAV"); }, 'd'),
         goesOn(), [](Tree& t) { t["SAVES/GAME.SAV"] = Directory; }, "",
         expectDialogOpenAndMainWindowAsItWas},
        {"delete: SAVES gone after listing", savedGame(parisBytes()),
         afterListing([](const GameDir& d) { fs::remove_all(d / "SAVES"); }, 'd'), goesOn(),
         [](Tree& t) {
             t.erase("SAVES/GAME.SAV");
             t.erase("SAVES");
         },
         "", expectDialogOpenAndMainWindowAsItWas},
        // Deleting a link removes the entry in SAVES, never the file it points to.
        {"delete: a saved game that is a link to a file outside SAVES",
         [](Session& s) {
             aNewGame(s);
             fs::create_directory(s.dir / "SAVES");
             // The target is the initial sound setting, which must still be in the tree after the
             // link is deleted.
             fs::create_symlink("../KEEP/INITIALS/SOUND.CFG", s.dir / "SAVES/GAME.SAV");
         },
         deleteTheFirstFile, goesOnWithBox("File Deleted", "GAME.SAV was deleted."),
         [](Tree& t) { t.erase("SAVES/GAME.SAV"); }, "", expectDialogOpenAndMainWindowAsItWas},
        {"delete: a binary saved game", savedGame(binaryBytes()), deleteTheFirstFile,
         goesOnWithBox("File Deleted", "GAME.SAV was deleted."),
         [](Tree& t) { t.erase("SAVES/GAME.SAV"); }, "", expectDialogOpenAndMainWindowAsItWas},
    };
    for (const Case& c : cases)
        play(c);
}

// The copy must not inherit the read-only mark of the save. If it did, Quit could not delete
// KORVANTE.TMP and would end in an access error, as it does for a read-only game file in the Quit
// cases.
TEST(FaultsLoadDialog, AGameLoadedFromAReadOnlySaveCanBeQuit) {
    Session s;
    s.dir.write("SAVES/GAME.SAV", parisBytes());
    s.dir.makeReadOnly("SAVES/GAME.SAV");
    // Both helpers only queue keys, so load and quit are played one after the other by the single
    // run() below.
    loadTheFirstFile(s);
    quit(s);
    EXPECT_EQ(s.run(), 0);
    EXPECT_TRUE(s.term.failureLines().empty());
    EXPECT_FALSE(s.dir.exists("KORVANTE.TMP"));
    // The save itself is untouched; only its copy was deleted.
    EXPECT_EQ(s.dir.read("SAVES/GAME.SAV"), parisBytes());
}

// ---- Batch files waiting for a key ------------------------------------------------

TEST(FaultsBatchFiles, APauseTakesOneKeyAndTheProgramGoesOn) {
    struct PauseCase {
        std::string name;
        std::string batch;  // KEEP/BATFILES/...
        // The keys that lead to the pause. The intro needs none, since it runs during start-up.
        std::function<void(Session&)> before;
    };
    const PauseCase cases[] = {
        {"in the intro", "KEEP/BATFILES/INTRO.BAT", [](Session&) {}},
        {"in the story", "KEEP/BATFILES/STORY.BAT", newGame},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.dir.write(c.batch, "@ECHO OFF\r\nPAUSE\r\n");
        c.before(s);
        // The pause takes Alt+G: no menu opens.
        s.term.alt('g').then([&] {
            // The same key is sent twice. The first must be used up by PAUSE, so nothing may have
            // opened at this point.
            EXPECT_FALSE(s.probe.menuOpen());
            EXPECT_EQ(s.probe.activeForm(), "Fmain");
            EXPECT_EQ(s.probe.topBox(), nullptr);
        });
        // The second Alt+G opens the menu, which proves that the pause took one key and no more.
        s.term.alt('g').then(
            [&] { EXPECT_TRUE(s.probe.menuOpen()) << "the next key is the window's"; });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_TRUE(s.term.failureLines().empty());
        EXPECT_NE(s.term.consoleOutput().find("Press any key to continue"), std::string::npos);
    }
}

TEST(FaultsBatchFiles, AStoryOfAnyContentLetsTheNewGameStand) {
    // The same device as for the intro, but the file is written once the main window is up, for
    // the story runs only after New.
    auto story = [](std::string bytes) {
        return [bytes](Session& s) { s.dir.write("KEEP/BATFILES/STORY.BAT", bytes); };
    };
    // Whatever the story does, the window must show the figures of the new game afterwards.
    auto newGameShown = [](const Session& s) {
        EXPECT_EQ(s.probe.caption("Fmain", "Label_Credits"), "Credits: $2000");
        EXPECT_EQ(s.probe.caption("Fmain", "Label_Activity"), "");
    };
    const Case cases[] = {
        {"empty", story(""), newGame, goesOn(), aNewGameWritten, "", newGameShown},
        {"binary", story(binaryBatch()), newGame, goesOn(), aNewGameWritten, "", newGameShown},
        {"an unknown command", story("@ECHO OFF\r\nFROBNICATE --now\r\n"), newGame, goesOn(),
         aNewGameWritten, std::string(BadCommand), newGameShown},
        {"a directory", [](Session& s) { replaceByDirectory(s.dir, "KEEP/BATFILES/STORY.BAT"); },
         newGame, goesOn(), aNewGameWritten, std::string(BadCommand), newGameShown},
        {"a line of a megabyte", story("@ECHO OFF\r\nECHO " + MegabyteLine + "\r\n"), newGame,
         goesOn(), aNewGameWritten, MegabyteLine, newGameShown},
        // The script ends with the Enter of the name prompt: the pause meets the end
        // of input and the program must not wait for ever.
        {"a PAUSE at the end of input", story("@ECHO OFF\r\nPAUSE\r\nECHO the story ends\r\n"),
         newGame, goesOn(), aNewGameWritten, "the story ends", newGameShown},
        // A story that takes the game file away leaves no game active, and the
        // buttons say so.
        {"deleting the game file", story("@ECHO OFF\r\nDEL KORVANTE.TMP\r\n"),
         [](Session& s) {
             // The story has deleted the game by the time Alt+B presses a button of the main
             // window. The labels still show the new game, yet the button finds no game file.
             newGame(s);
             s.term.alt('b');
         },
         goesOnWithBox("No active game",
                       "No active game detected. Please use Game --> New... in the top menu bar."),
         nullptr, "", newGameShown},
    };
    for (const Case& c : cases)
        play(c);
}

// ---- Names typed into the input boxes ----------------------------------------------

enum class SaveResult { Saved, Refused, Cancelled };

struct SaveNameCase {
    std::string name;
    // Sends the text and whichever keys close the prompt, so a case can also leave by Tab or
    // Cancel.
    std::function<void(ScriptedTerminal&)> answer;  // in the save prompt
    SaveResult result;
    // The full name expected in SAVES, in upper case and with its blanks and quotes; empty when
    // nothing is saved.
    std::string saved = "";  // the file in SAVES
    // The dialog lists only names that end in .SAV. A name with blanks behind the ending, or with
    // a closing quote, is saved but not listed.
    bool listed = false;     // by the load dialog
};

std::function<void(ScriptedTerminal&)> typed(std::string text) {
    return [text](ScriptedTerminal& t) { t.type(text).key(Key::Enter); };
}

TEST(FaultsTypedNames, SaveNamesAreSavedWholeRefusedOrCancelledAndListedByTheirPattern) {
    const SaveNameCase cases[] = {
        {"blanks only", typed("   "), SaveResult::Saved, "   ", false},
        {"a blank before", typed(" lead.sav"), SaveResult::Saved, " LEAD.SAV", true},
        {"blanks after", typed("trail.sav  "), SaveResult::Saved, "TRAIL.SAV  ", false},
        {"all in double quotes", typed("\"quoted.sav\""), SaveResult::Saved, "\"QUOTED.SAV\"",
         false},
        {"a quote inside", typed("o\"neil.sav"), SaveResult::Saved, "O\"NEIL.SAV", true},
        {"commas", typed("a,b,c.sav"), SaveResult::Saved, "A,B,C.SAV", true},
        {"accented letters", typed("été.sav"), SaveResult::Saved, "ÉTÉ.SAV", true},
        {"wildcards", typed("*.sav"), SaveResult::Saved, "*.SAV", true},
        {"a question mark", typed("?.sav"), SaveResult::Saved, "?.SAV", true},
        {"shell words", typed("a;b&&c|d.sav"), SaveResult::Saved, "A;B&&C|D.SAV", true},
        {"a command substitution", typed("$(touch x).sav"), SaveResult::Saved, "$(TOUCH X).SAV",
         true},
        {"a leading dash", typed("-rf.sav"), SaveResult::Saved, "-RF.SAV", true},
        {"a DOS device name", typed("nul"), SaveResult::Saved, "NUL", false},
        {"a Tab to OK, then Enter",
         [](ScriptedTerminal& t) { t.type("tab.sav").key(Key::Tab).type("x").key(Key::Enter); },
         SaveResult::Saved, "TAB.SAV", true},
        {"a Tab to OK, then Space",
         [](ScriptedTerminal& t) { t.type("space.sav").key(Key::Tab).type(" "); },
         SaveResult::Saved, "SPACE.SAV", true},
        {"two Tabs to Cancel, then Enter",
         [](ScriptedTerminal& t) { t.type("no.sav").key(Key::Tab).key(Key::Tab).key(Key::Enter); },
         SaveResult::Cancelled},
        {"Shift+Tab to Cancel, then Enter",
         [](ScriptedTerminal& t) { t.type("no.sav").key(Key::BackTab).key(Key::Enter); },
         SaveResult::Cancelled},
        {"200 characters", typed(std::string(200, 'n')), SaveResult::Refused},
        {"up and out with backslashes", typed("..\\..\\escape.sav"), SaveResult::Refused},
        {"up and out with slashes", typed("../../escape.sav"), SaveResult::Refused},
        {"dot dot", typed(".."), SaveResult::Refused},
    };
    for (const SaveNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Tree expected;
        int commands = 0;
        // Runs before the keys, with the main window up. LASTSAV.TMP offers another name, so a
        // typed name that was lost would show as PREVIOUS.SAV.
        s.term.then([&] {
            aNewGame(s);
            s.dir.write("LASTSAV.TMP", "PREVIOUS.SAV\r\n");
            expected = snapshot(s.dir);
            if (c.result == SaveResult::Saved) savedAs(c.saved)(expected);
            // The count before the save. A refused name must leave it as it is, which shows that
            // the name was turned down before any command saw it.
            commands = s.term.commandsRun();
        });
        chooseSave(s);
        c.answer(s.term);
        s.term.then([&] {
            switch (c.result) {
                case SaveResult::Saved:
                    expectBox(s, "Game was saved", "You game was saved as SAVES\\" + c.saved);
                    break;
                case SaveResult::Refused:
                    expectBox(s, "Save Error", SaveErrorText);
                    EXPECT_EQ(s.term.commandsRun(), commands) << "no MKDIR, no copy";
                    break;
                case SaveResult::Cancelled:
                    EXPECT_EQ(s.probe.topBox(), nullptr);
                    break;
            }
        });
        // A cancelled prompt leaves no box, and the extra Enter would go to the main window.
        if (c.result != SaveResult::Cancelled) s.term.key(Key::Enter);
        s.term.then([&] {
            expectTree(snapshot(s.dir), expected);
            // From SAVES the first step up is the game directory and the second its parent, which
            // the tree does not cover. Both spellings are tried because names are turned to upper
            // case.
            EXPECT_FALSE(fs::exists(s.dir.path().parent_path() / "escape.sav"));
            EXPECT_FALSE(fs::exists(s.dir.path().parent_path() / "ESCAPE.SAV"));
        });
        s.term.alt('g').type("l").then([&] {
            const std::vector<std::string> listed = s.probe.listItems("Fload", "File_Saves");
            const bool found = std::find(listed.begin(), listed.end(), c.saved) != listed.end();
            // When nothing was saved, c.saved is empty and is not found. The size is compared too,
            // so the one listed file must be the only one.
            EXPECT_EQ(found, c.listed);
            EXPECT_EQ(listed.size(), c.listed ? 1u : 0u);
        });
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_TRUE(s.term.failureLines().empty());
    }
}

struct StreetNameCase {
    std::string name;
    std::function<void(ScriptedTerminal&)> answer;  // in the name prompt
    std::optional<std::string> stored;              // nothing: no game started
};

TEST(FaultsTypedNames, StreetNamesLoseOnlyTheBlanksAroundThemAndNameNoFile) {
    // 2 + 196 + 2 = 200 characters, beginning and ending in ones that differ from the filling, so
    // a name cut at either end would show.
    const std::string twoHundred = "Al" + std::string(196, 'a') + "n.";
    // 254 + 1 = 255 characters. With two blanks on each side 259 are typed, and exactly the inner
    // 255 must be stored.
    const std::string twoFiftyFive = std::string(254, 'z') + "!";
    const StreetNameCase cases[] = {
        {"quotes", typed("\"Big\" Al"), "\"Big\" Al"},
        {"commas", typed("Smith, John, Jr."), "Smith, John, Jr."},
        {"backslashes and dots", typed("..\\..\\KEEP"), "..\\..\\KEEP"},
        {"slashes", typed("/etc/passwd"), "/etc/passwd"},
        {"200 characters", typed(twoHundred), twoHundred},
        {"255 characters with blanks around", typed("  " + twoFiftyFive + "  "), twoFiftyFive},
        {"a Tab to OK, then Enter",
         [](ScriptedTerminal& t) { t.type("Al").key(Key::Tab).type("x").key(Key::Enter); }, "Al"},
        {"two Tabs to Cancel, then Enter",
         [](ScriptedTerminal& t) { t.type("Al").key(Key::Tab).key(Key::Tab).key(Key::Enter); },
         std::nullopt},
        {"Shift+Tab to Cancel, then Space",
         [](ScriptedTerminal& t) { t.type("Al").key(Key::BackTab).type(" "); }, std::nullopt},
    };
    for (const StreetNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Tree expected;
        s.term.then([&] {
            expected = snapshot(s.dir);
            // The name goes into the game file as typed, without upper case, and nothing else in
            // the directory may change, however much the name looks like a path.
            if (c.stored) expected["KORVANTE.TMP"] = file(newGameBytes(*c.stored));
        });
        s.term.alt('g').type("n");
        c.answer(s.term);
        EXPECT_EQ(s.run(), StillRunning);
        EXPECT_TRUE(s.term.failureLines().empty());
        EXPECT_EQ(s.probe.topBox(), nullptr);
        expectTree(snapshot(s.dir), expected);
        EXPECT_EQ(s.probe.caption("Fmain", "Label_Location"),
                  c.stored ? "Location: United States" : "Location:");
        // The intro is the first command and the story the second, so a cancelled prompt leaves
        // the count at 1.
        EXPECT_EQ(s.term.commandsRun(), c.stored ? 2 : 1) << "the story runs after a new game";
    }
}

// ---- A FIFO in place of a file the program writes -------------------------------

// Runs the session on a thread of its own. A program that opens the FIFO for
// writing waits for a reader for ever, which would stop the whole test run; after
// the limit the test opens the FIFO for reading itself, which lets the program
// through, and tells that it was stuck.
int runReleasingFifo(Session& s, const fs::path& fifo, bool& stuck) {
    // The task hands the status to the future, and an exception thrown by run() as well, which
    // would end the whole process if it left the thread.
    std::packaged_task<int()> task([&s] { return s.run(); });
    std::future<int> result = task.get_future();
    std::thread runner(std::move(task));
    stuck = result.wait_for(std::chrono::seconds(2)) != std::future_status::ready;
    // With O_NONBLOCK this open returns at once even when there is no writer. The presence of a
    // reader is what lets the program's own open for writing return.
    const int reader = stuck ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // The reader is closed only after the program is through; without one, a write to the FIFO
    // would raise SIGPIPE.
    runner.join();
    if (reader >= 0) ::close(reader);
    return result.get();
}

struct FifoCase {
    std::string name;
    std::string fifo;
    // True when start-up itself writes the file, so the FIFO has to be there before the program
    // runs.
    bool atStartUp;
    std::function<void(Session&)> arrange;  // once the main window is up
    std::function<void(Session&)> keys;
    Outcome outcome;  // a failure of any message in module FMAIN, or a box
    std::function<void(Tree&)> changes = nullptr;
};

// The name must be free, for mkfifo fails on an existing one. The directory above is not made
// here, so a case that needs SAVES creates it first.
void makeFifo(const fs::path& path) {
    fs::remove_all(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

TEST(FaultsSpecialFiles, AFifoInPlaceOfAFileTheProgramWritesNeverHangsIt) {
    auto nothing = [](Session&) {};
    // The failure text is left empty because the message may vary from file to file; the loop
    // below checks only its ending and the second line.
    auto ends = Outcome{255, "", "", ""};
    const FifoCase cases[] = {
        {"the initial sound setting at start-up", "KEEP/INITIALS/SOUND.CFG", true, nullptr, nothing,
         ends},
        {"the game file at New", "KORVANTE.TMP", false, nothing, newGame, ends},
        {"KEEP\\SOUND.CFG at the toggle", "KEEP/SOUND.CFG", false, nothing, toggleSound, ends},
        {"the last-save file at Save", "LASTSAV.TMP", false, aNewGame, saveAs("x.sav"), ends,
         [](Tree& t) {
             // The copy was made before the last-save file was reached, as in the row with a
             // directory in its place.
             t["SAVES"] = Directory;
             t["SAVES/X.SAV"] = file(newGameBytes());
         }},
        {"the saved game at Save", "SAVES/MYGAME.SAV", false,
         [](Session& s) {
             aNewGame(s);
             fs::create_directory(s.dir / "SAVES");
         },
         saveAs("mygame.sav"), goesOnWithBox("Save Error", SaveErrorText)},
        {"the game file at Load", "KORVANTE.TMP", false,
         [](Session& s) { s.dir.write("SAVES/GAME.SAV", parisBytes()); }, loadTheFirstFile,
         goesOnWithBox("Load error", LoadErrorText)},
    };
    for (const FifoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        const fs::path fifo = s.dir / c.fifo;
        Tree expected;
        // The same three steps as in play(), kept in a lambda because they run either before the
        // session or inside it. The snapshot comes after the FIFO, so the FIFO itself must still
        // be there at the end.
        auto arrange = [&] {
            if (c.arrange) c.arrange(s);
            makeFifo(fifo);
            expected = snapshot(s.dir);
            if (c.changes) c.changes(expected);
        };
        if (c.atStartUp) {
            arrange();
        } else {
            s.term.then(arrange);
        }
        c.keys(s);
        if (!c.outcome.title.empty()) {
            s.term.then([&] { expectBox(s, c.outcome.title, c.outcome.text); }).key(Key::Enter);
        }

        bool stuck = false;
        const int status = runReleasingFifo(s, fifo, stuck);
        EXPECT_FALSE(stuck) << "the program waited for a reader of " << c.fifo;
        if (stuck) continue;  // let through late, the rest tells nothing
        EXPECT_EQ(status, c.outcome.status);
        if (c.outcome.status == 255) {
            const std::vector<std::string>& lines = s.term.failureLines();
            // Asserted, because the lines below index into the vector.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_TRUE(lines[0].ends_with(" in module FMAIN")) << lines[0];
            EXPECT_EQ(lines[1], "Press any key to return to system");
            EXPECT_TRUE(s.term.restored());
        }
        expectTree(snapshot(s.dir), expected);
    }
}

// ---- Races with another process ----------------------------------------------------

namespace races {

// Each race is a matter of chance, so one try proves little; many make it likely that the other
// thread hits the moment that matters.
constexpr int Tries = 300;

// Repeats a step on a thread of its own between start() and stop(), as another
// process would while the program acts. The thread is there from the outset, so
// the step runs from the moment start() returns.
class Meddler {
  public:
    // Starts the thread at once, but it does nothing beyond yielding until start() is called.
    explicit Meddler(std::function<void()> step)
        : step_(std::move(step)), thread_([this] { loop(); }) {}
    ~Meddler() {
        stop();
        // The loop ends on this flag alone, so it must be set before the join, which would
        // otherwise wait for ever.
        ended_ = true;
        thread_.join();
    }
    Meddler(const Meddler&) = delete;
    Meddler& operator=(const Meddler&) = delete;
    void start() { wanted_ = true; }
    // Returns once the step is over.
    void stop() {
        wanted_ = false;
        while (busy_)
            std::this_thread::yield();
    }

  private:
    void loop() {
        while (!ended_) {
            busy_ = wanted_.load();
            if (busy_) {
                step_();
            } else {
                // One Meddler serves all the tries of a test, so the thread stays alive between
                // them and gives up its turn while it has nothing to do.
                std::this_thread::yield();
            }
        }
        busy_ = false;
    }
    std::function<void()> step_;
    std::atomic<bool> wanted_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> ended_{false};
    // Declared last because members are initialised in this order: the thread reads the step and
    // the three flags as soon as it starts.
    std::thread thread_;
};

// Closes whatever box the button led to, then the dialog.
void closeBoxAndDialog(Session& s) {
    s.term.key(Key::Esc).alt('c');
}

}  // namespace races

TEST(FaultsRaces, DeleteRemovesTheListedEntryWhileAnotherProcessRenamesItAwayAndBack) {
    Session s;
    const fs::path chosen = s.dir / "SAVES/game.sav";
    const fs::path away = s.dir / "SAVES/moved away";
    // While the file is away, only GAME.SAV is left to match the name without regard to case. A
    // deletion that looked the name up again at that moment would take the wrong file.
    races::Meddler renamer([&] {
        ::rename(chosen.c_str(), away.c_str());
        ::rename(away.c_str(), chosen.c_str());
    });
    int othersDeleted = 0;
    s.term.then([&] { s.dir.write("SAVES/GAME.SAV", parisBytes()); });
    // The loop only queues the script for all the tries; everything is played by the one run()
    // below it.
    for (int i = 0; i < races::Tries; ++i) {
        s.term.then([&] {
            // Puts the file back after a try that deleted it, so each try starts with two entries.
            // Its bytes differ from those of GAME.SAV.
            if (!s.dir.exists("SAVES/game.sav")) s.dir.write("SAVES/game.sav", newGameBytes());
        });
        // GAME.SAV, then game.sav: the second entry is chosen.
        s.term.alt('g').type("l").key(Key::Down).key(Key::Down).alt('d');
        // The renaming begins after the dialog has listed the files and the button is pressed, and
        // it goes on while "y" sets off the deletion.
        s.term.then([&] { renamer.start(); }).type("y").then([&] {
            renamer.stop();
            // Counted and repaired on the spot, so one wrong deletion does not spoil the tries
            // that follow and the total tells how often it happened.
            if (s.dir.read("SAVES/GAME.SAV") != parisBytes()) {
                ++othersDeleted;
                s.dir.write("SAVES/GAME.SAV", parisBytes());
            }
        });
        races::closeBoxAndDialog(s);
    }
    EXPECT_EQ(s.run(), StillRunning);
    EXPECT_TRUE(s.term.failureLines().empty());
    EXPECT_EQ(othersDeleted, 0) << "GAME.SAV deleted in place of game.sav, of " << races::Tries;
}

TEST(FaultsRaces, LoadNeverWaitsOnASavedGameSwappedForAFifo) {
    Session s;
    const fs::path saved = s.dir / "SAVES/GAME.SAV";
    const fs::path fifo = s.dir / "a fifo";
    const fs::path record = s.dir / "a record";
    const fs::path next = s.dir / "SAVES/next";
    s.dir.write("a record", parisBytes());
    fs::create_directory(s.dir / "SAVES");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Swaps the saved game between a FIFO and a real record. The new entry is linked under a spare
    // name and renamed over the old one, so GAME.SAV is there at each moment and is either one or
    // the other.
    races::Meddler swapper([&] {
        for (const fs::path* source : {&fifo, &record}) {
            if (::link(source->c_str(), next.c_str()) == 0) ::rename(next.c_str(), saved.c_str());
        }
    });
    // Atomic because the session's thread counts up while this one watches for progress.
    std::atomic<int> triesDone{0};
    for (int i = 0; i < 2 * races::Tries; ++i) {
        s.term.then([&] {
            // The last swap may have left a FIFO or a second link to the record here, and
            // copy_file refuses a target that exists. Each try so begins with a plain file of its
            // own.
            fs::remove(saved);
            fs::copy_file(record, saved);
        });
        s.term.alt('g').type("l").key(Key::Down).alt('l');
        // The swapping starts once the file is chosen and covers the time in which the program
        // checks and opens it.
        s.term.then([&] { swapper.start(); }).type("y").then([&] {
            swapper.stop();
            ++triesDone;
        });
        races::closeBoxAndDialog(s);
    }
    // The session gets a thread of its own, so that this one can watch it and set it free if it
    // waits.
    std::packaged_task<int()> task([&s] { return s.run(); });
    std::future<int> result = task.get_future();
    std::thread runner(std::move(task));
    bool stuck = false;
    // A program that makes no progress for seconds waits for a writer of the
    // FIFO: it is let through, and told. A slow one (a sanitizer's build on a
    // busy machine) is not stuck.
    int triesSeen = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const auto now = std::chrono::steady_clock::now();
        // Any finished try resets the clock. The limit applies to a single try and not to the
        // whole run, which may take as long as it needs.
        if (triesDone != triesSeen) {
            triesSeen = triesDone;
            lastProgress = now;
        }
        if (!stuck && now - lastProgress < std::chrono::seconds(5)) continue;
        // Once set it stays set, so from here on each round of 50 ms offers a writer again, in
        // case a later try waits as well.
        stuck = true;
        swapper.stop();
        // With O_NONBLOCK this succeeds only if the program has the FIFO open for reading or is
        // waiting to. Closing it again gives the reader the end of the file.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    runner.join();
    EXPECT_FALSE(stuck) << "Load waited for a writer of a FIFO swapped in for the saved game";
    EXPECT_EQ(result.get(), StillRunning);
    EXPECT_TRUE(s.term.failureLines().empty());
}

// ---- The game directory moved while the game runs ---------------------------------

namespace moved {

// Game B's own files, in a new directory under the old name.
const Tree GameB = {
    {"KORVANTE.TMP", file(parisBytes())},
    {"LASTSAV.TMP", file("B.SAV\r\n")},
};

void makeGameB(const fs::path& directory) {
    fs::create_directory(directory);
    // substr(5) removes "file:", so the same table serves as the bytes to write and as the tree to
    // compare with.
    for (const auto& [name, entry] : GameB)
        std::ofstream(directory / name, std::ios::binary) << entry.substr(5);
}

}  // namespace moved

// New, Save and Quit act on the directory the game was started in, wherever it
// went since, never on the one that took its name.
TEST(FaultsMovedDirectory, TheGameFollowsItsDirectoryNotItsName) {
    Session s;
    const fs::path name = s.dir.path();
    const fs::path movedTo = name.string() + "-moved";
    // The move happens after start-up, when the program already has its directory. A program that
    // went by the path would now find game B.
    s.term.then([&] {
        fs::rename(name, movedTo);
        moved::makeGameB(name);
    });
    newGame(s);
    saveAs("a.sav")(s);
    // Closes the "Game was saved" box; the keys of Quit would otherwise go to it.
    s.term.key(Key::Enter);
    quit(s);
    EXPECT_EQ(s.run(), 0);
    EXPECT_TRUE(s.term.failureLines().empty());
    // Game B has to be complete and unchanged: no new game over its own, no SAVES, and nothing
    // deleted by Quit.
    EXPECT_EQ(snapshot(name), moved::GameB);
    const Tree a = snapshot(movedTo);
    // Quit has deleted both files in the moved directory, so only the save tells that New and Save
    // worked there.
    EXPECT_FALSE(a.contains("KORVANTE.TMP"));
    EXPECT_FALSE(a.contains("LASTSAV.TMP"));
    ASSERT_TRUE(a.contains("SAVES/A.SAV"));
    EXPECT_EQ(a.at("SAVES/A.SAV"), file(newGameBytes()));
    // The game directory goes back under its name, to be removed with the test.
    fs::remove_all(name);
    // Needs the line before it, since a directory cannot be renamed onto one that still holds
    // files.
    fs::rename(movedTo, name);
}

}  // namespace
