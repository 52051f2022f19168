/*
 * Builds, stores, reads back and shows the twelve-line game record, and copies the files that hold
 * it. A record from newGameRecord() goes through writeRecord() to the active-game file and through
 * showRecord() to the labels; readRecord() gives the same form from a file. Nothing is kept here
 * between calls.
 */
#include "game/record.h"

#include "platform/text/number_date_text.h"
#include "platform/text/text.h"

namespace game {

namespace {

// The fixed values a new game starts with, lines 2 to 12 of its record.
constexpr std::string_view NewGameLocation = "United States";
// In line order, for record[2] to record[11]: the date shows as 2084/12/1, credits as 2000, debt
// as 5500. An eleventh value would be written past the end of the record.
constexpr long NewGameNumbers[] = {2084, 12, 1, 2000, 0, 5500, 8, 100, 0, 100};

// A number line as a caption shows it: the number text with any blanks before it
// dropped, so a record loaded from elsewhere shows like one written here.
std::string numberField(const RecordLines& record, int line) {
    return platform::trimLeft(record[static_cast<size_t>(line - 1)]);
}

}  // namespace

RecordLines newGameRecord(std::string_view streetName) {
    RecordLines record;
    record[0] = platform::trim(streetName);
    record[1] = std::string(NewGameLocation);
    size_t line = 2;
    for (long value : NewGameNumbers) {
        record[line++] = platform::numberText(value);
    }
    return record;
}

void writeRecord(const platform::Files& files, const RecordLines& record) {
    platform::TextWriter writer = files.openForWriting(ActiveGameFile);
    for (const std::string& line : record) {
        writer.writeLine(line);
    }
    writer.close();
}

std::optional<RecordLines> readRecord(const platform::Files& files, std::string_view dosName) {
    platform::TextReader reader = files.openForReading(dosName, RecordFileLimit);
    RecordLines record;
    int linesRead = 0;
    // The count is tested first and stops at twelve, so the index stays within 0 to 11 and later
    // lines are ignored.
    while (linesRead < RecordLineCount && !reader.endOfFile()) {
        record[static_cast<size_t>(linesRead++)] = reader.readLine();
    }
    reader.close();
    // A file of eleven lines would leave record[11] empty, so a partly filled record is dropped.
    if (linesRead < RecordLineCount) return std::nullopt;
    return record;
}

std::array<StatusCaption, 10> statusCaptions(const RecordLines& record) {
    // Takes line numbers counted from 1: field(3) reads record[2]. The location bypasses it and
    // keeps its leading blanks.
    const auto field = [&record](int line) { return numberField(record, line); };
    return {{
        {names::Label_Location, "Location: " + record[1]},
        {names::Label_Date, field(3) + "/" + field(4) + "/" + field(5)},
        {names::Label_Credits, "Credits: $" + field(6)},
        {names::Label_Malware, "Malware: " + field(7)},
        {names::Label_Debt, "Debt: $" + field(8)},
        {names::Label_Hackers, "Hackers: " + field(9)},
        {names::Label_Space, "Bag space: " + field(10)},
        {names::Label_Vault, "Vault: $" + field(11)},
        {names::Label_Health, "Health: " + field(12)},
        {names::Label_Activity, ""},
    }};
}

void showRecord(platform::Runtime& rt, const RecordLines& record) {
    for (const auto& [label, text] : statusCaptions(record)) {
        rt.setCaption(label, text);
    }
}

bool gameActive(const platform::Files& files) {
    return files.fileExists(ActiveGameFile);
}

std::string savedGamePath(std::string_view name) {
    return std::string(SavesDirectory) + "\\" + std::string(name);
}

void makeSavesDirectory(platform::Runtime& rt) {
    // MKDIR on an existing name would print a message to the player.
    if (!rt.files().directoryExists(SavesDirectory)) {
        rt.runCommand({"MKDIR", std::string(SavesDirectory)});
    }
}

std::vector<std::string> copyCommand(std::string_view from, std::string_view to) {
    return {"COPY", std::string(from), std::string(to)};
}

bool copyGameFile(platform::Runtime& rt, std::string_view from, std::string_view to,
                  const std::string& bytes, CopySource source) {
    if (source == CopySource::ListedEntry) {
        rt.runCommandOnListedNames(copyCommand(from, to));
    } else {
        rt.runCommand(copyCommand(from, to));
    }
    const platform::Files& files = rt.files();
    // A read that gives no value compares unequal to bytes, so it counts as a failed copy.
    return files.fileExists(to) && files.readUpTo(to, bytes.size()) == bytes;
}

}  // namespace game
