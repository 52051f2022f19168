#pragma once
// The process-wide part of the real terminal: the signal handlers, the crash
// handlers and the little state they can reach. A handler can reach nothing but
// this state, so it is filled in before the handlers are installed. Only one
// terminal may use it at a time.

#include <termios.h>

#include <string_view>

namespace platform {

// What the terminal is given to. The signal handlers act on it: a stop while the
// forms are shown puts them away first; Ctrl+C at the console stops the command.
enum class TerminalState {
    Forms,     // the screen is drawn; raw modes, alternate screen, mouse reporting
    Console,   // a command has the terminal, in the shell's modes
    Stopped,   // stopped by SIGTSTP, the terminal put back
    Restored,  // the terminal is the shell's again for good
};

// What a signal does here. Every signal whose default action ends the process
// ends the program through the event loop instead, so the terminal is put back.
enum class SignalRole {
    Leave,       // the default action is harmless (or cannot be changed)
    EndProgram,  // read by the event loop, which ends the program
    Resize,      // read by the event loop: the terminal changed its size
    CommandKey,  // Ctrl+C and Ctrl+\ at the console stop the command
    Stop,        // the terminal is put back, then the process stops
    Continue,    // the forms come back whole
    Crash,       // the terminal is put back, then the default action
    Ignore,      // a write past the file-size limit fails as a write: held
                 // blocked, and thrown away when the loop reads it
    // Ends the program as EndProgram does: the signals nothing but kill sends
    // to a program at a terminal.
    Queued,
};
SignalRole roleOf(int signo);
// Whether a signal of the role is held blocked and read from the terminal's
// signal descriptor rather than caught: those that only tell the event loop
// something (the ending ones, but for SIGINT and SIGQUIT, which act on what is
// typed at the console, and resizes) and the one ignored cost the start no
// system call of their own that way. Programs started get an empty signal mask.
bool heldForTheLoop(SignalRole role);

// Keeps the tty modes the program found, to put back.
void keepModesAsFound(const termios& found);
// Puts them back, after the output sent so far.
void putBackModesAsFound();
// What a crash writes to the terminal before it ends the program: mouse off,
// attributes reset, cursor shown, normal screen. Built beforehand, since a
// handler cannot build it; kept anew when it changes (the terminal's size), at
// any time: a crash meanwhile writes the one kept before.
void keepCrashReset(std::string_view bytes);
// What a signal that ends the program at once (SIGQUIT) writes while the forms
// are shown: as the end puts the terminal back. Kept before the handlers are
// installed.
void keepEndReset(std::string_view bytes);
// From now on the terminal is the shell's again: a crash or a signal must not
// write to it.
void forgetCrashReset();

void tellTerminalState(TerminalState state);

// Whether Ctrl+C or Ctrl+\ was typed while a command had the terminal.
bool commandStopRequested();
void forgetCommandStop();

// Installs the handlers of every signal that has a role, and std::terminate's,
// which calls restoreTerminal before it aborts. Signals forwarded to the event
// loop are written, one byte each, to pipeWrite (non-blocking), which is then
// the handlers' to close.
void installSignalHandlers(int pipeWrite, void (*restoreTerminal)());
// Puts back the handlers found and forgets the state above.
void removeSignalHandlers();

// Ends the process by the signal, its default action put back; by status
// 128 + signal should the default action not end it.
[[noreturn]] void endProcessBySignal(int signo);

// Stops the process as SIGTSTP's default action does, the shell's tty modes on
// the terminal meanwhile; returns once the process is continued, with the modes
// it had before.
void stopWithShellModes();

}  // namespace platform
