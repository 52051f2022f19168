#include "platform/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iterator>

// Functions only: curses' macros (erase, move, clear...) would clash with C++.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace platform {
namespace {

constexpr std::string_view MouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1000l";

// ---- Signals -------------------------------------------------------------------
// What a signal does here. Every signal whose default action ends the process
// ends the program through the event loop instead, so the terminal is put back.
enum class SignalRole {
    Leave,       // the default action is harmless (or cannot be changed)
    EndProgram,  // forwarded to the event loop, which ends the program
    Resize,      // forwarded: the terminal changed its size
    CommandKey,  // Ctrl+C and Ctrl+\ at the console stop the command
    Stop,        // the terminal is put back, then the process stops
    Continue,    // the forms come back whole
    Crash,       // the terminal is put back, then the default action
    Ignore,      // a write past the file-size limit fails as a write
};

SignalRole roleOf(int signo) {
    if (signo >= SIGRTMIN && signo <= SIGRTMAX) return SignalRole::EndProgram;
    switch (signo) {
        case SIGHUP:
        case SIGTERM:
        case SIGUSR1:
        case SIGUSR2:
        case SIGALRM:
        case SIGPIPE:
        case SIGXCPU:
        case SIGVTALRM:
        case SIGPROF:
        case SIGIO:
#ifdef SIGPWR
        case SIGPWR:
#endif
#ifdef SIGSTKFLT
        case SIGSTKFLT:
#endif
            return SignalRole::EndProgram;
        case SIGWINCH:
            return SignalRole::Resize;
        case SIGINT:
        case SIGQUIT:
            return SignalRole::CommandKey;
        case SIGTSTP:
            return SignalRole::Stop;
        case SIGCONT:
            return SignalRole::Continue;
        case SIGSEGV:
        case SIGBUS:
        case SIGABRT:
        case SIGILL:
        case SIGFPE:
        case SIGSYS:
        case SIGTRAP:
            return SignalRole::Crash;
        case SIGXFSZ:
            return SignalRole::Ignore;
        default:
            return SignalRole::Leave;
    }
}

// A signal handler can reach nothing but this; it is filled in before the
// handlers are installed.
struct SignalState {
    int pipeWrite = -1;
    // What a crash writes to the terminal: mouse off, attributes reset, cursor
    // shown, normal screen. Built at start-up, since a handler cannot build it.
    char reset[512] = {};
    volatile std::sig_atomic_t resetLength = 0;
    termios savedModes{};
    volatile std::sig_atomic_t haveSavedModes = 0;
    volatile std::sig_atomic_t state = static_cast<int>(TerminalState::Forms);
    volatile std::sig_atomic_t commandStopRequested = 0;
};
SignalState signalState;

NcursesTerminal* openTerminal = nullptr;
std::terminate_handler previousTerminate = nullptr;

struct sigaction previousActions[NSIG];
bool replacedAction[NSIG] = {};

bool inState(TerminalState state) {
    return signalState.state == static_cast<int>(state);
}

// The event loop learns of a signal through the self-pipe.
void forwardSignal(int signo) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signo);
    if (::write(signalState.pipeWrite, &number, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = savedErrno;
}

// The functions below run inside handlers: only async-signal-safe calls (write,
// tcgetattr, tcsetattr, sigaction, sigprocmask, raise).

void resetTerminal() {
    const std::sig_atomic_t length = signalState.resetLength;
    if (length > 0 && ::write(STDOUT_FILENO, signalState.reset, static_cast<size_t>(length)) < 0) {
        // Nothing more can be done for the screen.
    }
    if (signalState.haveSavedModes != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
    }
}

void resetTerminalAndReraise(int signo) {
    resetTerminal();
    raise(signo);  // SA_RESETHAND has put the default action back
}

// Stops the process as SIGTSTP's default action does; returns once it is
// continued.
void stopProcess() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &byDefault, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &stop, &before);  // blocked while its handler runs
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

