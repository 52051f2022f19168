#pragma once
// Files of one line: a setting or a name, written whole and read back.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace platform {

// Deletes a file when it exists (a failure to delete it ends the program).
void deleteIfPresent(const Files& files, std::string_view dosName);

// Replaces a file's content by one line.
void writeOneLine(const Files& files, std::string_view dosName, std::string_view line);

// The last item of a file read item by item to its end (every item replaces the
// one before), or to OneLineFileLimit bytes, as far as a one-line setting is ever
// looked for; "" for an empty file.
inline constexpr std::size_t OneLineFileLimit = 1 << 20;
std::string lastItemOf(const Files& files, std::string_view dosName);
// The same for a file that may not be there (as fileExists() tells): nothing
// then. The name is looked up once.
std::optional<std::string> lastItemIfThere(const Files& files, std::string_view dosName);

}  // namespace platform
