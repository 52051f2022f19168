// The terminal matrix: the built program at 80x25 under each TERM of the table,
// its bytes read back by a real terminal emulator (libvterm) and checked cell by
// cell against the screen model of the same moment, run headless: the
// character, and the colours as that terminal can show them (the PC palette's
// RGB values, its 16 colours, 8 with a bold foreground, or bold and reverse
// video alone, the access keys underlined), and where the cursor rests.
// Whoever writes the frames, this is what a terminal sees.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scenarios/harness.h"
#include "tests/support/vterm_screen.h"

namespace {

using platform::Cell;
using platform::Screen;
using platform::ScreenColumns;
using platform::ScreenRows;
using testing_support::Colours;
using testing_support::Look;
using Vt = testing_support::VtermScreen;

struct Row {
    const char* term;
    Colours colours;
    const char* locale = "C.UTF-8";
    const char* noColor = nullptr;  // NO_COLOR's value, unset when nullptr
    // What the terminal announces of itself: one of the variables below, as
    // NAME=VALUE (all of them unset otherwise).
    const char* announce = nullptr;
};

// The variables by which terminals announce their colours.
constexpr const char* Announcements[] = {"COLORTERM", "XTERM_VERSION", "VTE_VERSION",
                                         "KONSOLE_VERSION"};

const Row Rows[] = {
    {"xterm-direct", Colours::Rgb},
    {"vte-direct", Colours::Rgb},
    {"konsole-direct", Colours::Rgb},
    {"kitty-direct", Colours::Rgb},
    {"tmux-256color", Colours::Sixteen},
    {"xterm-256color", Colours::Sixteen},
    {"screen-256color", Colours::Sixteen},
    {"rxvt-unicode", Colours::Sixteen},
    {"linux", Colours::Eight},
    {"ansi", Colours::Eight},
    {"screen", Colours::Eight},
    {"xterm", Colours::Eight},
    {"vt100", Colours::Mono},
    {"vt220", Colours::Mono},
    {"xterm-mono", Colours::Mono},
    // Line drawing instead of box characters; "?" for what the locale cannot show.
    {"xterm-256color", Colours::Sixteen, "C"},
    {"xterm", Colours::Eight, "C"},
    // NO_COLOR: drawn as on a terminal without colours; an empty one is not set.
    {"xterm-256color", Colours::Mono, "C.UTF-8", "1"},
    {"xterm-direct", Colours::Mono, "C.UTF-8", "yes"},
    {"xterm-256color", Colours::Sixteen, "C.UTF-8", ""},
    // An entry of fewer colours than the terminal announces: the announcement
    // wins, and NO_COLOR over it; a monochrome entry stays so.
    {"xterm", Colours::Sixteen, "C.UTF-8", nullptr, "XTERM_VERSION=XTerm(379)"},
    {"xterm", Colours::Sixteen, "C.UTF-8", nullptr, "VTE_VERSION=7006"},
    {"xterm", Colours::Sixteen, "C.UTF-8", nullptr, "KONSOLE_VERSION=230804"},
    {"xterm", Colours::Sixteen, "C.UTF-8", nullptr, "COLORTERM=yes"},
    {"xterm", Colours::Rgb, "C.UTF-8", nullptr, "COLORTERM=truecolor"},
    {"xterm-256color", Colours::Rgb, "C.UTF-8", nullptr, "COLORTERM=truecolor"},
    {"xterm-256color", Colours::Rgb, "C.UTF-8", nullptr, "COLORTERM=24bit"},
    {"xterm-256color", Colours::Mono, "C.UTF-8", "1", "COLORTERM=truecolor"},
    {"xterm-mono", Colours::Mono, "C.UTF-8", nullptr, "XTERM_VERSION=XTerm(379)"},
    // GNU screen passes 16 colours on, but reads the RGB form as other attributes.
    {"screen", Colours::Sixteen, "C.UTF-8", nullptr, "COLORTERM=truecolor"},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "TERM=" << row.term << " LC_ALL=" << row.locale;
    if (row.noColor) *out << " NO_COLOR=" << row.noColor;
    if (row.announce) *out << " " << row.announce;
}

// The cells where the terminal differs from the model, at most a few of them,
// and the cursor's cell when it is not the model's. The clock (row 0 from
// column 31) is the real time there and the fake one in the model: its
// characters are not compared, its colours are.
std::vector<std::string> differences(const Vt& vt, const Screen& model, const Row& row) {
    std::vector<std::string> found;
    if (model.cursorPlaced() &&
        (vt.cursorRow() != model.cursorRow() || vt.cursorCol() != model.cursorCol())) {
        found.push_back("the cursor is at (" + std::to_string(vt.cursorRow()) + "," +
                        std::to_string(vt.cursorCol()) + "), the focus at (" +
                        std::to_string(model.cursorRow()) + "," +
                        std::to_string(model.cursorCol()) + ")");
    }
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const Cell& cell = model.at(r, c);
            if (cell.continuation()) continue;
            const bool utf8Locale = std::strcmp(row.locale, "C") != 0;
            Look expected = testing_support::expectedLook(cell, row.colours, utf8Locale);
            Look actual = vt.look(r, c, row.colours);
            if (r == 0 && c >= 31) actual.text = expected.text;
            // A blank shows no foreground: its colour and boldness are not seen
            // (a terminal may erase instead of writing blanks).
            if (expected.text == U" " && actual.text == U" ") {
                actual.fg = expected.fg;
                actual.bold = expected.bold;
            }
            if (actual == expected) continue;
            if (found.size() < 8) {
                found.push_back("(" + std::to_string(r) + "," + std::to_string(c) + "): expected " +
                                testing_support::describe(expected) + ", shown " +
                                testing_support::describe(actual));
            } else {
                found.push_back("...");
                return found;
            }
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// ---- The program in the pty -------------------------------------------------------

class Program {
  public:
    Program(const Row& row, const std::filesystem::path& gameDir) {
        winsize size{};
        size.ws_col = ScreenColumns;
        size.ws_row = ScreenRows;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(gameDir.c_str()) != 0) _exit(126);
            setenv("TERM", row.term, 1);
            setenv("LC_ALL", row.locale, 1);
            unsetenv("LINES");
            unsetenv("COLUMNS");
            if (row.noColor) {
                setenv("NO_COLOR", row.noColor, 1);
            } else {
                unsetenv("NO_COLOR");
            }
            for (const char* name : Announcements)
                unsetenv(name);
            if (row.announce) putenv(const_cast<char*>(row.announce));
            execl(KORVANTE_BINARY, "korvante", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }

    void type(std::string_view bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "typing failed";
    }

    // Feeds the terminal what the program writes until done() holds after a
    // pause in the output, or a few seconds have passed.
    bool follow(Vt& vt, const std::function<bool()>& done) const {
        using Clock = std::chrono::steady_clock;
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < giveUp) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 30) > 0) {
                char buffer[8192];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0) return done();
                vt.feed(std::string(buffer, static_cast<size_t>(n)));
                const std::string replies = vt.takeReplies();
                if (!replies.empty()) type(replies);
                continue;
            }
            if (done()) return true;
        }
        return false;
    }

    // Ends it as a closed terminal would (SIGHUP's sibling SIGTERM); its status
    // as a shell shows it.
    int end(Vt& vt) {
        kill(pid_, SIGTERM);
        return finish(vt);
    }

    // Follows it to the end of its output; its status.
    int finish(Vt& vt) {
        follow(vt, [] { return false; });
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
};