// While the process is stopped the shell has its own tty modes; whoever had the
// terminal before (the console, a command's program) gets its modes back after.
void stopWithShellModes() {
    termios current{};
    const bool haveCurrent = tcgetattr(STDIN_FILENO, &current) == 0;
    if (signalState.haveSavedModes != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
    }
    stopProcess();
    if (haveCurrent) tcsetattr(STDIN_FILENO, TCSANOW, &current);
}

// With the forms on the screen the event loop puts the terminal back, at a point
// where no update is half sent. Otherwise the terminal is the console's or a
// command's, and there is nothing to put back but the modes: the process stops
// at once, also while it waits for a command's program, which stops beside it.
void onStop(int signo) {
    const int savedErrno = errno;
    if (inState(TerminalState::Forms)) {
        forwardSignal(signo);
    } else {
        stopWithShellModes();
    }
    errno = savedErrno;
}

// After a stop that the program did not see coming (SIGSTOP) the terminal may
// show anything. While the console is up it stays up: the forms come back when
// the command ends.
void onContinue(int signo) {
    if (inState(TerminalState::Forms)) forwardSignal(signo);
}

// Ctrl+C and Ctrl+\ typed while a command has the terminal are the command's:
// its program gets them as well, and the command stops as a batch job does.
// Sent in any other way, SIGINT ends the program like SIGTERM, and SIGQUIT ends
// it at once, as its default does, but not before the terminal is put back.
void onCommandKey(int signo, siginfo_t* info, void*) {
    const bool typed = info != nullptr && info->si_code == SI_KERNEL;
    if (typed && inState(TerminalState::Console)) {
        signalState.commandStopRequested = 1;
        return;
    }
    if (signo == SIGINT) {
        forwardSignal(signo);
        return;
    }
    resetTerminal();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signo, &byDefault, nullptr);
    raise(signo);  // delivered as soon as this handler returns
}

[[noreturn]] void restoreAndAbort() {
    if (openTerminal != nullptr) openTerminal->restore();
    std::abort();
}

void installSignalHandlers() {
    for (int signo = 1; signo < NSIG; ++signo) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        switch (roleOf(signo)) {
            case SignalRole::Leave:
                continue;
            case SignalRole::EndProgram:
            case SignalRole::Resize:
                action.sa_handler = forwardSignal;
                break;
            case SignalRole::CommandKey:
                action.sa_sigaction = onCommandKey;
                action.sa_flags |= SA_SIGINFO;
                break;
            case SignalRole::Stop:
                action.sa_handler = onStop;
                break;
            case SignalRole::Continue:
                action.sa_handler = onContinue;
                break;
            case SignalRole::Crash:
                action.sa_handler = resetTerminalAndReraise;
                action.sa_flags = SA_RESETHAND;
                break;
            case SignalRole::Ignore:
                action.sa_handler = SIG_IGN;
                break;
        }
        replacedAction[signo] = sigaction(signo, &action, &previousActions[signo]) == 0;
    }
}

void removeSignalHandlers() {
    for (int signo = 1; signo < NSIG; ++signo) {
        if (replacedAction[signo]) sigaction(signo, &previousActions[signo], nullptr);
        replacedAction[signo] = false;
    }
}

// ---- Small helpers -----------------------------------------------------------

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal has gone; nothing to tell it
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// A value from the environment, safe to print and short enough for one line.
std::string printable(std::string_view text) {
    constexpr size_t Longest = 40;
    std::string out;
    for (const char c : text.substr(0, Longest))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (text.size() > Longest) out += "...";
    return out;
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// One code point per cell: anything that does not take exactly one column is
// shown as "?" so that the rest of the row stays in place.
wchar_t displayable(char32_t ch) {
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF) return L'?';
    const wchar_t wide = static_cast<wchar_t>(ch);
    return wcwidth(wide) == 1 ? wide : L'?';
}

