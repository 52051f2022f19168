// The program: the real terminal, the system clock and the current directory
// as the game directory.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/korvante.h"
#include "platform/clock.h"
#include "platform/files/failure.h"
#include "platform/files/files.h"
#include "platform/runtime.h"
#include "platform/terminal/tty_terminal.h"

namespace {

// A message that may hold line ends, on one line.
std::string oneLine(std::string text) {
    for (char& ch : text) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    return text;
}

// The game directory, opened once: a rename of it or of a path above it changes
// nothing for the running game. Nothing when it cannot be opened.
std::optional<platform::Files> openGameDirectory() {
    try {
        return platform::Files(".");
    } catch (const platform::RuntimeFailure& f) {
        std::fprintf(stderr, "korvante: the current directory cannot be opened: %s.\n", f.what());
        return std::nullopt;
    }
}

// Writes all of text to a descriptor: 0, or the errno of the write that failed.
int writeWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// The answer to the command line. An answer that cannot be written (a full
// device, a closed standard output) is no success: it is said on standard
// error, with status 1.
int giveAnswer(const app::CommandLineAnswer& answer) {
    if (const int error = writeWhole(STDOUT_FILENO, answer.out); error != 0) {
        std::fprintf(stderr, "korvante: write error: %s\n", std::strerror(error));
        return 1;
    }
    writeWhole(STDERR_FILENO, answer.err);  // nowhere left to tell of a failure
    return answer.status;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before anything else, the terminal untouched.
    if (const auto answer = app::answerCommandLine({argv + 1, argv + argc}))
        return giveAnswer(*answer);
    const std::optional<platform::Files> gameDirectory = openGameDirectory();
    if (!gameDirectory) return 255;
    // One game at a time in a directory: a second one would take the first one's
    // game file for a left-over and remove it. A directory without a KEEP tree
    // is no game directory: start-up fails there, and no lock file is left in it.
    std::optional<platform::DirectoryLock> lock;
    if (gameDirectory->directoryExists("KEEP")) lock.emplace(*gameDirectory);
    if (lock && lock->heldElsewhere()) {
        std::fputs("Korvante is already running in this directory.\n", stderr);
        return 255;
    }
    if (lock && !lock->refusal().empty()) {
        std::fprintf(stderr, "korvante: %s; the game does not start.\n",
                     oneLine(lock->refusal()).c_str());
        return 255;
    }
    if (lock && !lock->problem().empty()) {
        std::fprintf(stderr,
                     "korvante: this directory cannot be locked (%s); nothing keeps a second "
                     "game from starting in it.\n",
                     lock->problem().c_str());
    }
    std::string error;
    std::unique_ptr<platform::TtyTerminal> terminal =
        platform::TtyTerminal::open({"Korvante", "korvante"}, error);
    if (!terminal) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 255;
    }
    try {
        platform::SystemClock clock;
        platform::Runtime runtime(*terminal, clock, *gameDirectory);
        const int status = app::runKorvante(runtime);
        terminal->restore();
        // The first start of a player who has not seeded the directory.
        if (status == 255 && !runtime.files().directoryExists("KEEP"))
            std::fputs(app::missingKeepTreeLine().c_str(), stderr);
        return status;
    } catch (const std::bad_alloc&) {
        terminal->restore();
        std::fprintf(stderr, "korvante: %s\n", platform::failure::OutOfMemory);
        return 255;
    } catch (const std::exception& e) {
        // The runtime reports its own failures; this is whatever got past it.
        terminal->restore();
        std::fprintf(stderr, "korvante: stopped by an unexpected error: %s\n",
                     oneLine(e.what()).c_str());
        return 255;
    }
}
