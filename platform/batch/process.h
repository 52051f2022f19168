#pragma once
// Starting another program: with its arguments, no shell in between, in the
// game directory, and waiting for it.

#include <string>
#include <vector>

namespace platform {

// Whether the file at path, relative to the directory of that descriptor, is a
// regular file that may be run.
bool isExecutableFile(int directory, const std::string& path);

// Starts the program with its arguments in the directory of that descriptor, no
// shell in between, and waits for it; false when it could not be started. With
// searchPath the program is looked up on PATH.
bool spawnAndWait(const std::string& program, bool searchPath, const std::vector<std::string>& args,
                  int directory);

}  // namespace platform
