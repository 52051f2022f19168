#pragma once
// The game state record: twelve text lines, CR LF ended, and the files that hold
// it. A game is active exactly while the active-game file exists.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/names.h"
#include "platform/files/files.h"
#include "platform/runtime.h"

namespace game {

inline constexpr std::string_view ActiveGameFile = "KORVANTE.TMP";
inline constexpr std::string_view LastSaveFile = "LASTSAV.TMP";
inline constexpr std::string_view SavesDirectory = "SAVES";

// Line 1 street name, 2 location, 3 year, 4 month, 5 day, 6 credits, 7 malware,
// 8 debt, 9 hackers, 10 bag space, 11 vault, 12 health.
inline constexpr int RecordLineCount = 12;
using RecordLines = std::array<std::string, RecordLineCount>;

// The record of a new game for a street name (trimmed of blanks here).
RecordLines newGameRecord(std::string_view streetName);

// Writes the record to the active-game file (a failure ends the program).
void writeRecord(const platform::Files& files, const RecordLines& record);

// The most a record file may hold: what lies beyond is never read.
inline constexpr std::size_t RecordFileLimit = 16 << 20;

// The first twelve lines of a file, or nullopt when it has fewer within its
// first RecordFileLimit bytes (a failure to open it ends the program; test for
// the file first).
std::optional<RecordLines> readRecord(const platform::Files& files, std::string_view dosName);

// The ten status labels of the main window with the captions a record gives
// them, in the order they are set: Label_Location, Label_Date, Label_Credits,
// Label_Malware, Label_Debt, Label_Hackers, Label_Space, Label_Vault,
// Label_Health and Label_Activity (emptied). Leading blanks of lines 3 to 12 are
// dropped.
using StatusCaption = std::pair<platform::ControlName, std::string>;
std::array<StatusCaption, 10> statusCaptions(const RecordLines& record);

// Shows a record in the status labels of the main window, from one of its own
// handlers.
void showRecord(platform::Runtime& rt, const RecordLines& record);

bool gameActive(const platform::Files& files);

// "SAVES\" and the name: the saved game of that name.
std::string savedGamePath(std::string_view name);

// Makes SAVES with the command interpreter when it is missing. Whether MKDIR
// worked is not examined: a copy into SAVES fails then, or a listing is empty.
void makeSavesDirectory(platform::Runtime& rt);

// The command line that copies a game file.
std::vector<std::string> copyCommand(std::string_view from, std::string_view to);

// Copies a game file with the command interpreter; true when the copy now holds
// exactly the bytes given, which were read from the source before. A copy that
// failed may leave an older file in its place, which must not pass for it.
// A source taken from a listing is taken exactly as listed (see
// Runtime::runCommandOnListedNames).
enum class CopySource { OwnFile, ListedEntry };
bool copyGameFile(platform::Runtime& rt, std::string_view from, std::string_view to,
                  const std::string& bytes, CopySource source = CopySource::OwnFile);

}  // namespace game
