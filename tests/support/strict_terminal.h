#pragma once
// For tests: a reference terminal of our own, as strict as a terminal whose
// entry says am without xenl. A character written in the last column wraps at
// once: the cursor goes to the start of the next row, and in the last row the
// whole screen scrolls up a line. Its cursor is always exactly where the bytes
// put it, so a writer that guesses where the cursor went after the last column,
// or writes the last cell of the screen, shows up here (libvterm, like xterm,
// holds the cursor back in the last column and hides both).
//
// It reads what the frame writer sends on the entries it is tested with: cursor
// moves (CUP, CUU/CUD/CUF/CUB, HPA, CR, LF, BS), SGR colours and attributes
// (palette numbers, 256 colours, RGB), insert (ICH, insert mode), the cursor's
// visibility, and line drawing by ESC ( 0 or by SO/SI with G1 set to it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/screen.h"
#include "platform/text/text.h"
#include "tests/support/vterm_screen.h"

namespace testing_support {

class StrictTerminal {
  public:
    StrictTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    void feed(std::string_view bytes) {
        for (const char32_t ch : platform::decodeUtf8(bytes))
            take(ch);
    }

    // On a direct-colour terminal a colour's number is its RGB value, also
    // where it is sent as a palette number (those below 8 are).
    Look look(int row, int col, Colours colours) const {
        const Stored& s = cells_[index(row, col)];
        const auto read = [colours](Colour c) {
            if (colours == Colours::Rgb && c.kind == Colour::Kind::Palette)
                c.kind = Colour::Kind::Rgb;
            return c;
        };
        Look l;
        l.text = s.text.empty() && !s.rightHalf ? std::u32string(U" ") : s.text;
        l.fg = read(s.fg);
        l.bg = read(s.bg);
        l.bold = s.bold;
        l.reverse = s.reverse;
        l.underline = s.underline;
        return l;
    }

    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    bool cursorVisible() const { return cursorVisible_; }
    int scrolledLines() const { return scrolled_; }

  private:
    struct Stored {
        std::u32string text;  // empty: never written (a blank), or a right half
        bool rightHalf = false;
        Colour fg, bg;
        bool bold = false;
        bool reverse = false;
        bool underline = false;
    };

    size_t index(int row, int col) const { return static_cast<size_t>(row * columns_ + col); }

    void take(char32_t ch) {
        switch (state_) {
            case State::Ground:
                return ground(ch);
            case State::Escape:
                return escape(ch);
            case State::Csi:
                return csi(ch);
            case State::Charset:
                // ESC ( or ESC ) and the set: "0" is line drawing.
                (charsetFor_ == 0 ? g0Graphics_ : g1Graphics_) = ch == U'0';
                state_ = State::Ground;
                return;
        }
    }

    void ground(char32_t ch) {
        switch (ch) {
            case 0x1B:
                state_ = State::Escape;
                return;
            case U'\r':
                col_ = 0;
                return;
            case U'\n':
                lineFeed();
                return;
            case U'\b':
                if (col_ > 0) --col_;
                return;
            case 0x0E:
                shiftedOut_ = true;
                return;
            case 0x0F:
                shiftedOut_ = false;
                return;
            case 0x07:
                return;
        }
        if (ch < 0x20 || ch == 0x7F) return;
        print(ch);
    }

    void escape(char32_t ch) {
        if (ch == U'[') {
            state_ = State::Csi;
            params_.clear();
            return;
        }
        if (ch == U'(' || ch == U')') {
            charsetFor_ = ch == U'(' ? 0 : 1;
            state_ = State::Charset;
            return;
        }
        state_ = State::Ground;  // ESC = , ESC > and the like: nothing on the screen
    }

