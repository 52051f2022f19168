/*
 * Both reading calls end in one loop that goes through a file's items and keeps the last, so "A,B"
 * gives "B"; they differ in how they answer a missing file. Writing goes through a TextWriter.
 */
#include "platform/files/one_line_files.h"

namespace platform {

namespace {

std::string lastItemOf(TextReader& reader) {
    std::string item;
    while (!reader.endOfFile())
        item = reader.readItem();
    reader.close();
    return item;
}

}  // namespace

std::string lastItemOf(const Files& files, std::string_view dosName) {
    TextReader reader = files.openForReading(dosName, OneLineFileLimit);
    return lastItemOf(reader);
}

std::optional<std::string> lastItemIfThere(const Files& files, std::string_view dosName) {
    std::optional<TextReader> reader = files.openIfFile(dosName, OneLineFileLimit);
    if (!reader) return std::nullopt;
    return lastItemOf(*reader);
}

void deleteIfPresent(const Files& files, std::string_view dosName) {
    if (files.fileExists(dosName)) files.deleteFile(dosName);
}

void writeOneLine(const Files& files, std::string_view dosName, std::string_view line) {
    TextWriter writer = files.openForWriting(dosName);
    writer.writeLine(line);
    // The line reaches the file only here; without this call the old content would stay.
    writer.close();
}

}  // namespace platform
