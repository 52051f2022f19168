#include "platform/terminal/tty_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/forms/layout.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/tty_modes.h"
#include "platform/terminal/tty_output.h"
#include "platform/text/text.h"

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

TtyTerminal* openTerminal = nullptr;

void restoreOpenTerminal() {
    if (openTerminal != nullptr) openTerminal->restore();
}

// The signals whose role has the property.
template <typename Property>
sigset_t signalsWhere(Property property) {
    sigset_t set;
    sigemptyset(&set);
    for (int signo = 1; signo < NSIG; ++signo) {
        if (property(roleOf(signo))) sigaddset(&set, signo);
    }
    return set;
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

// The character type of the locale, set once; true when it is UTF-8. The C
// library's idea of each character's width is the terminal's, so it is loaded
// whatever the codeset: for a locale named as UTF-8 when the first frame needs
// it, which a window of plain text and lines does not.
bool setCharacterType() {
    if (localeNamedUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) {
        loadCharacterTypeWhenNeeded();
        return true;
    }
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Keys typed are read in the locale's codeset; under the C locale (ASCII) as
// UTF-8, which loses nothing of ASCII and keeps the letters of a UTF-8 terminal.
TextEncoding inputEncoding(bool utf8) {
    if (utf8) return TextEncoding::Utf8;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return TextEncoding::Utf8;
    return TextEncoding::Locale;
}

// Ctrl+Z in the forms, where the terminal's modes make it a key.
bool isSuspendKey(const InputEvent& event) {
    const auto* key = std::get_if<KeyPress>(&event);
    return key != nullptr && *key == KeyPress{.key = Key::Ctrl, .ch = U'z'};
}

// Every key a byte as typed (Ctrl+C, Ctrl+Z and Ctrl+S included), no echo, and
// the output exactly as sent.
termios rawModes(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

// ---- Pure pieces ---------------------------------------------------------------

Placement placeScreen(int columns, int rows) {
    if (columns < ScreenColumns || rows < ScreenRows) return {};
    return {true, (rows - ScreenRows) / 2, (columns - ScreenColumns) / 2};
}

TerminalSize clampedSize(int columns, int rows) {
    return {std::clamp(columns, 0, MaxColumns), std::clamp(rows, 0, MaxRows)};
}

std::vector<NoticeLine> tooSmallNotice(std::string_view title, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return {};
    // What is needed, then, on a line of its own, how to get it.
    const std::string text =
        std::string(title) + " needs a terminal of at least 80 x 25 (this one is " +
        std::to_string(columns) + " x " + std::to_string(rows) + ").\n" + std::string(TooSmallHint);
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

void composeFrame(const Screen& screen, int columns, int rows, std::string_view title,
                  TerminalFrame& frame) {
    frame.reset(columns, rows, Cell{U' ', SurroundingAttribute});
    const Placement placement = placeScreen(columns, rows);
    if (!placement.fits) {
        const std::vector<NoticeLine> notice = tooSmallNotice(title, columns, rows);
        for (const NoticeLine& line : notice) {
            const std::u32string text = decodeUtf8(line.text);
            for (size_t i = 0; i < text.size(); ++i)
                frame.at(line.row, line.col + static_cast<int>(i)) =
                    Cell{text[i], SurroundingAttribute};
        }
        // Hidden, at the notice's start, where a screen reader reads it.
        if (!notice.empty()) {
            frame.cursorPlaced = true;
            frame.cursorRow = notice.front().row;
            frame.cursorCol = notice.front().col;
        }
        return;
    }
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c)
            frame.at(placement.top + r, placement.left + c) = screen.at(r, c);
    }
    const bool inside = screen.cursorRow() >= 0 && screen.cursorRow() < ScreenRows &&
                        screen.cursorCol() >= 0 && screen.cursorCol() < ScreenColumns;
    frame.cursorShown = inside && screen.cursorVisible();
    frame.cursorPlaced = inside && screen.cursorPlaced();
    frame.cursorRow = placement.top + screen.cursorRow();
    frame.cursorCol = placement.left + screen.cursorCol();
}

// ---- Opening and closing -----------------------------------------------------

std::unique_ptr<TtyTerminal> TtyTerminal::open(const ProgramNames& names, std::string& error) {
    const std::string prefix = std::string(names.command) + ": ";
    error.clear();
    if (openTerminal != nullptr) {
        error = prefix + "the terminal is already open";
        return nullptr;
    }
    termios found{};  // the modes the terminal has; reading them tells it is one
    if (tcgetattr(STDIN_FILENO, &found) != 0) {
        error = prefix + "standard input is not a terminal";
        return nullptr;
    }
    winsize size{};  // only a terminal has a size
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        error = prefix + "standard output is not a terminal";
        return nullptr;
    }
    const bool utf8 = setCharacterType();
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
    const bool versionSet = isSet(std::getenv("XTERM_VERSION")) ||
                            isSet(std::getenv("VTE_VERSION")) ||
                            isSet(std::getenv("KONSOLE_VERSION"));
    const ColourMode colours =
        colourModeOf(caps, std::getenv("NO_COLOR"),
                     announcedColours(term, std::getenv("COLORTERM"), versionSet));
    std::unique_ptr<TtyTerminal> terminal(
        new TtyTerminal(names, terminalStrings(caps, colours, utf8)));
    if (!terminal->start(found, size, error)) return nullptr;  // the destructor undoes the rest
    return terminal;
}

TtyTerminal::TtyTerminal(const ProgramNames& names, TerminalStrings strings)
    : writer_(std::move(strings)), decoder_(inputEncoding(writer_.strings().utf8)), names_(names) {}

bool TtyTerminal::start(const termios& found, const winsize& size, std::string& error) {
    const std::string prefix = std::string(names_.command) + ": ";
    keepModesAsFound(found);
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = prefix + "cannot set up signal handling: " + std::strerror(errno);
        return false;
    }
    signalPipe_ = fds[0];
    if (!queueSignals()) {
        ::close(fds[1]);
        error = prefix + "cannot set up signal handling: " + std::strerror(errno);
        return false;
    }
    takeSize(size);
    keepCrashReset(leaveSequence(Leaving::ForAWhile));
    keepEndReset(leaveSequence(Leaving::ForGood));
    installSignalHandlers(fds[1], restoreOpenTerminal);
    openTerminal = this;
    formsModes_ = rawModes(found);
    tty::setModes(STDIN_FILENO, TCSANOW, formsModes_);  // nothing has been sent yet
    return true;
}

