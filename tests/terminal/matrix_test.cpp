// The terminal matrix: the built program at 80x25 under each TERM of the table,
// its bytes read back by a real terminal emulator (libvterm) and checked cell by
// cell against the screen model of the same moment, run headless: the
// character, and the colours as that terminal can show them (the PC palette's
// RGB values, its 16 colours, 8 with a bold foreground, or bold and reverse
// video alone). Whoever writes the frames, this is what a terminal sees.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scenarios/harness.h"

namespace {

using platform::Cell;
using platform::Screen;
using platform::ScreenColumns;
using platform::ScreenRows;

// How the terminal of a row shows colours.
enum class Colours {
    Rgb,      // direct colour: the PC palette's RGB values
    Sixteen,  // palette numbers 0..15
    Eight,    // palette numbers 0..7, a bright foreground bold
    Mono,     // no colour: bold for a bright foreground, reverse for a light background
};

struct Row {
    const char* term;
    Colours colours;
    const char* locale = "C.UTF-8";
    const char* noColor = nullptr;  // NO_COLOR's value, unset when nullptr
};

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
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "TERM=" << row.term << " LC_ALL=" << row.locale;
    if (row.noColor) *out << " NO_COLOR=" << row.noColor;
}

// ---- What each cell must look like ---------------------------------------------

