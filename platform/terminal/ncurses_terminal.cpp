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

#include "platform/layout.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/tty_output.h"
#include "platform/text.h"

// Functions only: curses' macros (erase, move, clear...) would clash with C++.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace platform {

void tty::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal has gone; nothing to tell it
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

namespace {

using tty::ModesOff;
using tty::ModesOn;
using tty::writeAll;

NcursesTerminal* openTerminal = nullptr;

void restoreOpenTerminal() {
    if (openTerminal != nullptr) openTerminal->restore();
}

// ---- Small helpers -----------------------------------------------------------

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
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

// Keys typed are read in the locale's codeset; under the C locale (ASCII) as
// UTF-8, which loses nothing of ASCII and keeps the letters of a UTF-8 terminal.
TextEncoding inputEncoding() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || localeIsUtf8() || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return TextEncoding::Utf8;
    return TextEncoding::Locale;
}

// Whether the locale's codeset has the character.
bool encodable(char32_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1);
}

// The terminal's size, clamped; nullopt when it does not say.
std::optional<TerminalSize> terminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return clampedSize(size.ws_col, size.ws_row);
}

// LINES and COLUMNS hold the size while it lives (unset when there is none,
// so that terminfo's size counts), and what they held before after.
class SizeForCurses {
  public:
    explicit SizeForCurses(const std::optional<TerminalSize>& size)
        : lines_("LINES", size ? std::to_string(size->rows) : std::optional<std::string>()),
          columns_("COLUMNS", size ? std::to_string(size->columns) : std::optional<std::string>()) {
    }

  private:
    class Variable {
      public:
        Variable(const char* name, const std::optional<std::string>& value) : name_(name) {
            if (const char* old = std::getenv(name)) old_ = old;
            set(value);
        }
        ~Variable() { set(old_); }
        Variable(const Variable&) = delete;
        Variable& operator=(const Variable&) = delete;

      private:
        void set(const std::optional<std::string>& value) {
            if (value) {
                setenv(name_, value->c_str(), 1);
            } else {
                unsetenv(name_);
            }
        }
        const char* name_;
        std::optional<std::string> old_;
    };
    Variable lines_;
    Variable columns_;
};

// Ctrl+Z in the forms, where the terminal's modes make it a key.
bool isSuspendKey(const InputEvent& event) {
    const auto* key = std::get_if<KeyPress>(&event);
    return key != nullptr && *key == KeyPress{.key = Key::Ctrl, .ch = U'z'};
}

// A character is sent only when the C library gives it the cells the screen
// gave it (0 for a mark); anything else is shown as "?" (a mark not at all), so
// that the rest of the row stays in place.
bool displayable(char32_t ch, int cells) {
    if (isControlCharacter(ch) || ch > 0x10FFFF) return false;
    return wcwidth(static_cast<wchar_t>(ch)) == cells;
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

void prepareCrashReset(const Capabilities& caps) {
    std::string reset(ModesOff);
    reset += caps.resetAttributes.empty() ? "\x1b[m" : caps.resetAttributes;
    reset += caps.showCursor;
    reset += caps.leaveAlternateScreen;
    keepCrashReset(reset);
}

}  // namespace

// ---- Pure pieces ---------------------------------------------------------------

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
    const CellColours colours = cellColours(attr, mode);
    const int fg = foreground(attr);
    const int bg = background(attr);
    switch (mode) {
        case ColourMode::Direct:
        case ColourMode::Sixteen:
            return {pairNumber(bg, fg, 16), colours.bold, colours.reverse};
        case ColourMode::Eight:
            return {pairNumber(bg, fg, 8), colours.bold, colours.reverse};
        case ColourMode::None:
            break;
    }
    return {0, colours.bold, colours.reverse};
}

