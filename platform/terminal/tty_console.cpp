// The command console, and the other times the terminal is handed over: to a
// command while it runs, to the shell while the program is stopped.
#include "platform/terminal/tty_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/signals.h"
#include "platform/terminal/tty_modes.h"
#include "platform/terminal/tty_output.h"

namespace platform {

using tty::writeAll;

// ---- The console ---------------------------------------------------------------

// The forms are suspended only when a command first uses the terminal, so a
// command that shows nothing (COPY, DEL) does not flash the screen.
void TtyTerminal::begin() {
    forgetCommandStop();
}

void TtyTerminal::end() {
    if (state_ == TerminalState::Console) returnToForms();
}

void TtyTerminal::suspendForms() {
    if (state_ == TerminalState::Forms) leaveForms(TerminalState::Console);
}

bool TtyTerminal::stopRequested() {
    return commandStopRequested();
}

// The terminal put back for a command or the shell, then handed to it.
void TtyTerminal::leaveForms(TerminalState next) {
    putTerminalBack(Leaving::ForAWhile);
    setState(next);
}

// The forms' modes again; the whole screen goes out with the next frame.
void TtyTerminal::returnToForms() {
    setState(TerminalState::Forms);
    tty::setModes(STDIN_FILENO, TCSADRAIN, formsModes_);
    writeAll(enterSequence());
    entered_ = true;
    forgetFrame();
    if (syncSize()) resizes_.resizedAtOnce();  // it may have changed while the terminal was away
}

// SIGTSTP: the terminal goes back to the shell for as long as the process is
// stopped, and the forms come back whole.
void TtyTerminal::stopAsAsked() {
    if (state_ != TerminalState::Forms) {
        stopWithShellModes();
        return;
    }
    leaveForms(TerminalState::Stopped);
    stopWithShellModes();
    returnToForms();
    if (!resizes_.pending() && haveScreen_) draw();
}

// SIGCONT after a stop the program did not see: whatever the terminal shows
// now, the whole screen is sent again.
void TtyTerminal::redrawWhole() {
    if (state_ != TerminalState::Forms) return;
    forgetFrame();
    if (syncSize()) {
        resizes_.resizedAtOnce();  // resize() draws
    } else if (haveScreen_) {
        draw();
    }
}

void TtyTerminal::write(std::string_view text) {
    suspendForms();
    if (text.size() < tty::LongText || !writeWithOurOwnLineEnds(text)) writeAll(text);
}

// Long text (TYPE of a large file) under the usual output modes, where the only
// change the terminal driver makes is LF to CR LF: the same bytes made here, in
// one pass, and sent with the driver's output processing off for the write, as
// its byte-by-byte pass costs more than the rest of the command. The modes are
// put back at once; under any other output modes the driver does it all.
bool TtyTerminal::writeWithOurOwnLineEnds(std::string_view text) {
    tty::ModesForAWhile modes(STDOUT_FILENO);
    if (!modes.found() || modes.before().c_oflag != (OPOST | ONLCR)) return false;
    termios asSent = modes.before();
    asSent.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (!modes.set(asSent)) return false;
    lineEnds_.clear();
    tty::appendWithCarriageReturns(lineEnds_, text);
    // In pieces of a few lines, as the driver's own pass hands text on line by
    // line: a pty passes a piece to its reader while the next is written, where
    // one large write waits for the reader to take it all first.
    std::string_view rest = lineEnds_;
    while (!rest.empty()) {
        const std::string_view piece = rest.substr(0, tty::ConsolePiece);
        writeAll(piece);
        rest.remove_prefix(piece.size());
    }
    return true;
}

void TtyTerminal::clearScreen() {
    suspendForms();
    writeAll(clearSequence());
}

bool TtyTerminal::waitKey() {
    suspendForms();
    return waitForKey();
}

void TtyTerminal::beginChild() {
    suspendForms();
    haveConsoleModes_ = tcgetattr(STDIN_FILENO, &consoleModes_) == 0;
}

void TtyTerminal::endChild() {
    // A child that ended without putting the tty back must not leave it raw.
    if (haveConsoleModes_) tty::setModes(STDIN_FILENO, TCSADRAIN, consoleModes_);
    haveConsoleModes_ = false;
}

// One key, without echo and without waiting for Enter. False at the end of
// input or when a signal came first; the signal stays for the next waitInput().
bool TtyTerminal::waitForKey() {
    if (pendingSignal_ || endOfInput_) return false;
    tty::ModesForAWhile modes(STDIN_FILENO);
    if (!modes.found()) return false;
    termios keyMode = modes.before();
    // Ctrl+C, Ctrl+\ and Ctrl+Z are ordinary keys here too, not signals.
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    modes.set(keyMode);
    bool gotKey = false;
    while (!gotKey && !pendingSignal_ && !endOfInput_) {
        if (pollInput(-1)) gotKey = readKey();
    }
    return gotKey;
}

// Reads a key and whatever else has already arrived, so that the rest of an
// escape sequence does not count as another key.
bool TtyTerminal::readKey() {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) endOfInput_ = true;
        return false;
    }
    pollfd more = {STDIN_FILENO, POLLIN, 0};
    while (poll(&more, 1, 0) > 0 && (more.revents & POLLIN) != 0 &&
           ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return true;
}

}  // namespace platform