chtype lineDrawingChar(LineDrawing line) {
    switch (line) {
        case LineDrawing::TopLeft:
            return ACS_ULCORNER;
        case LineDrawing::TopRight:
            return ACS_URCORNER;
        case LineDrawing::BottomLeft:
            return ACS_LLCORNER;
        case LineDrawing::BottomRight:
            return ACS_LRCORNER;
        case LineDrawing::Horizontal:
            return ACS_HLINE;
        case LineDrawing::Vertical:
            return ACS_VLINE;
        case LineDrawing::ArrowUp:
            return ACS_UARROW;
        case LineDrawing::ArrowDown:
            return ACS_DARROW;
        case LineDrawing::None:
            break;
    }
    return '?';
}

// The notice's words on lines of at most width characters; a word longer than
// a line is cut.
std::vector<std::string> wrapWords(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        while (word.size() > width) {
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        line = std::string(word);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---- Terminfo ----------------------------------------------------------------

struct Capabilities {
    std::string leaveAlternateScreen;
    std::string resetAttributes;
    std::string showCursor;
    std::string clearScreen;
};

enum class Probe { Usable, NoDatabase, Unknown, CannotPlaceCursor };

// Looks the terminal up without letting ncurses print or exit (defined at the
// end of this file, after <term.h>).
Probe probeTerminfo(const char* term, Capabilities& caps);

void prepareCrashReset(const Capabilities& caps) {
    std::string reset(MouseOff);
    reset += caps.resetAttributes.empty() ? "\x1b[m" : caps.resetAttributes;
    reset += caps.showCursor;
    reset += caps.leaveAlternateScreen;
    const size_t length = std::min(reset.size(), sizeof signalState.reset);
    std::memcpy(signalState.reset, reset.data(), length);
    signalState.resetLength = static_cast<std::sig_atomic_t>(length);
}

}  // namespace

// ---- Pure pieces ---------------------------------------------------------------

ColourMode chooseColourMode(bool hasColours, int colours, int colourPairs) {
    if (!hasColours) return ColourMode::None;
    if (colours >= 16 && colourPairs >= 256) return ColourMode::Sixteen;
    if (colours >= 8 && colourPairs >= 64) return ColourMode::Eight;
    return ColourMode::None;
}

int cursesColour(int pcColour) {
    // The PC palette is blue-green-red, curses' red-green-blue.
    static constexpr int base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return base[pcColour & 7] + (pcColour & 8);
}

namespace {

// Colours 0..15 (or 0..7) of background and foreground as one index.
int colourIndex(int bg, int fg, int shades) {
    return (bg % shades) * shades + fg % shades;
}

// A pair number for each colour index, PairZeroAttribute's being 0: the index
// XOR that of PairZeroAttribute, which is one to one.
int pairNumber(int bg, int fg, int shades) {
    const int zero =
        colourIndex(background(PairZeroAttribute), foreground(PairZeroAttribute), shades);
    return colourIndex(bg, fg, shades) ^ zero;
}

}  // namespace

CellStyle cellStyle(std::uint8_t attr, ColourMode mode) {
    const int fg = foreground(attr);
    const int bg = background(attr);
    switch (mode) {
        case ColourMode::Sixteen:
            return {pairNumber(bg, fg, 16), false, false};
        case ColourMode::Eight:
            return {pairNumber(bg, fg, 8), fg >= 8, false};
        case ColourMode::None:
            break;
    }
    const bool lightBackground = bg == 7 || bg >= 9;
    return {0, fg >= 8, lightBackground};
}

std::vector<PairColours> colourPairs(ColourMode mode) {
    std::vector<PairColours> pairs;
    if (mode == ColourMode::None) return pairs;
    const int shades = mode == ColourMode::Sixteen ? 16 : 8;
    for (int bg = 0; bg < shades; ++bg) {
        for (int fg = 0; fg < shades; ++fg) {
            pairs.push_back({pairNumber(bg, fg, shades), cursesColour(fg), cursesColour(bg)});
        }
    }
    return pairs;
}

NarrowGlyph narrowGlyph(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return {static_cast<char>(ch), LineDrawing::None};
    switch (ch) {
        case box::TopLeft:
            return {'+', LineDrawing::TopLeft};
        case box::TopRight:
            return {'+', LineDrawing::TopRight};
        case box::BottomLeft:
            return {'+', LineDrawing::BottomLeft};
        case box::BottomRight:
            return {'+', LineDrawing::BottomRight};
        case box::Horizontal:
            return {'-', LineDrawing::Horizontal};
        case box::Vertical:
            return {'|', LineDrawing::Vertical};
        case box::ArrowUp:
            return {'^', LineDrawing::ArrowUp};
        case box::ArrowDown:
            return {'v', LineDrawing::ArrowDown};
        case box::Check:
            return {'v', LineDrawing::None};
        default:
            return {'?', LineDrawing::None};
    }
}

Placement placeScreen(int columns, int rows) {
    if (columns < ScreenColumns || rows < ScreenRows) return {};
    return {true, (rows - ScreenRows) / 2, (columns - ScreenColumns) / 2};
}

std::vector<NoticeLine> tooSmallNotice(std::string_view title, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return {};
    const std::string text = std::string(title) +
                             " needs a terminal of at least 80 x 25 (this one is " +
                             std::to_string(columns) + " x " + std::to_string(rows) + ").";
    std::vector<std::string> lines = wrapWords(text, static_cast<size_t>(columns));
    if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    std::vector<NoticeLine> notice;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(lines[i].size());
        notice.push_back({top + static_cast<int>(i), (columns - width) / 2, lines[i]});
    }
    return notice;
}

