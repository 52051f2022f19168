// The probe: the console (the title screen's writes, COPY, TYPE), the start's
// system calls and resizes.

#include <sys/resource.h>

#include "bench/probe/figures.h"

#ifndef KORVANTE_SOURCE_DIR
#define KORVANTE_SOURCE_DIR "."
#endif

namespace bench {

namespace {

// ---- The console, the start's system calls and resizes ---------------------------

std::string fileContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a program drained in a pseudo-terminal took: the time from the fork to
// the read that brought what was waited for (-1 on a timeout), and the CPU time
// it spent, user and system, from its own rusage (-1 when it was not reaped).
struct Drained {
    double ms = -1;
    double cpuMs = -1;
};

double cpuMsOf(const rusage& usage) {
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A program in a pseudo-terminal as a Session has it, whose output is only
// drained, not followed: for streams too long for libvterm. Reads until until
// has arrived (or, when it is empty, until the terminal closes). The whole
// process group is ended then.
Drained drainInPty(const std::vector<std::string>& argv, const fs::path& dir,
                   std::string_view until, int timeoutMs) {
    int master = -1;
    const Nanos started = nowNs();
    const pid_t pid = startInPty(argv, dir, master);
    if (pid < 0) return {};
    const Nanos deadline = started + timeoutMs * NanosPerMs;
    std::vector<char> buffer(1 << 17);
    std::string tail;
    Drained drained;
    while (nowNs() < deadline) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // EIO: the program and its terminal are gone
            if (until.empty()) drained.ms = toMs(nowNs() - started);
            break;
        }
        if (until.empty()) continue;
        tail.append(buffer.data(), static_cast<size_t>(n));
        if (tail.find(until) != std::string::npos) {
            drained.ms = toMs(nowNs() - started);
            break;
        }
        if (tail.size() > until.size()) tail.erase(0, tail.size() - until.size());
    }
    kill(-pid, SIGTERM);
    rusage usage{};
    int status = 0;
    bool reaped = false;
    for (int i = 0; i < 200 && !reaped; ++i) {
        reaped = wait4(pid, &status, WNOHANG, &usage) == pid;
        pollfd pfd{master, POLLIN, 0};  // drained, so that nothing blocks on the way out
        if (!reaped && poll(&pfd, 1, 10) > 0 && ::read(master, buffer.data(), buffer.size()) <= 0)
            usleep(1000);
    }
    if (!reaped) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else {
        drained.cpuMs = cpuMsOf(usage);
    }
    close(master);
    return drained;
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
    dir.write("KEEP/BATFILES/INTRO.BAT", intro);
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

// The rounds of a contest between the program and its peers, each round all of
// them in turn, who goes first changing from round to round, so that neither
// always meets the machine warmed or the disk busy. Each round's figures are
// kept side by side, so that a ratio is taken within a round: a load on the
// machine that comes and goes in seconds then weighs on both of its figures.
struct Contest {
    std::vector<std::vector<Drained>> rounds;  // [round][contender]

    template <typename RunOne>
    Contest(int roundCount, int contenders, RunOne runOne) {
        for (int round = 0; round < roundCount; ++round) {
            std::vector<Drained> figures(static_cast<size_t>(contenders));
            for (int turn = 0; turn < contenders; ++turn) {
                const int who = (round + turn) % contenders;
                figures[static_cast<size_t>(who)] = runOne(who);
            }
            rounds.push_back(figures);
        }
    }

    bool finished() const {
        for (const std::vector<Drained>& round : rounds) {
            for (const Drained& d : round) {
                if (d.ms < 0) return false;
            }
        }
        return true;
    }
    double medianMs(int who) const {
        return median(each(who, [](const Drained& d) { return d.ms; }));
    }
    double medianCpuMs(int who) const {
        return median(each(who, [](const Drained& d) { return d.cpuMs; }));
    }
    // The least disturbed of who's runs.
    double fastestMs(int who) const {
        const std::vector<double> values = each(who, [](const Drained& d) { return d.ms; });
        return *std::min_element(values.begin(), values.end());
    }
    // The median of the rounds' ratios of who's time over against's.
    double medianRatio(int who, int against) const {
        std::vector<double> ratios;
        for (const std::vector<Drained>& round : rounds)
            ratios.push_back(round[static_cast<size_t>(who)].ms /
                             round[static_cast<size_t>(against)].ms);
        return median(ratios);
    }

