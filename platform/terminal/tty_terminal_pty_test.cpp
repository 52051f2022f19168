// The real backend on a pseudo-terminal. A child process opens TtyTerminal
// on a fresh pty; the test plays the terminal at the other end: it types the
// scripted input when the child asks for it and collects what the child sends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/tty_modes.h"
#include "platform/terminal/tty_terminal.h"
#include "tests/support/latin1_locale.h"

namespace platform {
namespace {

constexpr std::string_view MouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1000l";

// One thing the test does at the terminal when the child asks for input.
struct Step {
    std::string typed;
    int resizeColumns = 0;  // > 0: the window changes to this size first
    int resizeRows = 0;
    bool hangUp = false;  // the terminal goes away
    // Sizes the window takes one after the other, a millisecond apart, as
    // when it is dragged.
    std::vector<std::pair<int, int>> burst;
};

// The child's side: it reports lines and asks for the next step.
class Child {
  public:
    Child(int reportFd, int goFd) : reportFd_(reportFd), goFd_(goFd) {}
    void report(const std::string& line) { writeAll(reportFd_, line + "\n"); }
    // Lets the test carry out its next step, and waits until it has.
    void awaitStep() {
        writeAll(reportFd_, "?\n");
        char go;
        while (::read(goFd_, &go, 1) < 0 && errno == EINTR) {
        }
    }
    // Lets the test carry out its next step without waiting for it.
    void askStep() { writeAll(reportFd_, "?\n"); }
    // Separates the output of one frame from the next.
    void mark() { writeAll(STDOUT_FILENO, Marker); }
    static constexpr std::string_view Marker = "<<mark>>";

  private:
    static void writeAll(int fd, std::string_view s) {
        while (!s.empty()) {
            const ssize_t n = ::write(fd, s.data(), s.size());
            if (n <= 0) return;
            s.remove_prefix(static_cast<size_t>(n));
        }
    }
    int reportFd_;
    int goFd_;
};

struct Session {
    std::vector<std::string> reports;
    std::string output;  // everything the child sent to its terminal
    int exitStatus = -1;
};

void setSize(int fd, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(fd, TIOCSWINSZ, &size);
}

// Runs body in a child process whose terminal is a new pty of the given size.
Session runOnPty(int columns, int rows, std::vector<Step> steps,
                 const std::function<void(Child&)>& body) {
    int report[2];
    int go[2];
    if (pipe(report) != 0 || pipe(go) != 0) return {};
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::close(report[0]);
        ::close(go[1]);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        Child child(report[1], go[0]);
        body(child);
        _exit(0);
    }
    ::close(report[1]);
    ::close(go[0]);
    Session session;
    std::string partial;
    size_t next = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool reporting = true;
    while (reporting && std::chrono::steady_clock::now() < giveUp) {
        pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue;
        char buffer[4096];
        if (master >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) session.output.append(buffer, static_cast<size_t>(n));
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0) {
            reporting = false;
            continue;
        }
        partial.append(buffer, static_cast<size_t>(n));
        for (size_t eol; (eol = partial.find('\n')) != std::string::npos;) {
            const std::string line = partial.substr(0, eol);
            partial.erase(0, eol + 1);
            if (line != "?") {
                session.reports.push_back(line);
                continue;
            }
            const Step step = next < steps.size() ? steps[next++] : Step{};
            if (step.resizeColumns > 0) setSize(master, step.resizeColumns, step.resizeRows);
            for (const auto& [burstColumns, burstRows] : step.burst) {
                setSize(master, burstColumns, burstRows);
                // Reading on meanwhile, so that the frames drawn do not block the child.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                while (std::chrono::steady_clock::now() < until) {
                    pollfd fd = {master, POLLIN, 0};
                    if (poll(&fd, 1, 1) <= 0) continue;
                    const ssize_t got = ::read(master, buffer, sizeof buffer);
                    if (got > 0) session.output.append(buffer, static_cast<size_t>(got));
                }
            }
            if (!step.typed.empty() && ::write(master, step.typed.data(), step.typed.size()) < 0) {
                session.reports.push_back("typing failed");
            }
            if (step.hangUp) {
                ::close(master);
                master = -1;
            }
            if (::write(go[1], "g", 1) < 0) session.reports.push_back("go failed");
        }
    }
    int status = 0;
    if (reporting) {
        kill(pid, SIGKILL);  // the child hung: the test fails on its reports
        session.reports.push_back("child hung");
    }
    waitpid(pid, &status, 0);
    session.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (session.exitStatus != 0) {
        session.reports.push_back("child ended with status " + std::to_string(session.exitStatus));
    }
    // The child has gone; what it sent may still be on its way through the pty.
    while (master >= 0) {
        pollfd fd = {master, POLLIN, 0};
        char buffer[4096];
        const ssize_t n = poll(&fd, 1, 2000) > 0 ? ::read(master, buffer, sizeof buffer) : -1;
        if (n <= 0) break;
        session.output.append(buffer, static_cast<size_t>(n));
    }
    if (master >= 0) ::close(master);
    ::close(report[0]);
    ::close(go[1]);
    return session;
}