std::vector<PairColours> colourPairs(ColourMode mode) {
    std::vector<PairColours> pairs;
    if (mode == ColourMode::None) return pairs;
    const int shades = mode == ColourMode::Eight ? 8 : 16;
    for (int bg = 0; bg < shades; ++bg) {
        for (int fg = 0; fg < shades; ++fg) {
            const CellColours colours = cellColours(attribute(bg, fg), mode);
            pairs.push_back({pairNumber(bg, fg, shades), colours.foreground, colours.background});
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

TerminalSize clampedSize(int columns, int rows) {
    return {std::clamp(columns, 0, MaxColumns), std::clamp(rows, 0, MaxRows)};
}

std::vector<NoticeLine> tooSmallNotice(std::string_view title, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return {};
    const std::string text = std::string(title) +
                             " needs a terminal of at least 80 x 25 (this one is " +
                             std::to_string(columns) + " x " + std::to_string(rows) + ").";
    std::vector<std::u32string> lines = wrapText(decodeUtf8(text), columns);
    if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    std::vector<NoticeLine> notice;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(lines[i].size());
        notice.push_back({top + static_cast<int>(i), (columns - width) / 2, encodeUtf8(lines[i])});
    }
    return notice;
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
        case Probe::CannotRead:
            error = prefix + "cannot read the terminal database (terminfo): " +
                    std::strerror(caps.readError);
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
    if (!keepModesAsFound()) {
        error = prefix + "cannot read the terminal's modes: " + std::strerror(errno);
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = prefix + "cannot set up signal handling: " + std::strerror(errno);
        return false;
    }
    signalPipe_ = fds[0];
    // Before newterm(), so that ncurses installs no handlers of its own for these.
    installSignalHandlers(fds[1], restoreOpenTerminal);
    openTerminal = this;

    // The size always from the terminal itself, never from the player's LINES
    // or COLUMNS, and clamped before curses sees it: curses is handed it
    // through LINES and COLUMNS for as long as it sets up.
    use_env(TRUE);
    use_tioctl(FALSE);
    const std::optional<TerminalSize> size = terminalSize();
    {
        const SizeForCurses forCurses(size);
        screen_ = newterm(nullptr, stdout, stdin);
    }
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
    typeahead(-1);          // never cut an update short because a key is waiting
    utf8_ = localeIsUtf8();
    decoder_ = KeyDecoder(inputEncoding());
    setUpColours();
    setCursorShown(false);
    writeAll(ModesOn);
    return true;
}

// NO_COLOR set and not empty: drawn as on a terminal without colours, and no
// colour is ever sent.
void NcursesTerminal::setUpColours() {
    const char* noColour = std::getenv("NO_COLOR");
    ColourSupport support;
    support.noColour = noColour != nullptr && *noColour != '\0';
    support.hasColours = !support.noColour && has_colors() && start_color() == OK;
    if (support.hasColours) {
        support.colours = COLORS;
        support.colourPairs = COLOR_PAIRS;
        support.direct = tigetflag("RGB") > 0 || (COLORS > 256 && !can_change_color());
    }
    colourMode_ = chooseColourMode(support);
    for (const PairColours& p : colourPairs(colourMode_)) {
        if (p.pair == 0) {
            assume_default_colors(p.foreground, p.background);
        } else {
            init_extended_pair(p.pair, p.foreground, p.background);
        }
    }
}

void NcursesTerminal::setState(TerminalState state) {
    state_ = state;
    tellTerminalState(state);
}

NcursesTerminal::~NcursesTerminal() {
    restore();
    removeSignalHandlers();
    if (openTerminal == this) openTerminal = nullptr;
    if (screen_ != nullptr) delscreen(screen_);
    if (signalPipe_ >= 0) ::close(signalPipe_);
}

void NcursesTerminal::restore() {
    if (state_ == TerminalState::Restored) return;
    const bool formsShown = state_ == TerminalState::Forms;
    setState(TerminalState::Restored);
    forgetCrashReset();
    if (screen_ != nullptr && formsShown) {
        curs_set(1);
        endwin();
        writeAll(ModesOff);
    }
    putBackModesAsFound();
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
    const bool sameSize =
        shown_ != Shown::Unknown && columns == frameColumns_ && rows == frameRows_;
    const Placement placement = placeScreen(columns, rows);
    if (!placement.fits) {
        if (!sameSize || shown_ != Shown::Notice) drawNotice(columns, rows);
        return;
    }
    const bool whole = !sameSize || shown_ == Shown::Notice;
    bool changed = whole;
    if (whole) drawSurroundings(placement);
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const Cell& cell = screen.at(r, c);
            // A wide character's right half goes with it; the two change together.
            if (cell.continuation()) continue;
            if (!whole && cell == sentFrame_.at(r, c)) continue;
            drawCell(placement.top + r, placement.left + c, cell);
            changed = true;
        }
    }
    sentFrame_ = screen;
    shown_ = Shown::Screen;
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
    // A wide character is sent once for its two cells; when it cannot be shown,
    // its right half is a blank.
    // Outside UTF-8 a character goes out in the locale's codeset when it has
    // one; else as line drawing, ASCII or "?".
    const int cells = displayWidth(cell.ch);
    const auto showable = [this](char32_t ch, int width) {
        return displayable(ch, width) && (utf8_ || encodable(ch));
    };
    const bool shown = showable(cell.ch, cells);
    if (utf8_ || shown) {
        wchar_t text[CCHARW_MAX + 1] = {shown ? static_cast<wchar_t>(cell.ch) : L'?'};
        int length = 1;
        for (const char32_t mark : cell.marks)
            if (shown && mark != 0 && showable(mark, 0) && length < CCHARW_MAX)
                text[length++] = static_cast<wchar_t>(mark);
        cchar_t wide;
        setcchar(&wide, text, attrs, static_cast<short>(style.pair), nullptr);
        mvwadd_wch(stdscr, row, col, &wide);
    } else {
        const NarrowGlyph glyph = narrowGlyph(cell.ch);
        const chtype ch = glyph.line == LineDrawing::None ? static_cast<unsigned char>(glyph.ascii)
                                                          : lineDrawingChar(glyph.line);
        mvwaddch(stdscr, row, col, ch | attrs | static_cast<chtype>(COLOR_PAIR(style.pair)));
    }
    if (cells == 2 && !shown) drawCell(row, col + 1, Cell{U' ', cell.attr});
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
        const std::u32string text = decodeUtf8(line.text);
        for (size_t i = 0; i < text.size(); ++i)
            drawCell(line.row, line.col + static_cast<int>(i), Cell{text[i], SurroundingAttribute});
    }
    if (cursorShown_ != false) setCursorShown(false);
    shown_ = Shown::Notice;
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
    shown_ = Shown::Unknown;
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
        const bool readable = pollInput(static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
        polled = true;
        if (readable) readInput();
    }
}

