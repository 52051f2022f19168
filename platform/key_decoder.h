#pragma once
// Turns the bytes a terminal sends into key presses and mouse clicks. It is fed
// byte strings, so tests and the fuzzer drive it without a terminal.
//
// Understands UTF-8 text, C0 controls, ESC-prefixed Alt keys, the CSI and SS3
// sequences of xterm, screen, tmux and the Linux console, and SGR mouse reports.
// A lone ESC is the Esc key once the escape delay has passed with nothing after
// it: the caller then calls flushPending(). Unknown sequences are dropped whole.

#include <deque>
#include <string>
#include <string_view>

#include "platform/input.h"

namespace platform {

class KeyDecoder {
  public:
    // How long a lone ESC waits for the rest of a sequence.
    static constexpr int EscapeDelayMs = 25;

    void feed(std::string_view bytes);
    // True while the bytes seen so far could still be the start of a sequence.
    bool hasPending() const { return !pending_.empty(); }
    // Ends an incomplete sequence: a lone ESC becomes Esc, ESC + byte Alt+byte.
    void flushPending();
    bool hasEvent() const { return !events_.empty(); }
    InputEvent nextEvent();

  private:
    void decode(bool final);
    // Length of a complete item at the start of pending_, 0 if more bytes are
    // needed; appends its event, if any.
    size_t decodeOne(bool final);
    std::string pending_;
    std::deque<InputEvent> events_;
};

}  // namespace platform
