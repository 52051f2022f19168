/*
 * Checks the game record at two levels: in memory, where a record and its captions are built, and
 * on disk, where it is written, read and looked for. The disk tests hand platform::Files a
 * temporary directory and go round it with the fixture's own write() and read(), so the exact
 * bytes are compared and a mistake shared by writer and reader would still show. Tables of cases
 * use SCOPED_TRACE to name the case that failed.
 */
#include "game/record.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace game {
namespace {

// Takes at most RecordLineCount lines, because record[i] is not range-checked; lines not given
// stay empty.
RecordLines recordOf(std::vector<std::string> lines) {
    RecordLines record;
    for (size_t i = 0; i < lines.size(); ++i)
        record[i] = lines[i];
    return record;
}

TEST(NewGameRecord, TrimsOnlyBlanksAroundTheStreetName) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    // Five blanks are stored as an empty name, not refused, and the tabs stay because only spaces
    // are trimmed.
    const Case cases[] = {
        {"Tux McPenguin", "Tux McPenguin"},
        {"   Alice   ", "Alice"},
        {"Bob   Smith", "Bob   Smith"},
        {"     ", ""},
        {"\tTab\t", "\tTab\t"},
        {" Zoë ", "Zoë"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        const RecordLines record = newGameRecord(c.typed);
        EXPECT_EQ(record[0], c.stored);
        EXPECT_EQ(record[1], "United States");
    }
}

TEST(StatusCaptions, NumbersShowAsTheyStandWithoutLeadingBlanks) {
    // A record written by an older copy of the game or by hand may carry a blank
    // before each number, and negative values; the location shows unchanged.
    const RecordLines record = recordOf({"Name", " Hong Kong ", " 2090", "1", " 31", "-5", " 12",
                                         "32767", "-32768", " 0", "7", "  99 "});
    // Only blanks in front go: "  99 " becomes "99 ". The location keeps its own leading blank,
    // hence the two blanks after "Location:".
    const std::array<StatusCaption, 10> expected = {{
        {names::Label_Location, "Location:  Hong Kong "},
        {names::Label_Date, "2090/1/31"},
        {names::Label_Credits, "Credits: $-5"},
        {names::Label_Malware, "Malware: 12"},
        {names::Label_Debt, "Debt: $32767"},
        {names::Label_Hackers, "Hackers: -32768"},
        {names::Label_Space, "Bag space: 0"},
        {names::Label_Vault, "Vault: $7"},
        {names::Label_Health, "Health: 99 "},
        {names::Label_Activity, ""},
    }};
    // Comparing whole arrays checks the order of the labels as well as their captions.
    EXPECT_EQ(statusCaptions(record), expected);
}

// Gives each test a directory of its own, made before it and removed after it, so no test sees
// another's files.
class RecordFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvante-record-XXXXXX");
        // mkdtemp() replaces the X characters in place, so pattern must be writable and names the
        // real directory only after this call. A fatal failure here keeps the test body from
        // running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
        // statement, so the file is complete before the code under test opens it.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
};

TEST_F(RecordFiles, WritesTwelveCrLfLinesAndReadsThemBack) {
    const platform::Files files(dir_);
    writeRecord(files, newGameRecord(" Tux McPenguin "));
    EXPECT_EQ(read("KORVANTE.TMP"),
              "Tux McPenguin\r\nUnited States\r\n2084\r\n12\r\n1\r\n2000\r\n0\r\n5500\r\n8\r\n"
              "100\r\n0\r\n100\r\n");
    // An optional equals a plain record only when it holds a value, so nullopt would fail here
    // too.
    EXPECT_EQ(readRecord(files, "KORVANTE.TMP"), newGameRecord("Tux McPenguin"));
}

TEST_F(RecordFiles, ReadsTheFirstTwelveLinesOfAnyLineEnds) {
    struct Case {
        std::string name;
        std::string bytes;
        bool complete;
    };
    // A last line without an end still counts as the twelfth, CR alone ends a line, and a
    // thirteenth line is ignored.
    const Case cases[] = {
        {"crlf", "A\r\nB\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n", true},
        {"lf, no end on the last", "A\nB\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", true},
        {"more than twelve", "A\rB\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\rextra\r", true},
        {"eleven lines", "A\r\nB\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n", false},
        {"empty", "", false},
    };
    const platform::Files files(dir_);
    const RecordLines expected =
        recordOf({"A", "B", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one file name; opening the stream truncates the file, so nothing of a
        // longer earlier case remains.
        write("GAME.SAV", c.bytes);
        const std::optional<RecordLines> record = readRecord(files, "GAME.SAV");
        if (c.complete) {
            EXPECT_EQ(record, expected);
        } else {
            EXPECT_FALSE(record.has_value());
        }
    }
}

TEST_F(RecordFiles, OnlyARegularActiveGameFileMakesAGameActive) {
    const platform::Files files(dir_);
    EXPECT_FALSE(gameActive(files));
    std::filesystem::create_directory(dir_ / "KORVANTE.TMP");
    EXPECT_FALSE(gameActive(files));
    // The directory has to go first, since write() could not open a file under a name that a
    // directory holds.
    std::filesystem::remove(dir_ / "KORVANTE.TMP");
    write("KORVANTE.TMP", "");
    EXPECT_TRUE(gameActive(files));
}

}  // namespace
}  // namespace game