std::string describe(const std::optional<InputEvent>& event) {
    if (!event) return "timeout";
    if (const auto* k = std::get_if<KeyPress>(&*event)) {
        std::string s = "key " + std::to_string(static_cast<int>(k->key));
        if (k->key == Key::Char) s = "char " + std::string(1, static_cast<char>(k->ch));
        return s + (k->alt ? " alt" : "");
    }
    if (const auto* m = std::get_if<MouseClick>(&*event)) {
        return "click " + std::to_string(m->row) + "," + std::to_string(m->col);
    }
    if (const auto* r = std::get_if<Resized>(&*event)) {
        return "resized " + std::to_string(r->columns) + "x" + std::to_string(r->rows);
    }
    if (const auto* p = std::get_if<Paste>(&*event)) {
        std::string text;
        for (const char32_t ch : p->text)
            text += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
        return "paste " + text;
    }
    return "interrupted " + std::to_string(std::get<Interrupted>(*event).signal);
}

std::unique_ptr<TtyTerminal> openOrReport(Child& child) {
    std::string error;
    auto terminal = TtyTerminal::open({"Korvante", "korvante"}, error);
    if (!terminal) child.report(error);
    return terminal;
}

// A screen with something in every row, so a whole frame is large.
Screen sampleScreen() {
    Screen screen;
    screen.clear(attribute(8, 14));
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            screen.put(r, c, U'a' + static_cast<char32_t>((r + c) % 26), attribute(r % 16, c % 16));
        }
    }
    return screen;
}

TEST(TtyTerminalPty, RefusesToOpenWithoutAUsableTerminal) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string expected;
    };
    const auto redirect = [](int fd) {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, fd);
    };
    const std::vector<Case> cases = {
        {"stdin", [&] { redirect(STDIN_FILENO); }, "korvante: standard input is not a terminal"},
        {"stdout", [&] { redirect(STDOUT_FILENO); }, "korvante: standard output is not a terminal"},
        {"dumb", [] { setenv("TERM", "dumb", 1); },
         "korvante: this terminal (TERM=dumb) cannot place the cursor"},
        {"unknown", [] { setenv("TERM", "no-such-terminal", 1); },
         "korvante: this terminal (TERM=no-such-terminal) is not known"},
        // No descriptor left to open the terminal's entry with: not an unknown
        // terminal, but what failed.
        {"no descriptors",
         [] {
             const int lowestFree = ::dup(STDIN_FILENO);
             ::close(lowestFree);
             rlimit limit{};
             getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = static_cast<rlim_t>(lowestFree);
             setrlimit(RLIMIT_NOFILE, &limit);
         },
         "korvante: cannot read the terminal database (terminfo): Too many open files"},
        {"unset", [] { unsetenv("TERM"); },
         "korvante: TERM is not set, so the kind of terminal is not known"},
        // Longer than any terminfo name: unknown, not a missing database, and
        // the name cut short so that the message stays one line.
        {"long", [] { setenv("TERM", std::string(5000, 'x').c_str(), 1); },
         "korvante: this terminal (TERM=" + std::string(40, 'x') + "...) is not known"},
    };
    for (const Case& c : cases) {
        const Session s = runOnPty(80, 25, {}, [&](Child& child) {
            c.setUp();
            if (openOrReport(child)) child.report("opened");
        });
        EXPECT_EQ(s.reports, std::vector<std::string>{c.expected}) << c.name;
        // Nothing reached the terminal: no mouse mode, no alternate screen.
        EXPECT_EQ(s.output.find("\x1b["), std::string::npos) << c.name;
    }
}

