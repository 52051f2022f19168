#pragma once
// A terminal in memory for tests: libvterm reads the bytes a program sends and
// keeps the screen as xterm would show it, so that a test asserts cells,
// colours and the cursor, never escape sequences. And what a cell of the
// screen model must look like there, by how the terminal shows colours.

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/forms/screen.h"
#include "platform/text/text.h"

namespace testing_support {

// How a terminal shows colours.
enum class Colours {
    Rgb,      // direct colour: the PC palette's RGB values
    Sixteen,  // palette numbers 0..15
    Eight,    // palette numbers 0..7, a bright foreground bold
    Mono,     // no colour: bold for a bright foreground, reverse for a light background,
              // an access key underlined
};

// A colour as read back: the terminal's own, a palette number or RGB.
struct Colour {
    enum class Kind { Default, Palette, Rgb } kind = Kind::Default;
    std::uint32_t value = 0;
    bool operator==(const Colour&) const = default;
};

inline std::string describe(const Colour& c) {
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

// A cell as the terminal shows it: its characters (the base, then its marks;
// empty for the right half of a wide character), colours and attributes.
struct Look {
    std::u32string text;
    Colour fg, bg;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const Look&) const = default;
};

inline std::string describe(const Look& l) {
    std::string text;
    for (const char32_t ch : l.text)
        platform::appendUtf8(text, ch);
    return "'" + text + "' fg " + describe(l.fg) + " bg " + describe(l.bg) +
           (l.bold ? " bold" : "") + (l.reverse ? " reverse" : "") +
           (l.underline ? " underlined" : "");
}

// In a locale without the box characters, the terminal's line drawing shows
// them (libvterm reads it back as the same characters); a check mark becomes
// "v" and anything else not ASCII "?".
inline char32_t narrow(char32_t ch) {
    if (ch < 0x80) return ch;
    if (ch == platform::box::Check) return U'v';
    for (const char32_t drawn :
         {platform::box::TopLeft, platform::box::TopRight, platform::box::BottomLeft,
          platform::box::BottomRight, platform::box::Horizontal, platform::box::Vertical})
        if (ch == drawn) return ch;
    return U'?';
}

// What a cell of the screen model must look like on a terminal (not for the
// right half of a wide character).
inline Look expectedLook(const platform::Cell& cell, Colours colours, bool utf8Locale) {
    // The PC palette's colours as a terminal's palette numbers and as RGB.
    static constexpr int PaletteNumber[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    static constexpr std::uint32_t PcRgb[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    Look look;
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
    switch (colours) {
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
            look.underline = cell.accessKey;
            break;
    }
    return look;
}

class VtermScreen {
  public:
    VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(vt_.get(), &VtermScreen::onOutput, this);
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

    // Where the terminal is told RGB values, a palette number sent for one of
    // them (terminfo sends colours 0..7 so) stands for the terminal's palette,
    // read back as libvterm's RGB for it.
    Look look(int row, int col, Colours colours) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        Look l;
        int length = 0;
        while (length < VTERM_MAX_CHARS_PER_CELL && cell.chars[length] != 0 &&
               cell.chars[length] != static_cast<std::uint32_t>(-1))
            ++length;
        l.text = cell.chars[0] == 0 ? std::u32string(U" ")
                                    : std::u32string(cell.chars, cell.chars + length);
        l.fg = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), colours);
        l.bg = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), colours);
        l.bold = cell.attrs.bold != 0;
        l.reverse = cell.attrs.reverse != 0;
        l.underline = cell.attrs.underline != 0;
        return l;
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
    Colour colour(VTermColor c, bool isDefault, Colours colours) const {
        if (isDefault) return {};
        if (VTERM_COLOR_IS_INDEXED(&c) && colours != Colours::Rgb)
            return {Colour::Kind::Palette, c.indexed.idx};
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return {Colour::Kind::Rgb,
                static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue)};
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
        return pos;
    }
    static void onOutput(const char* bytes, size_t length, void* user) {
        static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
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
    std::string replies_;
    bool cursorVisible_ = true;
    int scrolled_ = 0;
};

}  // namespace testing_support
