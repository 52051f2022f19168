#pragma once
// The terminal under the forms: the real one (on its terminfo entry, platform/terminal/) or a
// scripted one in tests. The runtime never reads the terminal any other way.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/batch/console.h"
#include "platform/forms/input.h"
#include "platform/forms/screen.h"

namespace platform {

class Terminal {
  public:
    virtual ~Terminal() = default;

    // Waits for the next input, at most timeoutMs (-1: no limit); nullopt when the
    // time ran out first.
    virtual std::optional<InputEvent> waitInput(int timeoutMs) = 0;

    // Input has arrived that waitInput() would hand over at once. The runtime
    // draws only when nothing is waiting, so a paste costs one frame, not one
    // a key.
    virtual bool inputPending() = 0;

    // Shows the screen: sends only the cells that changed since the last frame.
    virtual void present(const Screen& screen) = 0;

    virtual Console& console() = 0;

    // Leaves the terminal as it was found. Safe to call more than once.
    virtual void restore() = 0;

    // After restore(): shows the lines of a failure that ends the program, then
    // waits for a key when there is a keyboard.
    virtual void reportFailure(const std::vector<std::string>& lines) = 0;

    // After restore(): ends the process by the signal that stopped the program,
    // as its default action does, so that whoever started it sees that signal
    // (a shell 128 + n). The real terminal does not return; a terminal for tests
    // notes the signal and returns.
    virtual void endBySignal(int signal) = 0;
};

}  // namespace platform
