/*
 * Runs the command interpreter on real files in a temporary game directory, with a scripted
 * console in place of the terminal, and checks the two things a command leaves behind: the text
 * shown and the files. The fixture's run() empties the recorded output, hands the arguments to the
 * interpreter and returns what the console received; runBatch() first writes the lines to TEST.BAT
 * and then runs that name. One interpreter and one console serve a whole test, so state left by
 * one command is there for the next, and some tests depend on this. The last tests check word
 * splitting and text cleaning directly, without the fixture.
 */
#include "platform/batch/interpreter.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/failure.h"
#include "tests/support/open_file_limit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Records what the interpreter does to the console; waitKey hands out a scripted
// number of keys, then reports the end of input.
class FakeConsole final : public Console {
  public:
    void begin() override {}
    void end() override {}
    void write(std::string_view text) override {
        output += text;
        events.emplace_back(text);
        // Counts down to the write that triggers the stop. With 1 the first write sets it; the
        // counter then rests at 0, which means off, so a test that clears stop afterwards is not
        // stopped a second time.
        if (stopAfterWrites > 0 && --stopAfterWrites == 0) stop = true;
    }
    void clearScreen() override {
        ++clears;
        events.emplace_back("<cls>");
    }
    bool waitKey() override {
        // Counted before the keys are looked at, so a wait that ends at the end of input counts as
        // well.
        ++keyWaits;
        events.emplace_back("<key>");
        if (keys == 0) return false;
        --keys;
        return true;
    }
    void beginChild() override {
        ++children;
        events.emplace_back("<child>");
    }
    void endChild() override {
        ++childrenEnded;
        // The stop appears only when the program has ended, so the program itself runs to
        // completion and the interpreter meets the request on its way back to the batch.
        if (stopWithChild) stop = true;
    }
    // Reports the request without clearing it. A stop therefore lasts through later commands until
    // the test sets stop to false.
    bool stopRequested() override { return stop; }

    std::string output;
    // Each write's text, and <key>, <cls> and <child> where a key was read, the
    // screen cleared or a program started.
    std::vector<std::string> events;
    // The counters and switches from here on are not reset by run(); a test that checks them over
    // several commands sets them back itself.
    int clears = 0;
    int keys = 0;
    int keyWaits = 0;
    int children = 0;
    int childrenEnded = 0;
    bool stopWithChild = false;  // Ctrl+C typed while a program runs
    int stopAfterWrites = 0;     // Ctrl+C typed once so much has been shown
    bool stop = false;
};

// Path (generic, relative to the game directory; directories end in "/") to content.
using Tree = std::map<std::string, std::string>;

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory, a
// fresh console and a fresh interpreter.
class InterpreterTest : public ::testing::Test {
  protected:
    InterpreterTest()
        : base_(makeTemporaryDirectory()), files_(base_), interpreter_(files_, console_) {}