std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t i = 0; i < capability.size(); ++i) {
        if (capability.compare(i, 2, "$<") == 0) {
            const size_t close = capability.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += capability[i];
    }
    return out;
}

// ---- Opening and closing -----------------------------------------------------

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(const ProgramNames& names,
                                                       std::string& error) {
    const std::string prefix = std::string(names.command) + ": ";
    error.clear();
    if (openTerminal != nullptr) {
        error = prefix + "the terminal is already open";
        return nullptr;
    }
    if (isatty(STDIN_FILENO) == 0) {
        error = prefix + "standard input is not a terminal";
        return nullptr;
    }
    if (isatty(STDOUT_FILENO) == 0) {
        error = prefix + "standard output is not a terminal";
        return nullptr;
    }
    std::setlocale(LC_ALL, "");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = prefix + "TERM is not set, so the kind of terminal is not known";
        return nullptr;
    }
    const std::string name = printable(term);
    Capabilities caps;
    switch (probeTerminfo(term, caps)) {
        case Probe::NoDatabase:
            error = prefix + "the terminal database (terminfo) cannot be found";
            return nullptr;
        case Probe::Unknown:
            error = prefix + "this terminal (TERM=" + name + ") is not known";
            return nullptr;
        case Probe::CannotPlaceCursor:
            error = prefix + "this terminal (TERM=" + name + ") cannot place the cursor";
            return nullptr;
        case Probe::Usable:
            break;
    }
    std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal(names));
    terminal->clearSequence_ = caps.clearScreen.empty() ? "\x1b[H\x1b[2J" : caps.clearScreen;
    prepareCrashReset(caps);
    if (!terminal->start(error)) return nullptr;  // the destructor undoes the rest
    return terminal;
}

bool NcursesTerminal::start(std::string& error) {
    const std::string prefix = std::string(names_.command) + ": ";
    if (tcgetattr(STDIN_FILENO, &signalState.savedModes) != 0) {
        error = prefix + "cannot read the terminal's modes: " + std::strerror(errno);
        return false;
    }
    signalState.haveSavedModes = 1;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = prefix + "cannot set up signal handling: " + std::strerror(errno);
        return false;
    }
    signalPipe_ = fds[0];
    signalState.pipeWrite = fds[1];
    // Before newterm(), so that ncurses installs no handlers of its own for these.
    installHandlers();

    // The size always from the terminal itself, never from LINES or COLUMNS.
    use_env(TRUE);
    use_tioctl(TRUE);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        error = prefix + "the terminal could not be set up";
        return false;
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the decoder reads the keys' bytes itself
    meta(stdscr, TRUE);
    typeahead(-1);  // never cut an update short because a key is waiting
    utf8_ = localeIsUtf8();
    setUpColours();
    setCursorShown(false);
    writeAll(MouseOn);
    return true;
}

