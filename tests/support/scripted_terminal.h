#pragma once
// A terminal for tests: a script of keys, clicks, clock advances and checks goes
// in, the cell screen and the console's transcript come out. With a FakeClock the
// real event loop runs headless and "advance 1000 ms" never sleeps.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/terminal.h"

namespace platform {

class ScriptedTerminal final : public Terminal, public Console {
  public:
    explicit ScriptedTerminal(FakeClock& clock) : clock_(clock) {}

    // ---- The script, played in order as the program waits for input --------
    ScriptedTerminal& key(Key k, bool alt = false, bool shift = false);
    ScriptedTerminal& alt(char letter);  // Alt+letter
    // Each code point of utf8 as a key of its own.
    ScriptedTerminal& type(std::string_view utf8);
    // Bytes as a terminal sends them (a bracketed paste, say), decoded by the
    // real key decoder.
    ScriptedTerminal& bytes(std::string_view raw);
    ScriptedTerminal& click(int row, int col, MouseButton button = MouseButton::Left);
    // Lets time pass with no input: timers due meanwhile fire, in order.
    ScriptedTerminal& advance(int ms);
    ScriptedTerminal& resize(int columns, int rows);
    ScriptedTerminal& interrupt(int signal);
    // Runs check when the program next waits for input (the screen is drawn then).
    ScriptedTerminal& then(std::function<void()> check);
    bool scriptDone() const { return script_.empty(); }

    // ---- What the program did ----------------------------------------------
    const Screen& lastFrame() const { return lastFrame_; }
    int frames() const { return frames_; }
    // Cells that differed from the frame before, over all frames.
    long cellsSent() const { return cellsSent_; }
    const std::string& consoleOutput() const { return consoleOutput_; }
    int commandsRun() const { return commands_; }
    int consoleClears() const { return clears_; }
    bool restored() const { return restored_; }
    // The signal the program was ended by, 0 when none.
    int endedBySignal() const { return endedBySignal_; }
    const std::vector<std::string>& failureLines() const { return failureLines_; }

    // ---- Terminal -----------------------------------------------------------
    std::optional<InputEvent> waitInput(int timeoutMs) override;
    // The next step of the script is input (not a check, not a pause).
    bool inputPending() override {
        return !script_.empty() && std::holds_alternative<InputEvent>(script_.front());
    }
    void present(const Screen& screen) override;
    Console& console() override { return *this; }
    void restore() override { restored_ = true; }
    void reportFailure(const std::vector<std::string>& lines) override { failureLines_ = lines; }
    void endBySignal(int signal) override { endedBySignal_ = signal; }

    // ---- Console ------------------------------------------------------------
    void begin() override { ++commands_; }
    void end() override {}
    void write(std::string_view text) override { consoleOutput_ += text; }
    void clearScreen() override { ++clears_; }
    bool waitKey() override;
    void beginChild() override {}
    void endChild() override {}

  private:
    struct Advance {
        int ms;
    };
    using Step = std::variant<InputEvent, Advance, std::function<void()>>;
    FakeClock& clock_;
    std::deque<Step> script_;
    Screen lastFrame_;
    bool anyFrame_ = false;
    int frames_ = 0;
    long cellsSent_ = 0;
    std::string consoleOutput_;
    int commands_ = 0;
    int clears_ = 0;
    bool restored_ = false;
    int endedBySignal_ = 0;
    std::vector<std::string> failureLines_;
};

// Thrown out of waitInput() when the script has run out while the program still
// waits for input; runScripted() turns it into StillRunning.
struct ScriptExhausted {};

inline constexpr int StillRunning = -1;

// Runs the program under a scripted terminal: its exit status, or StillRunning
// when the script ran out first (the runtime then stays as it was, for checks).
int runScripted(Runtime& runtime, std::string_view startModule, Handler startup);

}  // namespace platform
