// Reading any file as text: TextReader's items and lines, and a game record.
//
// The input is the file's content. Checks: reading to the end never fails, and
// reading past it fails with "Input past end of file" only; the lines are the
// ones a plain split at CR LF, LF and CR gives; an unquoted item holds no
// separator and no blank at either end; a record is the first twelve lines, or
// none when there are fewer.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "game/record.h"
#include "platform/files/failure.h"
#include "platform/files/files.h"

namespace {

constexpr std::string_view InputName = "INPUT.TXT";

const fuzz::ScratchDirectory& scratch() {
    static const fuzz::ScratchDirectory dir("korvante-read-text-fuzz");
    return dir;
}

void writeInput(std::string_view bytes) {
    std::ofstream out(scratch().path() / InputName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    fuzz::check(static_cast<bool>(out), "cannot write the input file");
}

// Reading once more at the end is the one failure there may be.
template <typename Read>
void checkFailsPastEnd(Read read) {
    try {
        read();
    } catch (const platform::RuntimeFailure& failure) {
        fuzz::check(std::string_view(failure.what()) == platform::failure::PastEnd,
                    "reading past the end failed with another message");
        return;
    }
    fuzz::check(false, "reading past the end did not fail");
}

void checkUnquotedItem(const std::string& item) {
    fuzz::check(item.find_first_of(",\r\n") == std::string::npos,
                "an unquoted item holds a separator");
    fuzz::check(item.empty() || (item.front() != ' ' && item.front() != '\t'),
                "an item starts with a blank");
    fuzz::check(item.empty() || item.back() != ' ', "an item ends with a blank");
}

void readItems(const platform::Files& files, std::string_view bytes) {
    // Only a file without quotes is sure to hold unquoted items only.
    const bool unquoted = bytes.find('"') == std::string_view::npos;
    platform::TextReader reader = files.openForReading(InputName);
    size_t items = 0;
    while (!reader.endOfFile()) {
        // Each item takes at least one byte, so there are never more items than bytes.
        fuzz::check(++items <= bytes.size(), "readItem() does not move on");
        const std::string item = reader.readItem();
        if (unquoted) checkUnquotedItem(item);
    }
    checkFailsPastEnd([&reader] { reader.readItem(); });
}

void readLines(const platform::Files& files, std::string_view bytes) {
    platform::TextReader reader = files.openForReading(InputName);
    std::vector<std::string> lines;
    while (!reader.endOfFile()) {
        fuzz::check(lines.size() < bytes.size(), "readLine() does not move on");
        lines.push_back(reader.readLine());
    }
    fuzz::check(lines == fuzz::splitLines(bytes), "readLine() splits the lines differently");
    checkFailsPastEnd([&reader] { reader.readLine(); });
}

void readRecord(const platform::Files& files, std::string_view bytes) {
    const std::vector<std::string> lines = fuzz::splitLines(bytes);
    const std::optional<game::RecordLines> record = game::readRecord(files, InputName);
    fuzz::check(record.has_value() == (lines.size() >= game::RecordLineCount),
                "a record read from a file with a different number of lines");
    if (!record) return;
    for (size_t i = 0; i < record->size(); ++i)
        fuzz::check((*record)[i] == lines[i], "a record line differs from the file's line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    writeInput(bytes);
    const platform::Files files(scratch().path());
    readItems(files, bytes);
    readLines(files, bytes);
    readRecord(files, bytes);
    return 0;
}
