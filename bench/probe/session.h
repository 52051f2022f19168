#pragma once
// What every measurement of the probe shares: the clock, the waits, what /proc
// says, and the program in a pseudo-terminal (Session), followed by libvterm
// (vt.h), with the checks on what it shows.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>  // winsize
#include <sys/wait.h>
#include <unistd.h>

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
#include "bench/probe/vt.h"

namespace bench {

namespace fs = std::filesystem;

using Nanos = std::int64_t;
constexpr Nanos NanosPerMs = 1'000'000;

inline Nanos nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double toMs(Nanos ns) {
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

inline long statusField(const fs::path& status, std::string_view field) {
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
inline ProcFigures readProc(pid_t pid) {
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
inline std::vector<std::vector<const Chunk*>> bursts(const std::vector<Chunk>& log, size_t from) {
    std::vector<std::vector<const Chunk*>> out;
    for (size_t i = from; i < log.size(); ++i) {
        if (out.empty() || log[i].at - out.back().back()->at > BurstGapMs * NanosPerMs) {
            out.emplace_back();
        }
        out.back().push_back(&log[i]);
    }
    return out;
}

// Starts argv[0] with the arguments argv in a new pseudo-terminal of 80x25, in
// dir, with the environment of a plain xterm-256color whatever terminal the
// probe runs in. The terminal's side of the probe in master; the pid, or -1 when
// forkpty failed.
inline pid_t startInPty(const std::vector<std::string>& argv, const fs::path& dir, int& master) {
    winsize size{};
    size.ws_row = Vt::Rows;
    size.ws_col = Vt::Columns;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid != 0) return pid;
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
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    const std::string message = "korvante_probe: cannot run " + argv[0] + "\r\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    _exit(127);
}

class Session {
  public:
    Session(const std::string& binary, const fs::path& dir, const std::string& argument = "")
        : vt_([this](std::string_view reply) { send(reply); }) {
        std::vector<std::string> argv{binary};
        if (!argument.empty()) argv.push_back(argument);
        started_ = nowNs();
        pid_ = startInPty(argv, dir, master_);
        if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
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
    // The bytes that arrived from log index from on, joined.
    std::string arrivedSince(size_t from) const {
        std::string all;
        for (size_t i = from; i < log_.size(); ++i)
            all += log_[i].bytes;
        return all;
    }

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

// For a start-up that went wrong: how much arrived, and what it ended with.
inline std::string whatArrived(const Session& s) {
    const std::string all = s.arrivedSince(0);
    const size_t tail = std::min<size_t>(all.size(), 400);
    return std::to_string(all.size()) +
           " bytes arrived, ending: " + escaped(std::string_view(all).substr(all.size() - tail));
}

inline bool mainWindowShown(const Vt& vt) {
    return vt.shows(LocationText) && vt.shows(ActivityText);
}

}  // namespace bench