    void csi(char32_t ch) {
        if (ch >= 0x20 && ch < 0x40) {
            params_ += static_cast<char>(ch);
            return;
        }
        state_ = State::Ground;
        if (!params_.empty() && params_[0] == '?') {
            if (params_ == "?25") cursorVisible_ = ch == U'h';
            return;
        }
        const std::vector<int> p = numbers(params_);
        const auto first = [&p](int fallback) { return p.empty() || p[0] == 0 ? fallback : p[0]; };
        switch (ch) {
            case U'H':
            case U'f':
                row_ = clamp(first(1) - 1, rows_);
                col_ = clamp((p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1, columns_);
                return;
            case U'A':
                row_ = clamp(row_ - first(1), rows_);
                return;
            case U'B':
                row_ = clamp(row_ + first(1), rows_);
                return;
            case U'C':
                col_ = clamp(col_ + first(1), columns_);
                return;
            case U'D':
                col_ = clamp(col_ - first(1), columns_);
                return;
            case U'G':
            case U'`':
                col_ = clamp(first(1) - 1, columns_);
                return;
            case U'@':
                insertBlanks(first(1));
                return;
            case U'h':
            case U'l':
                if (params_ == "4") insertMode_ = ch == U'h';
                return;
            case U'm':
                sgr(params_);
                return;
        }
    }

    static std::vector<int> numbers(const std::string& text) {
        std::vector<int> out(1, 0);
        for (const char c : text) {
            if (c >= '0' && c <= '9')
                out.back() = out.back() * 10 + (c - '0');
            else
                out.push_back(0);
        }
        return out;
    }
    static int clamp(int v, int size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }

    void sgr(const std::string& text) {
        // "38:2::r:g:b" (colon separated, an empty colour space) reads as 38;2;r;g;b.
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':') continue;
            plain += text[i] == ':' ? ';' : text[i];
        }
        const std::vector<int> p = numbers(plain);
        for (size_t i = 0; i < p.size(); ++i) {
            const int n = p[i];
            const auto palette = [](int v) {
                return Colour{Colour::Kind::Palette, static_cast<std::uint32_t>(v)};
            };
            if (n == 0) {
                pen_ = Stored{};
            } else if (n == 1) {
                pen_.bold = true;
            } else if (n == 22) {
                pen_.bold = false;
            } else if (n == 4) {
                pen_.underline = true;
            } else if (n == 24) {
                pen_.underline = false;
            } else if (n == 7) {
                pen_.reverse = true;
            } else if (n == 27) {
                pen_.reverse = false;
            } else if (n >= 30 && n <= 37) {
                pen_.fg = palette(n - 30);
            } else if (n >= 40 && n <= 47) {
                pen_.bg = palette(n - 40);
            } else if (n >= 90 && n <= 97) {
                pen_.fg = palette(n - 90 + 8);
            } else if (n >= 100 && n <= 107) {
                pen_.bg = palette(n - 100 + 8);
            } else if (n == 39) {
                pen_.fg = {};
            } else if (n == 49) {
                pen_.bg = {};
            } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (n == 38 ? pen_.fg : pen_.bg) = palette(p[i + 2]);
                i += 2;
            } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                const auto rgb =
                    static_cast<std::uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
                (n == 38 ? pen_.fg : pen_.bg) = Colour{Colour::Kind::Rgb, rgb};
                i += 4;
            }
        }
    }

    static char32_t lineDrawing(char32_t ch) {
        switch (ch) {
            case U'l':
                return platform::box::TopLeft;
            case U'k':
                return platform::box::TopRight;
            case U'm':
                return platform::box::BottomLeft;
            case U'j':
                return platform::box::BottomRight;
            case U'q':
                return platform::box::Horizontal;
            case U'x':
                return platform::box::Vertical;
        }
        return ch;
    }

    void print(char32_t ch) {
        if ((shiftedOut_ ? g1Graphics_ : g0Graphics_) && ch < 0x80) ch = lineDrawing(ch);
        const int width = platform::displayWidth(ch);
        if (width == 0) {
            // A mark joins the character before the cursor.
            const int at = col_ > 0 ? col_ - 1 : 0;
            cells_[index(row_, at)].text += ch;
            return;
        }
        if (width == 2 && col_ == columns_ - 1) wrap();
        if (insertMode_) insertBlanks(width);
        Stored cell = pen_;
        cell.text = std::u32string(1, ch);
        cells_[index(row_, col_)] = cell;
        if (width == 2) {
            Stored half = pen_;
            half.rightHalf = true;
            cells_[index(row_, col_ + 1)] = half;
        }
        col_ += width;
        // No waiting in the last column: the cursor wraps at once.
        if (col_ >= columns_) wrap();
    }

    void wrap() {
        col_ = 0;
        lineFeed();
    }

    void lineFeed() {
        if (row_ < rows_ - 1) {
            ++row_;
            return;
        }
        cells_.erase(cells_.begin(), cells_.begin() + columns_);
        cells_.resize(static_cast<size_t>(columns_ * rows_));
        ++scrolled_;
    }

    void insertBlanks(int n) {
        for (int c = columns_ - 1; c >= col_; --c)
            cells_[index(row_, c)] = c - n >= col_ ? cells_[index(row_, c - n)] : Stored{};
    }

    enum class State { Ground, Escape, Csi, Charset };

    int columns_, rows_;
    std::vector<Stored> cells_;
    int row_ = 0;
    int col_ = 0;
    bool cursorVisible_ = true;
    int scrolled_ = 0;
    Stored pen_;
    bool insertMode_ = false;
    bool g0Graphics_ = false;
    bool g1Graphics_ = false;
    bool shiftedOut_ = false;
    State state_ = State::Ground;
    std::string params_;
    int charsetFor_ = 0;
};

}  // namespace testing_support