void TtyTerminal::setState(TerminalState state) {
    state_ = state;
    tellTerminalState(state);
}

// The ignored signals that came while they were held blocked, taken without
// their action.
void TtyTerminal::dropIgnoredSignals() {
    const sigset_t ignored =
        signalsWhere([](SignalRole role) { return role == SignalRole::Ignore; });
    const timespec now{};
    while (sigtimedwait(&ignored, nullptr, &now) > 0) {
    }
}

// The signals held blocked, read from a descriptor of their own.
bool TtyTerminal::queueSignals() {
    const sigset_t queued = signalsWhere(heldForTheLoop);
    if (pthread_sigmask(SIG_BLOCK, &queued, &maskAsFound_) != 0) return false;
    queuedSignals_ = ::signalfd(-1, &queued, SFD_NONBLOCK | SFD_CLOEXEC);
    if (queuedSignals_ < 0) {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &maskAsFound_, nullptr);
        errno = error;
        return false;
    }
    return true;
}

TtyTerminal::~TtyTerminal() {
    restore();
    removeSignalHandlers();
    if (openTerminal == this) openTerminal = nullptr;
    if (signalPipe_ >= 0) ::close(signalPipe_);
    if (queuedSignals_ >= 0) {
        ::close(queuedSignals_);
        dropIgnoredSignals();  // a write past the file-size limit must not end the program now
        pthread_sigmask(SIG_SETMASK, &maskAsFound_, nullptr);
    }
}

void TtyTerminal::restore() {
    if (state_ == TerminalState::Restored) return;
    setState(TerminalState::Restored);
    forgetCrashReset();
    putTerminalBack(Leaving::ForGood);
}

// Cooked mode, normal screen, cursor shown, mouse reporting off: the terminal as
// a shell or a command expects it. A frame not yet sent is dropped.
void TtyTerminal::putTerminalBack(Leaving leaving) {
    output_.clear();
    if (entered_) writeAll(leaveSequence(leaving));
    entered_ = false;
    putBackModesAsFound();
}