TEST(TtyTerminalPty, KeysAreDecodedAndALoneEscWaitsForTheDelay) {
    const Session s = runOnPty(80, 25, {{"a\x1b[B\x1b"}}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        child.awaitStep();
        // Timed from before the first read: the lone ESC was read with the
        // other keys, and its delay runs from that read, not from the wait
        // that finally hands it out (which a busy machine may start late).
        const auto start = std::chrono::steady_clock::now();
        child.report(describe(terminal->waitInput(2000)));
        child.report(describe(terminal->waitInput(2000)));
        child.report(describe(terminal->waitInput(2000)));
        const auto waited = std::chrono::steady_clock::now() - start;
        child.report(waited >= std::chrono::milliseconds(KeyDecoder::EscapeDelayMs - 5)
                         ? "esc waited"
                         : "esc came at once");
        child.report(describe(terminal->waitInput(30)));
    });
    const std::vector<std::string> expected = {"char a", "key 10", "key 3", "esc waited",
                                               "timeout"};
    EXPECT_EQ(s.reports, expected);
}

// A paste whose end mark never comes ends once no byte has come for the
// quiet time: the keys after it are keys again, Esc and Alt+G among them.
TEST(TtyTerminalPty, APasteWithoutItsEndMarkEndsAfterItsQuietTime) {
    const Session s = runOnPty(80, 25, {{"\x1b[200~xyz"}, {"\x1b\x1bg"}}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        child.awaitStep();
        child.report(describe(terminal->waitInput(2000)));
        child.report(describe(terminal->waitInput(KeyDecoder::PasteQuietMs + 500)));
        child.awaitStep();
        child.report(describe(terminal->waitInput(2000)));
        child.report(describe(terminal->waitInput(2000)));
    });
    const std::vector<std::string> expected = {"paste xyz", "timeout", "key 3", "char g alt"};
    EXPECT_EQ(s.reports, expected);
}

TEST(TtyTerminalPty, ClicksAreInScreenCellsOnALargerTerminal) {
    // 100x30: the screen starts at terminal row 2, column 10.
    const Session s = runOnPty(
        100, 30, {{"\x1b[<0;1;1M\x1b[<0;11;3M\x1b[<2;90;27M\x1b[<0;91;27Mz"}}, [](Child& child) {
            auto terminal = openOrReport(child);
            if (!terminal) return;
            terminal->present(sampleScreen());
            child.awaitStep();
            for (int i = 0; i < 3; ++i)
                child.report(describe(terminal->waitInput(2000)));
        });
    const std::vector<std::string> expected = {"click 0,0", "click 24,79", "char z"};
    EXPECT_EQ(s.reports, expected);
}

TEST(TtyTerminalPty, SignalsAndHangUpBecomeEvents) {
    const Session s = runOnPty(80, 25, {{"", 100, 30}, {"", 0, 0, true}}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        kill(getpid(), SIGTERM);
        child.report(describe(terminal->waitInput(2000)));
        child.awaitStep();  // the window grows
        child.report(describe(terminal->waitInput(2000)));
        child.awaitStep();  // the terminal goes away
        child.report(describe(terminal->waitInput(2000)));
    });
    const std::vector<std::string> expected = {"interrupted 15", "resized 100x30", "interrupted 1"};
    EXPECT_EQ(s.reports, expected);
}

// A window dragged to a new size sends a resize a millisecond: the first is drawn
// at once, the rest once the burst has settled, at the size it ended with.
TEST(TtyTerminalPty, ABurstOfResizesIsDrawnAtItsStartAndAtItsEnd) {
    Step drag;
    for (int i = 0; i < 200; ++i)
        drag.burst.emplace_back(81 + i % 40, 26 + i % 10);
    drag.burst.emplace_back(120, 40);
    const Session s = runOnPty(80, 25, {drag}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        child.askStep();
        int resizes = 0;
        std::string last;
        // A loaded machine may hold the burst up for a while; once its last size
        // is in, a short wait shows any frame more.
        const std::string lastSize = "resized 120x40";
        while (auto event = terminal->waitInput(last == lastSize ? 300 : 5000)) {
            ++resizes;
            last = describe(event);
        }
        child.report(last);
        // More than two only where the machine held the test up for a frame's
        // time in the middle of the burst.
        child.report(resizes >= 1 && resizes <= 20 ? "a few frames"
                                                   : std::to_string(resizes) + " frames");
    });
    const std::vector<std::string> expected = {"resized 120x40", "a few frames"};
    EXPECT_EQ(s.reports, expected);
}

