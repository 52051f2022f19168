#pragma once
// The screen is a cell model: 80x25 cells, each one character and one attribute
// byte (background * 16 + foreground), like text-mode video memory. Every window,
// control, menu and box draws into it; the terminal only copies it out.
//
// A wide character (CJK, kana, hangul, most emoji) takes two cells: its own and
// a continuation cell after it, of the same attribute. The two always go
// together: drawing over either half blanks the other, and a wide character that
// would not fit (at the right edge of the screen or of a width given to text())
// leaves a blank instead. Combining marks and zero-width characters take no cell:
// they join the character before them, up to two to a cell.

#include <array>
#include <cstdint>
#include <string>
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

// The character of the right cell of a wide character: it has none of its own.
inline constexpr char32_t Continuation = 0;

struct Cell {
    char32_t ch = U' ';
    std::uint8_t attr = attribute(0, 7);
    // Combining marks drawn with ch, 0 where there is none.
    std::array<char32_t, 2> marks{};
    // The access key of a caption: where colours cannot show it, it is underlined.
    bool accessKey = false;
    bool continuation() const { return ch == Continuation; }
    bool operator==(const Cell&) const = default;
};

// A cell of the screen: where the cursor rests.
struct CellPos {
    int row = 0;
    int col = 0;
    bool operator==(const CellPos&) const = default;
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
    // One character at (row, col): a wide one takes (row, col + 1) too, a
    // zero-width one is shown over a blank. Clipped to the screen.
    void put(int row, int col, char32_t ch, std::uint8_t attr);
    // Gives the character at (row, col), both cells of a wide one, the attribute
    // attr, keeping its marks (the highlight of an access key).
    void setAttr(int row, int col, std::uint8_t attr);
    // As setAttr, and marks the character as an access key.
    void markAccessKey(int row, int col, std::uint8_t attr);
    void clear(std::uint8_t attr);
    // Fills a rectangle with a character of one cell, clipped to the screen.
    void fill(const Rect& r, char32_t ch, std::uint8_t attr);
    // Writes UTF-8 text from (row, col), at most maxWidth cells (-1: to the edge):
    // marks join the character before them, and a wide character that would
    // straddle the last cell is cut whole, leaving that cell blank. Returns the
    // number of cells written, that blank included.
    int text(int row, int col, std::string_view utf8, std::uint8_t attr, int maxWidth = -1);
    int text(int row, int col, std::u32string_view text, std::uint8_t attr, int maxWidth = -1);
    // A single-line border on the outermost cells of r.
    void frame(const Rect& r, std::uint8_t attr);

    // The terminal cursor: shown only in a focused edit field (setCursor), and
    // otherwise resting, hidden, on what has the focus (restCursor), where a
    // screen reader or a braille display that follows it finds the focus.
    // hideCursor() leaves it free, for a screen without a focus: it stays
    // wherever the last cell drawn left it.
    void setCursor(int row, int col) { placeCursor(row, col, true); }
    void restCursor(int row, int col) { placeCursor(row, col, false); }
    void hideCursor() { cursorVisible_ = cursorPlaced_ = false; }
    bool cursorVisible() const { return cursorVisible_; }
    // Shown, or resting on the focus.
    bool cursorPlaced() const { return cursorPlaced_; }
    int cursorRow() const { return cursorRow_; }
    int cursorCol() const { return cursorCol_; }

    // For tests: the characters of a row (or part of it) as UTF-8, marks after
    // their character, a wide character once for its two cells.
    std::string rowText(int row, int col = 0, int width = ScreenColumns) const;

    bool operator==(const Screen&) const = default;

  private:
    static int index(int row, int col) { return row * ScreenColumns + col; }
    static bool inside(int row, int col) {
        return row >= 0 && row < ScreenRows && col >= 0 && col < ScreenColumns;
    }
    void breakWide(int row, int col);
    void addMark(int row, int col, char32_t mark);
    void paint(int row, int col, std::uint8_t attr, bool accessKey);
    void placeCursor(int row, int col, bool visible) {
        cursorVisible_ = visible;
        cursorPlaced_ = true;
        cursorRow_ = row;
        cursorCol_ = col;
    }
    std::array<Cell, ScreenRows * ScreenColumns> cells_{};
    bool cursorVisible_ = false;
    bool cursorPlaced_ = false;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
};

}  // namespace platform