void NcursesTerminal::setUpColours() {
    colourMode_ = ColourMode::None;
    if (!has_colors() || start_color() != OK) return;
    colourMode_ = chooseColourMode(true, COLORS, COLOR_PAIRS);
    for (const PairColours& p : colourPairs(colourMode_)) {
        if (p.pair == 0) {
            assume_default_colors(p.foreground, p.background);
        } else {
            init_pair(static_cast<short>(p.pair), static_cast<short>(p.foreground),
                      static_cast<short>(p.background));
        }
    }
}

void NcursesTerminal::installHandlers() {
    installSignalHandlers();
    previousTerminate = std::set_terminate(restoreAndAbort);
    openTerminal = this;
    handlersInstalled_ = true;
}

void NcursesTerminal::removeHandlers() {
    if (!handlersInstalled_) return;
    removeSignalHandlers();
    std::set_terminate(previousTerminate);
    openTerminal = nullptr;
    handlersInstalled_ = false;
}

void NcursesTerminal::setState(TerminalState state) {
    state_ = state;
    signalState.state = static_cast<int>(state);
}

NcursesTerminal::~NcursesTerminal() {
    restore();
    removeHandlers();
    signalState.resetLength = 0;
    signalState.haveSavedModes = 0;
    if (screen_ != nullptr) delscreen(screen_);
    if (signalPipe_ >= 0) ::close(signalPipe_);
    if (signalState.pipeWrite >= 0) ::close(signalState.pipeWrite);
    signalState.pipeWrite = -1;
}

void NcursesTerminal::restore() {
    if (state_ == TerminalState::Restored) return;
    const bool formsShown = state_ == TerminalState::Forms;
    setState(TerminalState::Restored);
    // From now on the terminal is the shell's again: a crash must not write to it.
    signalState.resetLength = 0;
    if (screen_ != nullptr && formsShown) {
        curs_set(1);
        endwin();
        writeAll(MouseOff);
    }
    if (signalState.haveSavedModes != 0) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &signalState.savedModes);
    }
}

void NcursesTerminal::reportFailure(const std::vector<std::string>& lines) {
    restore();
    for (const std::string& line : lines)
        writeAll(line + "\n");
    if (isatty(STDIN_FILENO) != 0) waitForKey();
}

// ---- Drawing -------------------------------------------------------------------

void NcursesTerminal::present(const Screen& screen) {
    lastScreen_ = screen;
    haveScreen_ = true;
    if (state_ != TerminalState::Forms || screen_ == nullptr) return;
    draw(screen);
}

void NcursesTerminal::draw(const Screen& screen) {
    const int columns = COLS;
    const int rows = LINES;
    const bool sameSize = frameValid_ && columns == frameColumns_ && rows == frameRows_;
    const Placement placement = placeScreen(columns, rows);
    if (!placement.fits) {
        if (!sameSize || !showingNotice_) drawNotice(columns, rows);
        return;
    }
    const bool whole = !sameSize || showingNotice_;
    bool changed = whole;
    if (whole) drawSurroundings(placement);
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const Cell& cell = screen.at(r, c);
            if (!whole && cell == sentFrame_.at(r, c)) continue;
            drawCell(placement.top + r, placement.left + c, cell);
            changed = true;
        }
    }
    sentFrame_ = screen;
    frameValid_ = true;
    showingNotice_ = false;
    frameColumns_ = columns;
    frameRows_ = rows;
    if (placeCursor(screen, placement)) changed = true;
    if (changed) wrefresh(stdscr);
}