// A terminal resized to a size far beyond any screen, while playing and at the
// start, is drawn on as the largest size there is, the screen centred in it.
TEST(TtyTerminalPty, AHugeTerminalIsClamped) {
    const Session s = runOnPty(32768, 32768, {{"", 80, 25}, {"", 32768, 200}, {"", 65535, 65535}},
                               [](Child& child) {
                                   auto terminal = openOrReport(child);
                                   if (!terminal) return;
                                   terminal->present(sampleScreen());
                                   for (int step = 0; step < 3; ++step) {
                                       child.awaitStep();
                                       child.report(describe(terminal->waitInput(5000)));
                                   }
                               });
    const std::vector<std::string> expected = {"resized 80x25", "resized 1000x200",
                                               "resized 1000x400"};
    EXPECT_EQ(s.reports, expected);
}

// On a terminal without an alternate screen a crash leaves the cursor on the
// last row, of the size the terminal has by then.
TEST(TtyTerminalPty, ACrashPutsTheCursorOnTheLastRowAfterAResize) {
    const Session s = runOnPty(80, 25, {{"", 100, 30}}, [](Child& child) {
        setenv("TERM", "vt100", 1);
        const rlimit noCore{};
        setrlimit(RLIMIT_CORE, &noCore);
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        child.awaitStep();  // the window grows
        child.report(describe(terminal->waitInput(2000)));
        child.mark();
        raise(SIGSEGV);
    });
    const std::vector<std::string> expected = {"resized 100x30", "child ended with status 139"};
    EXPECT_EQ(s.reports, expected);
    const size_t mark = s.output.find(Child::Marker);
    ASSERT_NE(mark, std::string::npos);
    const std::string crash = s.output.substr(mark);
    EXPECT_NE(crash.find(MouseOff), std::string::npos);
    EXPECT_NE(crash.find("\x1b[30;1H"), std::string::npos) << crash;
}

// What was sent between one mark and the next.
std::vector<std::string> frames(const std::string& output);

// Without an alternate screen to leave, the end clears the screen and leaves
// the cursor at the top left: after Quit (restore), after the failure's key,
// and when SIGQUIT ends the program at once. A terminal that has one just
// leaves it.
TEST(TtyTerminalPty, WithoutAnAlternateScreenTheEndClearsTheScreen) {
    constexpr std::string_view Clear = "\x1b[H\x1b[J";  // vt100's and linux's clear
    const struct {
        const char* name;
        const char* term;
        std::function<void(TtyTerminal&, Child&)> end;
        int status;
        bool clears;
    } cases[] = {
        {"restore, vt100", "vt100", [](TtyTerminal& t, Child&) { t.restore(); }, 0, true},
        {"restore, linux", "linux", [](TtyTerminal& t, Child&) { t.restore(); }, 0, true},
        {"restore, xterm", "xterm", [](TtyTerminal& t, Child&) { t.restore(); }, 0, false},
        {"SIGQUIT, vt100", "vt100", [](TtyTerminal&, Child&) { raise(SIGQUIT); }, 128 + SIGQUIT,
         true},
        {"the failure's key, vt100", "vt100",
         [](TtyTerminal& t, Child& child) {
             t.restore();
             child.mark();
             child.awaitStep();  // the key is typed
             t.reportFailure({"Disk full in module FMAIN", "Press any key to return to system"});
         },
         0, true},
    };
    for (const auto& c : cases) {
        const Session s = runOnPty(80, 25, {{"k"}}, [&](Child& child) {
            setenv("TERM", c.term, 1);
            const rlimit noCore{};
            setrlimit(RLIMIT_CORE, &noCore);
            auto terminal = openOrReport(child);
            if (!terminal) return;
            terminal->present(sampleScreen());
            child.mark();
            c.end(*terminal, child);
        });
        EXPECT_EQ(s.exitStatus, c.status) << c.name;
        const std::vector<std::string> parts = frames(s.output + std::string(Child::Marker));
        ASSERT_GE(parts.size(), 2u) << c.name;
        const std::string& last = parts.back();  // after the end's last mark
        EXPECT_EQ(last.find(Clear) != std::string::npos, c.clears) << c.name << ": " << last;
        if (c.clears) {
            // Nothing after the clear: the cursor stays at the top left.
            EXPECT_EQ(last.find_first_not_of("\x1b[?25h", last.rfind(Clear) + Clear.size()),
                      std::string::npos)
                << c.name << ": " << last;
        }
        EXPECT_NE(s.output.find(MouseOff), std::string::npos) << c.name;
    }
}

