// korvante_probe: what the built program costs on a real terminal.
//
// Starts the program in a pseudo-terminal of 80x25 (TERM=xterm-256color) in a
// freshly seeded game directory, reads everything it writes with a timestamp,
// follows it with libvterm, and measures start-up, the idle clock, the
// answers to a few keys and the load dialog over 10 to 1,000,000 saves. The
// figures come from what arrives on the pty master and from /proc; nothing is
// assumed.
//
//     korvante_probe [--json-only] [--bytes] [--screens] [--large-listing [--saves N]] [--console]
//                    [path/to/korvante]
//     korvante_probe --summarize FILE     (medians of the JSON lines in FILE)
//
// Prints one line of JSON with every figure, then a table against the goals.
// --bytes adds the exact bytes (escaped) of the first and of a typical clock
// tick and of the Alt+G, Esc and PgDn answers; --screens the screen as the
// terminal read it after start-up and in the load dialog; --large-listing
// measures only the load dialog over 100,000 and 1,000,000 saves and their
// floor (--saves N: over that many only); --console only
// the title screen's writes, the start's system calls, resizes and TYPE.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>  // winsize
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/game_dir.h"

#ifndef KORVANTE_BINARY
#define KORVANTE_BINARY "build/korvante"
#endif
#ifndef KORVANTE_FLOOR
#define KORVANTE_FLOOR "build/bench/korvante_floor"
#endif
#ifndef KORVANTE_SOURCE_DIR
#define KORVANTE_SOURCE_DIR "."
#endif

