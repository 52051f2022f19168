/*
 * Draws into an in-memory grid of cells. Text, fills and borders all go through put(), which drops
 * positions off the screen and replaces control characters, so callers may pass shapes that hang
 * over an edge. clear() writes the cells directly, and rowText() reads them back.
 */
#include "platform/screen.h"

#include "platform/text.h"

namespace platform {

namespace {

// Control characters never reach a cell: text from files could otherwise send
// escape sequences to the terminal.
char32_t printable(char32_t ch) {
    return isControlCharacter(ch) ? U'?' : ch;
}

}  // namespace

void Screen::put(int row, int col, char32_t ch, std::uint8_t attr) {
    if (inside(row, col)) cells_[index(row, col)] = Cell{printable(ch), attr};
}

void Screen::clear(std::uint8_t attr) {
    cells_.fill(Cell{U' ', attr});
}

void Screen::fill(const Rect& r, char32_t ch, std::uint8_t attr) {
    for (int row = r.top; row <= r.bottom(); ++row)
        for (int col = r.left; col <= r.right(); ++col)
            put(row, col, ch, attr);
}

int Screen::text(int row, int col, std::string_view utf8, std::uint8_t attr, int maxWidth) {
    return text(row, col, decodeUtf8(utf8), attr, maxWidth);
}

int Screen::text(int row, int col, std::u32string_view s, std::uint8_t attr, int maxWidth) {
    // Both the column offset and the result. It advances even where put() clips: three characters
    // from column 78 return 3.
    int written = 0;
    for (char32_t ch : s) {
        if (maxWidth >= 0 && written >= maxWidth) break;
        // A tab takes one cell; there are no tab stops.
        if (ch == U'\t') ch = U' ';
        put(row, col + written, ch, attr);
        ++written;
    }
    return written;
}

void Screen::frame(const Rect& r, std::uint8_t attr) {
    // Opposite corners need two distinct rows and columns, so anything smaller draws nothing.
    if (r.height < 2 || r.width < 2) return;
    for (int col = r.left + 1; col < r.right(); ++col) {
        put(r.top, col, box::Horizontal, attr);
        put(r.bottom(), col, box::Horizontal, attr);
    }
    for (int row = r.top + 1; row < r.bottom(); ++row) {
        put(row, r.left, box::Vertical, attr);
        put(row, r.right(), box::Vertical, attr);
    }
    put(r.top, r.left, box::TopLeft, attr);
    put(r.top, r.right(), box::TopRight, attr);
    put(r.bottom(), r.left, box::BottomLeft, attr);
    put(r.bottom(), r.right(), box::BottomRight, attr);
}

std::string Screen::rowText(int row, int col, int width) const {
    std::string out;
    // Stops at the right edge, but row and col must already be on the screen: at() does not check
    // them.
    for (int c = col; c < col + width && c < ScreenColumns; ++c)
        appendUtf8(out, at(row, c).ch);
    return out;
}

}  // namespace platform
