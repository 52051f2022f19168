#include "platform/terminal/frame_writer.h"

#include <cwchar>

#include "platform/text.h"

namespace platform {

void TerminalFrame::reset(int columnCount, int rowCount, const Cell& fill) {
    columns = columnCount;
    rows = rowCount;
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), fill);
    cursorShown = false;
    cursorRow = 0;
    cursorCol = 0;
}

// ---- Colours ---------------------------------------------------------------------

ColourMode chooseColourMode(bool hasColours, int colours, int colourPairs) {
    if (!hasColours) return ColourMode::None;
    if (colours >= 16 && colourPairs >= 256) return ColourMode::Sixteen;
    if (colours >= 8 && colourPairs >= 64) return ColourMode::Eight;
    return ColourMode::None;
}

ColourMode colourModeOf(const Capabilities& caps) {
    const bool hasColours = !caps.setForeground.empty() || !caps.setForegroundPc.empty();
    return chooseColourMode(hasColours, caps.colours, caps.colourPairs);
}

int ansiColour(int pcColour) {
    static constexpr int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[pcColour & 7] + (pcColour & 8);
}

CellLook cellLook(std::uint8_t attr, ColourMode mode) {
    const int fg = foreground(attr);
    const int bg = background(attr);
    switch (mode) {
        case ColourMode::Sixteen:
            return {fg, bg, false, false};
        case ColourMode::Eight:
            return {fg & 7, bg & 7, fg >= 8, false};
        case ColourMode::None:
            break;
    }
    const bool lightBackground = bg == 7 || bg >= 9;
    return {-1, -1, fg >= 8, lightBackground};
}

// ---- Characters ------------------------------------------------------------------

NarrowGlyph narrowGlyph(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return {static_cast<char>(ch), LineDrawing::None};
    switch (ch) {
        case box::TopLeft:
            return {'+', LineDrawing::TopLeft};
        case box::TopRight:
            return {'+', LineDrawing::TopRight};
        case box::BottomLeft:
            return {'+', LineDrawing::BottomLeft};
        case box::BottomRight:
            return {'+', LineDrawing::BottomRight};
        case box::Horizontal:
            return {'-', LineDrawing::Horizontal};
        case box::Vertical:
            return {'|', LineDrawing::Vertical};
        case box::ArrowUp:
            return {'^', LineDrawing::ArrowUp};
        case box::ArrowDown:
            return {'v', LineDrawing::ArrowDown};
        case box::Check:
            return {'v', LineDrawing::None};
        default:
            return {'?', LineDrawing::None};
    }
}

namespace {

// The VT100 graphics character of each LineDrawing, as acsc names them.
constexpr char Vt100LineDrawing[LineDrawingCount] = {0, 'l', 'k', 'm', 'j', 'q', 'x', '-', '.'};

// acsc is pairs of characters: the VT100 one, then what this terminal sends for it.
char lineDrawingChar(const std::string& map, LineDrawing line) {
    const char vt100 = Vt100LineDrawing[static_cast<int>(line)];
    for (size_t i = 0; vt100 != 0 && i + 1 < map.size(); i += 2) {
        if (map[i] == vt100) return map[i + 1];
    }
    return 0;
}

// A character is sent only when the C library gives it the cells the screen
// gave it (0 for a mark); anything else is shown as "?" (a mark not at all), so
// that the rest of the row stays in place.
bool displayable(char32_t ch, int cells) {
    if (isControlCharacter(ch) || ch > 0x10FFFF) return false;
    return wcwidth(static_cast<wchar_t>(ch)) == cells;
}

}  // namespace

// ---- The strings -----------------------------------------------------------------

TerminalStrings terminalStrings(const Capabilities& caps, ColourMode mode, bool utf8) {
    TerminalStrings s;
    s.caps = caps;
    s.mode = mode;
    s.utf8 = utf8;
    if (mode != ColourMode::None) {
        // setaf/setab number colours as ANSI does; setf/setb as the PC palette does.
        for (int pc = 0; pc < 16; ++pc) {
            const size_t i = static_cast<size_t>(pc);
            if (!caps.setForeground.empty()) {
                s.foreground[i] = expandParameters(caps.setForeground, ansiColour(pc));
            } else if (!caps.setForegroundPc.empty()) {
                s.foreground[i] = expandParameters(caps.setForegroundPc, pc);
            }
            if (!caps.setBackground.empty()) {
                s.background[i] = expandParameters(caps.setBackground, ansiColour(pc));
            } else if (!caps.setBackgroundPc.empty()) {
                s.background[i] = expandParameters(caps.setBackgroundPc, pc);
            }
        }
    }
    if (!caps.enterLineDrawing.empty()) {
        for (int line = 1; line < LineDrawingCount; ++line)
            s.lineDrawing[static_cast<size_t>(line)] =
                lineDrawingChar(caps.lineDrawingMap, static_cast<LineDrawing>(line));
    }
    return s;
}