namespace {

using bench::GameDir;

namespace fs = std::filesystem;

using Nanos = std::int64_t;
constexpr Nanos NanosPerMs = 1'000'000;

Nanos nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double toMs(Nanos ns) {
    return static_cast<double>(ns) / static_cast<double>(NanosPerMs);
}

// What the probe waits for and how long.
constexpr int QuietMs = 50;    // output is "done" after this much silence
constexpr int BurstGapMs = 5;  // reads further apart than this are two bursts
constexpr int IdleSeconds = 10;
constexpr int StartTimeoutMs = 5000;
constexpr int AnswerTimeoutMs = 5000;
constexpr int TickSettleMs = 20;  // silence after a tick before a key is sent
constexpr int TickWaitMs = 1500;

constexpr std::string_view LocationText = "Location:";
constexpr std::string_view ActivityText = "Use \"Game -> New...\" to start a new game!";
constexpr std::string_view LoadDialogText = "Please choose a *.SAV file to load game.";
constexpr std::string_view FirstSaveName = "SAVE0000.SAV";

// ---- Text helpers -------------------------------------------------------------

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Terminal output made readable: ESC as \e, other controls as \xHH, UTF-8 kept.
std::string escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 0x1B) {
            out += "\\e";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// ---- The terminal, followed by libvterm ---------------------------------------
//
// libvterm keeps the screen as xterm would show it and answers the terminal
// queries it knows through reply, so that nothing on the other side waits. A
// second instance is used as a parser only, to count what the stream is made of.

class Vt {
  public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;

    // What the stream was made of.
    struct Counts {
        long text = 0;        // characters drawn
        long sgr = 0;         // attribute changes (CSI ... m)
        long moves = 0;       // cursor positioning: CUP, CUF, CUB, CR, LF, BS, ...
        long visibility = 0;  // cursor shown or hidden (DECTCEM)
        long erases = 0;      // ED, EL, ECH
        long queries = 0;     // DSR, DA and window reports asked of the terminal
    };

    explicit Vt(std::function<void(std::string_view)> reply)
        : reply_(std::move(reply)),
          screenTerm_(vterm_new(Rows, Columns)),
          parserTerm_(vterm_new(Rows, Columns)) {
        if (screenTerm_ == nullptr || parserTerm_ == nullptr)
            throw std::runtime_error("libvterm: out of memory");
        vterm_set_utf8(screenTerm_.get(), 1);
        vterm_output_set_callback(screenTerm_.get(), &Vt::onOutput, this);
        screen_ = vterm_obtain_screen(screenTerm_.get());
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_set_unrecognised_fallbacks(screen_, &unrecognised, this);
        vterm_screen_reset(screen_, 1);
        vterm_set_utf8(parserTerm_.get(), 1);
        vterm_parser_set_callbacks(parserTerm_.get(), &counting, this);
    }

    void feed(std::string_view bytes) {
        vterm_input_write(parserTerm_.get(), bytes.data(), bytes.size());
        vterm_input_write(screenTerm_.get(), bytes.data(), bytes.size());
    }

    std::string row(int r) const {
        std::string out;
        for (int c = 0; c < Columns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            const std::uint32_t cp = cell.chars[0];
            if (cp == WideRest) continue;  // the right half of a wide character
            appendUtf8(out, cp == 0 ? U' ' : static_cast<char32_t>(cp));
        }
        return out;
    }
    std::string dump() const {
        std::string out;
        for (int r = 0; r < Rows; ++r)
            out += row(r) + "\n";
        return out;
    }
    bool shows(std::string_view text) const {
        for (int r = 0; r < Rows; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    const Counts& counts() const { return counts_; }

  private:
    struct Free {
        void operator()(VTerm* vt) const { vterm_free(vt); }
    };
    static constexpr std::uint32_t WideRest = static_cast<std::uint32_t>(-1);

    static Vt& self(void* user) { return *static_cast<Vt*>(user); }

    static void onOutput(const char* bytes, size_t length, void* user) {
        self(user).reply_(std::string_view(bytes, length));
    }

    // Window size reports, which libvterm leaves to its user.
    static int onUnrecognisedCsi(const char* leader, const long args[], int argcount, const char*,
                                 char command, void* user) {
        if (command != 't' || leader != nullptr || argcount < 1) return 0;
        const long what = CSI_ARG(args[0]);
        if (what != 18 && what != 19) return 0;
        self(user).reply_(what == 18 ? "\x1b[8;25;80t" : "\x1b[9;25;80t");
        return 1;
    }

    // The parser hands over all the bytes left; the text runs to the next control.
    static int onText(const char* bytes, size_t length, void* user) {
        size_t n = 0;
        for (; n < length; ++n) {
            const auto b = static_cast<unsigned char>(bytes[n]);
            if (b < 0x20 || b == 0x7F) break;
            if ((b & 0xC0) != 0x80) ++self(user).counts_.text;  // not a UTF-8 continuation
        }
        return static_cast<int>(n);
    }
    static int onControl(unsigned char control, void* user) {
        switch (control) {
            case '\r':
            case '\n':
            case 0x0B:
            case 0x0C:
            case '\b':
            case '\t':
                ++self(user).counts_.moves;
                break;
            default:
                break;  // BEL, the shifts and the rest move nothing
        }
        return 1;
    }
    static int onEscape(const char* bytes, size_t length, void* user) {
        if (length == 1 && bytes[0] == '8') ++self(user).counts_.moves;  // DECRC
        return 1;
    }
    static int onCsi(const char* leader, const long args[], int argcount, const char*, char command,
                     void* user) {
        Counts& counts = self(user).counts_;
        const bool plain = leader == nullptr;
        const bool dec = leader != nullptr && std::string_view(leader) == "?";
        switch (command) {
            case 'H':
            case 'f':
            case 'A':
            case 'B':
            case 'e':
            case 'C':
            case 'a':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
            case '`':
            case 'd':
            case 'r':  // setting the scrolling region homes the cursor
                ++counts.moves;
                break;
            case 'J':
            case 'K':
            case 'X':
                ++counts.erases;
                break;
            case 'm':
                ++counts.sgr;
                break;
            case 'h':
            case 'l':
                for (int i = 0; dec && i < argcount; ++i) {
                    if (CSI_ARG(args[i]) == 25) ++counts.visibility;
                }
                break;
            case 'n':
                if (plain && argcount > 0 && !CSI_ARG_IS_MISSING(args[0])) ++counts.queries;
                break;
            case 'c':
                ++counts.queries;
                break;
            case 't':
                if (plain && argcount > 0 && (CSI_ARG(args[0]) == 18 || CSI_ARG(args[0]) == 19))
                    ++counts.queries;
                break;
            default:
                break;
        }
        return 1;
    }

    static constexpr VTermParserCallbacks unrecognised{
        nullptr, nullptr, nullptr, &Vt::onUnrecognisedCsi, nullptr, nullptr, nullptr};
    static constexpr VTermParserCallbacks counting{
        &Vt::onText, &Vt::onControl, &Vt::onEscape, &Vt::onCsi, nullptr, nullptr, nullptr};

    std::function<void(std::string_view)> reply_;
    std::unique_ptr<VTerm, Free> screenTerm_;
    std::unique_ptr<VTerm, Free> parserTerm_;
    VTermScreen* screen_ = nullptr;
    Counts counts_;
};

// ---- What /proc says about the program ----------------------------------------

struct ProcFigures {
    long voluntary = 0;  // voluntary context switches: the wake-ups after a sleep
    long involuntary = 0;
    long long cpuNs = 0;  // time on a CPU (schedstat)
    long peakRssKb = 0;   // VmHWM
    long rssAnonKb = 0;   // now: the program's own memory
    long rssFileKb = 0;   // now: pages of the binary and its libraries
    long writes = 0;      // write system calls so far (/proc/PID/io syscw)
    bool alive = false;   // the program was there to read
};

long statusField(const fs::path& status, std::string_view field) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() &&
            line[field.size()] == ':') {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return 0;
}

// Summed over the program's threads (it has one, but a second must not hide).
ProcFigures readProc(pid_t pid) {
    ProcFigures f;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        f.voluntary += statusField(task.path() / "status", "voluntary_ctxt_switches");
        f.involuntary += statusField(task.path() / "status", "nonvoluntary_ctxt_switches");
        std::ifstream sched(task.path() / "schedstat");
        long long ns = 0;
        if (sched >> ns) f.cpuNs += ns;
    }
    f.alive = fs::exists(proc / "status", ec) && statusField(proc / "status", "VmHWM") > 0;
    f.peakRssKb = statusField(proc / "status", "VmHWM");
    f.rssAnonKb = statusField(proc / "status", "RssAnon");
    f.rssFileKb = statusField(proc / "status", "RssFile");
    {
        std::ifstream io(proc / "io");
        std::string line;
        while (std::getline(io, line)) {
            if (line.rfind("syscw:", 0) == 0) f.writes = std::atol(line.c_str() + 6);
        }
    }
    return f;
}

// ---- The program in a pseudo-terminal -----------------------------------------

struct Chunk {
    Nanos at = 0;  // when poll() said it was there
    std::string bytes;
    std::string topRow;  // screen row 0 after these bytes (the clock is there)
};

// What arrived after a key, relative to when it was sent.
struct Answer {
    double firstMs = -1;
    double lastMs = -1;
    size_t bytes = 0;
    int bursts = 0;
    std::string raw;
    std::string reads;  // each read: when (ms after the key) and how many bytes
};

// Groups chunks into write bursts: reads more than BurstGapMs apart.
std::vector<std::vector<const Chunk*>> bursts(const std::vector<Chunk>& log, size_t from) {
    std::vector<std::vector<const Chunk*>> out;
    for (size_t i = from; i < log.size(); ++i) {
        if (out.empty() || log[i].at - out.back().back()->at > BurstGapMs * NanosPerMs) {
            out.emplace_back();
        }
        out.back().push_back(&log[i]);
    }
    return out;
}

class Session {
  public:
    Session(const std::string& binary, const fs::path& dir, const std::string& argument = "")
        : vt_([this](std::string_view reply) { send(reply); }) {
        winsize size{};
        size.ws_row = Vt::Rows;
        size.ws_col = Vt::Columns;
        started_ = nowNs();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid_ == 0) execProgram(binary, dir, argument);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Session() {
        if (!reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pid_t pid() const { return pid_; }
    Nanos started() const { return started_; }
    const Vt& vt() const { return vt_; }
    const std::vector<Chunk>& log() const { return log_; }

    // Keys and replies are a few bytes; a program that reads none of them for a
    // second gets the rest dropped (and shows it in the figures).
    void send(std::string_view bytes) {
        const Nanos deadline = nowNs() + 1000 * NanosPerMs;
        while (!bytes.empty() && nowNs() < deadline) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd pfd{master_, POLLOUT, 0};
                poll(&pfd, 1, 10);
                continue;
            }
            if (n < 0) return;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Reads whatever arrives until the deadline.
    void readUntil(Nanos deadline) {
        while (!closed_) {
            const Nanos now = nowNs();
            if (now >= deadline) return;
            waitAndRead(deadline - now);
        }
    }
    void readFor(int ms) { readUntil(nowNs() + ms * NanosPerMs); }

    // Reads until something has arrived since log index from and the output has
    // then been quiet for quietMs, or until the deadline. True when it went quiet.
    bool readUntilQuiet(size_t from, int quietMs, Nanos deadline) {
        while (!closed_) {
            const Nanos now = nowNs();
            const bool any = log_.size() > from;
            const Nanos quietAt = any ? log_.back().at + quietMs * NanosPerMs : deadline;
            if (any && now >= quietAt) return true;
            if (now >= deadline) return false;
            waitAndRead(std::min(quietAt, deadline) - now);
        }
        return false;
    }

    // Sends keys and measures what comes back until the output goes quiet.
    Answer answer(std::string_view keys, int timeoutMs = AnswerTimeoutMs) {
        const size_t from = log_.size();
        const Nanos sent = nowNs();
        send(keys);
        readUntilQuiet(from, QuietMs, sent + timeoutMs * NanosPerMs);
        Answer a;
        if (log_.size() == from) return a;
        a.firstMs = toMs(log_[from].at - sent);
        a.lastMs = toMs(log_.back().at - sent);
        a.bursts = static_cast<int>(bursts(log_, from).size());
        for (size_t i = from; i < log_.size(); ++i) {
            a.raw += log_[i].bytes;
            char read[64];
            std::snprintf(read, sizeof read, "%s%.3f ms: %zu B", a.reads.empty() ? "" : ", ",
                          toMs(log_[i].at - sent), log_[i].bytes.size());
            a.reads += read;
        }
        a.bytes = a.raw.size();
        return a;
    }

    // Lets the next clock tick pass, so that a key sent now has the better part of
    // a second before the following one. Returns at once when nothing ticks.
    void settleAfterTick() {
        readUntilQuiet(log_.size(), TickSettleMs, nowNs() + TickWaitMs * NanosPerMs);
    }
    // Reads until the output has been quiet for a moment (nothing pending).
    void settle() {
        const size_t from = log_.size();
        if (!readUntilQuiet(from, TickSettleMs, nowNs() + TickSettleMs * NanosPerMs)) return;
        readUntilQuiet(log_.size(), TickSettleMs, nowNs() + 200 * NanosPerMs);
    }

    // Waits for the program to end by itself; a SIGTERM, then a SIGKILL, if not.
    std::optional<int> waitForExit(int timeoutMs) {
        const Nanos deadline = nowNs() + timeoutMs * NanosPerMs;
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + WTERMSIG(status);
            }
            if (nowNs() >= deadline) return std::nullopt;
            if (closed_) {
                usleep(1000);
            } else {
                readFor(10);  // keep draining, so a write never blocks it
            }
        }
    }
    // Sends the signal and waits for the end, as a parent does (waitpid); the
    // milliseconds that took, and the status as a shell shows it.
    double endBySignal(int signo, int& status) {
        const Nanos sent = nowNs();
        kill(pid_, signo);
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        const Nanos ended = nowNs();
        reaped_ = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return toMs(ended - sent);
    }
    // The window changes its size, as when it is dragged.
    void resizeTerminal(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    void terminate() {
        kill(pid_, SIGTERM);
        if (waitForExit(2000)) return;
        kill(pid_, SIGKILL);
        waitForExit(2000);
    }

  private:
    [[noreturn]] static void execProgram(const std::string& binary, const fs::path& dir,
                                         const std::string& argument) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LINES");  // curses would take these over the pty's size
        unsetenv("COLUMNS");
        unsetenv("TMUX");
        // xterm-256color's own colours, whatever terminal the probe runs in.
        for (const char* announcement :
             {"COLORTERM", "XTERM_VERSION", "VTE_VERSION", "KONSOLE_VERSION", "NO_COLOR"})
            unsetenv(announcement);
        if (argument.empty()) {
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(binary.c_str(), binary.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        }
        const std::string message = "korvante_probe: cannot run " + binary + "\r\n";
        [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        _exit(127);
    }

    void waitAndRead(Nanos timeout) {
        pollfd pfd{master_, POLLIN, 0};
        timespec ts{static_cast<time_t>(timeout / 1'000'000'000),
                    static_cast<long>(timeout % 1'000'000'000)};
        const int ready = ppoll(&pfd, 1, &ts, nullptr);
        if (ready <= 0) return;
        const Nanos at = nowNs();
        std::string got;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            closed_ = true;  // EIO: the program and its terminal are gone
            break;
        }
        if (got.empty()) return;
        vt_.feed(got);
        log_.push_back({at, std::move(got), vt_.row(0)});
    }

    Vt vt_;
    std::vector<Chunk> log_;
    Nanos started_ = 0;
    pid_t pid_ = -1;
    int master_ = -1;
    bool closed_ = false;
    bool reaped_ = false;
};

// ---- The figures ----------------------------------------------------------------

// Figures in the order they are printed; a flat JSON object.
class Figures {
  public:
    void set(const std::string& key, double value) {
        for (auto& [k, v] : values_) {
            if (k == key) {
                v = value;
                return;
            }
        }
        values_.emplace_back(key, value);
    }
    std::optional<double> get(const std::string& key) const {
        for (const auto& [k, v] : values_) {
            if (k == key) return v;
        }
        return std::nullopt;
    }

    std::string json() const {
        std::string out = "{";
        for (const auto& [key, value] : values_) {
            if (out.size() > 1) out += ",";
            out += "\"" + key + "\":" + number(value);
        }
        return out + "}";
    }

    static std::string number(double value) {
        char text[64];
        if (std::isnan(value)) return "null";
        if (value == std::floor(value) && std::fabs(value) < 1e15) {
            std::snprintf(text, sizeof text, "%.0f", value);
        } else {
            std::snprintf(text, sizeof text, "%.3f", value);
        }
        return text;
    }

  private:
    std::vector<std::pair<std::string, double>> values_;
};

void recordAnswer(Figures& f, const std::string& prefix, const Answer& a) {
    f.set(prefix + "_first_ms", a.firstMs);
    f.set(prefix + "_last_ms", a.lastMs);
    f.set(prefix + "_bytes", static_cast<double>(a.bytes));
}

double median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// What the probe saw, kept to show where the bytes go.
struct Samples {
    std::string firstTick;
    std::string tick;
    std::string altG;
    std::string altGReads;
    std::string esc;
    std::string pageDown;
    std::string mainScreen;  // the terminal's screen after start-up
    std::string loadScreen;  // and with the load dialog open over 10,000 saves
};

struct Run {
    Figures figures;
    Samples samples;
    std::vector<std::string> errors;
};

// ---- The measurements -----------------------------------------------------------

// For a start-up that went wrong: how much arrived, and what it ended with.
std::string whatArrived(const Session& s) {
    std::string all;
    for (const Chunk& c : s.log())
        all += c.bytes;
    const size_t tail = std::min<size_t>(all.size(), 400);
    return std::to_string(all.size()) +
           " bytes arrived, ending: " + escaped(std::string_view(all).substr(all.size() - tail));
}

bool mainWindowShown(const Vt& vt) {
    return vt.shows(LocationText) && vt.shows(ActivityText);
}

// Waits for the first byte and for the main window drawn whole and gone quiet.
bool measureStartUp(Session& s, Run& run, const std::string& prefix) {
    const Nanos deadline = s.started() + StartTimeoutMs * NanosPerMs;
    size_t from = 0;
    for (;;) {
        if (!s.readUntilQuiet(from, QuietMs, deadline)) {
            run.errors.push_back(prefix + "start-up: no whole main window within " +
                                 std::to_string(StartTimeoutMs) + " ms; " + whatArrived(s));
            return false;
        }
        if (mainWindowShown(s.vt())) break;
        from = s.log().size();  // quiet, but not drawn yet: wait for more
    }
    size_t bytes = 0;
    for (const Chunk& c : s.log())
        bytes += c.bytes.size();
    run.figures.set(prefix + "first_byte_ms", toMs(s.log().front().at - s.started()));
    run.figures.set(prefix + "first_frame_ms", toMs(s.log().back().at - s.started()));
    run.figures.set(prefix + "first_frame_bytes", static_cast<double>(bytes));
    run.figures.set(prefix + "first_frame_writes", static_cast<double>(readProc(s.pid()).writes));
    return true;
}

// The first tick replaces the clock title's design caption: a one-off, kept out
// of the idle figures. The idle window then starts half-way between two ticks, so
// that it holds ten of them whatever the jitter.
void measureFirstTick(Session& s, Run& run) {
    const size_t from = s.log().size();
    s.settleAfterTick();
    std::string raw;
    for (size_t i = from; i < s.log().size(); ++i)
        raw += s.log()[i].bytes;
    run.figures.set("first_tick_bytes", static_cast<double>(raw.size()));
    run.samples.firstTick = raw;
    if (s.log().size() > from) s.readUntil(s.log().back().at + 500 * NanosPerMs);
}

// Ten idle seconds: bytes, bursts, clock ticks, wake-ups and CPU.
void measureIdle(Session& s, Run& run) {
    const ProcFigures before = readProc(s.pid());
    const Vt::Counts countsBefore = s.vt().counts();
    const size_t from = s.log().size();
    const std::string topBefore = s.log().empty() ? "" : s.log().back().topRow;
    s.readFor(IdleSeconds * 1000);
    const ProcFigures after = readProc(s.pid());
    const Vt::Counts countsAfter = s.vt().counts();

    size_t bytes = 0;
    for (size_t i = from; i < s.log().size(); ++i)
        bytes += s.log()[i].bytes.size();
    const auto groups = bursts(s.log(), from);
    // A tick is a burst after which the clock row reads differently.
    int ticks = 0;
    std::string top = topBefore;
    std::vector<std::string> tickBytes;
    for (const auto& group : groups) {
        std::string raw;
        for (const Chunk* c : group)
            raw += c->bytes;
        if (group.back()->topRow != top) {
            ++ticks;
            tickBytes.push_back(raw);
        }
        top = group.back()->topRow;
    }
    const double perTick = ticks ? 1.0 / ticks : std::nan("");
    auto& f = run.figures;
    f.set("idle_bytes", static_cast<double>(bytes));
    f.set("idle_bursts", static_cast<double>(groups.size()));
    f.set("idle_ticks", ticks);
    f.set("bytes_per_tick", ticks ? static_cast<double>(bytes) / ticks : std::nan(""));
    f.set("sgr_per_tick", static_cast<double>(countsAfter.sgr - countsBefore.sgr) * perTick);
    f.set("cursor_visibility_per_tick",
          static_cast<double>(countsAfter.visibility - countsBefore.visibility) * perTick);
    f.set("cursor_moves_per_tick",
          static_cast<double>(countsAfter.moves - countsBefore.moves) * perTick);
    f.set("text_per_tick", static_cast<double>(countsAfter.text - countsBefore.text) * perTick);
    const bool alive = before.alive && after.alive;
    const auto difference = [&](long long a, long long b) {
        return alive ? static_cast<double>(a - b) : std::nan("");
    };
    f.set("idle_wakeups", difference(after.voluntary, before.voluntary));
    f.set("idle_involuntary_switches", difference(after.involuntary, before.involuntary));
    f.set("idle_cpu_ns", difference(after.cpuNs, before.cpuNs));
    f.set("idle_cpu_ms", difference(after.cpuNs, before.cpuNs) / static_cast<double>(NanosPerMs));
    if (!alive) run.errors.push_back("idle: the program ended during the idle window");
    if (ticks == 0) run.errors.push_back("idle: the clock did not tick on screen");

    // The typical tick: the one of median size.
    std::sort(tickBytes.begin(), tickBytes.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (!tickBytes.empty()) run.samples.tick = tickBytes[tickBytes.size() / 2];
}

void measureKeys(Session& s, Run& run) {
    s.settleAfterTick();
    const long writesBefore = readProc(s.pid()).writes;
    const Answer altG = s.answer("\x1bg");
    recordAnswer(run.figures, "altg", altG);
    run.figures.set("altg_writes", static_cast<double>(readProc(s.pid()).writes - writesBefore));
    run.samples.altG = altG.raw;
    run.samples.altGReads = altG.reads;
    if (altG.bytes == 0) run.errors.push_back("Alt+G: no answer");

    s.settleAfterTick();
    const Answer esc = s.answer("\x1b");
    recordAnswer(run.figures, "esc", esc);
    run.samples.esc = esc.raw;
    if (esc.bytes == 0) run.errors.push_back("Esc: no answer");
}

// Opens the load dialog (Alt+G, then L) and pages down in its file list.
void measureLoadDialog(Session& s, Run& run, const std::string& prefix) {
    s.settleAfterTick();
    s.answer("\x1bg");
    const Answer open = s.answer("l");
    recordAnswer(run.figures, prefix, open);
    const bool drawn = s.vt().shows(LoadDialogText) && s.vt().shows(FirstSaveName);
    run.figures.set(prefix + "_drawn", drawn ? 1 : 0);
    if (!drawn) run.errors.push_back(prefix + ": the file list was not drawn");

    std::vector<double> lastMs;
    std::vector<double> bytes;
    for (int i = 0; i < 3; ++i) {
        s.settle();
        const Answer pageDown = s.answer("\x1b[6~");
        lastMs.push_back(pageDown.lastMs);
        bytes.push_back(static_cast<double>(pageDown.bytes));
        if (i == 0) run.samples.pageDown = pageDown.raw;
    }
    run.figures.set(prefix + "_pgdn_last_ms", median(lastMs));
    run.figures.set(prefix + "_pgdn_bytes", median(bytes));
}

// Cancel (Alt+C) out of the load dialog, then Game > Quit... > Yes.
void quit(Session& s, Run& run, const std::string& prefix) {
    s.settle();
    s.answer(
        "\x1b"
        "c");
    s.answer("\x1bg");
    s.answer("q");
    s.send("y");
    const std::optional<int> status = s.waitForExit(3000);
    run.figures.set(prefix + "quit_status", status ? *status : -1);
    if (!status) {
        run.errors.push_back(prefix + "quit: the program did not end after Quit, Yes");
        s.terminate();
    }
}

void measureQueries(const Session& s, Run& run, const std::string& prefix) {
    run.figures.set(prefix + "queries", static_cast<double>(s.vt().counts().queries));
}

// Peak RSS, and what the resident memory is made of now.
void recordMemory(const Session& s, Run& run, const std::string& suffix) {
    const ProcFigures f = readProc(s.pid());
    const auto kb = [&](long value) { return f.alive ? static_cast<double>(value) : std::nan(""); };
    run.figures.set("peak_rss_kb" + suffix, kb(f.peakRssKb));
    run.figures.set("rss_anon_kb" + suffix, kb(f.rssAnonKb));
    run.figures.set("rss_file_kb" + suffix, kb(f.rssFileKb));
    if (!f.alive) run.errors.push_back("memory" + suffix + ": the program had gone");
}

// ---- The floors: what the same work costs at the least ----------------------

// Start-up of the program and of the floor, one after the other, a few times:
// from just before the fork to the last byte of the first frame.
void measureStarts(const std::string& binary, const std::string& floor, Run& run) {
    constexpr int Rounds = 11;
    GameDir dir(0, "korvante-probe");
    std::vector<double> program;
    std::vector<double> least;
    for (int i = 0; i < Rounds; ++i) {
        for (const bool isFloor : {false, true}) {
            Session s(isFloor ? floor : binary, dir.path());
            Run one;
            if (!measureStartUp(s, one, "")) {
                run.errors.insert(run.errors.end(), one.errors.begin(), one.errors.end());
                return;
            }
            (isFloor ? least : program).push_back(*one.figures.get("first_frame_ms"));
            s.terminate();
        }
    }
    run.figures.set("start_ms", median(program));
    run.figures.set("floor_start_ms", median(least));
}

// SIGTERM -> the parent's waitpid returns, the main window up and quiet: the
// program and the floor (ended by the signal's default action) in turn.
void measureStops(const std::string& binary, const std::string& floor, Run& run) {
    constexpr int Rounds = 11;
    GameDir dir(0, "korvante-probe");
    std::vector<double> program;
    std::vector<double> least;
    for (int i = 0; i < Rounds; ++i) {
        for (const bool isFloor : {false, true}) {
            Session s(isFloor ? floor : binary, dir.path());
            Run one;
            if (!measureStartUp(s, one, "")) {
                run.errors.insert(run.errors.end(), one.errors.begin(), one.errors.end());
                return;
            }
            s.settle();
            int status = 0;
            (isFloor ? least : program).push_back(s.endBySignal(SIGTERM, status));
            if (!isFloor) run.figures.set("sigterm_status", status);
        }
    }
    run.figures.set("sigterm_exit_ms", median(program));
    run.figures.set("floor_sigterm_exit_ms", median(least));
}

// The floor answering a key with as many bytes as the program's Alt+G answer.
void measureFloorKey(const std::string& floor, Run& run) {
    GameDir dir(0, "korvante-probe");
    const double bytes = run.figures.get("altg_bytes").value_or(555);
    Session s(floor, dir.path(), std::to_string(static_cast<long>(bytes)));
    if (!measureStartUp(s, run, "floor_")) return;
    std::vector<double> lastMs;
    for (int i = 0; i < 5; ++i) {
        s.settle();
        lastMs.push_back(s.answer("g").lastMs);
    }
    run.figures.set("floor_key_ms", median(lastMs));
    s.send("q");
    if (!s.waitForExit(2000)) s.terminate();
}

// Reading the directory alone, names counted, a few times over in the probe,
// which by then has the kernel's caches for it warm.
double readdirMs(const fs::path& dir, long& names) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const Nanos start = nowNs();
        DIR* d = opendir(dir.c_str());
        names = 0;
        if (d != nullptr) {
            while (readdir(d) != nullptr)
                ++names;
            closedir(d);
        }
        times.push_back(toMs(nowNs() - start));
    }
    return median(times);
}

// The floor of a listing: the directory read once by a program that has just
// started, as the program's listing is (korvante_floor --list), names counted.
double freshReaddirMs(const std::string& floor, const fs::path& dir, long& names) {
    names = 0;
    int out[2];
    if (pipe(out) != 0) return std::nan("");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(floor.c_str(), floor.c_str(), "--list", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[128];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    long long ns = 0;
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lld %ld", &ns, &names) != 2) {
        return std::nan("");
    }
    return static_cast<double>(ns) / 1e6;
}

// The load dialog over a large SAVES against reading SAVES alone, the first
// letter typed in its list, and the memory it takes. The directory read and
// the program take turns, a few rounds, so that both meet the machine in the
// same state; each figure is the median of its rounds, the memory the largest.
// 100,000 saves are records named SAVE0000.SAV and on; a million are empty
// files of twelve-byte names (making them takes most of the round's time).
void measureLargeListing(const std::string& binary, const std::string& floor, Run& run, int saves) {
    const bool million = saves > 100000;
    const int rounds = million ? 3 : 5;
    const std::string count = std::to_string(saves);
    const std::string prefix = "saves" + count + "_";
    const std::unique_ptr<GameDir> dir =
        million ? std::make_unique<GameDir>(saves, "korvante-probe", GameDir::NamesOnly{})
                : std::make_unique<GameDir>(saves, "korvante-probe");
    // The new files' write-back would otherwise fall into what is measured.
    sync();
    std::vector<double> floors;
    std::vector<double> warmFloors;
    std::vector<double> opens;
    std::vector<double> letters;
    std::vector<double> firstFrames;
    double peakRssKb = 0;
    for (int round = 0; round < rounds; ++round) {
        long names = 0;
        warmFloors.push_back(readdirMs(dir->path() / "SAVES", names));
        floors.push_back(freshReaddirMs(floor, dir->path() / "SAVES", names));
        if (names < saves) run.errors.push_back("readdir: SAVES holds fewer names than made");
        Session s(binary, dir->path());
        if (!measureStartUp(s, run, prefix)) return;
        firstFrames.push_back(run.figures.get(prefix + "first_frame_ms").value_or(std::nan("")));
        s.settleAfterTick();
        s.answer("\x1bg");
        const Answer open = s.answer("l");
        recordAnswer(run.figures, "load" + count, open);
        opens.push_back(open.lastMs);
        if (!s.vt().shows(LoadDialogText))
            run.errors.push_back("load" + count + ": the file list was not drawn");
        s.settle();
        const Answer letter = s.answer("s");
        recordAnswer(run.figures, "load" + count + "_letter", letter);
        letters.push_back(letter.lastMs);
        recordMemory(s, run, "_" + count);
        peakRssKb = std::max(peakRssKb, run.figures.get("peak_rss_kb_" + count).value_or(0));
        quit(s, run, prefix);
    }
    run.figures.set("readdir" + count + "_ms", median(floors));
    run.figures.set("readdir" + count + "_warm_ms", median(warmFloors));
    run.figures.set("load" + count + "_last_ms", median(opens));
    run.figures.set("load" + count + "_letter_last_ms", median(letters));
    run.figures.set(prefix + "first_frame_ms", median(firstFrames));
    run.figures.set("peak_rss_kb_" + count, peakRssKb);
}

// ---- The console, the start's system calls and resizes ---------------------------

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fileContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program in a pseudo-terminal of 80x25 whose output is only drained, not
// followed: for streams too long for libvterm. Reads until until has arrived (or,
// when it is empty, until the terminal closes); the time from the fork to the
// read that brought it, -1 on a timeout. The whole process group is ended then.
double drainInPty(const std::vector<std::string>& argv, const fs::path& dir, std::string_view until,
                  int timeoutMs) {
    winsize size{};
    size.ws_row = Vt::Rows;
    size.ws_col = Vt::Columns;
    int master = -1;
    const Nanos started = nowNs();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    const Nanos deadline = started + timeoutMs * NanosPerMs;
    std::vector<char> buffer(1 << 17);
    std::string tail;
    double ms = -1;
    while (nowNs() < deadline) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // EIO: the program and its terminal are gone
            if (until.empty()) ms = toMs(nowNs() - started);
            break;
        }
        if (until.empty()) continue;
        tail.append(buffer.data(), static_cast<size_t>(n));
        if (tail.find(until) != std::string::npos) {
            ms = toMs(nowNs() - started);
            break;
        }
        if (tail.size() > until.size()) tail.erase(0, tail.size() - until.size());
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        pollfd pfd{master, POLLIN, 0};  // drained, so that nothing blocks on the way out
        if (poll(&pfd, 1, 10) > 0 && ::read(master, buffer.data(), buffer.size()) <= 0)
            usleep(1000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return ms;
}

// The writes that carry the title screen: the game's own INTRO.BAT, up to the
// key its PAUSE waits for.
void measureTitleWrites(const std::string& binary, Run& run) {
    GameDir dir(0, "korvante-probe");
    const std::string intro =
        fileContent(fs::path(KORVANTE_SOURCE_DIR) / "data/KEEP/BATFILES/INTRO.BAT");
    if (intro.empty()) {
        run.errors.push_back("title writes: data/KEEP/BATFILES/INTRO.BAT not found");
        return;
    }
    writeFile(dir.path() / "KEEP/BATFILES/INTRO.BAT", intro);
    Session s(binary, dir.path());
    const Nanos deadline = nowNs() + StartTimeoutMs * NanosPerMs;
    while (!s.vt().shows("Press any key to continue") && nowNs() < deadline)
        s.readFor(5);
    if (!s.vt().shows("Press any key to continue")) {
        run.errors.push_back("title writes: no PAUSE within the time; " + whatArrived(s));
        return;
    }
    run.figures.set("title_writes", static_cast<double>(readProc(s.pid()).writes));
    s.terminate();
}

// System calls from exec to the first frame (the first write to the terminal),
// counted by strace, for the program and for the floor.
long syscallsToFirstWrite(const std::string& binary, const fs::path& dir) {
    const fs::path trace = dir / "strace.out";
    const std::string strace = "/usr/bin/strace";
    if (access(strace.c_str(), X_OK) != 0) return -1;
    drainInPty({strace, "-f", "-o", trace.string(), binary}, dir, "\x1b", StartTimeoutMs);
    std::ifstream in(trace);
    std::string line;
    long count = 0;
    while (std::getline(in, line)) {
        if (line.find("+++") != std::string::npos || line.find("---") != std::string::npos ||
            line.find("resumed>") != std::string::npos)
            continue;
        ++count;
        if (line.find("write(1,") != std::string::npos) return count;
    }
    return -1;
}

void measureStartSyscalls(const std::string& binary, const std::string& floor, Run& run) {
    GameDir dir(0, "korvante-probe");
    const long program = syscallsToFirstWrite(binary, dir.path());
    const long least = syscallsToFirstWrite(floor, dir.path());
    if (program < 0 || least < 0) {
        run.errors.push_back("system calls to the first frame: strace found nothing to count");
        return;
    }
    run.figures.set("start_syscalls", static_cast<double>(program));
    run.figures.set("floor_start_syscalls", static_cast<double>(least));
}

// TYPE of 256 MB of text through the terminal against cat of the same file, in
// turns.
void measureType(const std::string& binary, Run& run) {
    constexpr long Bytes = 256L << 20;
    constexpr int Rounds = 3;
    GameDir dir(0, "korvante-probe");
    {
        std::string line(79, 'x');
        for (size_t i = 0; i < line.size(); i += 10)
            line[i] = static_cast<char>('a' + i / 10);
        line += '\n';
        std::string block;
        while (block.size() < (1 << 20))
            block += line;
        block.resize(1 << 20);
        std::ofstream out(dir.path() / "BIG.TXT", std::ios::binary);
        for (long done = 0; done < Bytes; done += static_cast<long>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    writeFile(dir.path() / "KEEP/BATFILES/INTRO.BAT", "@TYPE BIG.TXT\r\n@PAUSE\r\n");
    std::vector<double> program;
    std::vector<double> cat;
    for (int i = 0; i < Rounds; ++i) {
        // Each goes first in turn, so that neither always meets the machine warmed.
        for (const bool ours : {i % 2 == 0, i % 2 != 0}) {
            if (ours) {
                program.push_back(drainInPty({binary}, dir.path(), "Press any key", 120'000));
            } else {
                cat.push_back(drainInPty({"/bin/cat", "BIG.TXT"}, dir.path(), "", 120'000));
            }
        }
    }
    if (std::count(program.begin(), program.end(), -1.0) +
            std::count(cat.begin(), cat.end(), -1.0) >
        0) {
        run.errors.push_back("TYPE of 256 MB: a round did not finish");
        return;
    }
    run.figures.set("type256_ms", median(program));
    run.figures.set("cat256_ms", median(cat));
}

// A window dragged for a second: 1,000 resizes a millisecond apart, ending at
// 80x25. The CPU the program spent on them, the time from the last resize to the
// last byte of the frame after it, and whether that frame is the main window as
// it was.
void measureResizes(const std::string& binary, Run& run) {
    GameDir dir(0, "korvante-probe");
    Session s(binary, dir.path());
    if (!measureStartUp(s, run, "resize_")) return;
    s.settle();
    std::vector<std::string> before;
    for (int r = 1; r < Vt::Rows; ++r)
        before.push_back(s.vt().row(r));
    const long long cpuBefore = readProc(s.pid()).cpuNs;
    const Nanos start = nowNs();
    Nanos lastResize = start;
    for (int i = 0; i < 1000; ++i) {
        s.readUntil(start + i * NanosPerMs);
        if (i == 999) {
            s.resizeTerminal(Vt::Columns, Vt::Rows);
        } else {
            s.resizeTerminal(Vt::Columns + 1 + i % 2, Vt::Rows + 1 + i % 2);
        }
        lastResize = nowNs();
    }
    const size_t from = s.log().size();
    s.readUntilQuiet(from, 200, lastResize + 2000 * NanosPerMs);
    const long long cpuAfter = readProc(s.pid()).cpuNs;
    bool right = mainWindowShown(s.vt());
    for (int r = 1; r < Vt::Rows; ++r)
        right = right && s.vt().row(r) == before[static_cast<size_t>(r - 1)];
    const Nanos lastByte = s.log().empty() ? lastResize : s.log().back().at;
    run.figures.set("resizes_cpu_ms", static_cast<double>(cpuAfter - cpuBefore) / 1e6);
    run.figures.set("resizes_settle_ms", lastByte > lastResize ? toMs(lastByte - lastResize) : -1);
    run.figures.set("resizes_final_frame_right", right ? 1 : 0);
    s.terminate();
}

void measureConsoleAndResizes(const std::string& binary, const std::string& floor, Run& run) {
    measureTitleWrites(binary, run);
    measureStartSyscalls(binary, floor, run);
    measureResizes(binary, run);
    measureType(binary, run);
}

Run probe(const std::string& binary, const std::string& floor) {
    Run run;
    measureStarts(binary, floor, run);
    measureStops(binary, floor, run);
    {
        GameDir dir(10, "korvante-probe");
        Session s(binary, dir.path());
        if (!measureStartUp(s, run, "")) return run;
        run.samples.mainScreen = s.vt().dump();
        measureFirstTick(s, run);
        measureIdle(s, run);
        measureKeys(s, run);
        measureLoadDialog(s, run, "load10");
        recordMemory(s, run, "");
        measureQueries(s, run, "");
        quit(s, run, "");
    }
    {
        GameDir dir(10000, "korvante-probe");
        Session s(binary, dir.path());
        if (!measureStartUp(s, run, "saves10000_")) return run;
        measureLoadDialog(s, run, "load10000");
        run.samples.loadScreen = s.vt().dump();
        recordMemory(s, run, "_10000");
        measureQueries(s, run, "saves10000_");
        quit(s, run, "saves10000_");
    }
    measureFloorKey(floor, run);
    measureLargeListing(binary, floor, run, 100000);
    measureLargeListing(binary, floor, run, 1000000);
    measureConsoleAndResizes(binary, floor, run);
    return run;
}

// ---- The table ------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string value;
    std::string goal;
    std::optional<bool> pass;
};

std::string fixed(double value, int decimals, std::string_view unit) {
    if (std::isnan(value) || value < 0) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, std::string(unit).c_str());
    return text;
}

std::vector<Row> tableRows(const Figures& f) {
    auto v = [&](const std::string& key) { return f.get(key).value_or(std::nan("")); };
    auto under = [](double value, double limit) -> std::optional<bool> {
        if (std::isnan(value) || value < 0) return false;
        return value < limit;
    };
    auto atMost = [](double value, double limit) -> std::optional<bool> {
        if (std::isnan(value) || value < 0) return false;
        return value <= limit;
    };
    auto answer = [&](const std::string& prefix) {
        return fixed(v(prefix + "_last_ms"), 2, " ms") + " (" +
               fixed(v(prefix + "_bytes"), 0, " B") + ")";
    };
    const double pgdn10 = v("load10_pgdn_last_ms");
    const double pgdn10000 = v("load10000_pgdn_last_ms");
    const double pgdnLimit = pgdn10 * 1.5 + 0.1;

    std::vector<Row> rows;
    rows.push_back({"first byte", fixed(v("first_byte_ms"), 2, " ms"), "-", std::nullopt});
    rows.push_back(
        {"first whole frame",
         fixed(v("first_frame_ms"), 2, " ms") + " (" + fixed(v("first_frame_bytes"), 0, " B") + ")",
         "< 10 ms", under(v("first_frame_ms"), 10)});
    rows.push_back({"first clock tick (caption replaced)", fixed(v("first_tick_bytes"), 0, " B"),
                    "-", std::nullopt});
    // A tick: a move to the clock, its digits, and the move back to the focus,
    // where the cursor rests.
    rows.push_back({"bytes per clock tick, idle", fixed(v("bytes_per_tick"), 1, " B"), "<= 16 B",
                    atMost(v("bytes_per_tick"), 16)});
    rows.push_back({"SGR + cursor show/hide per tick",
                    fixed(v("sgr_per_tick") + v("cursor_visibility_per_tick"), 1, ""), "0",
                    atMost(v("sgr_per_tick") + v("cursor_visibility_per_tick"), 0)});
    rows.push_back(
        {"write bursts per 10 s idle", fixed(v("idle_bursts"), 0, ""), "-", std::nullopt});
    rows.push_back({"wake-ups per 10 s idle", fixed(v("idle_wakeups"), 0, ""), "<= 10",
                    atMost(v("idle_wakeups"), 10)});
    rows.push_back({"CPU per 10 s idle", fixed(v("idle_cpu_ms"), 3, " ms"), "< 5 ms",
                    under(v("idle_cpu_ms"), 5)});
    rows.push_back({"peak RSS", fixed(v("peak_rss_kb") / 1024, 2, " MB"), "< 4 MB",
                    under(v("peak_rss_kb"), 4096)});
    rows.push_back({"peak RSS, 10,000 saves", fixed(v("peak_rss_kb_10000") / 1024, 2, " MB"),
                    "< 4 MB", under(v("peak_rss_kb_10000"), 4096)});
    rows.push_back({"Alt+G answered", answer("altg"), "<= 1 ms", atMost(v("altg_last_ms"), 1)});
    rows.push_back({"Esc answered (25 ms escape delay)", answer("esc"), "<= 26 ms",
                    atMost(v("esc_last_ms"), 26)});
    rows.push_back(
        {"load dialog, 10 saves", answer("load10"), "< 30 ms", under(v("load10_last_ms"), 30)});
    rows.push_back({"load dialog, 10,000 saves", answer("load10000"), "< 30 ms",
                    under(v("load10000_last_ms"), 30)});
    rows.push_back({"PgDn, 10 saves",
                    fixed(pgdn10, 2, " ms") + " (" + fixed(v("load10_pgdn_bytes"), 0, " B") + ")",
                    "<= 1 ms", atMost(pgdn10, 1)});
    rows.push_back(
        {"PgDn, 10,000 saves",
         fixed(pgdn10000, 2, " ms") + " (" + fixed(v("load10000_pgdn_bytes"), 0, " B") + ")",
         "<= " + fixed(pgdnLimit, 2, " ms") + " (10 saves x1.5 +0.1)",
         atMost(pgdn10000, pgdnLimit)});
    rows.push_back({"terminal queries sent", fixed(v("queries") + v("saves10000_queries"), 0, ""),
                    "0", atMost(v("queries") + v("saves10000_queries"), 0)});

    // Against the floors measured in the same runs.
    const auto overFloor = [&](const std::string& figure, double value, double floor,
                               double limit) {
        const double ratio = floor > 0 ? value / floor : std::nan("");
        rows.push_back(
            {figure,
             fixed(value, 2, " ms") + " / " + fixed(floor, 2, " ms") + " = x" + fixed(ratio, 2, ""),
             "<= x" + fixed(limit, 2, ""), atMost(ratio, limit)});
    };
    overFloor("exec -> first frame / floor", v("start_ms"), v("floor_start_ms"), 1.8);
    overFloor("SIGTERM -> exit / floor", v("sigterm_exit_ms"), v("floor_sigterm_exit_ms"), 1.5);
    rows.push_back({"status after SIGTERM", fixed(v("sigterm_status"), 0, ""), "143",
                    v("sigterm_status") == 143});
    // Both first frames measured the same way, in a session; less is better.
    const double savesCost = v("saves100000_first_frame_ms") - v("first_frame_ms");
    rows.push_back(
        {"first frame, 100,000 saves - none",
         (savesCost < 0 ? "-" + fixed(-savesCost, 2, " ms") : fixed(savesCost, 2, " ms")),
         "<= 2 ms", std::isnan(savesCost) ? false : savesCost <= 2});
    rows.push_back({"writes: first frame / Alt+G",
                    fixed(v("first_frame_writes"), 0, "") + " / " + fixed(v("altg_writes"), 0, ""),
                    "<= 3 / <= 1",
                    atMost(v("first_frame_writes"), 3).value_or(false) &&
                        atMost(v("altg_writes"), 1).value_or(false)});
    overFloor("Alt+G answered / raw floor", v("altg_last_ms"), v("floor_key_ms"), 2);
    overFloor("load dialog, 100,000 saves / getdents64", v("load100000_last_ms"),
              v("readdir100000_ms"), 1.25);
    rows.push_back({"readdir, 100,000 saves, warm in the probe",
                    fixed(v("readdir100000_warm_ms"), 2, " ms"), "-", std::nullopt});
    rows.push_back({"first letter jump, 100,000 saves", answer("load100000_letter"), "<= 3 ms",
                    atMost(v("load100000_letter_last_ms"), 3)});
    rows.push_back({"peak RSS, 100,000 saves", fixed(v("peak_rss_kb_100000") / 1024, 2, " MB"),
                    "<= 6 MB", atMost(v("peak_rss_kb_100000"), 6 * 1024)});
    overFloor("load dialog, 1,000,000 saves / getdents64", v("load1000000_last_ms"),
              v("readdir1000000_ms"), 1.25);
    rows.push_back(
        {"first letter jump, 1,000,000 saves", answer("load1000000_letter"), "-", std::nullopt});
    rows.push_back({"peak RSS, 1,000,000 saves (names 12 MB)",
                    fixed(v("peak_rss_kb_1000000") / 1024, 2, " MB"), "<= 20 MB",
                    atMost(v("peak_rss_kb_1000000"), 20 * 1024)});
    rows.push_back({"writes that carry the title screen", fixed(v("title_writes"), 0, ""), "<= 2",
                    atMost(v("title_writes"), 2)});
    rows.push_back({"system calls, exec -> first frame",
                    fixed(v("start_syscalls"), 0, "") + " (floor " +
                        fixed(v("floor_start_syscalls"), 0, "") + ")",
                    "<= 60", atMost(v("start_syscalls"), 60)});
    overFloor("TYPE 256 MB / cat, through a pty", v("type256_ms"), v("cat256_ms"), 1.05);
    rows.push_back({"1,000 resizes in 1 s: CPU / settle",
                    fixed(v("resizes_cpu_ms"), 2, " ms") + " / " +
                        fixed(v("resizes_settle_ms"), 2, " ms") +
                        (v("resizes_final_frame_right") == 1 ? ", right" : ", WRONG"),
                    "<= 25 ms / <= 20 ms, right",
                    atMost(v("resizes_cpu_ms"), 25).value_or(false) &&
                        atMost(v("resizes_settle_ms"), 20).value_or(false) &&
                        v("resizes_final_frame_right") == 1});
    return rows;
}

void printTable(const Figures& f, const std::string& heading) {
    std::printf("\n%s\n", heading.c_str());
    std::printf("%-36s %-28s %-34s %s\n", "figure", "value", "goal", "result");
    for (const Row& row : tableRows(f)) {
        const char* result = !row.pass ? "" : (*row.pass ? "PASS" : "MISS");
        std::printf("%-36s %-28s %-34s %s\n", row.figure.c_str(), row.value.c_str(),
                    row.goal.c_str(), result);
    }
    std::printf(
        "Esc includes the program's escape delay: a lone ESC waits ~25 ms for the rest "
        "of a key.\n");
}

void printSamples(const Samples& samples) {
    auto show = [](const char* what, const std::string& raw, size_t limit) {
        std::string text = escaped(raw);
        if (text.size() > limit) text = text.substr(0, limit) + "...";
        std::printf("%s (%zu bytes): %s\n", what, raw.size(), text.c_str());
    };
    std::printf("\n");
    show("the first clock tick", samples.firstTick, 2000);
    show("a typical clock tick", samples.tick, 2000);
    show("Alt+G answer", samples.altG, 4000);
    std::printf("Alt+G answer, read by read: %s\n", samples.altGReads.c_str());
    show("Esc answer", samples.esc, 4000);
    show("PgDn answer, 10,000 saves", samples.pageDown, 2000);
}

// ---- Medians of several runs ----------------------------------------------------

// The numeric fields of a flat JSON object line.
std::vector<std::pair<std::string, double>> parseJsonLine(const std::string& line) {
    std::vector<std::pair<std::string, double>> out;
    size_t pos = 0;
    while ((pos = line.find('"', pos)) != std::string::npos) {
        const size_t end = line.find('"', pos + 1);
        if (end == std::string::npos) break;
        const std::string key = line.substr(pos + 1, end - pos - 1);
        size_t value = line.find(':', end);
        if (value == std::string::npos) break;
        ++value;
        const char* start = line.c_str() + value;
        char* stop = nullptr;
        const double number = std::strtod(start, &stop);
        out.emplace_back(key, stop == start ? std::nan("") : number);
        pos = line.find_first_of(",}", value);
        if (pos == std::string::npos) break;
    }
    return out;
}

int summarize(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "korvante_probe: cannot read %s\n", file.c_str());
        return 2;
    }
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> values;
    std::string line;
    int runs = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '{') continue;
        ++runs;
        for (const auto& [key, value] : parseJsonLine(line)) {
            if (!values.count(key)) order.push_back(key);
            if (!std::isnan(value)) values[key].push_back(value);
        }
    }
    if (runs == 0) {
        std::fprintf(stderr, "korvante_probe: no results in %s\n", file.c_str());
        return 2;
    }
    Figures medians;
    for (const std::string& key : order)
        medians.set(key, median(values[key]));
    medians.set("runs", runs);
    std::printf("%s\n", medians.json().c_str());
    printTable(medians, "median of " + std::to_string(runs) + " runs");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = KORVANTE_BINARY;
    bool jsonOnly = false;
    bool showBytes = false;
    bool showScreens = false;
    bool largeListingOnly = false;
    bool consoleOnly = false;
    int largeSaves = 0;  // both sizes
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json-only") {
            jsonOnly = true;
        } else if (arg == "--bytes") {
            showBytes = true;
        } else if (arg == "--screens") {
            showScreens = true;
        } else if (arg == "--large-listing") {
            largeListingOnly = true;
        } else if (arg == "--saves" && i + 1 < argc) {
            largeSaves = std::atoi(argv[++i]);
        } else if (arg == "--console") {
            consoleOnly = true;
        } else if (arg == "--summarize" && i + 1 < argc) {
            return summarize(argv[i + 1]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                         "usage: korvante_probe [--json-only] [--bytes] [--screens] "
                         "[--large-listing [--saves 100000|1000000]] [--console] "
                         "[KORVANTE]\n"
                         "       korvante_probe --summarize FILE\n");
            return 2;
        } else {
            binary = arg;
        }
    }
    if (access(binary.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "korvante_probe: %s is not an executable program\n", binary.c_str());
        return 2;
    }
    binary = fs::absolute(binary).string();  // the program starts in the game directory
    signal(SIGPIPE, SIG_IGN);

    Run run;
    try {
        if (largeListingOnly) {
            const std::string floor = fs::absolute(KORVANTE_FLOOR).string();
            for (const int saves : {100000, 1000000}) {
                if (largeSaves == 0 || largeSaves == saves)
                    measureLargeListing(binary, floor, run, saves);
            }
        } else if (consoleOnly) {
            measureConsoleAndResizes(binary, fs::absolute(KORVANTE_FLOOR).string(), run);
        } else {
            run = probe(binary, fs::absolute(KORVANTE_FLOOR).string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvante_probe: %s\n", e.what());
        return 1;
    }
    run.figures.set("errors", static_cast<double>(run.errors.size()));
    std::printf("%s\n", run.figures.json().c_str());
    for (const std::string& error : run.errors)
        std::fprintf(stderr, "korvante_probe: %s\n", error.c_str());
    if (!jsonOnly) printTable(run.figures, "one run");
    if (showBytes) printSamples(run.samples);
    if (showScreens) {
        std::printf("\nthe main window, as the probe read it:\n%s", run.samples.mainScreen.c_str());
        std::printf("\nthe load dialog over 10,000 saves after 3 x PgDn:\n%s",
                    run.samples.loadScreen.c_str());
    }
    std::fflush(stdout);
    return run.errors.empty() ? 0 : 1;
}