void NcursesTerminal::drawCell(int row, int col, const Cell& cell) {
    const CellStyle style = cellStyle(cell.attr, colourMode_);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.reverse) attrs |= A_REVERSE;
    if (utf8_) {
        const wchar_t text[2] = {displayable(cell.ch), L'\0'};
        cchar_t wide;
        setcchar(&wide, text, attrs, static_cast<short>(style.pair), nullptr);
        mvwadd_wch(stdscr, row, col, &wide);
        return;
    }
    const NarrowGlyph glyph = narrowGlyph(cell.ch);
    const chtype ch = glyph.line == LineDrawing::None ? static_cast<unsigned char>(glyph.ascii)
                                                      : lineDrawingChar(glyph.line);
    mvwaddch(stdscr, row, col, ch | attrs | static_cast<chtype>(COLOR_PAIR(style.pair)));
}

// Every terminal cell outside the screen (all of them when it does not fit).
// Not with werase(): its blank is pair 0, the menu bar's colours.
void NcursesTerminal::drawSurroundings(const Placement& placement) {
    const Rect screenArea{placement.top, placement.left, ScreenRows, ScreenColumns};
    const Cell blank{U' ', SurroundingAttribute};
    for (int r = 0; r < LINES; ++r) {
        for (int c = 0; c < COLS; ++c) {
            if (!placement.fits || !screenArea.contains(r, c)) drawCell(r, c, blank);
        }
    }
}

void NcursesTerminal::drawNotice(int columns, int rows) {
    drawSurroundings(Placement{});
    for (const NoticeLine& line : tooSmallNotice(names_.title, columns, rows)) {
        for (size_t i = 0; i < line.text.size(); ++i) {
            const auto ch = static_cast<unsigned char>(line.text[i]);
            drawCell(line.row, line.col + static_cast<int>(i), Cell{ch, SurroundingAttribute});
        }
    }
    if (cursorShown_ != false) setCursorShown(false);
    showingNotice_ = true;
    frameValid_ = true;
    frameColumns_ = columns;
    frameRows_ = rows;
    wrefresh(stdscr);
}

// Returns whether the terminal's cursor has to change.
bool NcursesTerminal::placeCursor(const Screen& screen, const Placement& placement) {
    const bool shown = screen.cursorVisible() && screen.cursorRow() >= 0 &&
                       screen.cursorRow() < ScreenRows && screen.cursorCol() >= 0 &&
                       screen.cursorCol() < ScreenColumns;
    bool changed = false;
    if (cursorShown_ != shown) {
        setCursorShown(shown);
        changed = true;
    }
    if (!shown) return changed;
    const int row = placement.top + screen.cursorRow();
    const int col = placement.left + screen.cursorCol();
    if (row != cursorRow_ || col != cursorCol_) {
        cursorRow_ = row;
        cursorCol_ = col;
        changed = true;
    }
    // Drawing moved curses' cursor; the terminal's goes back where it belongs.
    wmove(stdscr, row, col);
    return changed;
}

// A hidden cursor is left wherever the last cell put it (leaveok), which saves
// moving it after every update.
void NcursesTerminal::setCursorShown(bool shown) {
    curs_set(shown ? 1 : 0);
    leaveok(stdscr, shown ? FALSE : TRUE);
    cursorShown_ = shown;
}

void NcursesTerminal::forgetFrame() {
    frameValid_ = false;
}

// ---- Input ---------------------------------------------------------------------

std::optional<InputEvent> NcursesTerminal::waitInput(int timeoutMs) {
    const std::int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    bool polled = false;
    for (;;) {
        if (auto event = readyEvent()) return event;
        const std::int64_t now = nowMs();
        const std::int64_t escapeDue = pendingSinceMs_ + KeyDecoder::EscapeDelayMs;
        if (decoder_.hasPending() && now >= escapeDue) {
            decoder_.flushPending();
            pendingSinceMs_ = now;  // what is still pending waits a delay of its own
            continue;
        }
        if (polled && deadline >= 0 && now >= deadline) return std::nullopt;
        std::int64_t wait = deadline < 0 ? -1 : std::max<std::int64_t>(0, deadline - now);
        if (decoder_.hasPending())
            wait = wait < 0 ? escapeDue - now : std::min(wait, escapeDue - now);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe_, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
        polled = true;
        if (ready < 0) {
            if (errno != EINTR) endOfInput_ = true;
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) readSignals();
        // A descriptor that is no longer valid would wake poll() at once for ever.
        if ((fds[0].revents & POLLNVAL) != 0) endOfInput_ = true;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) readInput();
    }
}