// ---- The writer ------------------------------------------------------------------

void FrameWriter::forget() {
    look_.reset();
    lineDrawing_ = Switch::Unknown;
    cursorShown_ = Switch::Unknown;
    placeKnown_ = false;
}

void FrameWriter::write(const TerminalFrame* shown, const TerminalFrame& next, std::string& out) {
    const bool whole =
        shown == nullptr || shown->columns != next.columns || shown->rows != next.rows;
    // On a terminal that scrolls as soon as its last cell is written, that cell
    // stays as it is.
    const bool skipLastCell = strings_.caps.lastColumnScrolls;
    for (int r = 0; r < next.rows; ++r) {
        for (int c = 0; c < next.columns; ++c) {
            const Cell& cell = next.at(r, c);
            // A wide character's right half goes with it; the two change together.
            if (cell.continuation()) continue;
            if (!whole && cell == shown->at(r, c)) continue;
            if (skipLastCell && r == next.rows - 1 && c + displayWidth(cell.ch) >= next.columns)
                continue;
            moveTo(next, r, c, out);
            setLook(cellLook(cell.attr, strings_.mode), out);
            putCell(next, r, c, out);
        }
    }
    const bool cursorShown = next.cursorShown && next.cursorRow >= 0 &&
                             next.cursorRow < next.rows && next.cursorCol >= 0 &&
                             next.cursorCol < next.columns;
    if (cursorShown) moveTo(next, next.cursorRow, next.cursorCol, out);
    showCursor(cursorShown, out);
}

void FrameWriter::showCursor(bool shown, std::string& out) {
    const Switch wanted = shown ? Switch::On : Switch::Off;
    if (cursorShown_ == wanted) return;
    out += shown ? strings_.caps.showCursor : strings_.caps.hideCursor;
    cursorShown_ = wanted;
}

// ---- Moves -----------------------------------------------------------------------

void FrameWriter::moveTo(const TerminalFrame& frame, int row, int col, std::string& out) {
    if (placeKnown_ && row == row_ && col == col_) return;
    if (fillGap(frame, row, col, out)) return;
    // A terminal that cannot move safely with attributes on loses them first.
    if (!strings_.caps.moveInStandout && look_ && (look_->bold || look_->reverse)) {
        out += strings_.caps.resetAttributes;
        look_.reset();
    }
    bestMove(row, col, scratch_);
    out += scratch_;
    placeKnown_ = true;
    row_ = row;
    col_ = col;
}

// A few cells already shown, just ahead on the same row, cost less sent again
// than a move over them, when they need no change of attributes or mode.
bool FrameWriter::fillGap(const TerminalFrame& frame, int row, int col, std::string& out) {
    constexpr int Longest = 4;
    if (!placeKnown_ || row != row_ || col <= col_ || col - col_ > Longest || !look_) return false;
    if (!strings_.utf8 && lineDrawing_ != Switch::Off) return false;
    for (int c = col_; c < col; ++c) {
        const Cell& cell = frame.at(row, c);
        if (cell.ch < 0x20 || cell.ch >= 0x7F || cell.marks[0] != 0 ||
            !(cellLook(cell.attr, strings_.mode) == *look_)) {
            return false;
        }
    }
    for (int c = col_; c < col; ++c)
        out += static_cast<char>(frame.at(row, c).ch);
    col_ = col;
    return true;
}

