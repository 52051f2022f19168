#pragma once
// A terminal in memory for tests: libvterm reads the bytes a program sends and
// keeps the screen as xterm would show it, so that a test asserts cells,
// colours and the cursor, never escape sequences.

#include <vterm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

class VtermScreen {
  public:
    // A cell as the terminal shows it: its characters (the base, then marks),
    // colours as palette numbers or Rgb + 0xRRGGBB (-1: the terminal's
    // default) and attributes.
    static constexpr int Rgb = 1 << 24;
    struct Cell {
        std::u32string chars;  // empty for the right half of a wide character
        int width = 1;
        int foreground = -1;
        int background = -1;
        bool bold = false;
        bool reverse = false;
    };

    VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }

    void feed(std::string bytes) {
        // libvterm 0.1.4 does not read the colour-space field of ITU T.416 RGB
        // colours ("38:2::r:g:b", xterm-direct's form): it is dropped here.
        for (size_t at; (at = bytes.find("8:2::")) != std::string::npos;)
            bytes.erase(at + 3, 1);
        vterm_input_write(vt_.get(), bytes.data(), bytes.size());
    }

    Cell at(int row, int col) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        Cell out;
        out.width = cell.width;
        for (const std::uint32_t ch : cell.chars) {
            if (ch == 0 || ch == static_cast<std::uint32_t>(-1)) break;
            out.chars += static_cast<char32_t>(ch);
        }
        if (cell.chars[0] == 0) out.chars = U" ";
        if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) out.foreground = colour(cell.fg);
        if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) out.background = colour(cell.bg);
        out.bold = cell.attrs.bold != 0;
        out.reverse = cell.attrs.reverse != 0;
        return out;
    }

    int cursorRow() const { return cursor().row; }
    int cursorCol() const { return cursor().col; }
    bool cursorVisible() const { return cursorVisible_; }
    // Lines that left the top of the screen: a frame must never scroll it.
    int scrolledLines() const { return scrolled_; }

  private:
    struct Free {
        void operator()(VTerm* vt) const { vterm_free(vt); }
    };
    static int colour(const VTermColor& c) {
        if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
        return Rgb + (c.rgb.red << 16) + (c.rgb.green << 8) + c.rgb.blue;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
        return pos;
    }
    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<VtermScreen*>(user)->cursorVisible_ = value->boolean != 0;
        return 1;
    }
    static int onPushLine(int, const VTermScreenCell*, void* user) {
        ++static_cast<VtermScreen*>(user)->scrolled_;
        return 1;
    }
    static constexpr VTermScreenCallbacks callbacks{nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    &VtermScreen::onTermProp,
                                                    nullptr,
                                                    nullptr,
                                                    &VtermScreen::onPushLine,
                                                    nullptr};

    std::unique_ptr<VTerm, Free> vt_;
    VTermScreen* screen_ = nullptr;
    bool cursorVisible_ = true;
    int scrolled_ = 0;
};

}  // namespace testing_support
