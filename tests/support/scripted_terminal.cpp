/*
 * Builder calls append steps to one queue, and waitInput() and waitKey() take them off its front,
 * so a step is played once, whichever of the two reaches it. Time moves only when a pause is
 * played, by advancing the fake clock. When the queue is empty waitInput() throws, which unwinds
 * the event loop up to runScripted(), while waitKey() just returns false.
 */
#include "tests/support/scripted_terminal.h"

#include "platform/key_decoder.h"
#include "platform/text/text.h"

namespace platform {

ScriptedTerminal& ScriptedTerminal::key(Key k, bool alt, bool shift) {
    script_.emplace_back(InputEvent{KeyPress{k, 0, alt, shift, false}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::alt(char letter) {
    script_.emplace_back(InputEvent{KeyPress{Key::Char, static_cast<char32_t>(letter), true}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view utf8) {
    for (char32_t ch : decodeUtf8(utf8))
        script_.emplace_back(InputEvent{KeyPress{Key::Char, ch}});
    return *this;
}

// The decoder lives for this call only, so a sequence split over two calls is not joined.
ScriptedTerminal& ScriptedTerminal::bytes(std::string_view raw) {
    KeyDecoder decoder;
    decoder.feed(raw);
    decoder.flushPending();
    while (decoder.hasEvent())
        script_.emplace_back(decoder.nextEvent());
    return *this;
}

ScriptedTerminal& ScriptedTerminal::click(int row, int col, MouseButton button) {
    script_.emplace_back(InputEvent{MouseClick{row, col, button}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::advance(int ms) {
    script_.emplace_back(Advance{ms});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::resize(int columns, int rows) {
    script_.emplace_back(InputEvent{Resized{columns, rows}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::interrupt(int signal) {
    script_.emplace_back(InputEvent{Interrupted{signal}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::then(std::function<void()> check) {
    script_.emplace_back(std::move(check));
    return *this;
}

std::optional<InputEvent> ScriptedTerminal::waitInput(int timeoutMs) {
    while (!script_.empty()) {
        Step& step = script_.front();
        if (auto* event = std::get_if<InputEvent>(&step)) {
            // Copied first, since pop_front() destroys the step that event points into.
            InputEvent e = *event;
            script_.pop_front();
            return e;
        }
        if (auto* wait = std::get_if<Advance>(&step)) {
            // A negative timeout has no deadline. With a pause of 1000 and a timeout of 300 the
            // clock moves 300, 700 stay queued and the caller gets nullopt.
            if (timeoutMs >= 0 && timeoutMs <= wait->ms) {
                // A timer falls due before the pause is over, or as it ends.
                clock_.advance(timeoutMs);
                wait->ms -= timeoutMs;
                if (wait->ms == 0) script_.pop_front();
                return std::nullopt;
            }
            clock_.advance(wait->ms);
            // A timeout of 1500 outlasts a pause of 1000, leaving 500 for the steps after it.
            if (timeoutMs >= 0) timeoutMs -= wait->ms;
            script_.pop_front();
            continue;
        }
        // Taken off the queue before it runs, so a check may append steps or see scriptDone()
        // true.
        auto check = std::move(std::get<std::function<void()>>(step));
        script_.pop_front();
        check();
    }
    throw ScriptExhausted{};
}

void ScriptedTerminal::present(const Screen& screen) {
    // The first frame has nothing to compare with, so all its cells count as sent.
    for (int r = 0; r < ScreenRows; ++r)
        for (int c = 0; c < ScreenColumns; ++c)
            if (!anyFrame_ || !(screen.at(r, c) == lastFrame_.at(r, c))) ++cellsSent_;
    lastFrame_ = screen;
    anyFrame_ = true;
    ++frames_;
}

// Any input event counts as the key, even a click or a resize, and pauses pass in full.
bool ScriptedTerminal::waitKey() {
    while (!script_.empty()) {
        Step& step = script_.front();
        if (std::holds_alternative<InputEvent>(step)) {
            script_.pop_front();
            return true;
        }
        if (auto* wait = std::get_if<Advance>(&step)) {
            clock_.advance(wait->ms);
            script_.pop_front();
            continue;
        }
        auto check = std::move(std::get<std::function<void()>>(step));
        script_.pop_front();
        check();
    }
    return false;
}

int runScripted(Runtime& runtime, std::string_view startModule, Handler startup) {
    try {
        return runtime.run(startModule, startup);
    } catch (const ScriptExhausted&) {
        return StillRunning;
    }
}

}  // namespace platform