// The shortest way there: an absolute address, or a move along the row or one
// row down from where the cursor is.
void FrameWriter::bestMove(int row, int col, std::string& move) const {
    const Capabilities& caps = strings_.caps;
    move.clear();
    expandParameters(caps.cursorAddress, row, col, move);
    const auto consider = [&move](const std::string& candidate) {
        if (!candidate.empty() && candidate.size() < move.size()) move = candidate;
    };
    if (row == 0 && col == 0) consider(caps.cursorHome);
    if (!placeKnown_) return;
    std::string other;
    if (row == row_) {
        horizontalMove(col_, col, other);
        consider(other);
    } else if (row == row_ + 1 && !caps.cursorDown.empty()) {
        other = caps.cursorDown;
        std::string along;
        horizontalMove(col_, col, along);
        if (col == col_ || !along.empty()) consider(other + along);
    }
}

// Appends nothing when there is no way along the row but an absolute address.
void FrameWriter::horizontalMove(int from, int to, std::string& move) const {
    const Capabilities& caps = strings_.caps;
    if (from == to) return;
    std::string best;
    const auto consider = [&best](std::string candidate) {
        if (!candidate.empty() && (best.empty() || candidate.size() < best.size()))
            best = std::move(candidate);
    };
    if (to == 0) consider("\r");
    if (to < from) {
        const int n = from - to;
        if (!caps.cursorLeft.empty() && n <= 4) {
            std::string lefts;
            for (int i = 0; i < n; ++i)
                lefts += caps.cursorLeft;
            consider(lefts);
        }
        if (!caps.cursorLeftBy.empty()) consider(expandParameters(caps.cursorLeftBy, n));
    } else if (!caps.cursorRightBy.empty()) {
        consider(expandParameters(caps.cursorRightBy, to - from));
    }
    if (!caps.columnAddress.empty()) consider(expandParameters(caps.columnAddress, to));
    move += best;
}

// ---- Attributes and characters ---------------------------------------------------

void FrameWriter::setLook(const CellLook& look, std::string& out) {
    const Capabilities& caps = strings_.caps;
    if (look_ && *look_ == look) return;
    // Bold and reverse are taken away only by resetting everything.
    if (!look_ || (look_->bold && !look.bold) || (look_->reverse && !look.reverse)) {
        out += caps.resetAttributes;
        look_ = CellLook{};
        const std::string& exit = caps.exitLineDrawing;
        if (!exit.empty() && caps.resetAttributes.find(exit) != std::string::npos)
            lineDrawing_ = Switch::Off;
    }
    if (look.bold && !look_->bold) out += caps.bold;
    if (look.reverse && !look_->reverse) out += caps.reverse;
    if (look.foreground >= 0 && look.foreground != look_->foreground)
        out += strings_.foreground[static_cast<size_t>(look.foreground)];
    if (look.background >= 0 && look.background != look_->background)
        out += strings_.background[static_cast<size_t>(look.background)];
    look_ = look;
}

void FrameWriter::putCell(const TerminalFrame& frame, int row, int col, std::string& out) {
    const Cell& cell = frame.at(row, col);
    int cells = displayWidth(cell.ch);
    if (cells < 1) cells = 1;
    if (!strings_.utf8) {
        putNarrow(cells == 1 ? cell.ch : U'?', out);
    } else if (displayable(cell.ch, cells)) {
        appendUtf8(out, cell.ch);
        for (const char32_t mark : cell.marks)
            if (mark != 0 && displayable(mark, 0)) appendUtf8(out, mark);
    } else {
        out += '?';
    }
    // A wide character that cannot be shown leaves its right half blank.
    if (cells == 2 && (!strings_.utf8 || !displayable(cell.ch, cells))) {
        if (!strings_.utf8) lineDrawingMode(false, out);
        out += ' ';
    }
    col_ = col + cells;
    // In the last column the cursor waits to wrap: where it is depends on the
    // terminal, so the next move is an absolute one.
    if (col_ >= frame.columns) placeKnown_ = false;
}

void FrameWriter::putNarrow(char32_t ch, std::string& out) {
    const NarrowGlyph glyph = narrowGlyph(ch);
    const char line = strings_.lineDrawing[static_cast<size_t>(glyph.line)];
    if (glyph.line != LineDrawing::None && line != 0) {
        lineDrawingMode(true, out);
        out += line;
        return;
    }
    lineDrawingMode(false, out);
    out += glyph.ascii;
}

void FrameWriter::lineDrawingMode(bool on, std::string& out) {
    const Switch wanted = on ? Switch::On : Switch::Off;
    if (lineDrawing_ == wanted) return;
    out += on ? strings_.caps.enterLineDrawing : strings_.caps.exitLineDrawing;
    lineDrawing_ = wanted;
}

}  // namespace platform
