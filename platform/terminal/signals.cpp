#include "platform/terminal/signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "platform/terminal/tty_modes.h"

namespace platform {

SignalRole roleOf(int signo) {
    if (signo >= SIGRTMIN && signo <= SIGRTMAX) return SignalRole::Queued;
    switch (signo) {
        case SIGHUP:
        case SIGTERM:
            return SignalRole::EndProgram;
        case SIGUSR1:
        case SIGUSR2:
        case SIGALRM:
        case SIGPIPE:
        case SIGXCPU:
        case SIGVTALRM:
        case SIGPROF:
        case SIGIO:
#ifdef SIGPWR
        case SIGPWR:
#endif
#ifdef SIGSTKFLT
        case SIGSTKFLT:
#endif
            return SignalRole::Queued;
        case SIGWINCH:
            return SignalRole::Resize;
        case SIGINT:
        case SIGQUIT:
            return SignalRole::CommandKey;
        case SIGTSTP:
            return SignalRole::Stop;
        case SIGCONT:
            return SignalRole::Continue;
        case SIGSEGV:
        case SIGBUS:
        case SIGABRT:
        case SIGILL:
        case SIGFPE:
        case SIGSYS:
        case SIGTRAP:
            return SignalRole::Crash;
        case SIGXFSZ:
            return SignalRole::Ignore;
        default:
            return SignalRole::Leave;
    }
}

bool heldForTheLoop(SignalRole role) {
    return role == SignalRole::EndProgram || role == SignalRole::Resize ||
           role == SignalRole::Queued || role == SignalRole::Ignore;
}

namespace {

struct SignalState {
    int pipeWrite = -1;
    // What a crash writes to the terminal, in two buffers: a new one is made in
    // the buffer the handlers do not read, then handed to them whole.
    char reset[2][512] = {};
    volatile std::sig_atomic_t resetLength[2] = {};
    volatile std::sig_atomic_t resetInUse = 0;
    char endReset[512] = {};
    volatile std::sig_atomic_t endResetLength = 0;
    termios savedModes{};
    volatile std::sig_atomic_t haveSavedModes = 0;
    volatile std::sig_atomic_t state = static_cast<int>(TerminalState::Forms);
    volatile std::sig_atomic_t commandStopRequested = 0;
};
SignalState signalState;

std::terminate_handler previousTerminate = nullptr;
void (*restoreOnTerminate)() = nullptr;

struct sigaction previousActions[NSIG];
bool replacedAction[NSIG] = {};

bool inState(TerminalState state) {
    return signalState.state == static_cast<int>(state);
}

// The event loop learns of a signal through the self-pipe.
void forwardSignal(int signo) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signo);
    if (::write(signalState.pipeWrite, &number, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = savedErrno;
}

// The functions below run inside handlers: only async-signal-safe calls (write,
// tcgetattr, setModes (an ioctl), sigaction, sigprocmask, raise).

// signo's default action back; the action it had to previous, when asked.
void takeDefaultAction(int signo, struct sigaction* previous = nullptr) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signo, &byDefault, previous);
}

sigset_t onlySignal(int signo) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    return only;
}

void writeReset(const char* bytes, std::sig_atomic_t length) {
    if (length > 0 && ::write(STDOUT_FILENO, bytes, static_cast<size_t>(length)) < 0) {
        // Nothing more can be done for the screen.
    }
}

// The terminal put back after a crash (end false) or at an end by a signal.
void resetTerminal(bool end = false) {
    if (end) {
        writeReset(signalState.endReset, signalState.endResetLength);
    } else {
        const std::sig_atomic_t inUse = signalState.resetInUse;
        writeReset(signalState.reset[inUse], signalState.resetLength[inUse]);
    }
    putBackModesAsFound();
}

void resetTerminalAndReraise(int signo) {
    resetTerminal();
    raise(signo);  // SA_RESETHAND has put the default action back
}

// Stops the process as SIGTSTP's default action does; returns once it is
// continued.
void stopProcess() {
    struct sigaction ours {};
    takeDefaultAction(SIGTSTP, &ours);
    const sigset_t stop = onlySignal(SIGTSTP);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &stop, &before);  // blocked while its handler runs
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

// With the forms on the screen the event loop puts the terminal back, at a point
// where no update is half sent. Otherwise the terminal is the console's or a
// command's, and there is nothing to put back but the modes: the process stops
// at once, also while it waits for a command's program, which stops beside it.
void onStop(int signo) {
    const int savedErrno = errno;
    if (inState(TerminalState::Forms)) {
        forwardSignal(signo);
    } else {
        stopWithShellModes();
    }
    errno = savedErrno;
}

// After a stop that the program did not see coming (SIGSTOP) the terminal may
// show anything. While the console is up it stays up: the forms come back when
// the command ends.
void onContinue(int signo) {
    if (inState(TerminalState::Forms)) forwardSignal(signo);
}

