#pragma once
// What the program answers on its command line, before anything else: it takes
// no options but -h (--help) and -V (--version), and plays with no arguments
// at all.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLineAnswer {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// nullopt: no arguments, the game is played. Otherwise what to print and the
// exit status: -h or --help the usage (0), -V or --version the version (0),
// anything else the usage on standard error (2).
std::optional<CommandLineAnswer> answerCommandLine(const std::vector<std::string>& args);

// The installed KEEP tree that a game directory is seeded from.
std::string installedKeepTree();

// The line for standard error when a game stopped in a directory with no KEEP
// tree at all: where to get one.
std::string missingKeepTreeLine();

}  // namespace app