    ~InterpreterTest() override {
        // Failures of permissions() and remove_all() go into this code instead of being thrown,
        // since an exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        // Read-only files must not keep the directory from going away.
        for (const auto& entry : fs::recursive_directory_iterator(base_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(base_, ignored);
    }

    static fs::path makeTemporaryDirectory() {
        // mkdtemp needs a template ending in six X characters and overwrites them in place with
        // the name it picked. That is why the string is not const and is passed through data();
        // afterwards pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "korvante-interpreter-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    void put(const std::string& name, const std::string& content) {
        fs::path path = base_ / name;
        // Creates missing parents, so a test can name SAVES/MYGAME.SAV without making SAVES first.
        // An existing file is replaced, not appended to.
        fs::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // file before a command reads it.
        std::ofstream(path, std::ios::binary) << content;
    }

    void putTree(const Tree& tree) {
        for (const auto& [name, content] : tree) {
            // A trailing slash marks a directory to create; the content paired with such a name is
            // ignored. This is how an empty directory can be part of a tree.
            if (name.ends_with('/')) {
                fs::create_directories(base_ / name);
            } else {
                put(name, content);
            }
        }
    }

    void makeReadOnly(const std::string& name) {
        // Takes the write bits off the file alone. Its directory stays writable, and on POSIX
        // systems that is what decides whether a file may be deleted or replaced by a rename, so a
        // command that is to answer "Access denied" has to consider the file's own permissions.
        fs::permissions(base_ / name,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    void makeExecutable(const std::string& name) {
        fs::permissions(base_ / name, fs::perms::owner_all, fs::perm_options::add);
    }

    // Gives an empty string for a missing file as well as for an empty one; where the difference
    // matters, check that the file exists or compare tree().
    std::string contentOf(const std::string& name) const {
        std::ifstream in(base_ / name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Reads the directory back in the form putTree() takes: forward slashes, and directories with
    // a slash at the end and no content. A directory that was made only as the parent of a file is
    // listed too, so expected trees must name it.
    Tree tree() const {
        Tree found;
        for (const auto& entry : fs::recursive_directory_iterator(base_)) {
            std::string name = entry.path().lexically_relative(base_).generic_string();
            if (entry.is_directory()) {
                found[name + "/"] = "";
            } else {
                found[name] = contentOf(name);
            }
        }
        return found;
    }

    std::string run(const std::vector<std::string>& args) {
        // Only the text and the events start anew for each command. If the interpreter throws, the
        // exception passes through to the test and nothing is returned.
        console_.output.clear();
        console_.events.clear();
        interpreter_.run(args);
        return console_.output;
    }

    // Runs the batch file TEST.BAT holding content.
    std::string runBatch(const std::string& content) {
        // The file stays in the game directory after the run and is overwritten by the next call.
        // Its fixed name lets a batch start itself as TEST or TEST.BAT, and it shows up in tree().
        put("TEST.BAT", content);
        return run({"TEST.BAT"});
    }

    // The order of these members matters: files_ is built from base_, and the interpreter keeps
    // references to files_ and console_. Members are destroyed in reverse, so interpreter_ has to
    // stay last.
    fs::path base_;
    Files files_;
    FakeConsole console_;
    CommandInterpreter interpreter_;
};

// ---- The command line --------------------------------------------------------

TEST(CommandLineTest, LimitCountsTheArgumentsAndTheBlanksBetween) {
    struct Case {
        std::vector<std::string> args;
        bool fits;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{std::string(124, 'A')}, true},
        {{std::string(125, 'A')}, false},
        {{std::string(62, 'A'), std::string(61, 'B')}, true},   // 62 + 1 + 61 = 124
        {{std::string(62, 'A'), std::string(62, 'B')}, false},  // 125
        {{"COPY", "KORVANTE.TMP", "SAVES\\" + std::string(100, 'N')}, true},
        {{"COPY", "KORVANTE.TMP", "SAVES\\" + std::string(101, 'N')}, false},
        // The quotes around a name with blanks do not count.
        {{"COPY", "KORVANTE.TMP", "SAVES\\MY " + std::string(97, 'N')}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineFits(c.args), c.fits) << commandLine(c.args);
    }
}

TEST(CommandLineTest, QuotesArgumentsThatHoldABlank) {
    // The argument is quoted as a whole, path included, and not just the part with the blank.
    EXPECT_EQ(commandLine({"COPY", "KORVANTE.TMP", "SAVES\\MY GAME.SAV"}),
              "COPY KORVANTE.TMP \"SAVES\\MY GAME.SAV\"");
    EXPECT_EQ(commandLine({"MKDIR", "SAVES"}), "MKDIR SAVES");
    EXPECT_EQ(commandLine({}), "");
}

TEST_F(InterpreterTest, CommandLineOverTheLimitFailsAndRunsNothing) {
    put("KORVANTE.TMP", "record\r\n");
    fs::create_directory(base_ / "SAVES");
    std::string tooLong = "SAVES\\" + std::string(101, 'N');
    // Caught by hand because the message matters as well as the type. FAIL() covers the path where
    // no exception comes.
    try {
        run({"COPY", "KORVANTE.TMP", tooLong});
        FAIL() << "a command line of 125 characters ran";
    } catch (const RuntimeFailure& e) {
        EXPECT_STREQ(e.what(), failure::IllegalCall);
    }
    // The limit must be checked before the copy begins: SAVES exists and the source is there, so
    // nothing else would have kept the file from being made.
    EXPECT_FALSE(fs::exists(base_ / "SAVES" / std::string(101, 'N')));

    std::string longest = "SAVES\\" + std::string(100, 'N');
    EXPECT_NO_THROW(run({"COPY", "KORVANTE.TMP", longest}));
    EXPECT_EQ(contentOf("SAVES/" + std::string(100, 'N')), "record\r\n");
}

TEST_F(InterpreterTest, EmptyCommandDoesNothing) {
    EXPECT_EQ(run({}), "");
    EXPECT_EQ(console_.children, 0);
}

// ---- COPY, MKDIR, DEL --------------------------------------------------------

struct FileCommandCase {
    // Becomes part of the test's name through caseName(), so it must consist of letters, digits or
    // underscores and be unique within its suite.
    const char* name;
    Tree before;
    // Given as tree names with forward slashes, unlike the DOS names in args.
    std::vector<std::string> readOnly;
    std::vector<std::string> args;
    std::string output;
    Tree after;  // the whole game directory: a copy leaves no temporary file behind
};

class FileCommandTest : public InterpreterTest,
                        public ::testing::WithParamInterface<FileCommandCase> {};

TEST_P(FileCommandTest, LeavesTheFilesAndSaysWhatWentWrong) {
    const FileCommandCase& c = GetParam();
    // All files are written before any is made read-only; the other way round, put() could not
    // fill them.
    putTree(c.before);
    for (const std::string& name : c.readOnly)
        makeReadOnly(name);
    EXPECT_EQ(run(c.args), c.output);
    // Comparing the whole tree also catches changes the case does not speak of, such as a lost
    // source or a stray file beside the destination.
    EXPECT_EQ(tree(), c.after);
}

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// FileCommandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FileCommandCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<FileCommandCase>& test) {
    return test.param.name;
}

// Holds carriage returns and line feeds, so a copy that changed line ends would not compare equal.
const std::string Record = "street\r\nBronx\r\n2084\r\n";

// Names match without regard to case: korvante.tmp finds KORVANTE.TMP, while a new file gets its
// name as typed. When the destination is a directory, the copy goes into it under the source's
// name. A missing destination directory is not created, and a failed copy leaves the old
// destination untouched.
INSTANTIATE_TEST_SUITE_P(
    Copy, FileCommandTest,
    ::testing::Values(
        FileCommandCase{"CopiesSilently",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}},
                        {},
                        {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"},
                        "",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/MYGAME.SAV", Record}}},
        FileCommandCase{"CommandWordInAnyCase",
                        {{"KORVANTE.TMP", Record}},
                        {},
                        {"copy", "korvante.tmp", "B.TMP"},
                        "",
                        {{"KORVANTE.TMP", Record}, {"B.TMP", Record}}},
        FileCommandCase{"ReplacesTheOldCopy",
                        {{"KORVANTE.TMP", Record}, {"SAVES/MYGAME.SAV", "old"}},
                        {},
                        {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"},
                        "",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/MYGAME.SAV", Record}}},
        FileCommandCase{"BackOverTheActiveGame",
                        {{"KORVANTE.TMP", "old"}, {"SAVES/MYGAME.SAV", Record}},
                        {},
                        {"COPY", "SAVES\\MYGAME.SAV", "KORVANTE.TMP"},
                        "",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/MYGAME.SAV", Record}}},
        FileCommandCase{"IntoADirectoryUnderTheSourceName",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}},
                        {},
                        {"COPY", "KORVANTE.TMP", "SAVES"},
                        "",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/KORVANTE.TMP", Record}}},
        FileCommandCase{
            "NameWithBlanksAndAccentsIsOneArgument",
            {{"KORVANTE.TMP", Record}, {"SAVES/", ""}},
            {},
            {"COPY", "KORVANTE.TMP", "SAVES\\MY GAME ÉTÉ.SAV"},
            "",
            {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/MY GAME ÉTÉ.SAV", Record}}},
        FileCommandCase{"MissingSource",
                        {{"SAVES/MYGAME.SAV", "old"}},
                        {},
                        {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"},
                        "File not found - KORVANTE.TMP\n",
                        {{"SAVES/", ""}, {"SAVES/MYGAME.SAV", "old"}}},
        FileCommandCase{"ReadOnlyDestinationStaysAsItWas",
                        {{"KORVANTE.TMP", Record}, {"SAVES/MYGAME.SAV", "old"}},
                        {"SAVES/MYGAME.SAV"},
                        {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"},
                        "Access denied\n",
                        {{"KORVANTE.TMP", Record}, {"SAVES/", ""}, {"SAVES/MYGAME.SAV", "old"}}},
        FileCommandCase{"MissingDestinationDirectory",
                        {{"KORVANTE.TMP", Record}},
                        {},
                        {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"},
                        "The system cannot find the path specified.\n",
                        {{"KORVANTE.TMP", Record}}},
        FileCommandCase{"WrongNumberOfArguments",
                        {{"KORVANTE.TMP", Record}},
                        {},
                        {"COPY", "KORVANTE.TMP"},
                        "The syntax of the command is incorrect.\n",
                        {{"KORVANTE.TMP", Record}}}),
    caseName);

// A file or a directory of the same name, in any case, blocks the new one. The message repeats the
// name as typed: with saves on disk and SAVES in the command, it says SAVES.
INSTANTIATE_TEST_SUITE_P(
    MakeDirectory, FileCommandTest,
    ::testing::Values(
        FileCommandCase{"CreatesSilently", {}, {}, {"MKDIR", "SAVES"}, "", {{"SAVES/", ""}}},
        FileCommandCase{"MdToo", {}, {}, {"md", "SAVES"}, "", {{"SAVES/", ""}}},
        FileCommandCase{"ExistingDirectory",
                        {{"SAVES/A.SAV", "a"}},
                        {},
                        {"MKDIR", "SAVES"},
                        "A subdirectory or file SAVES already exists.\n",
                        {{"SAVES/", ""}, {"SAVES/A.SAV", "a"}}},
        FileCommandCase{"ExistingDirectoryInOtherCase",
                        {{"saves/", ""}},
                        {},
                        {"MKDIR", "SAVES"},
                        "A subdirectory or file SAVES already exists.\n",
                        {{"saves/", ""}}},
        FileCommandCase{"FileInTheWay",
                        {{"SAVES", "not a directory"}},
                        {},
                        {"MKDIR", "SAVES"},
                        "A subdirectory or file SAVES already exists.\n",
                        {{"SAVES", "not a directory"}}}),
    caseName);

// "Could Not Find" repeats the argument with its backslash, not the path on disk. In EraseToo the
// only file goes, so the expected tree is empty.
INSTANTIATE_TEST_SUITE_P(
    Delete, FileCommandTest,
    ::testing::Values(
        FileCommandCase{"DeletesSilently",
                        {{"SAVES/MYGAME.SAV", Record}},
                        {},
                        {"DEL", "SAVES\\MYGAME.SAV"},
                        "",
                        {{"SAVES/", ""}}},
        FileCommandCase{
            "EraseToo", {{"LASTSAV.TMP", "MYGAME.SAV\r\n"}}, {}, {"ERASE", "lastsav.tmp"}, "", {}},
        FileCommandCase{"Missing",
                        {{"SAVES/", ""}},
                        {},
                        {"DEL", "SAVES\\MYGAME.SAV"},
                        "Could Not Find SAVES\\MYGAME.SAV\n",
                        {{"SAVES/", ""}}},
        FileCommandCase{"ReadOnlyStays",
                        {{"SAVES/MYGAME.SAV", Record}},
                        {"SAVES/MYGAME.SAV"},
                        {"DEL", "SAVES\\MYGAME.SAV"},
                        "Access denied\n",
                        {{"SAVES/", ""}, {"SAVES/MYGAME.SAV", Record}}}),
    caseName);

// ---- Batch files -------------------------------------------------------------

TEST_F(InterpreterTest, BatchLines) {
    struct Case {
        const char* name;
        std::string batch;
        std::string output;
    };
    // While echo is on, a line is shown after a ">" before it runs. EchoState traced: ECHO answers
    // "on"; after ECHO OFF it answers "off"; ECHO ON is not shown itself, since echo is still off
    // when it is read; the last ECHO is shown as ">ECHO" and answers "on" again. ECHO drops one
    // blank after the command word and keeps quotes and all other blanks. A lone carriage return
    // ends a line, and the last line needs no end.
    const std::vector<Case> cases = {
        {"EchoOffHidesTheLines", "@ECHO OFF\r\nECHO Hello\r\nREM a note\r\n", "Hello\n"},
        {"EchoOnShowsEachLineFirst", "ECHO Hello\r\nREM a note\r\n",
         ">ECHO Hello\nHello\n>REM a note\n"},
        {"AtHidesOneLine", "@ECHO Hello\r\nECHO again\r\n", "Hello\n>ECHO again\nagain\n"},
        {"EchoState", "@ECHO\r\n@ECHO OFF\r\nECHO\r\nECHO ON\r\nECHO\r\n",
         "ECHO is on.\nECHO is off.\n>ECHO\nECHO is on.\n"},
        {"EchoInAnyCase", "@echo off\r\necho Hello\r\nEcHo On\r\n", "Hello\n"},
        {"EchoDotIsAnEmptyLine", "@ECHO.\r\n@ECHO x\r\n", "\nx\n"},
        {"EchoTextAsTyped", "@ECHO  \"Two\"  blanks  \r\n", " \"Two\"  blanks  \n"},
        {"LineEndsOfEveryKind", "@ECHO a\r@ECHO b\n@ECHO c\r\n@ECHO d", "a\nb\nc\nd\n"},
        {"LeadingBlanksTabsLabelsAndEmptyLines", " \t@ECHO x\r\n:label\r\n\r\n   \r\n@\r\n", "x\n"},
        {"RemarkIsNothing", "@REM COPY A B\r\n", ""},
        {"UnknownCommandAndOn", "@NO-SUCH-COMMAND-K7 arg\r\n@ECHO after\r\n",
         "Bad command or file name\nafter\n"},
        {"EscapesBecomeQuestionMarks", "ECHO \x1b]0;title\x07 \xc3\xa9t\xc3\xa9\r\n",
         ">ECHO ?]0;title? \xc3\xa9t\xc3\xa9\n?]0;title? \xc3\xa9t\xc3\xa9\n"},
        {"EmptyFile", "", ""},
        {"CommandsInside", "@COPY TEST.BAT COPY.BAT\r\n@TYPE COPY.BAT\r\n",
         "@COPY TEST.BAT COPY.BAT\r\n@TYPE COPY.BAT\r\n"},
    };
    for (const Case& c : cases) {
        // The cases share one interpreter, so those that turn echo off also test that the next
        // case begins with it on.
        EXPECT_EQ(runBatch(c.batch), c.output) << c.name;
    }
}

TEST_F(InterpreterTest, EchoIsOnAgainAtTheStartOfEveryCommand) {
    // Leaves echo off when the batch ends; the second command must not inherit that.
    runBatch("@ECHO OFF\r\n");
    EXPECT_EQ(runBatch("ECHO x\r\n"), ">ECHO x\nx\n");
}

TEST_F(InterpreterTest, BatchFoundWithoutExtensionAndInAnyCase) {
    put("KEEP/BATFILES/INTRO.BAT", "@ECHO intro\r\n");
    // The same file is reached by its exact DOS name, in lower case without the extension, and
    // with forward slashes in mixed case.
    EXPECT_EQ(run({"KEEP\\BATFILES\\INTRO.BAT"}), "intro\n");
    EXPECT_EQ(run({"keep\\batfiles\\intro"}), "intro\n");
    EXPECT_EQ(run({"KEEP/BATFILES/Intro.Bat"}), "intro\n");
}

TEST_F(InterpreterTest, ClsClearsTheConsole) {
    EXPECT_EQ(runBatch("@CLS\r\n@ECHO x\r\n"), "x\n");
    EXPECT_EQ(console_.clears, 1);
}

TEST_F(InterpreterTest, PauseWaitsForAKeyAndGoesOnAtTheEndOfInput) {
    for (int keys : {1, 0}) {
        console_.keys = keys;
        // Reset here because run() leaves it alone; otherwise the second round would count 2.
        console_.keyWaits = 0;
        // With no key left, the wait ends at once and the batch continues, so a game without
        // keyboard input does not hang at PAUSE. The line break after the prompt comes in both
        // cases.
        EXPECT_EQ(runBatch("@PAUSE\r\n@ECHO after\r\n"), "Press any key to continue . . .\nafter\n")
            << keys << " keys";
        EXPECT_EQ(console_.keyWaits, 1) << keys << " keys";
    }
}

TEST_F(InterpreterTest, TypeShowsAFileMadeSafe) {
    // The s suffix builds the string from the literal's full length; as a plain C string it would
    // end at the zero byte and lose the z.
    put("NOTE.TXT", "a\x1b[2Jb\tc\r\n\x00z"s);
    // Tabs and line ends pass unchanged, the escape and zero bytes become question marks, and no
    // line break is added after a file that ends without one.
    EXPECT_EQ(runBatch("@TYPE NOTE.TXT\r\n"), "a?[2Jb\tc\r\n?z");
    EXPECT_EQ(runBatch("@TYPE MISSING.TXT\r\n"), "File not found - MISSING.TXT\n");
}

// A file with a hole of a tebibyte (made with ftruncate, it costs no disk) is
// shown block by block, and a stop takes effect after the first block.
TEST_F(InterpreterTest, TypeStreamsInBlocksAndStopsBetweenThem) {
    put("BIG.TXT", "start");
    // Extends the five bytes of "start" with zeros up to 2^40 bytes. off_t{1} makes the shift a
    // 64-bit one; a plain int would overflow.
    ASSERT_EQ(::truncate((base_ / "BIG.TXT").c_str(), off_t{1} << 40), 0);
    console_.stopAfterWrites = 1;
    const std::string output = runBatch("@TYPE BIG.TXT\r\n@ECHO never\r\n");
    // The first block is 64 * 1024 = 65,536 bytes: 5 letters and 65,531 zero bytes shown as
    // question marks. EXPECT_TRUE on the comparison keeps a failure from printing both long
    // strings.
    EXPECT_TRUE(output == "start" + std::string(64 * 1024 - 5, '?')) << output.size() << " bytes";

    // A character cut by the end of a block is shown whole.
    console_.stop = false;
    // 65,535 letters put the first byte of the two-byte character at the very end of the first
    // block and its second byte at the start of the next. Cleaning each block by itself would turn
    // both halves into question marks.
    put("CUT.TXT", std::string(64 * 1024 - 1, 'a') + "\xc3\xa9" + "b");
    EXPECT_TRUE(runBatch("@TYPE CUT.TXT\r\n") == contentOf("CUT.TXT"));
}

// What a command shows is collected and written where the order with the
// keyboard or another program matters, at the end of a batch file and of the
// command: a screen of ECHO lines is one write.
TEST_F(InterpreterTest, OutputIsWrittenInBlocksWhereTheOrderMatters) {
    put("SUB.BAT", "@ECHO sub\r\n");
    struct Case {
        const char* name;
        std::string batch;
        std::vector<std::string> events;
    };
    // PAUSE shows its prompt in the same write as the text before it, while the line break after
    // the key begins the next write. A called batch writes what is pending when it ends, so "a"
    // and "sub" go out together, ahead of "b". A command that shows nothing causes no write, not
    // even an empty one.
    const Case cases[] = {
        {"Lines", "@ECHO a\r\n@ECHO b\r\nECHO c\r\n", {"a\nb\n>ECHO c\nc\n"}},
        {"BeforeAKey",
         "@ECHO a\r\n@PAUSE\r\n@ECHO b\r\n",
         {"a\nPress any key to continue . . .", "<key>", "\nb\n"}},
        {"BeforeCls", "@ECHO a\r\n@CLS\r\n@ECHO b\r\n", {"a\n", "<cls>", "b\n"}},
        {"BeforeAProgram", "@ECHO a\r\n@true\r\n@ECHO b\r\n", {"a\n", "<child>", "b\n"}},
        {"AtTheEndOfACalledBatch", "@ECHO a\r\n@CALL SUB.BAT\r\n@ECHO b\r\n", {"a\nsub\n", "b\n"}},
        {"NothingShown", "@REM quiet\r\n", {}},
    };
    for (const Case& c : cases) {
        // PAUSE uses up one key, so each case is given its own.
        console_.keys = 1;
        runBatch(c.batch);
        EXPECT_EQ(console_.events, c.events) << c.name;
    }
    EXPECT_EQ(run({"ECHO", "single"}), "single\n");
    EXPECT_EQ(console_.events, std::vector<std::string>{"single\n"}) << "a command of its own";
}

// Long output goes out in writes of 64 KiB and a little more, never held whole;
// a stop takes effect at the next block.
TEST_F(InterpreterTest, LongOutputIsWrittenEvery64KiB) {
    // Each ECHO shows 999 letters and a line break, 1000 bytes. 65 lines stay below 65,536 and the
    // 66th passes it, so 200 lines and "end" make three writes of about 66,000 bytes and a rest of
    // about 2,000: four in all.
    const std::string line(999, 'x');
    std::string batch;
    for (int i = 0; i < 200; ++i)
        batch += "@ECHO " + line + "\r\n";
    batch += "@ECHO end\r\n";
    const std::string output = runBatch(batch);
    EXPECT_EQ(output.size(), 200 * 1000 + 4);
    ASSERT_EQ(console_.events.size(), 4u);
    // The last write is left out, since it holds only the remainder and may be short.
    for (std::size_t i = 0; i + 1 < console_.events.size(); ++i) {
        EXPECT_GE(console_.events[i].size(), 64 * 1024) << "write " << i;
        EXPECT_LT(console_.events[i].size(), 64 * 1024 + 1000) << "write " << i;
    }

    // The stop is set during the first write, so the output must not grow past that block and the
    // final line is never reached.
    console_.stopAfterWrites = 1;
    const std::string stopped = runBatch(batch);
    EXPECT_LT(stopped.size(), 64 * 1024 + 1000);
    EXPECT_EQ(stopped.find("end"), std::string::npos);
}

// Stopped between two blocks, a copy leaves the destination as it was and no
// temporary file; the batch does not go on.
TEST_F(InterpreterTest, CopyStopsBetweenBlocksLeavingTheDestination) {
    put("SOURCE.DAT", "start");
    // 64 << 20 is 64 MiB, far more than one block. Like the larger file above, it is mostly a hole
    // and takes next to no disk space.
    ASSERT_EQ(::truncate((base_ / "SOURCE.DAT").c_str(), off_t{64} << 20), 0);
    put("COPY.DAT", "old");
    const Tree before = tree();
    // The request is already there when the command starts, and a stopped copy says nothing, so
    // the expected output is empty.
    console_.stop = true;
    EXPECT_EQ(runBatch("@COPY SOURCE.DAT COPY.DAT\r\n@ECHO never\r\n"), "");
    Tree after = tree();
    // runBatch() wrote TEST.BAT after the first tree was taken, so it has to go before the two are
    // compared.
    after.erase("TEST.BAT");
    EXPECT_EQ(after, before);
}

// Each failure path says what failed in its own form: the prompt's words here.
TEST_F(InterpreterTest, CommandsSayWhenOpenFilesRunOut) {
    put("A.TXT", "a");
    // A failure met once before the limit: the undefined-behaviour sanitizer needs
    // descriptors of its own the first time it checks the failure's type.
    EXPECT_EQ(run({"COPY", "A.TXT", "NODIR\\B.TXT"}),
              "The system cannot find the path specified.\n");
    // A local of the test body, so it is gone before the fixture's destructor walks the directory,
    // which needs a descriptor itself.
    const testing_support::OpenFileLimit noMoreFiles;
    EXPECT_EQ(run({"COPY", "A.TXT", "B.TXT"}), "Too many open files\n");
    EXPECT_EQ(run({"TYPE", "A.TXT"}), "Too many open files\n");
}

TEST_F(InterpreterTest, CallComesBackAndAPlainBatchNameEndsTheBatch) {
    put("SUB.BAT", "@ECHO sub\r\n");
    // CALL runs SUB.BAT and comes back for "main again". The plain name SUB runs the file too, but
    // hands over control for good, so the last line never runs.
    EXPECT_EQ(runBatch("@CALL SUB.BAT\r\n@ECHO main again\r\n@SUB\r\n@ECHO never\r\n"),
              "sub\nmain again\nsub\n");
}

TEST_F(InterpreterTest, BatchStartingItselfEnds) {
    struct Case {
        std::string batch;
        std::ptrdiff_t loops;
        std::ptrdiff_t backs;
    };
    // Nesting is cut off after 16 runs whether or not CALL is used. "back" is expected 0 times
    // even with CALL, because reaching the limit stops the whole command instead of returning
    // level by level through the 16 batches.
    const std::vector<Case> cases = {
        {"@ECHO loop\r\n@TEST\r\n@ECHO back\r\n", 16, 0},
        {"@ECHO loop\r\n@CALL TEST.BAT\r\n@ECHO back\r\n", 16, 0},
    };
    for (const Case& c : cases) {
        std::string output = runBatch(c.batch);
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "loop"), c.loops) << c.batch;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "back"), c.backs) << c.batch;
        // The message must come once, not once for each level that ends.
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "Batch files nested too deeply - TEST.BAT"), 1)
            << c.batch;
    }
}

// Calling itself three times over would start batches without end in sight, and
// so would a batch that calls another one hundreds of times.
TEST_F(InterpreterTest, BatchCallingItselfManyTimesStopsTheCommand) {
    // With three calls in each of 16 levels, a limit on depth alone would allow 1 + 3 + 9 + ... +
    // 3^15 = 21,523,360 runs. The first branch to get too deep must therefore end the others as
    // well, which the single message shows.
    const std::string output = runBatch("@CALL TEST.BAT\r\n@CALL TEST.BAT\r\n@CALL TEST.BAT\r\n");
    EXPECT_EQ(output, "Batch files nested too deeply - TEST.BAT\n");
    EXPECT_EQ(runBatch("@ECHO fresh\r\n"), "fresh\n") << "the next command starts afresh";
    // An empty batch returns at once, so the nesting stays shallow through all 300 calls and only
    // the count of batch files started can end the command.
    put("OTHER.BAT", "");
    std::string calls;
    for (int i = 0; i < 300; ++i)
        calls += "@CALL OTHER.BAT\r\n";
    EXPECT_EQ(runBatch(calls + "@ECHO never\r\n"), "Too many batch files started - OTHER.BAT\n");
}

TEST_F(InterpreterTest, BinaryAndHugeBatchFilesEndSafely) {
    // 64 rounds of the 256 byte values give 16 KiB in which control characters, invalid UTF-8 and
    // stray line ends all occur.
    std::string binary;
    for (int round = 0; round < 64; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            binary += static_cast<char>(byte);
    }
    std::string output = runBatch(binary);
    // printableText() leaves text alone that is already printable, so any difference here means
    // something got past the cleaning.
    EXPECT_EQ(printableText(output), output) << "a control character reached the console";

    std::string huge(1 << 20, 'x');
    EXPECT_EQ(runBatch("@ECHO " + huge + "\r\n"), huge + "\n");
    // Only the absence of an exception is asked for: a line of a million zero bytes and a command
    // word just as long must end like any other bad command.
    EXPECT_NO_THROW(runBatch("@" + std::string(1 << 20, '\0') + "\r\n@" + huge + "\r\n"));
}

// ---- Programs on PATH or named by a path ----------------------------------------

TEST_F(InterpreterTest, ProgramFromPathRunsInTheGameDirectory) {
    // If the test already ran in the game directory, the checks below could not tell which
    // directory the program was started in.
    ASSERT_NE(fs::current_path(), base_);
    EXPECT_EQ(run({"touch", "made-by-child"}), "");
    EXPECT_TRUE(fs::is_regular_file(base_ / "made-by-child"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "made-by-child"));
    EXPECT_EQ(console_.children, 1);
    EXPECT_EQ(console_.childrenEnded, 1);
}

TEST_F(InterpreterTest, ProgramGetsItsArgumentsWithoutAShell) {
    // The script writes the number of its arguments and the first two of them, one to a line, into
    // args.txt in its working directory.
    put("BIN/args.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" > args.txt\n");
    makeExecutable("BIN/args.sh");
    // A shell in between would split the name at its blanks, run touch and expand the star. The
    // script must see exactly two arguments with the text unchanged, and no file x may appear.
    EXPECT_EQ(run({"BIN\\args.sh", "MY GAME ÉTÉ.SAV", "$(touch x);*"}), "");
    EXPECT_EQ(contentOf("args.txt"), "2\nMY GAME ÉTÉ.SAV\n$(touch x);*\n");
    EXPECT_FALSE(fs::exists(base_ / "x"));
}

TEST_F(InterpreterTest, ProgramThatCannotStartIsABadCommand) {
    put("BIN/plain.txt", "not a program");
    put("BIN/broken.sh", "#!/no/such/interpreter\n");
    makeExecutable("BIN/broken.sh");
    fs::create_directory(base_ / "BIN" / "dir");
    // Covers a word not on PATH, a file without execute permission, a missing path, a script whose
    // interpreter does not exist and a directory. All get the same message, whatever the system's
    // reason was.
    for (const char* word :
         {"no-such-program-k7", "BIN\\plain.txt", "BIN\\missing", "BIN\\broken.sh", "BIN\\dir"}) {
        EXPECT_EQ(run({word}), "Bad command or file name\n") << word;
    }
    // Compares the two counts instead of fixing a number: however far a failed start gets, each
    // beginChild() needs its endChild(), or the console would stay handed over to a program that
    // is not there.
    EXPECT_EQ(console_.children, console_.childrenEnded);
}

TEST_F(InterpreterTest, ExitStatusOfAProgramIsNotReported) {
    EXPECT_EQ(run({"false"}), "");
}

// Like a batch job in DOS: the batch that called the stopped one does not go on
// either.
TEST_F(InterpreterTest, StopByThePlayerEndsTheWholeCommand) {
    put("SUB.BAT", "@ECHO sub\r\n@true\r\n@ECHO sub again\r\n");
    console_.stopWithChild = true;
    EXPECT_EQ(runBatch("@CALL SUB.BAT\r\n@ECHO main again\r\n"), "sub\n");
    // Both switches go back: stop because it lasts, stopWithChild because it would set stop again
    // after the next program.
    console_.stopWithChild = false;
    console_.stop = false;
    EXPECT_EQ(runBatch("@ECHO fresh\r\n"), "fresh\n") << "the next command starts afresh";
}

// The game ignores SIGXFSZ; the programs it starts must not inherit that.
TEST_F(InterpreterTest, ProgramStartsWithTheDefaultActionOfIgnoredSignals) {
    // An ignored signal stays ignored across exec, unlike one with a handler, which falls back to
    // its default. The old action is put back below so that later tests are not affected.
    const auto before = std::signal(SIGXFSZ, SIG_IGN);
    // The shell here is the program under test, named like any other. It passes its signal state
    // on to grep, which reads its own entry under /proc.
    run({"sh", "-c", "grep SigIgn: /proc/self/status > IGNORED"});
    std::signal(SIGXFSZ, before);
    const std::string line = contentOf("IGNORED");
    // Must be an ASSERT: if the file is missing the line is empty, and substr(7) below would
    // throw.
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    // The seven characters of "SigIgn:" are skipped and the rest is read as a hexadecimal mask in
    // which signal n is bit n - 1.
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << line;
}

// The game holds some signals blocked (it reads them from a descriptor); the
// programs it starts must not inherit that either.
TEST_F(InterpreterTest, ProgramStartsWithNoSignalBlocked) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGRTMIN + 3);
    sigset_t before;
    // The mask belongs to the calling thread and is inherited through fork and exec, so it must be
    // set on the thread that runs the command.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    run({"sh", "-c", "grep SigBlk: /proc/self/status > BLOCKED"});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const std::string line = contentOf("BLOCKED");
    ASSERT_EQ(line.rfind("SigBlk:", 0), 0u) << line;
    // The whole mask must be zero, not just the bits of the two signals blocked above.
    EXPECT_EQ(std::stoull(line.substr(7), nullptr, 16), 0u) << line;
}

// ---- Words and text ------------------------------------------------------------

TEST(SplitCommandLineTest, Words) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // Quotes may open in the middle of a word and join what they enclose to its neighbours: a"b
    // c"d becomes the single word ab cd. An unclosed quote runs to the end of the line, trailing
    // blank included, and an empty pair still gives a word, the empty one.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t ", {}},
        {"MKDIR SAVES", {"MKDIR", "SAVES"}},
        {"  COPY\tA \t B  ", {"COPY", "A", "B"}},
        {"COPY \"SAVES\\MY GAME.SAV\" KORVANTE.TMP",
         {"COPY", "SAVES\\MY GAME.SAV", "KORVANTE.TMP"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"TYPE \"unclosed name ", {"TYPE", "unclosed name "}},
        {"DEL \"\" x", {"DEL", "", "x"}},
        {"ECHO \xc3\xa9t\xc3\xa9", {"ECHO", "\xc3\xa9t\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
    }
}

TEST(PrintableTextTest, ControlsAndInvalidBytesBecomeQuestionMarks) {
    struct Case {
        std::string text;
        std::string printable;
    };
    // A well-formed character that is a control, such as \xc2\x85, becomes one question mark,
    // while malformed input gets one for each byte: \xe2\x82 cut short gives two, a surrogate
    // three. Some literals are split in two, or spell digits as \x31, because a hexadecimal escape
    // would otherwise swallow the digits that follow it. The long cases put the bad byte at
    // different places relative to groups of eight.
    const std::vector<Case> cases = {
        {"", ""},
        {"Plain text 123", "Plain text 123"},
        {"tab\there\r\nnext\rline\n", "tab\there\r\nnext\rline\n"},
        {"\x1b[31mred", "?[31mred"},
        {"a\0b"s, "a?b"},
        {"\x01\x07\x08\x0b\x0c\x1f", "??????"},
        {"del\x7f", "del?"},
        {"c1 \xc2\x85 csi \xc2\x9b", "c1 ? csi ?"},
        {"\xc2\xa0\xc3\x89t\xc3\xa9 \xe2\x82\xac \xe2\x94\x8c \xf0\x9f\x90\xa7",
         "\xc2\xa0\xc3\x89t\xc3\xa9 \xe2\x82\xac \xe2\x94\x8c \xf0\x9f\x90\xa7"},
        {"lone \x80 continuation", "lone ? continuation"},
        {"cut \xe2\x82", "cut ??"},
        {"cut \xe2\x82x", "cut ??x"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong ?? ???"},
        {"surrogate \xed\xa0\x80", "surrogate ???"},
        {"too big \xf4\x90\x80\x80 \xf5", "too big ???? ?"},
        {"latin1 \xe9t\xe9", "latin1 ?t?"},
        // Long runs go eight bytes at a time: what is not plain is found anywhere in them.
        {"0123456789abcdef\x1f"
         "0123456789abcdef",
         "0123456789abcdef?0123456789abcdef"},
        {"0123456\x7f"
         "89abcdef",
         "0123456?89abcdef"},
        {"01234567\x80\x31\x32\x33\x34\x35\x36\x37", "01234567?1234567"},
        {"\x01" + std::string(15, '~') + " " + std::string(7, ' ') + "\x9b",
         "?" + std::string(15, '~') + " " + std::string(7, ' ') + "?"},
        {"abc\tdefgh\r\nijklmnop\tq", "abc\tdefgh\r\nijklmnop\tq"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableText(c.text), c.printable) << c.text;
    }
}

}  // namespace
}  // namespace platform
