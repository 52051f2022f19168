#pragma once
// The real terminal. ncursesw is used as a terminal driver only: raw mode, the
// terminal's capabilities, colour pairs, the alternate screen and the sending of
// changed cells. Input bytes are read and decoded here (KeyDecoder), never with
// getch(); widgets, layout and focus are the runtime's.
//
// How main() uses it:
//
//     std::string error;
//     auto terminal = platform::NcursesTerminal::open({"Korvante", "korvante"}, error);
//     if (!terminal) {
//         std::fprintf(stderr, "%s\n", error.c_str());  // one line, e.g. "korvante:
//         return 255;                                    // standard input is not a terminal"
//     }
//     platform::SystemClock clock;
//     platform::Runtime runtime(*terminal, clock, std::filesystem::current_path());
//     const int status = app::runKorvante(runtime);
//     terminal->restore();  // also done by the destructor; safe to repeat
//     return status;
//
// open() comes first, before anything is written to the screen: it sets the
// locale (LC_ALL from the environment), saves the terminal modes and installs
// the signal handlers and that of std::terminate: every signal whose default
// action ends the process ends the program or puts the terminal back first, and
// SIGTSTP hands the terminal back to the shell while the program is stopped.
// Only one may be open at a time. Nothing waits on a reply from the terminal.
//
// The runtime owns the rest: it calls restore() and reportFailure() after a
// failure, and Console::begin()/end() around each command.
//
// In parts: the drawing and input are in ncurses_terminal.cpp, the console and
// the stops in ncurses_console.cpp, the signal handlers and the state they reach
// in signals.cpp, the terminfo look-up in terminfo.cpp.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminfo.h"

struct screen;  // ncurses' SCREEN

namespace platform {

// ---- Pure pieces of the drawing, testable without a terminal ---------------

// Direct and Sixteen give each of the 256 attributes a colour pair of its own,
// Eight each of the 64 folded ones; None needs no pairs.
// ncurses ends every update by going back to colour pair 0, which costs a
// colour change whenever the last cell sent had other colours. So pair 0 is the
// menu bar's black on light grey, where a clock title changes every second, and
// a tick sends little more than its digits. Pair 0 gets explicit colours, so the
// terminal's own default colours are never relied on.
inline constexpr std::uint8_t PairZeroAttribute = attribute(7, 0);

// The terminal cells around the screen, and the too-small notice.
inline constexpr std::uint8_t SurroundingAttribute = attribute(0, 7);

// How a cell's attribute byte is shown.
struct CellStyle {
    int pair = 0;
    bool bold = false;
    bool reverse = false;
    bool operator==(const CellStyle&) const = default;
};
CellStyle cellStyle(std::uint8_t attr, ColourMode mode);

// The colour pairs a mode needs, pair 0 included, as curses colour numbers
// (RGB values in Direct mode).
struct PairColours {
    int pair = 0;
    int foreground = 0;
    int background = 0;
};
std::vector<PairColours> colourPairs(ColourMode mode);

// What stands in for a code point when the locale cannot show it.
enum class LineDrawing {
    None,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Horizontal,
    Vertical,
    ArrowUp,
    ArrowDown,
};
struct NarrowGlyph {
    char ascii = '?';                      // when line is None
    LineDrawing line = LineDrawing::None;  // ncurses' line drawing
    bool operator==(const NarrowGlyph&) const = default;
};
NarrowGlyph narrowGlyph(char32_t ch);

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
// no size can make curses' buffers huge (or overflow them); the screen is
// centred in it.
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

std::vector<NoticeLine> tooSmallNotice(std::string_view title, int columns, int rows);

// ---- The terminal ------------------------------------------------------------

class NcursesTerminal final : public Terminal, public Console {
  public:
    // nullptr with one line in error when there is no usable terminal: standard
    // input or output not a terminal, TERM unset or unknown, no cursor addressing.
    static std::unique_ptr<NcursesTerminal> open(const ProgramNames& names, std::string& error);
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    // ---- Terminal -----------------------------------------------------------
    std::optional<InputEvent> waitInput(int timeoutMs) override;
    bool inputPending() override;
    void present(const Screen& screen) override;
    Console& console() override { return *this; }
    void restore() override;
    void reportFailure(const std::vector<std::string>& lines) override;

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
    explicit NcursesTerminal(const ProgramNames& names) : names_(names) {}
    bool start(std::string& error);
    void setUpColours();

    // Drawing
    void draw(const Screen& screen);
    void drawCell(int row, int col, const Cell& cell);
    void drawNotice(int columns, int rows);
    void drawSurroundings(const Placement& placement);
    bool placeCursor(const Screen& screen, const Placement& placement);
    void setCursorShown(bool shown);
    void forgetFrame();

    // Input
    std::optional<InputEvent> readyEvent();
    std::optional<InputEvent> onScreen(const InputEvent& event) const;
    bool pollInput(int timeoutMs);
    void readInput();
    void readSignals();
    Resized resize();
    void syncSize();

    // The console, and a stop
    void suspendForms();
    void leaveForms(TerminalState next);
    void returnToForms();
    void stopAsAsked();
    void redrawWhole();
    bool waitForKey();
    bool readKey();

    void setState(TerminalState state);

    struct screen* screen_ = nullptr;
    int signalPipe_ = -1;  // the reading end; the handlers write signal numbers
    ColourMode colourMode_ = ColourMode::None;
    bool utf8_ = false;
    std::string clearSequence_;

    KeyDecoder decoder_;
    std::int64_t pendingSinceMs_ = 0;
    std::optional<int> pendingSignal_;
    bool resizePending_ = false;
    bool endOfInput_ = false;

    // What the terminal shows: the last frame sent, for sending only changes.
    Screen lastScreen_;  // the last screen given to present(), for redraws
    bool haveScreen_ = false;
    Screen sentFrame_;
    // What the terminal shows of ours: nothing known (everything is sent
    // again), the too-small notice, or sentFrame_.
    enum class Shown { Unknown, Notice, Screen };
    Shown shown_ = Shown::Unknown;
    ProgramNames names_;
    int frameColumns_ = 0;
    int frameRows_ = 0;
    std::optional<bool> cursorShown_;
    int cursorRow_ = -1;
    int cursorCol_ = -1;

    TerminalState state_ = TerminalState::Forms;
    termios consoleModes_{};  // the tty modes a child process is handed back from
    bool haveConsoleModes_ = false;
};

}  // namespace platform
