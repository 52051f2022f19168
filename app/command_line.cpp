/*
 * Decides from the arguments alone whether the game is played or a text is printed instead. It
 * only builds the texts and the exit status; printing them is left to the caller. The help and the
 * missing-tree line take the installed path from one function, so their copy commands name the
 * same source.
 */
#include "app/command_line.h"

#ifndef KORVANTE_VERSION
#define KORVANTE_VERSION "unknown"
#endif
#ifndef KORVANTE_DATADIR
#define KORVANTE_DATADIR "/usr/share/korvante"
#endif

namespace app {

std::string installedKeepTree() {
    return std::string(KORVANTE_DATADIR) + "/KEEP";
}

namespace {

std::string usage() {
    return "Usage: korvante [-h | --help | -V | --version]\n"
           "\n"
           "Korvante is a trading game for the terminal. It takes no other options.\n"
           "It plays in the current directory, which needs a KEEP tree; give each game\n"
           "a directory of its own, seeded from the installed tree:\n"
           "\n"
           "  mkdir ~/korvante && cp -R " +
           installedKeepTree() +
           " ~/korvante/ && cd ~/korvante && korvante\n"
           "\n"
           "korvante-start does this for you in a game directory of its own.\n";
}

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    // Two or more arguments leave this empty, which matches no option: "-h -V" falls through to
    // status 2, as does a single empty argument.
    const std::string only = args.size() == 1 ? args[0] : std::string();
    if (only == "-h" || only == "--help") return CommandLineAnswer{0, usage(), ""};
    if (only == "-V" || only == "--version")
        return CommandLineAnswer{0, "korvante " KORVANTE_VERSION "\n", ""};
    return CommandLineAnswer{2, "", usage()};
}

std::string missingKeepTreeLine() {
    return "korvante: this directory has no KEEP tree; to play here, copy the installed one: "
           "cp -R " +
           installedKeepTree() + " .\n";
}

}  // namespace app
