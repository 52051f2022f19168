#pragma once
// The console the command interpreter runs on: the real terminal's, or a
// scripted one in tests.

#include <string_view>

namespace platform {

// Where the command interpreter writes and reads while the forms are suspended.
// The real console suspends the forms on first use; Runtime calls begin() and
// end() around every command, and end() brings the forms back when needed.
class Console {
  public:
    virtual ~Console() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void write(std::string_view text) = 0;
    virtual void clearScreen() = 0;
    // Waits for one key; false when there is no more input.
    virtual bool waitKey() = 0;
    // Hands the terminal to a child process (cooked mode, normal screen) and back.
    virtual void beginChild() = 0;
    virtual void endChild() = 0;
    // Whether the player stopped the running command (Ctrl+C or Ctrl+\ while it
    // had the terminal); begin() forgets an earlier stop.
    virtual bool stopRequested() { return false; }
};

}  // namespace platform