TEST(TtyTerminalPty, RestoreLeavesTheTerminalAsItWasFound) {
    const Session s = runOnPty(80, 25, {}, [](Child& child) {
        termios before{};
        tcgetattr(STDIN_FILENO, &before);
        auto terminal = openOrReport(child);
        if (!terminal) return;
        Screen screen = sampleScreen();
        screen.setCursor(3, 4);
        terminal->present(screen);
        screen.hideCursor();
        terminal->present(screen);
        terminal->restore();
        terminal->restore();
        termios after{};
        tcgetattr(STDIN_FILENO, &after);
        const bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                          before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag &&
                          std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
        child.report(same ? "modes restored" : "modes changed");
    });
    EXPECT_EQ(s.reports, std::vector<std::string>{"modes restored"});
    const size_t mouseOn = s.output.rfind(MouseOn);
    const size_t mouseOff = s.output.rfind(MouseOff);
    ASSERT_NE(mouseOn, std::string::npos);
    ASSERT_NE(mouseOff, std::string::npos);
    EXPECT_GT(mouseOff, mouseOn);
    EXPECT_GT(s.output.rfind("\x1b[?25h"), s.output.rfind("\x1b[?25l"));      // cursor shown
    EXPECT_GT(s.output.rfind("\x1b[?1049l"), s.output.rfind("\x1b[?1049h"));  // normal screen
    // Alt as ESC and a key: metaSendsEscape asked for, the terminal's own
    // setting saved first and put back; never 8-bit meta mode (smm).
    const size_t saved = s.output.find("\x1b[?1036s");
    ASSERT_NE(saved, std::string::npos);
    EXPECT_LT(saved, s.output.find("\x1b[?1036h"));
    EXPECT_GT(s.output.rfind("\x1b[?1036r"), s.output.rfind("\x1b[?1036h"));
    EXPECT_EQ(s.output.find("\x1b[?1034h"), std::string::npos);
    // Bracketed paste on, and off again.
    ASSERT_NE(s.output.find("\x1b[?2004h"), std::string::npos);
    EXPECT_GT(s.output.rfind("\x1b[?2004l"), s.output.rfind("\x1b[?2004h"));
}

std::vector<std::string> frames(const std::string& output) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = output.find(Child::Marker, start)) != std::string::npos;) {
        parts.push_back(output.substr(start, at - start));
        start = at + Child::Marker.size();
    }
    return parts;
}

TEST(TtyTerminalPty, OnlyChangedCellsAreSent) {
    const Session s = runOnPty(80, 25, {}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        Screen screen = sampleScreen();
        terminal->present(screen);
        child.mark();
        screen.put(0, 70, U'7', attribute(7, 0));  // a clock digit
        terminal->present(screen);
        child.mark();
        terminal->present(screen);
        child.mark();
    });
    const auto parts = frames(s.output);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_GT(parts[0].size(), 2000u);
    EXPECT_LT(parts[1].size(), 64u);
    EXPECT_NE(parts[1].find('7'), std::string::npos);
    EXPECT_EQ(parts[2], "");
}

// The frames a terminal is sent under a locale, one after each change to the
// screen.
std::vector<std::string> framesUnder(const std::string& locale,
                                     const std::vector<std::function<void(Screen&)>>& changes) {
    const Session s = runOnPty(80, 25, {}, [&](Child& child) {
        setenv("LC_ALL", locale.c_str(), 1);
        auto terminal = openOrReport(child);
        if (!terminal) return;
        Screen screen;
        for (const auto& change : changes) {
            change(screen);
            terminal->present(screen);
            child.mark();
        }
    });
    return frames(s.output);
}