// On a terminal without an alternate screen the failure's lines go to a clear
// screen, and once the key is pressed the screen is cleared again for the shell.
void TtyTerminal::reportFailure(const std::vector<std::string>& lines) {
    restore();
    for (const std::string& line : lines)
        writeAll(line + "\n");
    if (isatty(STDIN_FILENO) != 0 && waitForKey() && caps().leaveAlternateScreen.empty())
        writeAll(clearSequence());
}

void TtyTerminal::endBySignal(int signal) {
    restore();
    endProcessBySignal(signal);
}

// ---- Modes -------------------------------------------------------------------------

// The alternate screen, the line-drawing set where it is used, mouse reporting.
// The cursor and the attributes are the frame writer's.
std::string TtyTerminal::enterSequence() const {
    std::string bytes = caps().enterAlternateScreen;
    if (!writer_.strings().utf8) bytes += caps().enableLineDrawing;
    bytes += ModesOn;
    return bytes;
}

// Mouse reporting off, plain attributes, the cursor shown, the normal screen.
// A terminal without one keeps the last frame: for a command or a stop the
// cursor goes to its last row, for the shell to write below; at the end the
// screen is cleared, the cursor at the top left.
std::string TtyTerminal::leaveSequence(Leaving leaving) const {
    std::string bytes(ModesOff);
    bytes += caps().resetAttributes.empty() ? "\x1b[m" : caps().resetAttributes;
    const std::string& exit = caps().exitLineDrawing;
    if (caps().resetAttributes.find(exit) == std::string::npos) bytes += exit;
    bytes += caps().showCursor;
    if (!caps().leaveAlternateScreen.empty()) {
        bytes += caps().leaveAlternateScreen;
    } else if (leaving == Leaving::ForGood) {
        bytes += clearSequence();
    } else {
        expandParameters(caps().cursorAddress, std::max(rows_, 1) - 1, 0, bytes);
    }
    return bytes;
}

// The whole screen blank, the cursor at the top left.
std::string TtyTerminal::clearSequence() const {
    return caps().clearScreen.empty() ? "\x1b[H\x1b[2J" : caps().clearScreen;
}

// ---- Drawing -------------------------------------------------------------------

void TtyTerminal::present(const Screen& screen) {
    lastScreen_ = screen;
    haveScreen_ = true;
    if (state_ != TerminalState::Forms) return;
    draw();
}

// The frame goes out in one write, the modes with it after a start or a return.
void TtyTerminal::draw() {
    if (!entered_) {
        output_ += enterSequence();
        entered_ = true;
    }
    composeFrame(lastScreen_, columns_, rows_, names_.title, nextFrame_);
    writer_.write(haveShownFrame_ ? &shownFrame_ : nullptr, nextFrame_, output_);
    std::swap(shownFrame_, nextFrame_);
    haveShownFrame_ = true;
    send();
}

void TtyTerminal::send() {
    if (output_.empty()) return;
    writeAll(output_);
    output_.clear();
}

// Whatever the terminal shows now, the next frame is sent whole.
void TtyTerminal::forgetFrame() {
    haveShownFrame_ = false;
    writer_.forget();
}

// ---- Input ---------------------------------------------------------------------

std::optional<InputEvent> TtyTerminal::waitInput(int timeoutMs) {
    const std::int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    bool polled = false;
    for (;;) {
        if (auto event = readyEvent()) return event;
        const std::int64_t now = nowMs();
        // A lone ESC waits for the escape delay, an open paste for its quiet
        // time; no deadline at all while nothing is pending.
        const std::int64_t escapeDue = pendingSinceMs_ + decoder_.pendingDelayMs();
        if (decoder_.hasPending() && now >= escapeDue) {
            decoder_.flushPending();
            pendingSinceMs_ = now;  // what is still pending waits a delay of its own
            continue;
        }
        if (polled && deadline >= 0 && now >= deadline) return std::nullopt;
        std::int64_t wait = deadline < 0 ? -1 : std::max<std::int64_t>(0, deadline - now);
        if (decoder_.hasPending())
            wait = wait < 0 ? escapeDue - now : std::min(wait, escapeDue - now);
        // A resize in a burst is drawn when the burst has settled.
        if (const std::int64_t resizeDue = resizes_.waitMs(now); resizeDue >= 0)
            wait = wait < 0 ? resizeDue : std::min(wait, resizeDue);
        const bool readable = pollInput(static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
        polled = true;
        if (readable) readInput();
    }
}

// Sleeps until input or a signal arrives, or timeoutMs (-1: no limit) has
// passed, and takes in the signals; true when standard input can be read.
bool TtyTerminal::pollInput(int timeoutMs) {
    pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0}, {signalPipe_, POLLIN, 0}, {queuedSignals_, POLLIN, 0}};
    if (poll(fds, 3, timeoutMs) < 0) {
        if (errno != EINTR) endOfInput_ = true;
        return false;
    }
    if ((fds[2].revents & POLLIN) != 0) readQueuedSignals();
    if ((fds[1].revents & POLLIN) != 0) readSignals();
    // A descriptor that is no longer valid would wake poll() at once for ever.
    if ((fds[0].revents & POLLNVAL) != 0) {
        endOfInput_ = true;
        return false;
    }
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Something for waitInput() to hand over at once. What has arrived is read
// here, so that waitInput() finds it decoded and does not poll for it again.
bool TtyTerminal::inputPending() {
    const auto ready = [this] {
        return pendingSignal_ || resizes_.due(nowMs()) || endOfInput_ || decoder_.hasEvent();
    };
    if (ready()) return true;
    if (pollInput(0)) readInput();  // also takes in a signal that has come meanwhile
    return ready();
}