// What can be answered without waiting: a signal, a resize, a decoded key, the
// end of input (the terminal hung up), in that order.
std::optional<InputEvent> NcursesTerminal::readyEvent() {
    if (pendingSignal_) {
        const int signo = *pendingSignal_;
        pendingSignal_.reset();
        return Interrupted{signo};
    }
    if (resizePending_) {
        resizePending_ = false;
        return resize();
    }
    while (decoder_.hasEvent()) {
        if (auto event = onScreen(decoder_.nextEvent())) return event;
    }
    if (endOfInput_) return Interrupted{SIGHUP};
    return std::nullopt;
}

// Mouse positions come in terminal cells; the runtime wants screen cells. A
// click beside the centred screen hits nothing, and on a terminal too small for
// the screen no key or click counts.
std::optional<InputEvent> NcursesTerminal::onScreen(const InputEvent& event) const {
    const Placement placement = placeScreen(COLS, LINES);
    // While the terminal is too small the screen cannot be seen, so no key may
    // act on it: the player would answer boxes and menus blind.
    if (!placement.fits) return std::nullopt;
    const auto* click = std::get_if<MouseClick>(&event);
    if (click == nullptr) return event;
    MouseClick moved = *click;
    moved.row -= placement.top;
    moved.col -= placement.left;
    if (!placement.fits || moved.row < 0 || moved.row >= ScreenRows || moved.col < 0 ||
        moved.col >= ScreenColumns) {
        return std::nullopt;
    }
    return moved;
}

void NcursesTerminal::readInput() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
        if (decoder_.hasPending()) pendingSinceMs_ = nowMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endOfInput_ = true;
    }
}

void NcursesTerminal::readSignals() {
    unsigned char numbers[64];
    ssize_t n;
    bool stop = false;
    bool continued = false;
    while ((n = ::read(signalPipe_, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (roleOf(numbers[i])) {
                case SignalRole::Resize:
                    resizePending_ = true;
                    break;
                case SignalRole::Stop:
                    stop = true;
                    break;
                case SignalRole::Continue:
                    continued = true;
                    break;
                default:
                    if (!pendingSignal_) pendingSignal_ = numbers[i];
                    break;
            }
        }
    }
    if (stop) {
        stopAsAsked();
    } else if (continued) {
        redrawWhole();
    }
}

Resized NcursesTerminal::resize() {
    syncSize();
    if (state_ == TerminalState::Forms) {
        clearok(curscr, TRUE);  // the terminal may have garbled what it showed
        forgetFrame();
        if (haveScreen_) draw(lastScreen_);
    }
    return Resized{COLS, LINES};
}

void NcursesTerminal::syncSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return;
    }
    if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
}

// ---- The console ---------------------------------------------------------------

// The forms are suspended only when a command first uses the terminal, so a
// command that shows nothing (COPY, DEL) does not flash the screen.
void NcursesTerminal::begin() {
    signalState.commandStopRequested = 0;
}

void NcursesTerminal::end() {
    if (state_ == TerminalState::Console) returnToForms();
}

void NcursesTerminal::suspendForms() {
    if (state_ == TerminalState::Forms && screen_ != nullptr) leaveForms(TerminalState::Console);
}

bool NcursesTerminal::stopRequested() {
    return signalState.commandStopRequested != 0;
}

// Cooked mode, normal screen, cursor shown, mouse reporting off: the terminal as
// a shell or a command expects it.
void NcursesTerminal::leaveForms(TerminalState next) {
    def_prog_mode();
    endwin();
    writeAll(MouseOff);
    setState(next);
}

// The forms' modes again; the whole screen is sent with the next frame.
void NcursesTerminal::returnToForms() {
    setState(TerminalState::Forms);
    reset_prog_mode();
    writeAll(MouseOn);
    clearok(curscr, TRUE);
    forgetFrame();
    const int columns = COLS;
    const int rows = LINES;
    syncSize();  // the size may have changed while the terminal was away
    if (columns != COLS || rows != LINES) resizePending_ = true;
}

