#pragma once
// The real terminal, on its terminfo entry: raw mode, the alternate screen and
// the frames, which the frame writer turns into the bytes of the changed cells
// and which go out in one write each. Input bytes are read and decoded here
// (KeyDecoder); widgets, layout and focus are the runtime's.
//
// How main() uses it:
//
//     platform::Files gameDirectory(".");  // the current directory, opened once
//     std::string error;
//     auto terminal = platform::TtyTerminal::open({"Korvante", "korvante"}, error);
//     if (!terminal) {
//         std::fprintf(stderr, "%s\n", error.c_str());  // one line, e.g. "korvante:
//         return 255;                                    // standard input is not a terminal"
//     }
//     platform::SystemClock clock;
//     platform::Runtime runtime(*terminal, clock, gameDirectory);
//     const int status = app::runKorvante(runtime);
//     terminal->restore();  // also done by the destructor; safe to repeat
//     return status;
//
// open() comes first, before anything is written to the screen: it sets the
// character type of the locale (LC_CTYPE from the environment: nothing else of
// the locale is used), reads the terminfo entry once, saves the terminal modes and installs
// the signal handlers and that of std::terminate: every signal whose default
// action ends the process ends the program or puts the terminal back first, and
// SIGTSTP hands the terminal back to the shell while the program is stopped.
// Only one may be open at a time. Nothing waits on a reply from the terminal.
//
// The runtime owns the rest: it calls restore() and reportFailure() after a
// failure, and Console::begin()/end() around each command.
//
// In parts: the drawing and input are in tty_terminal.cpp, the console and
// the stops in tty_console.cpp, the signal handlers and the state they reach
// in signals.cpp, the terminfo look-up in terminfo.cpp, the bytes of a frame in
// frame_writer.cpp.

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/resize_burst.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {

// ---- Pure pieces of the drawing, testable without a terminal ---------------

// The terminal cells around the screen, and the too-small notice.
inline constexpr std::uint8_t SurroundingAttribute = attribute(0, 7);

// Where the 80x25 screen sits on a terminal of the given size: centred, or not
// at all when the terminal is too small.
struct Placement {
    bool fits = false;
    int top = 0;
    int left = 0;
    bool operator==(const Placement&) const = default;
};
Placement placeScreen(int columns, int rows);

// The largest terminal drawn on: a larger one is taken as this size, so that
// no size can make the terminal frames huge (or overflow the count of their
// cells); the screen is centred in it.
inline constexpr int MaxColumns = 1000;
inline constexpr int MaxRows = 400;
struct TerminalSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};
TerminalSize clampedSize(int columns, int rows);

// The notice shown instead of the screen on a terminal that is too small,
// wrapped at blanks and centred.
struct NoticeLine {
    int row = 0;
    int col = 0;
    std::string text;
    bool operator==(const NoticeLine&) const = default;
};
// How the program names itself: in the notice ("Korvante needs a terminal of at
// least 80 x 25 ...") and at the start of an error line ("korvante: ...").
struct ProgramNames {
    std::string_view title;
    std::string_view command;
};

// The notice's second sentence, after what the program needs.
inline constexpr std::string_view TooSmallHint =
    "To make room, drag the window's corner, maximise it or make its font smaller.";
std::vector<NoticeLine> tooSmallNotice(std::string_view title, int columns, int rows);

// What a terminal of the given size shows of the screen: the screen centred on
// blank cells and its cursor, or the notice alone when it does not fit.
void composeFrame(const Screen& screen, int columns, int rows, std::string_view title,
                  TerminalFrame& frame);

// ---- The terminal ------------------------------------------------------------

class TtyTerminal final : public Terminal, public Console {
  public:
    // nullptr with one line in error when there is no usable terminal: standard
    // input or output not a terminal, TERM unset or unknown, no cursor addressing.
    static std::unique_ptr<TtyTerminal> open(const ProgramNames& names, std::string& error);
    ~TtyTerminal() override;
    TtyTerminal(const TtyTerminal&) = delete;
    TtyTerminal& operator=(const TtyTerminal&) = delete;

    // ---- Terminal -----------------------------------------------------------
    std::optional<InputEvent> waitInput(int timeoutMs) override;
    bool inputPending() override;
    void present(const Screen& screen) override;
    Console& console() override { return *this; }
    void restore() override;
    void reportFailure(const std::vector<std::string>& lines) override;
    [[noreturn]] void endBySignal(int signal) override;

    // ---- Console ------------------------------------------------------------
    void begin() override;
    void end() override;
    void write(std::string_view text) override;
    void clearScreen() override;
    bool waitKey() override;
    void beginChild() override;
    void endChild() override;
    bool stopRequested() override;

  private:
    TtyTerminal(const ProgramNames& names, TerminalStrings strings);
    bool start(const termios& found, const winsize& size, std::string& error);
    // The terminal's entry, as the frame writer keeps it.
    const Capabilities& caps() const { return writer_.strings().caps; }

    // Drawing
    void draw();
    void send();
    std::string enterSequence() const;
    // For a command or a stop the forms come back; at the end they do not.
    enum class Leaving { ForAWhile, ForGood };
    std::string leaveSequence(Leaving leaving) const;
    std::string clearSequence() const;
    void forgetFrame();

    // Input
    std::optional<InputEvent> readyEvent();
    std::optional<InputEvent> onScreen(const InputEvent& event) const;
    bool pollInput(int timeoutMs);
    void readInput();
    void readSignals();
    bool queueSignals();
    static void dropIgnoredSignals();
    void readQueuedSignals();
    Resized resize();
    bool syncSize();
    // The size as the terminal gave it, clamped; true when it changed.
    bool takeSize(const winsize& size);

    // The console, and a stop
    void suspendForms();
    void leaveForms(TerminalState next);
    void returnToForms();
    void stopAsAsked();
    void redrawWhole();
    bool waitForKey();
    bool readKey();

    void putTerminalBack(Leaving leaving);
    bool writeWithOurOwnLineEnds(std::string_view text);
    void setState(TerminalState state);

    int signalPipe_ = -1;     // the reading end; the handlers write signal numbers
    int queuedSignals_ = -1;  // the signal descriptor of those heldForTheLoop()
    sigset_t maskAsFound_{};
    FrameWriter writer_;
    termios formsModes_{};         // raw: every key a byte, no echo, output as sent
    int columns_ = ScreenColumns;  // until the terminal tells its size
    int rows_ = ScreenRows;

    KeyDecoder decoder_;
    std::int64_t pendingSinceMs_ = 0;
    std::optional<int> pendingSignal_;
    ResizeBurst resizes_;  // a resize waiting to be drawn
    bool endOfInput_ = false;

    Screen lastScreen_;  // the last screen given to present(), for redraws
    bool haveScreen_ = false;
    // What the terminal shows, when known, and the frame being made.
    TerminalFrame shownFrame_;
    bool haveShownFrame_ = false;
    TerminalFrame nextFrame_;
    // Whether the forms' modes (alternate screen, mouse reporting) are on. At
    // the start they go out with the first frame, in its write, and not at all
    // when a command takes the terminal before it.
    bool entered_ = false;
    std::string output_;
    ProgramNames names_;

    TerminalState state_ = TerminalState::Forms;
    termios consoleModes_{};  // the tty modes a child process is handed back from
    bool haveConsoleModes_ = false;
    std::string lineEnds_;  // long console text with CR LF line ends, as sent
};

}  // namespace platform