TEST(TtyTerminalPty, AWideCharacterIsSentOnceForItsTwoCells) {
    const struct {
        const char* locale;
        std::string firstFrame;   // what the first frame holds
        std::string secondFrame;  // after "x" over the right half of the first one
        std::string neverSent;
    } cases[] = {
        {"C.UTF-8", "张伟 e\u0301", " x", "伟"},
        // Under a narrow locale each stays a "?", its right half a blank.
        {"C", "? ?  e", " x", "\xE5"},
    };
    for (const auto& c : cases) {
        const auto parts = framesUnder(
            c.locale,
            {
                [](Screen& screen) { screen.text(3, 10, "张伟 e\u0301", attribute(1, 15)); },
                [](Screen& screen) { screen.text(3, 11, "x", attribute(1, 15)); },
            });
        ASSERT_EQ(parts.size(), 2u) << c.locale;
        EXPECT_NE(parts[0].find(c.firstFrame), std::string::npos) << c.locale;
        EXPECT_NE(parts[1].find(c.secondFrame), std::string::npos) << c.locale;
        EXPECT_EQ(parts[1].find(c.neverSent), std::string::npos) << c.locale;
        EXPECT_LT(parts[1].size(), 64u) << c.locale;
    }
}

// Text goes out in the locale's codeset; what it lacks as line drawing or "?".
TEST(TtyTerminalPty, TextIsSentInTheLocalesCodeset) {
    const std::string& latin1 = testing_support::Latin1Locale::name();
    const struct {
        std::string locale;
        std::string sent;
        std::string neverSent;
    } cases[] = {
        {"C.UTF-8", "\xC3\xA9t\xC3\xA9 \xE2\x94\x8C\xD0\x96", ""},
        {latin1, "\xE9t\xE9 ", "\xE2\x94\x8C"},
        {"C", "?t? ", "\xE9"},
    };
    for (const auto& c : cases) {
        if (c.locale.empty()) continue;  // no ISO-8859-1 locale can be built here
        const auto parts = framesUnder(c.locale, {[](Screen& screen) {
                                           screen.text(3, 10, "été ┌\u0416", attribute(1, 15));
                                       }});
        ASSERT_EQ(parts.size(), 1u) << c.locale;
        EXPECT_NE(parts[0].find(c.sent), std::string::npos) << c.locale;
        if (!c.neverSent.empty()) {
            EXPECT_EQ(parts[0].find(c.neverSent), std::string::npos) << c.locale;
        }
        // Outside UTF-8 the corner is the terminal's line drawing ("l" in the
        // alternate character set); Cyrillic Zhe, in neither codeset, a "?".
        if (c.locale != "C.UTF-8") {
            EXPECT_NE(parts[0].find("l"), std::string::npos) << c.locale;
            EXPECT_NE(parts[0].find("?"), std::string::npos) << c.locale;
        }
    }
}

TEST(TtyTerminalPty, ConsoleSuspendsTheFormsAndBringsThemBack) {
    const Session s = runOnPty(80, 25, {{"\x1b[A"}, {"z"}}, [](Child& child) {
        auto terminal = openOrReport(child);
        if (!terminal) return;
        terminal->present(sampleScreen());
        Console& console = terminal->console();
        console.begin();
        console.write("hello\n");
        child.awaitStep();
        child.report(console.waitKey() ? "key" : "no key");
        console.end();
        child.mark();
        terminal->present(sampleScreen());
        child.mark();
        child.awaitStep();
        // The arrow's three bytes all went to waitKey.
        child.report(describe(terminal->waitInput(2000)));

        console.begin();
        kill(getpid(), SIGINT);
        child.report(console.waitKey() ? "key" : "no key");
        console.end();
        child.report(describe(terminal->waitInput(2000)));
    });
    const std::vector<std::string> expected = {"key", "char z", "no key", "interrupted 2"};
    EXPECT_EQ(s.reports, expected);
    const auto parts = frames(s.output);
    ASSERT_EQ(parts.size(), 2u);
    // The text went out in cooked mode, after the mouse was turned off.
    const size_t hello = parts[0].find("hello\r\n");
    ASSERT_NE(hello, std::string::npos);
    EXPECT_LT(parts[0].find(MouseOff), hello);
    EXPECT_NE(parts[0].find(MouseOn, hello), std::string::npos);
    // Back from the console, the whole screen is drawn again.
    EXPECT_GT(parts[1].size(), 2000u);
}