// Ctrl+C and Ctrl+\ typed while a command has the terminal are the command's:
// its program gets them as well, and the command stops as a batch job does.
// Sent in any other way, SIGINT ends the program like SIGTERM, and SIGQUIT ends
// it at once, as its default does, but not before the terminal is put back.
void onCommandKey(int signo, siginfo_t* info, void*) {
    const bool typed = info != nullptr && info->si_code == SI_KERNEL;
    if (typed && inState(TerminalState::Console)) {
        signalState.commandStopRequested = 1;
        return;
    }
    if (signo == SIGINT) {
        forwardSignal(signo);
        return;
    }
    resetTerminal(inState(TerminalState::Forms));
    takeDefaultAction(signo);
    raise(signo);  // delivered as soon as this handler returns
}

[[noreturn]] void restoreAndAbort() {
    if (restoreOnTerminate != nullptr) restoreOnTerminate();
    std::abort();
}

void installHandlers() {
    for (int signo = 1; signo < NSIG; ++signo) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        switch (roleOf(signo)) {
            case SignalRole::Leave:
            case SignalRole::EndProgram:
            case SignalRole::Resize:
            case SignalRole::Queued:
            case SignalRole::Ignore:
                continue;  // left alone, or read from the signal descriptor
            case SignalRole::CommandKey:
                action.sa_sigaction = onCommandKey;
                action.sa_flags |= SA_SIGINFO;
                break;
            case SignalRole::Stop:
                action.sa_handler = onStop;
                break;
            case SignalRole::Continue:
                action.sa_handler = onContinue;
                break;
            case SignalRole::Crash:
                action.sa_handler = resetTerminalAndReraise;
                action.sa_flags = SA_RESETHAND;
                break;
        }
        replacedAction[signo] = sigaction(signo, &action, &previousActions[signo]) == 0;
    }
}

void removeHandlers() {
    for (int signo = 1; signo < NSIG; ++signo) {
        if (replacedAction[signo]) sigaction(signo, &previousActions[signo], nullptr);
        replacedAction[signo] = false;
    }
}

}  // namespace

void keepModesAsFound(const termios& found) {
    signalState.savedModes = found;
    signalState.haveSavedModes = 1;
}

// At once: what was sent before went through the driver as it was written, so
// there is nothing to wait for (and on a pty, waiting would wait for the reader).
void putBackModesAsFound() {
    if (signalState.haveSavedModes != 0) {
        tty::setModes(STDIN_FILENO, TCSANOW, signalState.savedModes);
    }
}

// A crash may come at any point of this: until the last line the handlers read
// the buffer they had.
void keepCrashReset(std::string_view bytes) {
    const std::sig_atomic_t next = 1 - signalState.resetInUse;
    const size_t length = std::min(bytes.size(), sizeof signalState.reset[next]);
    std::memcpy(signalState.reset[next], bytes.data(), length);
    signalState.resetLength[next] = static_cast<std::sig_atomic_t>(length);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the bytes in place first
    signalState.resetInUse = next;
}

void keepEndReset(std::string_view bytes) {
    const size_t length = std::min(bytes.size(), sizeof signalState.endReset);
    std::memcpy(signalState.endReset, bytes.data(), length);
    signalState.endResetLength = static_cast<std::sig_atomic_t>(length);
}

void forgetCrashReset() {
    signalState.resetLength[0] = 0;
    signalState.resetLength[1] = 0;
    signalState.endResetLength = 0;
}

void tellTerminalState(TerminalState state) {
    signalState.state = static_cast<int>(state);
}

bool commandStopRequested() {
    return signalState.commandStopRequested != 0;
}

void forgetCommandStop() {
    signalState.commandStopRequested = 0;
}

void installSignalHandlers(int pipeWrite, void (*restoreTerminal)()) {
    signalState.pipeWrite = pipeWrite;
    installHandlers();
    restoreOnTerminate = restoreTerminal;
    previousTerminate = std::set_terminate(restoreAndAbort);
}

void removeSignalHandlers() {
    removeHandlers();
    if (restoreOnTerminate != nullptr) std::set_terminate(previousTerminate);
    restoreOnTerminate = nullptr;
    forgetCrashReset();
    signalState.haveSavedModes = 0;
    signalState.commandStopRequested = 0;
    signalState.state = static_cast<int>(TerminalState::Forms);
    if (signalState.pipeWrite >= 0) ::close(signalState.pipeWrite);
    signalState.pipeWrite = -1;
}

void endProcessBySignal(int signo) {
    takeDefaultAction(signo);
    const sigset_t only = onlySignal(signo);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signo);
    _exit(128 + signo);
}

// While the process is stopped the shell has its own tty modes; whoever had the
// terminal before (the console, a command's program) gets its modes back after.
void stopWithShellModes() {
    termios current{};
    const bool haveCurrent = tcgetattr(STDIN_FILENO, &current) == 0;
    putBackModesAsFound();
    stopProcess();
    if (haveCurrent) tty::setModes(STDIN_FILENO, TCSANOW, current);
}

}  // namespace platform