// What can be answered without waiting: a signal, a resize, a decoded key, the
// end of input (the terminal hung up), in that order.
std::optional<InputEvent> TtyTerminal::readyEvent() {
    if (pendingSignal_) {
        const int signo = *pendingSignal_;
        pendingSignal_.reset();
        return Interrupted{signo};
    }
    if (resizes_.due(nowMs())) {
        resizes_.taken();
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
std::optional<InputEvent> TtyTerminal::onScreen(const InputEvent& event) const {
    const Placement placement = placeScreen(columns_, rows_);
    // While the terminal is too small the screen cannot be seen, so no key may
    // act on it: the player would answer boxes and menus blind.
    if (!placement.fits) return std::nullopt;
    const auto* click = std::get_if<MouseClick>(&event);
    if (click == nullptr) return event;
    MouseClick moved = *click;
    moved.row -= placement.top;
    moved.col -= placement.left;
    if (moved.row < 0 || moved.row >= ScreenRows || moved.col < 0 || moved.col >= ScreenColumns)
        return std::nullopt;
    return moved;
}

void TtyTerminal::readInput() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
        if (decoder_.hasPending()) pendingSinceMs_ = nowMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endOfInput_ = true;
    }
}

void TtyTerminal::readSignals() {
    unsigned char numbers[64];
    ssize_t n;
    bool stop = false;
    bool continued = false;
    while ((n = ::read(signalPipe_, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (roleOf(numbers[i])) {
                case SignalRole::Resize:
                    resizes_.resized(nowMs());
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

void TtyTerminal::readQueuedSignals() {
    signalfd_siginfo info[8];
    ssize_t n;
    while ((n = ::read(queuedSignals_, info, sizeof info)) > 0) {
        for (size_t i = 0; i < static_cast<size_t>(n) / sizeof info[0]; ++i) {
            const int signo = static_cast<int>(info[i].ssi_signo);
            if (roleOf(signo) == SignalRole::Ignore) continue;
            if (roleOf(signo) == SignalRole::Resize) {
                resizes_.resized(nowMs());
            } else if (!pendingSignal_) {
                pendingSignal_ = signo;
            }
        }
    }
}

Resized TtyTerminal::resize() {
    syncSize();
    if (state_ == TerminalState::Forms) {
        forgetFrame();  // the terminal may have garbled what it showed
        if (haveScreen_) draw();
    }
    return Resized{columns_, rows_};
}

// The size always from the terminal itself, never from LINES or COLUMNS, and
// clamped before anything is made of it; true when it changed.
bool TtyTerminal::syncSize() {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && takeSize(size);
}

bool TtyTerminal::takeSize(const winsize& size) {
    if (size.ws_row == 0 || size.ws_col == 0) return false;
    const TerminalSize clamped = clampedSize(size.ws_col, size.ws_row);
    const bool changed = clamped.columns != columns_ || clamped.rows != rows_;
    columns_ = clamped.columns;
    rows_ = clamped.rows;
    // On a terminal without an alternate screen, what a crash writes puts the
    // cursor on the last row, which has moved.
    if (changed && state_ != TerminalState::Restored)
        keepCrashReset(leaveSequence(Leaving::ForAWhile));
    return changed;
}

}  // namespace platform