  private:
    template <typename Take>
    std::vector<double> each(int who, Take take) const {
        std::vector<double> values;
        for (const std::vector<Drained>& round : rounds)
            values.push_back(take(round[static_cast<size_t>(who)]));
        return values;
    }
};

// TYPE of 256 MB of text through the terminal against cat of the same file.
// Seven rounds of about three seconds a side: the goal is judged on the median
// of the rounds' ratios. The writers' CPU time and the fastest round of each are
// shown beside it: cat spends its time in the terminal driver's pass over every
// byte, so its time grows with the machine's load, while TYPE, which leaves the
// driver little to do, mostly waits for the reader; the fastest rounds show the
// two on a quiet machine.
void measureType(const std::string& binary, Run& run) {
    constexpr long Bytes = 256L << 20;
    constexpr int Rounds = 7;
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
    dir.write("KEEP/BATFILES/INTRO.BAT", "@TYPE BIG.TXT\r\n@PAUSE\r\n");
    enum { Ours, Cat };
    const Contest contest(Rounds, 2, [&](int who) {
        return who == Ours ? drainInPty({binary}, dir.path(), "Press any key", 120'000)
                           : drainInPty({"/bin/cat", "BIG.TXT"}, dir.path(), "", 120'000);
    });
    if (!contest.finished()) {
        run.errors.push_back("TYPE of 256 MB: a round did not finish");
        return;
    }
    run.figures.set("type256_ms", contest.medianMs(Ours));
    run.figures.set("cat256_ms", contest.medianMs(Cat));
    run.figures.set("type256_ratio", contest.medianRatio(Ours, Cat));
    run.figures.set("type256_cpu_ms", contest.medianCpuMs(Ours));
    run.figures.set("cat256_cpu_ms", contest.medianCpuMs(Cat));
    run.figures.set("type256_fastest_ms", contest.fastestMs(Ours));
    run.figures.set("cat256_fastest_ms", contest.fastestMs(Cat));
}

// COPY of 100 MB, as Save and Load copy, against cp of the same file, and cp
// followed by sync of the copy (what it takes cp to have the bytes on the disk,
// as COPY has them), all started the same way in the same terminal, so that
// each includes a process start. Every copy goes to a name that is not there,
// and between two copies the last one is removed and the file system synced,
// so that none waits for the disk's writing of another.
void measureCopy(const std::string& binary, Run& run) {
    constexpr int Rounds = 11;
    GameDir dir(0, "korvante-probe");
    {
        const std::string block(1 << 20, 'k');
        std::ofstream out(dir.path() / "BIG.DAT", std::ios::binary);
        for (int i = 0; i < 100; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    dir.write("KEEP/BATFILES/INTRO.BAT", "@COPY BIG.DAT BIG.CPY\r\n@PAUSE\r\n");
    const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto settle = [&] {
        for (const char* name : {"BIG.CPY", "BIG.CP"}) {
            std::error_code ignored;
            fs::remove(dir.path() / name, ignored);
        }
        syncfs(held);
    };
    enum { Ours, Cp, CpAndSync };
    constexpr int TimeoutMs = 30'000;
    const auto runOne = [&](int who) {
        settle();
        if (who == Ours) return drainInPty({binary}, dir.path(), "Press any key", TimeoutMs);
        Drained copied = drainInPty({"/bin/cp", "BIG.DAT", "BIG.CP"}, dir.path(), "", TimeoutMs);
        if (who == Cp || copied.ms < 0) return copied;
        const Drained synced = drainInPty({"/bin/sync", "BIG.CP"}, dir.path(), "", TimeoutMs);
        copied.ms = synced.ms < 0 ? -1 : copied.ms + synced.ms;
        return copied;
    };
    runOne(Ours);  // the source read once into memory, as it is for the copies after
    const Contest contest(Rounds, 3, runOne);
    settle();
    close(held);
    if (!contest.finished()) {
        run.errors.push_back("COPY of 100 MB: a round did not finish");
        return;
    }
    run.figures.set("copy100_ms", contest.medianMs(Ours));
    run.figures.set("cp100_ms", contest.medianMs(Cp));
    run.figures.set("cp_sync100_ms", contest.medianMs(CpAndSync));
    run.figures.set("copy100_ratio", contest.medianRatio(Ours, Cp));
    run.figures.set("copy100_sync_ratio", contest.medianRatio(Ours, CpAndSync));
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

}  // namespace

void measureConsoleAndResizes(const std::string& binary, const std::string& floor, Run& run) {
    measureTitleWrites(binary, run);
    measureStartSyscalls(binary, floor, run);
    measureResizes(binary, run);
    measureCopy(binary, run);
    measureType(binary, run);
}

}  // namespace bench
