#include "platform/forms/screen.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform {

namespace {

// Control characters never reach a cell: text from files could otherwise send
// escape sequences to the terminal.
char32_t printable(char32_t ch) {
    return isControlCharacter(ch) ? U'?' : ch;
}

// The controls of bidirectional text. The screen is a grid shown left to right:
// sent to a terminal, these could have it reorder the cells of a row.
bool isBidiControl(char32_t ch) {
    return ch == 0x061C || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069);
}

}  // namespace

// The cell at (row, col) is about to be drawn over: the other half of a wide
// character there becomes a blank of its attribute.
void Screen::breakWide(int row, int col) {
    Cell& cell = cells_[index(row, col)];
    if (cell.continuation() && col > 0) {
        Cell& lead = cells_[index(row, col - 1)];
        lead = Cell{U' ', lead.attr};
    } else if (!cell.continuation() && col + 1 < ScreenColumns &&
               cells_[index(row, col + 1)].continuation()) {
        Cell& rest = cells_[index(row, col + 1)];
        rest = Cell{U' ', rest.attr};
    }
}

void Screen::put(int row, int col, char32_t ch, std::uint8_t attr) {
    ch = printable(ch);
    const int width = displayWidth(ch);
    if (width == 2) {
        if (!inside(row, col) || !inside(row, col + 1)) {
            // Half of it would be off the screen: a blank where the other half is.
            if (inside(row, col)) put(row, col, U' ', attr);
            if (inside(row, col + 1)) put(row, col + 1, U' ', attr);
            return;
        }
        breakWide(row, col);
        breakWide(row, col + 1);
        cells_[index(row, col)] = Cell{ch, attr};
        cells_[index(row, col + 1)] = Cell{Continuation, attr};
        return;
    }
    if (!inside(row, col)) return;
    breakWide(row, col);
    Cell cell{ch, attr};
    if (width == 0) cell = isBidiControl(ch) ? Cell{U' ', attr} : Cell{U' ', attr, {ch, 0}};
    cells_[index(row, col)] = cell;
}

void Screen::addMark(int row, int col, char32_t mark) {
    if (!inside(row, col) || isBidiControl(mark)) return;
    if (cells_[index(row, col)].continuation() && col > 0) --col;
    for (char32_t& slot : cells_[index(row, col)].marks) {
        if (slot == 0) {
            slot = mark;
            return;
        }
    }
    // A cell keeps two marks; more on one character are not shown.
}

// Both cells of a wide character take the attribute, from either half.
void Screen::paint(int row, int col, std::uint8_t attr, bool accessKey) {
    if (!inside(row, col)) return;
    if (cells_[index(row, col)].continuation() && col > 0) --col;
    const auto take = [&](Cell& cell) {
        cell.attr = attr;
        if (accessKey) cell.accessKey = true;
    };
    take(cells_[index(row, col)]);
    if (col + 1 < ScreenColumns && cells_[index(row, col + 1)].continuation())
        take(cells_[index(row, col + 1)]);
}

void Screen::setAttr(int row, int col, std::uint8_t attr) {
    paint(row, col, attr, false);
}

void Screen::markAccessKey(int row, int col, std::uint8_t attr) {
    paint(row, col, attr, true);
}

void Screen::clear(std::uint8_t attr) {
    cells_.fill(Cell{U' ', attr});
}

void Screen::fill(const Rect& r, char32_t ch, std::uint8_t attr) {
    ch = printable(ch);
    if (displayWidth(ch) != 1) {
        for (int row = r.top; row <= r.bottom(); ++row)
            for (int col = r.left; col <= r.right(); ++col)
                put(row, col, ch, attr);
        return;
    }
    const int top = std::max(r.top, 0);
    const int bottom = std::min(r.bottom(), ScreenRows - 1);
    const int left = std::max(r.left, 0);
    const int right = std::min(r.right(), ScreenColumns - 1);
    if (left > right) return;
    for (int row = top; row <= bottom; ++row) {
        // Only a wide character across an edge of the rectangle keeps a half
        // outside it; everything inside is simply overwritten.
        breakWide(row, left);
        breakWide(row, right);
        std::fill(cells_.begin() + index(row, left), cells_.begin() + index(row, right) + 1,
                  Cell{ch, attr});
    }
}

int Screen::text(int row, int col, std::string_view utf8, std::uint8_t attr, int maxWidth) {
    return text(row, col, decodeUtf8(utf8), attr, maxWidth);
}

int Screen::text(int row, int col, std::u32string_view s, std::uint8_t attr, int maxWidth) {
    if (maxWidth < 0) maxWidth = std::max(ScreenColumns - col, 0);
    int written = 0;
    bool started = false;  // a character is written, for marks to join
    for (char32_t ch : s) {
        if (ch == U'\t') ch = U' ';
        const int width = cellsOf(ch, started);
        if (width == 0) {
            addMark(row, col + written - 1, ch);
            continue;
        }
        if (written + width > maxWidth) {
            if (written < maxWidth) put(row, col + written++, U' ', attr);
            break;
        }
        put(row, col + written, ch, attr);
        started = true;
        written += width;
    }
    return written;
}

void Screen::frame(const Rect& r, std::uint8_t attr) {
    if (r.height < 2 || r.width < 2) return;
    fill({r.top, r.left + 1, 1, r.width - 2}, box::Horizontal, attr);
    fill({r.bottom(), r.left + 1, 1, r.width - 2}, box::Horizontal, attr);
    fill({r.top + 1, r.left, r.height - 2, 1}, box::Vertical, attr);
    fill({r.top + 1, r.right(), r.height - 2, 1}, box::Vertical, attr);
    put(r.top, r.left, box::TopLeft, attr);
    put(r.top, r.right(), box::TopRight, attr);
    put(r.bottom(), r.left, box::BottomLeft, attr);
    put(r.bottom(), r.right(), box::BottomRight, attr);
}

std::string Screen::rowText(int row, int col, int width) const {
    std::string out;
    for (int c = col; c < col + width && c < ScreenColumns; ++c) {
        const Cell& cell = at(row, c);
        if (cell.continuation()) continue;
        appendUtf8(out, cell.ch);
        for (const char32_t mark : cell.marks)
            if (mark != 0) appendUtf8(out, mark);
    }
    return out;
}

}  // namespace platform
