#include "platform/terminal/frame_writer.h"

#include <climits>
#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace platform {

void TerminalFrame::reset(int columnCount, int rowCount, const Cell& fill) {
    columns = columnCount;
    rows = rowCount;
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), fill);
    cursorShown = false;
    cursorPlaced = false;
    cursorRow = 0;
    cursorCol = 0;
}

// ---- Colours ---------------------------------------------------------------------

namespace {

// setaf takes 0xRRGGBB.
bool entryTakesRgb(const Capabilities& caps) {
    return caps.directColour || (caps.colours > 256 && !caps.canChangeColour);
}

}  // namespace

ColourMode colourModeOf(const Capabilities& caps, const char* noColour, Announcement announced) {
    ColourSupport support;
    support.noColour = isSet(noColour);
    support.hasColours = !support.noColour && caps.colours >= 0 && caps.colourPairs >= 0 &&
                         ((!caps.setForeground.empty() && !caps.setBackground.empty()) ||
                          (!caps.setForegroundPc.empty() && !caps.setBackgroundPc.empty()));
    if (support.hasColours) {
        support.colours = caps.colours;
        support.colourPairs = caps.colourPairs;
        support.direct = entryTakesRgb(caps);
        support.announced = announced;
    }
    return chooseColourMode(support);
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
bool characterTypeToLoad = false;

bool displayable(char32_t ch, int cells) {
    if (isControlCharacter(ch) || ch > 0x10FFFF) return false;
    if (characterTypeToLoad) {
        if (ch < 0x80 || (ch >= 0x2500 && ch <= 0x259F)) return cells == 1;
        characterTypeToLoad = false;
        std::setlocale(LC_CTYPE, "");
    }
    return wcwidth(static_cast<wchar_t>(ch)) == cells;
}

// Whether the locale's codeset has the character.
bool encodable(char32_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1);
}

}  // namespace

// ---- The locale ------------------------------------------------------------------

bool localeNamedUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* name = nullptr;
    for (const char* value : {lcAll, lcCtype, lang}) {
        if (isSet(value)) {
            name = value;
            break;
        }
    }
    if (name == nullptr) return false;
    const std::string_view full = name;
    const size_t dot = full.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view codeset = full.substr(dot + 1, full.find('@', dot) - dot - 1);
    // Spelt in any case, with or without its punctuation, as the C library
    // normalises it.
    std::string normal;
    for (const char c : codeset) {
        if (c >= 'A' && c <= 'Z') {
            normal += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            normal += c;
        }
    }
    return normal == "utf8";
}

void loadCharacterTypeWhenNeeded() {
    characterTypeToLoad = true;
}

// ---- The strings -----------------------------------------------------------------