bool installed(const char* term) {
    const std::string command = std::string("infocmp ") + term + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The model: the main window after start-up, and with the Game menu open.
struct Model {
    Screen mainWindow;
    Screen gameMenu;
};

Model model() {
    Model m;
    scenarios::Session s;
    s.term.then([&] { m.mainWindow = s.probe.screen(); }).alt('g').then([&] {
        m.gameMenu = s.probe.screen();
    });
    s.run();
    return m;
}

class TerminalMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(TerminalMatrix, EveryCellAsTheTerminalShowsIt) {
    const Row& row = GetParam();
    if (!installed(row.term)) GTEST_SKIP() << "no terminfo for " << row.term;
    const Model expected = model();
    const scenarios::GameDir dir;
    Program program(row, dir.path());
    ASSERT_TRUE(program.started());
    Vt vt(ScreenColumns, ScreenRows);
    const struct {
        const char* what;
        const char* typed;
        const Screen* screen;
    } steps[] = {
        {"the main window", "", &expected.mainWindow},
        {"the Game menu (Alt+G)", "\x1bg", &expected.gameMenu},
    };
    for (const auto& step : steps) {
        program.type(step.typed);
        const bool same =
            program.follow(vt, [&] { return differences(vt, *step.screen, row).empty(); });
        EXPECT_TRUE(same) << step.what << ":\n" << joined(differences(vt, *step.screen, row));
    }
    // Without colours the G of Game shows its access key alone, underlined.
    if (row.colours == Colours::Mono) {
        EXPECT_TRUE(vt.look(0, 1, row.colours).underline) << "the G of Game";
        EXPECT_FALSE(vt.look(0, 2, row.colours).underline) << "the a of Game";
    }
    EXPECT_EQ(program.end(vt), 128 + SIGTERM);
}

// After Quit the terminal is the shell's: a blank screen and the cursor at the
// top left, also where there is no alternate screen to leave (linux, vt100),
// so that nothing of the last frame stays under the shell's prompt.
TEST(TerminalMatrixEnd, QuitLeavesABlankScreenAndTheCursorTopLeft) {
    for (const char* term : {"linux", "vt100", "xterm"}) {
        SCOPED_TRACE(term);
        if (!installed(term)) continue;
        const scenarios::GameDir dir;
        const Row row{term, Colours::Mono};
        Program program(row, dir.path());
        ASSERT_TRUE(program.started());
        Vt vt(ScreenColumns, ScreenRows);
        EXPECT_TRUE(program.follow(vt, [&] { return vt.look(0, 1, row.colours).text == U"G"; }));
        program.type("\x1bgqy");  // Game > Quit..., Yes
        EXPECT_EQ(program.finish(vt), 0);
        std::vector<std::string> shown;
        for (int r = 0; r < ScreenRows; ++r) {
            for (int c = 0; c < ScreenColumns; ++c) {
                const std::u32string text = vt.look(r, c, row.colours).text;
                if (text != U" " && shown.size() < 8)
                    shown.push_back("(" + std::to_string(r) + "," + std::to_string(c) + ")");
            }
        }
        EXPECT_EQ(joined(shown), "") << "cells not blank";
        EXPECT_EQ(vt.cursorRow(), 0);
        EXPECT_EQ(vt.cursorCol(), 0);
    }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = info.param.term;
    if (std::strcmp(info.param.locale, "C") == 0) name += "_C_locale";
    if (info.param.noColor) name += *info.param.noColor ? "_NO_COLOR" : "_empty_NO_COLOR";
    if (info.param.announce) name += std::string("_") + info.param.announce;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalMatrix, ::testing::ValuesIn(Rows), rowName);

}  // namespace
