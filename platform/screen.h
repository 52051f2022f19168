#pragma once
// The screen is a cell model: 80x25 cells, each one code point and one attribute
// byte (background * 16 + foreground), like text-mode video memory. Every window,
// control, menu and box draws into it; the terminal only copies it out.

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;

inline constexpr std::uint8_t attribute(int bg, int fg) {
    return static_cast<std::uint8_t>(((bg & 15) << 4) | (fg & 15));
}
inline constexpr int background(std::uint8_t attr) {
    return attr >> 4;
}
inline constexpr int foreground(std::uint8_t attr) {
    return attr & 15;
}

struct Cell {
    char32_t ch = U' ';
    std::uint8_t attr = attribute(0, 7);
    bool operator==(const Cell&) const = default;
};

struct Rect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    int bottom() const { return top + height - 1; }
    int right() const { return left + width - 1; }
    bool contains(int row, int col) const {
        return row >= top && row <= bottom() && col >= left && col <= right();
    }
    Rect inner() const { return {top + 1, left + 1, height - 2, width - 2}; }
    bool operator==(const Rect&) const = default;
};

// Box-drawing characters of the single-line border.
namespace box {
inline constexpr char32_t TopLeft = U'\u250C';
inline constexpr char32_t TopRight = U'\u2510';
inline constexpr char32_t BottomLeft = U'\u2514';
inline constexpr char32_t BottomRight = U'\u2518';
inline constexpr char32_t Horizontal = U'\u2500';
inline constexpr char32_t Vertical = U'\u2502';
inline constexpr char32_t Check = U'\u221A';      // a checked menu item
inline constexpr char32_t ArrowDown = U'\u2193';  // the combo box's button
inline constexpr char32_t ArrowUp = U'\u2191';
}  // namespace box

class Screen {
  public:
    Screen() { clear(attribute(0, 7)); }

    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    void put(int row, int col, char32_t ch, std::uint8_t attr);
    void clear(std::uint8_t attr);
    // Fills a rectangle, clipped to the screen.
    void fill(const Rect& r, char32_t ch, std::uint8_t attr);
    // Writes UTF-8 text from (row, col), at most maxWidth cells (-1: to the edge).
    // Returns the number of cells written.
    int text(int row, int col, std::string_view utf8, std::uint8_t attr, int maxWidth = -1);
    int text(int row, int col, std::u32string_view text, std::uint8_t attr, int maxWidth = -1);
    // A single-line border on the outermost cells of r.
    void frame(const Rect& r, std::uint8_t attr);

    // The terminal cursor: shown only in a focused edit field.
    void setCursor(int row, int col) {
        cursorVisible_ = true;
        cursorRow_ = row;
        cursorCol_ = col;
    }
    void hideCursor() { cursorVisible_ = false; }
    bool cursorVisible() const { return cursorVisible_; }
    int cursorRow() const { return cursorRow_; }
    int cursorCol() const { return cursorCol_; }

    // For tests: the code points of a row (or part of it) as UTF-8.
    std::string rowText(int row, int col = 0, int width = ScreenColumns) const;

    bool operator==(const Screen&) const = default;

  private:
    static int index(int row, int col) { return row * ScreenColumns + col; }
    static bool inside(int row, int col) {
        return row >= 0 && row < ScreenRows && col >= 0 && col < ScreenColumns;
    }
    std::array<Cell, ScreenRows * ScreenColumns> cells_{};
    bool cursorVisible_ = false;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
};

}  // namespace platform