TerminalStrings terminalStrings(const Capabilities& caps, ColourMode mode, bool utf8) {
    TerminalStrings s;
    s.caps = caps;
    s.mode = mode;
    s.utf8 = utf8;
    // setaf and setab take the mode's colour numbers; setf and setb, of older
    // terminals, the PC palette's own. Colours the terminal announced beyond its
    // entry go out in the forms every such terminal reads: SGR 38;2 and 48;2 for
    // RGB, 90-97 and 100-107 for the bright eight.
    const bool ownRgb = mode == ColourMode::Direct && !entryTakesRgb(caps);
    const bool ownBright = mode == ColourMode::Sixteen && caps.colours < 16;
    const auto colourString = [&](const std::string& ansi, const std::string& pc, int colour,
                                  int pcColour, bool isForeground) {
        if (colour == NoColour) return std::string();
        if (ownRgb) {
            return std::string(isForeground ? "\x1b[38;2;" : "\x1b[48;2;") +
                   std::to_string((colour >> 16) & 0xFF) + ";" +
                   std::to_string((colour >> 8) & 0xFF) + ";" + std::to_string(colour & 0xFF) + "m";
        }
        if (ownBright && colour >= 8)
            return (isForeground ? "\x1b[9" : "\x1b[10") + std::to_string(colour - 8) + "m";
        if (!ansi.empty()) return expandParameters(ansi, colour);
        return expandParameters(pc, mode == ColourMode::Eight ? pcColour & 7 : pcColour);
    };
    for (int pc = 0; pc < 16; ++pc) {
        const size_t i = static_cast<size_t>(pc);
        s.foreground[i] = colourString(caps.setForeground, caps.setForegroundPc,
                                       cellColours(attribute(0, pc), mode).foreground, pc, true);
        s.background[i] = colourString(caps.setBackground, caps.setBackgroundPc,
                                       cellColours(attribute(pc, 0), mode).background, pc, false);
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
    const bool lastCellScrolls = strings_.caps.lastColumnScrolls;
    for (int r = 0; r < next.rows; ++r) {
        for (int c = 0; c < next.columns; ++c) {
            const Cell& cell = next.at(r, c);
            // A wide character's right half goes with it; the two change together.
            if (cell.continuation()) continue;
            if (!whole && cell == shown->at(r, c)) continue;
            if (lastCellScrolls && r == next.rows - 1 &&
                c + displayWidth(cell.ch) >= next.columns) {
                putLastCell(next, out);
                continue;
            }
            moveTo(next, r, c, out);
            setLook(cell, out);
            putCell(next, r, c, out);
        }
    }
    // The cursor ends on the focus, shown or not, in the same write.
    const bool inside = next.cursorRow >= 0 && next.cursorRow < next.rows && next.cursorCol >= 0 &&
                        next.cursorCol < next.columns;
    if (inside && (next.cursorShown || next.cursorPlaced))
        moveTo(next, next.cursorRow, next.cursorCol, out);
    showCursor(inside && next.cursorShown, out);
}

// On a terminal that scrolls as soon as its last cell is written, that cell is
// written one to the left and pushed into place by inserting the one before it
// in front; without a way to insert, it stays as it is.
void FrameWriter::putLastCell(const TerminalFrame& frame, std::string& out) {
    const Capabilities& caps = strings_.caps;
    const int row = frame.rows - 1;
    const int col = frame.columns - 1;
    std::string insert = caps.insertCharacter;
    if (insert.empty() && !caps.insertCharacters.empty())
        insert = expandParameters(caps.insertCharacters, 1);
    const bool insertMode = insert.empty() && !caps.enterInsertMode.empty();
    if (col < 1 || (insert.empty() && !insertMode)) return;
    const Cell& before = frame.at(row, col - 1);
    if (before.continuation() || displayWidth(frame.at(row, col).ch) != 1 ||
        displayWidth(before.ch) != 1) {
        return;
    }
    moveTo(frame, row, col - 1, out);
    setLook(frame.at(row, col), out);
    putCell(frame, row, col, out);
    col_ = col;
    moveTo(frame, row, col - 1, out);
    out += insertMode ? caps.enterInsertMode : insert;
    setLook(before, out);
    putCell(frame, row, col - 1, out);
    if (insertMode) out += caps.exitInsertMode;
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
    if (!strings_.caps.moveInStandout && look_ &&
        (look_->bold || look_->reverse || look_->underline)) {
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
        if (cell.ch < 0x20 || cell.ch >= 0x7F || cell.marks[0] != 0 || !(lookOf(cell) == *look_)) {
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

// A cell's colours and attributes in the writer's mode; an access key that
// would be underlined is bold on a terminal without underline.
CellColours FrameWriter::lookOf(const Cell& cell) const {
    if (lastLook_ && lastLook_->attr == cell.attr && lastLook_->accessKey == cell.accessKey)
        return lastLook_->look;
    CellColours look = cellColours(cell.attr, strings_.mode, cell.accessKey);
    if (look.underline && strings_.caps.underline.empty()) {
        look.underline = false;
        look.bold = true;
    }
    lastLook_ = KnownLook{cell.attr, cell.accessKey, look};
    return look;
}

void FrameWriter::setLook(const Cell& cell, std::string& out) {
    const Capabilities& caps = strings_.caps;
    const CellColours look = lookOf(cell);
    if (look_ && *look_ == look) return;
    // Bold, reverse and underline are taken away only by resetting everything.
    if (!look_ || (look_->bold && !look.bold) || (look_->reverse && !look.reverse) ||
        (look_->underline && !look.underline)) {
        out += caps.resetAttributes;
        look_ = CellColours{};
        const std::string& exit = caps.exitLineDrawing;
        if (!exit.empty() && caps.resetAttributes.find(exit) != std::string::npos)
            lineDrawing_ = Switch::Off;
    }
    if (look.bold && !look_->bold) out += caps.bold;
    if (look.reverse && !look_->reverse) out += caps.reverse;
    if (look.underline && !look_->underline) out += caps.underline;
    const std::uint8_t attr = cell.attr;
    if (look.foreground != NoColour && look.foreground != look_->foreground)
        out += strings_.foreground[static_cast<size_t>(foreground(attr))];
    if (look.background != NoColour && look.background != look_->background)
        out += strings_.background[static_cast<size_t>(background(attr))];
    look_ = look;
}

void FrameWriter::putCell(const TerminalFrame& frame, int row, int col, std::string& out) {
    const Cell& cell = frame.at(row, col);
    int cells = displayWidth(cell.ch);
    if (cells < 1) cells = 1;
    // Outside UTF-8 a character goes out in the locale's codeset when it has
    // one; else as line drawing, ASCII or "?".
    const bool shown = displayable(cell.ch, cells) && (strings_.utf8 || encodable(cell.ch));
    if (shown) {
        if (!strings_.utf8) lineDrawingMode(false, out);
        appendCharacter(cell.ch, out);
        for (const char32_t mark : cell.marks)
            if (mark != 0 && displayable(mark, 0) && (strings_.utf8 || encodable(mark)))
                appendCharacter(mark, out);
    } else if (strings_.utf8) {
        out += '?';
    } else {
        putNarrow(cells == 1 ? cell.ch : U'?', out);
    }
    // A wide character that cannot be shown leaves its right half blank.
    if (cells == 2 && !shown) {
        if (!strings_.utf8) lineDrawingMode(false, out);
        out += ' ';
    }
    col_ = col + cells;
    // In the last column the cursor waits to wrap: where it is depends on the
    // terminal, so the next move is an absolute one.
    if (col_ >= frame.columns) placeKnown_ = false;
}

void FrameWriter::appendCharacter(char32_t ch, std::string& out) const {
    if (strings_.utf8) {
        appendUtf8(out, ch);
        return;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
    if (n != static_cast<size_t>(-1)) out.append(bytes, n);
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