// Long console text (TYPE of a large file) reaches the terminal as the driver's
// own output modes would send it, and the modes are as they were afterwards.
TEST(TtyTerminalPty, LongConsoleTextIsSentAsTheOutputModesSay) {
    std::string text;
    while (text.size() < 40'000)
        text += "one\ttwo\nthree\r\n\nfour ";
    const auto replaced = [](std::string s, char from, std::string_view to) {
        std::string out;
        for (const char c : s)
            c == from ? out.append(to) : out.append(1, c);
        return out;
    };
    struct Case {
        tcflag_t oflag;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {OPOST | ONLCR, replaced(text, '\n', "\r\n")},
        {OPOST, text},
        {0, text},
        {OPOST | ONLCR | OCRNL,
         replaced(replaced(replaced(text, '\r', "\x01"), '\n', "\r\n"), '\x01', "\n")},
    };
    for (const Case& c : cases) {
        const Session s = runOnPty(80, 25, {}, [&](Child& child) {
            termios modes{};
            tcgetattr(STDOUT_FILENO, &modes);
            modes.c_oflag = c.oflag;
            tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
            auto terminal = openOrReport(child);
            if (!terminal) return;
            Console& console = terminal->console();
            console.begin();
            console.write(text);
            child.mark();
            tcgetattr(STDOUT_FILENO, &modes);
            child.report(modes.c_oflag == c.oflag ? "modes as found" : "modes changed");
        });
        EXPECT_EQ(s.reports, std::vector<std::string>{"modes as found"}) << c.oflag;
        const size_t end = s.output.find(Child::Marker);
        ASSERT_NE(end, std::string::npos) << c.oflag;
        EXPECT_TRUE(s.output.substr(0, end) == c.expected) << c.oflag;
    }
}

// The modes the program sets in one call are the modes the driver then has,
// every field of them, whenever the change is to take effect.
TEST(TtyTerminalPty, ModesSetInOneCallAreTheModesTheTerminalHas) {
    const Session s = runOnPty(80, 25, {}, [](Child& child) {
        for (const int when : {TCSANOW, TCSADRAIN, TCSAFLUSH}) {
            termios wanted{};
            tcgetattr(STDIN_FILENO, &wanted);
            wanted.c_iflag ^= ICRNL | IXON;
            wanted.c_oflag ^= ONLCR;
            wanted.c_lflag ^= ICANON | ECHO | ISIG | IEXTEN;
            wanted.c_cc[VMIN] = static_cast<cc_t>(3 + when);
            wanted.c_cc[VTIME] = 7;
            wanted.c_cc[VINTR] = 0x1d;
            wanted.c_cc[VEOL2] = 0x1e;  // the last of the driver's characters
            if (tty::setModes(STDIN_FILENO, when, wanted) != 0) {
                child.report("failed: " + std::string(std::strerror(errno)));
                continue;
            }
            termios now{};
            tcgetattr(STDIN_FILENO, &now);
            const bool same = now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
                              now.c_cflag == wanted.c_cflag && now.c_lflag == wanted.c_lflag &&
                              std::memcmp(now.c_cc, wanted.c_cc, 19) == 0;
            child.report(same ? "as set" : "different");
        }
        termios any{};
        tcgetattr(STDIN_FILENO, &any);
        errno = 0;
        const int refused = tty::setModes(STDIN_FILENO, 12345, any);
        child.report(refused == -1 && errno == EINVAL ? "unknown when refused" : "accepted");
    });
    EXPECT_EQ(s.reports,
              (std::vector<std::string>{"as set", "as set", "as set", "unknown when refused"}));
}

// SIGXFSZ is held while the terminal is open, so a write past the file-size
// limit fails as a write; one still pending when the terminal closes does not
// end the process then.
TEST(TtyTerminalPty, AWritePastTheFileSizeLimitFailsAndEndsNothing) {
    const Session s = runOnPty(80, 25, {}, [](Child& child) {
        char path[] = "/tmp/korvante-xfsz-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            child.report("no file");
            return;
        }
        ::unlink(path);
        auto terminal = openOrReport(child);
        if (!terminal) return;
        const rlimit none{0, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
        const bool failed = ::write(fd, "x", 1) < 0 && errno == EFBIG;
        child.report(failed ? "write failed" : "write went through");
        terminal.reset();
        ::close(fd);
        child.report("closed");
    });
    EXPECT_EQ(s.reports, (std::vector<std::string>{"write failed", "closed"}));
    EXPECT_EQ(s.exitStatus, 0);
}

}  // namespace
}  // namespace platform
