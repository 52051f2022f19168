#include "platform/terminal/terminfo.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

// Functions only: curses' macros (erase, move, clear...) would clash with C++.
#define NCURSES_NOMACROS 1
#include <curses.h>
// <term.h> defines a macro for every capability name (lines, tab, bell...), so
// it is kept to this file.
#include <term.h>

namespace platform {

std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t i = 0; i < capability.size(); ++i) {
        if (capability.compare(i, 2, "$<") == 0) {
            const size_t close = capability.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += capability[i];
    }
    return out;
}

namespace {

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(value);
}

}  // namespace

Probe probeTerminfo(const char* term, Capabilities& caps) {
    // A terminal's entry is a file named after it, so a name longer than a file
    // name can be is no terminal's; ncurses would call it a missing database.
    if (std::strlen(term) > NAME_MAX) return Probe::Unknown;
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        // A terminal that is not found may be one whose entry could not be
        // opened: then that is what failed.
        const int probe = ::dup(STDOUT_FILENO);
        if (probe < 0) {
            caps.readError = errno;
            return Probe::CannotRead;
        }
        ::close(probe);
        if (status == -1) return Probe::NoDatabase;
        return status == 1 ? Probe::CannotPlaceCursor : Probe::Unknown;  // 1: hard copy
    }
    const bool canPlaceCursor = !capability("cup").empty();
    caps.leaveAlternateScreen = capability("rmcup");
    caps.resetAttributes = capability("sgr0");
    caps.showCursor = capability("cnorm");
    caps.clearScreen = capability("clear");
    del_curterm(cur_term);
    return canPlaceCursor ? Probe::Usable : Probe::CannotPlaceCursor;
}

}  // namespace platform
