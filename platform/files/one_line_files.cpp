#include "platform/files/one_line_files.h"

namespace platform {

std::string lastItemOf(const Files& files, std::string_view dosName) {
    TextReader reader = files.openForReading(dosName, OneLineFileLimit);
    std::string item;
    while (!reader.endOfFile())
        item = reader.readItem();
    reader.close();
    return item;
}

void deleteIfPresent(const Files& files, std::string_view dosName) {
    if (files.fileExists(dosName)) files.deleteFile(dosName);
}

void writeOneLine(const Files& files, std::string_view dosName, std::string_view line) {
    TextWriter writer = files.openForWriting(dosName);
    writer.writeLine(line);
    writer.close();
}

}  // namespace platform