// The PC palette's colours as a terminal's palette numbers and as RGB.
constexpr int PaletteNumber[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::uint32_t PcRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A colour as read back: the terminal's own, a palette number or RGB.
struct Colour {
    enum class Kind { Default, Palette, Rgb } kind = Kind::Default;
    std::uint32_t value = 0;
    bool operator==(const Colour&) const = default;
};

std::string describe(const Colour& c) {
    char text[32];
    switch (c.kind) {
        case Colour::Kind::Default:
            return "default";
        case Colour::Kind::Palette:
            std::snprintf(text, sizeof text, "palette %u", c.value);
            return text;
        case Colour::Kind::Rgb:
            std::snprintf(text, sizeof text, "#%06X", c.value);
            return text;
    }
    return "?";
}

struct Look {
    std::u32string text;  // the character and its marks
    Colour fg, bg;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
};

std::string utf8(const std::u32string& text) {
    std::string out;
    for (const char32_t ch : text)
        platform::appendUtf8(out, ch);
    return out;
}

std::string describe(const Look& l) {
    return "'" + utf8(l.text) + "' fg " + describe(l.fg) + " bg " + describe(l.bg) +
           (l.bold ? " bold" : "") + (l.reverse ? " reverse" : "");
}

// In a locale without the box characters, the terminal's line drawing shows
// them (libvterm reads it back as the same characters); a check mark becomes
// "v" and anything else not ASCII "?".
char32_t narrow(char32_t ch) {
    if (ch < 0x80) return ch;
    if (ch == platform::box::Check) return U'v';
    for (const char32_t drawn :
         {platform::box::TopLeft, platform::box::TopRight, platform::box::BottomLeft,
          platform::box::BottomRight, platform::box::Horizontal, platform::box::Vertical})
        if (ch == drawn) return ch;
    return U'?';
}

Look expectedLook(const Cell& cell, const Row& row) {
    Look look;
    const bool utf8Locale = std::strcmp(row.locale, "C") != 0;
    look.text = utf8Locale ? std::u32string(1, cell.ch) : std::u32string(1, narrow(cell.ch));
    if (utf8Locale) {
        for (const char32_t mark : cell.marks)
            if (mark != 0) look.text += mark;
    }
    const int fg = platform::foreground(cell.attr);
    const int bg = platform::background(cell.attr);
    const auto palette = [](int pc) {
        return Colour{Colour::Kind::Palette, static_cast<std::uint32_t>(PaletteNumber[pc])};
    };
    switch (row.colours) {
        case Colours::Rgb:
            look.fg = {Colour::Kind::Rgb, PcRgb[fg]};
            look.bg = {Colour::Kind::Rgb, PcRgb[bg]};
            break;
        case Colours::Sixteen:
            look.fg = palette(fg);
            look.bg = palette(bg);
            break;
        case Colours::Eight:
            look.fg = palette(fg & 7);
            look.bg = palette(bg & 7);
            look.bold = fg >= 8;
            break;
        case Colours::Mono:
            look.bold = fg >= 8;
            look.reverse = bg == 7 || bg >= 9;
            break;
    }
    return look;
}

// ---- The terminal: libvterm on the master side of a pty -------------------------

class Vt {
  public:
    Vt() : vt_(vterm_new(ScreenRows, ScreenColumns)) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(vt_.get(), &Vt::onOutput, this);
    }

    void feed(std::string bytes) {
        // libvterm 0.1.4 does not read the colour-space field of ITU T.416 RGB
        // colours ("38:2::r:g:b", xterm-direct's form): it is dropped here.
        for (size_t at; (at = bytes.find("8:2::")) != std::string::npos;)
            bytes.erase(at + 3, 1);
        vterm_input_write(vt_.get(), bytes.data(), bytes.size());
    }

    // What the terminal answered (there should be nothing: no queries).
    std::string takeReplies() { return std::exchange(replies_, {}); }

    Look look(int row, int col, Colours colours) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        Look l;
        int length = 0;
        while (length < VTERM_MAX_CHARS_PER_CELL && cell.chars[length] != 0)
            ++length;
        l.text =
            length == 0 ? std::u32string(U" ") : std::u32string(cell.chars, cell.chars + length);
        l.fg = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), colours);
        l.bg = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), colours);
        l.bold = cell.attrs.bold != 0;
        l.reverse = cell.attrs.reverse != 0;
        return l;
    }

  private:
    struct Free {
        void operator()(VTerm* vt) const { vterm_free(vt); }
    };

    // Where the terminal is told RGB values, a palette number sent for one of
    // them (terminfo sends colours 0..7 so) stands for the terminal's palette,
    // read back as libvterm's RGB for it.
    Colour colour(VTermColor c, bool isDefault, Colours colours) const {
        if (isDefault) return {};
        if (VTERM_COLOR_IS_INDEXED(&c) && colours != Colours::Rgb)
            return {Colour::Kind::Palette, c.indexed.idx};
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return {Colour::Kind::Rgb,
                static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue)};
    }

    static void onOutput(const char* bytes, size_t length, void* user) {
        static_cast<Vt*>(user)->replies_.append(bytes, length);
    }

    std::unique_ptr<VTerm, Free> vt_;
    VTermScreen* screen_ = nullptr;
    std::string replies_;
};

// The cells where the terminal differs from the model, at most a few of them.
// The clock (row 0 from column 31) is the real time there and the fake one in
// the model: its characters are not compared, its colours are.
std::vector<std::string> differences(const Vt& vt, const Screen& model, const Row& row) {
    std::vector<std::string> found;
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const Cell& cell = model.at(r, c);
            if (cell.continuation()) continue;
            Look expected = expectedLook(cell, row);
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
                                describe(expected) + ", shown " + describe(actual));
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

    // Ends it as a closed terminal would (SIGHUP's sibling SIGTERM); its status.
    int end(Vt& vt) {
        kill(pid_, SIGTERM);
        follow(vt, [] { return false; });  // up to the end of its output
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
    s.term.then([&] { m.mainWindow = s.rt.screen(); }).alt('g').then([&] {
        m.gameMenu = s.rt.screen();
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
    Vt vt;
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
    EXPECT_EQ(program.end(vt), 0);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = info.param.term;
    if (std::strcmp(info.param.locale, "C") == 0) name += "_C_locale";
    if (info.param.noColor) name += *info.param.noColor ? "_NO_COLOR" : "_empty_NO_COLOR";
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalMatrix, ::testing::ValuesIn(Rows), rowName);

}  // namespace
