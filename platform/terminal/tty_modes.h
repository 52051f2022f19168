#pragma once
// Setting a terminal's modes in one system call. The C library's tcsetattr
// here reads the modes before and after the change as well (three calls); the
// program changes them at every start, command, stop and long console write,
// always to modes it has read from the terminal itself, so the check adds
// nothing. Safe inside a signal handler.

#include <termios.h>

namespace platform::tty {

// As tcsetattr(fd, when, &modes): 0, or -1 with errno set.
int setModes(int fd, int when, const termios& modes);

}  // namespace platform::tty