// Sleeps until input or a signal arrives, or timeoutMs (-1: no limit) has
// passed, and takes in the signals; true when standard input can be read.
bool NcursesTerminal::pollInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) < 0) {
        if (errno != EINTR) endOfInput_ = true;
        return false;
    }
    if ((fds[1].revents & POLLIN) != 0) readSignals();
    // A descriptor that is no longer valid would wake poll() at once for ever.
    if ((fds[0].revents & POLLNVAL) != 0) {
        endOfInput_ = true;
        return false;
    }
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Something for waitInput() to hand over at once, or bytes not yet read.
bool NcursesTerminal::inputPending() {
    if (pendingSignal_ || resizePending_ || endOfInput_ || decoder_.hasEvent()) return true;
    const bool readable = pollInput(0);  // takes in a signal that has come meanwhile
    return readable || pendingSignal_ || resizePending_ || endOfInput_;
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
        const InputEvent event = decoder_.nextEvent();
        // Ctrl+Z stops the program as SIGTSTP does.
        if (isSuspendKey(event)) {
            stopAsAsked();
            continue;
        }
        if (auto found = onScreen(event)) return found;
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
    const std::optional<TerminalSize> size = terminalSize();
    if (size && (size->rows != LINES || size->columns != COLS))
        resizeterm(size->rows, size->columns);
}

}  // namespace platform