// SIGTSTP: the terminal goes back to the shell for as long as the process is
// stopped, and the forms come back whole.
void NcursesTerminal::stopAsAsked() {
    if (state_ != TerminalState::Forms || screen_ == nullptr) {
        stopWithShellModes();
        return;
    }
    leaveForms(TerminalState::Stopped);
    stopWithShellModes();
    returnToForms();
    if (!resizePending_ && haveScreen_) draw(lastScreen_);
}

// SIGCONT after a stop the program did not see: whatever the terminal shows
// now, the whole screen is sent again.
void NcursesTerminal::redrawWhole() {
    if (state_ != TerminalState::Forms || screen_ == nullptr) return;
    clearok(curscr, TRUE);
    forgetFrame();
    const int columns = COLS;
    const int rows = LINES;
    syncSize();
    if (columns != COLS || rows != LINES) {
        resizePending_ = true;  // resize() draws
    } else if (haveScreen_) {
        draw(lastScreen_);
    }
}

void NcursesTerminal::write(std::string_view text) {
    suspendForms();
    writeAll(text);
}

void NcursesTerminal::clearScreen() {
    suspendForms();
    writeAll(clearSequence_);
}

bool NcursesTerminal::waitKey() {
    suspendForms();
    return waitForKey();
}

void NcursesTerminal::beginChild() {
    suspendForms();
    haveConsoleModes_ = tcgetattr(STDIN_FILENO, &consoleModes_) == 0;
}

void NcursesTerminal::endChild() {
    // A child that ended without putting the tty back must not leave it raw.
    if (haveConsoleModes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &consoleModes_);
    haveConsoleModes_ = false;
}

// One key, without echo and without waiting for Enter. False at the end of
// input or when a signal came first; the signal stays for the next waitInput().
bool NcursesTerminal::waitForKey() {
    if (pendingSignal_ || endOfInput_) return false;
    termios before{};
    if (tcgetattr(STDIN_FILENO, &before) != 0) return false;
    termios keyMode = before;
    // Ctrl+C, Ctrl+\ and Ctrl+Z are ordinary keys here too, not signals.
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
    bool gotKey = false;
    while (!gotKey && !pendingSignal_ && !endOfInput_) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno != EINTR) endOfInput_ = true;
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) readSignals();
        if ((fds[0].revents & POLLNVAL) != 0) endOfInput_ = true;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) gotKey = readKey();
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    return gotKey;
}

// Reads a key and whatever else has already arrived, so that the rest of an
// escape sequence does not count as another key.
bool NcursesTerminal::readKey() {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) endOfInput_ = true;
        return false;
    }
    pollfd more = {STDIN_FILENO, POLLIN, 0};
    while (poll(&more, 1, 0) > 0 && (more.revents & POLLIN) != 0 &&
           ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return true;
}

}  // namespace platform

// ---- Terminfo probing ------------------------------------------------------------
// <term.h> defines a macro for every capability name (lines, tab, bell...), so it
// comes last, for these few lines only.
#include <term.h>

namespace platform {
namespace {

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(value);
}

Probe probeTerminfo(const char* term, Capabilities& caps) {
    // A terminal's entry is a file named after it, so a name longer than a file
    // name can be is no terminal's; ncurses would call it a missing database.
    if (std::strlen(term) > NAME_MAX) return Probe::Unknown;
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        if (status == -1) return Probe::NoDatabase;
        return status == 1 ? Probe::CannotPlaceCursor : Probe::Unknown;  // 1: hard copy
    }
    const bool canPlaceCursor = !capability("cup").empty();
    caps.leaveAlternateScreen = capability("rmcup");
    caps.resetAttributes = capability("sgr0");
    caps.showCursor = capability("cnorm");
    caps.clearScreen = capability("clear");
    del_curterm(cur_term);
    return canPlaceCursor ? Probe::Usable : Probe::CannotPlaceCursor;
}

}  // namespace
}  // namespace platform
