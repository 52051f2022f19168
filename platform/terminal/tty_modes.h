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

// The modes fd has, read at once; the modes set through it last only as long
// as it does, and the modes read are put back after.
class ModesForAWhile {
  public:
    explicit ModesForAWhile(int fd) : fd_(fd), found_(tcgetattr(fd, &before_) == 0) {}
    ~ModesForAWhile() {
        if (changed_) setModes(fd_, TCSANOW, before_);
    }
    ModesForAWhile(const ModesForAWhile&) = delete;
    ModesForAWhile& operator=(const ModesForAWhile&) = delete;

    // False when fd has no modes to read (it is not a terminal).
    bool found() const { return found_; }
    const termios& before() const { return before_; }
    // At once; false when the driver refused them, and nothing changed.
    bool set(const termios& modes) {
        if (setModes(fd_, TCSANOW, modes) != 0) return false;
        changed_ = true;
        return true;
    }

  private:
    int fd_;
    termios before_{};
    bool found_;
    bool changed_ = false;
};

}  // namespace platform::tty
